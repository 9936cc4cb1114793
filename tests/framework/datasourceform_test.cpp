// The data-source dialog of ADD.. and the form of New... and Configure..., through their
// real widgets: what they write into odbc.ini key by key, what Test shows, and that the
// driver manager then connects.

#include "framework/controls/combobox.h"
#include "framework/controls/richeditctrl.h"
#include "framework/db/datasourceformdialog.h"
#include "framework/db/datasourcestore.h"
#include "framework/db/driverform.h"
#include "framework/db/dsnfieldeditor.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/selectdatasourcedialog.h"
#include "framework/db/sessioncredentials.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/exceptions.h"
#include "framework/messageservice.h"

#include "support/loopbackport.h"
#include "support/odbcfixture.h"
#include "support/scratchmount.h"
#include "support/testenv.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <odbcinst.h>
#include <sqlext.h>


#include <cstring>

using namespace OdbcFixture;
using Store = CDataSourceStore;

namespace {

using Form = CDataSourceFormDialog;
using Select = CSelectDataSourceDialog;

// A file that cannot be opened gives a null string, so to the callers a missing odbc.ini and an
// empty one read alike: no sections, no lines.
QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The sections of an odbc.ini as the file holds them: name, then each "key=value" line with
// the blanks around '=' taken out.
QList<QPair<QString, QStringList>> Sections(const QString& path)
{
    // A list and not a map: the sections stay in file order, and two of the same name stay apart.
    // The lines within a section keep their order too, which the tests compare.
    QList<QPair<QString, QStringList>> sections;
    for (const QString& raw : ReadFile(path).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Only the first '=' divides the line, so one in the value survives: "ConnSettings = SET
        // a=1" becomes "ConnSettings=SET a=1". A line without any '=' is kept whole, so stray text
        // left by a write still shows up in a comparison.
        QString entry = equals < 0 ? line : line.left(equals).trimmed() + u'=' + line.mid(equals + 1).trimmed();
        // Lines ahead of the first header go under a null name; without this entry last() would be
        // called on an empty list.
        if (sections.isEmpty())
            sections.append({QString(), {}});
        sections.last().second.append(entry);
    }
    return sections;
}

// The lines of the first section with exactly this name, case included. A missing section gives
// the one line "<no section name>" instead of an empty list, so that a section that is gone cannot
// be taken for one that is there without keys.
QStringList Section(const QString& path, const QString& name)
{
    for (const auto& [section, lines] : Sections(path)) {
        if (section == name)
            return lines;
    }
    return {QStringLiteral("<no section %1>").arg(name)};
}

// An ASSERT_ in a helper leaves only the helper: the failure is recorded, but the calling test
// goes on. The button has to be enabled because click() on a disabled QPushButton silently does
// nothing, and the test would then fail somewhere later for no visible reason.
void Click(CDialog& d, int id)
{
    auto* button = qobject_cast<QPushButton*>(d.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Selects the entry as the current one, which the buttons of the dialog then act on. Exactly one
// match is demanded: none, or two of the same name in one list, is a failure.
void Choose(CDialog& d, int listId, const QString& name)
{
    auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(listId));
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found.first());
}

// The texts in row order. The null check sits in the loop condition, so an id that is no list
// widget gives an empty result, without a failure of its own.
QStringList Items(CDialog& d, int listId)
{
    QStringList items;
    auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(listId));
    for (int i = 0; list != nullptr && i < list->count(); ++i)
        items += list->item(i)->text();
    return items;
}

// A user's choice in the driver list: the entry, then its activation.
void ChooseDriver(CDialog& d, const QString& driver)
{
    auto* drivers = qobject_cast<CComboBox*>(d.GetDlgItem(Form::IDC_DRIVER));
    ASSERT_NE(drivers, nullptr);
    const int index = drivers->findText(driver, Qt::MatchExactly);
    ASSERT_GE(index, 0) << driver.toStdString();
    drivers->setCurrentIndex(index);
    // setCurrentIndex alone is a change made by the program; QComboBox sends activated only when
    // the user chooses, so it is sent by hand here.
    emit drivers->activated(index);
}

Form& AsForm(CDialog& d)
{
    auto* form = dynamic_cast<Form*>(&d);
    EXPECT_NE(form, nullptr) << d.objectName().toStdString();
    return *form;
}

// The editor of one key in the form as it stands, which depends on the driver chosen. The check is
// an EXPECT_ because gtest's ASSERT_ macros work only in functions returning void; TypeInto, Check
// and Pick therefore assert on the pointer themselves before using it.
CDsnFieldEditor* Field(CDialog& d, const QString& key)
{
    CDsnFieldEditor* editor = AsForm(d).Editor(key);
    EXPECT_NE(editor, nullptr) << key.toStdString();
    return editor;
}

// Replaces the whole text of the field. setText is not held back by a validator as typing is, so a
// test can also put in what a user could not type, such as port "0" or a value with a line break.
void TypeInto(CDialog& d, const QString& key, const QString& text)
{
    CDsnFieldEditor* editor = Field(d, key);
    ASSERT_NE(editor, nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor->Input());
    ASSERT_NE(line, nullptr) << key.toStdString();
    line->setText(text);
}

// click() toggles, so it is pressed only when the state differs from the one wanted; calling this
// twice with the same value changes nothing. A click also sends the signals that a user's click
// would.
void Check(CDialog& d, const QString& key, bool on)
{
    CDsnFieldEditor* editor = Field(d, key);
    ASSERT_NE(editor, nullptr);
    auto* box = qobject_cast<QCheckBox*>(editor->Input());
    ASSERT_NE(box, nullptr) << key.toStdString();
    if (box->isChecked() != on)
        box->click();
}

// Selects by the text shown, matched exactly and with case. A choice that the list does not offer
// fails here, before index -1 could clear the selection.
void Pick(CDialog& d, const QString& key, const QString& choice)
{
    CDsnFieldEditor* editor = Field(d, key);
    ASSERT_NE(editor, nullptr);
    auto* list = qobject_cast<QComboBox*>(editor->Input());
    ASSERT_NE(list, nullptr) << key.toStdString();
    const int index = list->findText(choice);
    ASSERT_GE(index, 0) << choice.toStdString();
    list->setCurrentIndex(index);
}

QString Outcome(CDialog& d, int id)
{
    return d.GetDlgItemText(id);
}

// Presses Test and waits for its outcome.
QString RunTest(CDialog& d)
{
    Click(d, Form::IDC_TEST);
    // The test goes on after the click returns, so the outcome is read only once the form says it
    // is no longer testing. After 30 seconds the wait is recorded as a failure, and whatever text
    // stands there is returned.
    EXPECT_TRUE(WaitUntil([&] { return !AsForm(d).IsTesting(); }, 30000));
    return Outcome(d, Form::IDC_OUTCOME);
}

// One connection through the driver manager to a data source by name, without prompting.
bool DriverManagerConnects(const QString& dsn, QString* why = nullptr)
{
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    // The ODBC version has to be set before a connection handle is allocated: the driver manager
    // refuses the allocation on an environment without one.
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    // SQLDriverConnect takes a pointer to non-const characters, so the string gets a buffer of its
    // own that lives past the call.
    QByteArray in = dsn.toUtf8();
    // NOPROMPT makes missing details an error instead of a window, so the data source must be
    // complete as written, together with whatever the caller adds to the string. SQL_NTS says that
    // the string ends at its zero byte.
    const SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    const bool connected = SQL_SUCCEEDED(rc);
    if (!connected && why != nullptr) {
        // The diagnostic record belongs to the connection handle and has to be fetched before the
        // handle is freed. Six bytes hold the five characters of an SQLSTATE and the closing zero.
        // Only the first record is taken.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        SQLGetDiagRec(SQL_HANDLE_DBC, hdbc, 1, state, &native, text, sizeof text, &length);
        *why = QString::fromUtf8(reinterpret_cast<const char*>(state)) + u' '
               + QString::fromUtf8(reinterpret_cast<const char*>(text));
    }
    // The order matters: disconnect, free the connection, then the environment. ODBC refuses to
    // free a handle that is still connected or that still has a connection under it.
    if (connected)
        SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    return connected;
}

// Each test queues its answers in m_answerer before it opens a dialog. They are used in order, one
// for each dialog that opens and one more when a dialog is left standing, after a refusal or after
// the form above it has closed. Message boxes are answered from m_recorder.answers and collected
// in m_recorder.boxes. Checking that unanswered is 0 shows that no dialog came up that the test
// had not foreseen.
class DataSourceFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here as well as in TearDown, so that a test does not depend on what ran before
        // it. Many tests compare whole sections or the full list of names, and one leftover source
        // would upset them.
        RemoveAllDataSources();
        InstallDrivers();
        m_database = MakeSqliteDatabase(QStringLiteral("create table t(a integer); insert into t values (42);"));
        ASSERT_FALSE(m_database.isEmpty());
    }
    void TearDown() override { RemoveAllDataSources(); }

    // Runs "Select Data Source" as ADD.. does, with the answers queued; the connection's
    // return code and completed string.
    SQLRETURN RunSelect(QString* completed = nullptr)
    {
        SQLHENV henv = SQL_NULL_HENV;
        SQLHDBC hdbc = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
        SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
        SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
        char out[1024] = {};
        SQLSMALLINT length = 0;
        // The connection string is empty, so no data source is named and the selection dialog has
        // to come up. One byte less than the buffer is offered, which leaves the last one zero and
        // the text terminated even when it fills the rest. A cancelled dialog comes back as
        // SQL_NO_DATA, which the tests rely on.
        const SQLRETURN rc = AfxDriverConnect(hdbc, nullptr, QString(), out, sizeof out - 1, &length,
                                              SQL_DRIVER_COMPLETE_REQUIRED);
        if (completed != nullptr)
            *completed = QString::fromUtf8(out);
        // This runs whether or not a connection was made. Without one it only returns an error
        // that nobody looks at, and the handles are freed either way.
        SQLDisconnect(hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        return rc;
    }

    QString m_database;
    CMessageRecorder m_recorder;
    CDialogAnswerer m_answerer;
};

}  // namespace

// --- the drivers' tables -------------------------------------------------------------------

TEST(DriverForm, EveryTableReadsAndEachDriverIsKnownByItsLibrary)
{
    // This test has no fixture, so it installs the driver entries itself; the lookups by name
    // below need them.
    InstallDrivers();
    QStringList titles;
    for (const CDriverForm& form : CDriverForm::All())
        titles += form.title;
    EXPECT_EQ(titles, (QStringList{"MariaDB", "PostgreSQL", "SQLite"}));

    // A driver entry by any name is known by the library it loads; a library path too.
    const QString extra = "\n[Office Database]\nDriver=" ORRELIN_PG_ODBC_DRIVER "\n"
                          "\n[Postgres Lookalike]\nDriver=" ORRELIN_SQLITE_ODBC_DRIVER "\n";
    {
        // Appended by hand, behind the back of the ODBC installer library, and in a block of its
        // own so that the file is closed and flushed before anything reads it.
        QFile file(DriverIniPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(extra.toUtf8());
    }
    // The installer library can hold on to profile values it has already read, and drops them when
    // a profile is written through it. This throwaway write into a file of its own makes the
    // lookups below see the entries just appended.
    SQLWritePrivateProfileString("Forget", "Now", "1", (qEnvironmentVariable("ODBCSYSINI") + "/.forget.ini").toUtf8().constData());
    // "Postgres Lookalike" loads the SQLite library and has to come out as SQLite, so a match on
    // the name cannot pass for one on the library. The empty title stands for a driver that no
    // table describes.
    const QPair<QString, QString> cases[] = {
        {SQLITE_DRIVER, "SQLite"},
        {PG_DRIVER, "PostgreSQL"},
        {MARIADB_DRIVER, "MariaDB"},
        {"Office Database", "PostgreSQL"},
        {"Postgres Lookalike", "SQLite"},
        {ORRELIN_MARIADB_ODBC_DRIVER, "MariaDB"},
        {FAULT_DRIVER, ""},
    };
    for (const auto& [driver, title] : cases)
        EXPECT_EQ(CDriverForm::ForDriver(driver).title, title) << driver.toStdString();

    // Where a setting changes what the program can do, the hint says so.
    const CDriverForm pg = CDriverForm::ForDriver(PG_DRIVER);
    // An ASSERT_ here because the next lines follow the pointer: a renamed key then fails the test
    // instead of crashing it.
    ASSERT_NE(pg.Field("UseDeclareFetch"), nullptr);
    EXPECT_TRUE(pg.Field("UseDeclareFetch")->hint.contains("first rows show at once"));
    EXPECT_TRUE(pg.Field("UseDeclareFetch")->hint.contains("memory"));
    const CDriverForm sqlite = CDriverForm::ForDriver(SQLITE_DRIVER);
    ASSERT_NE(sqlite.Field("StepAPI"), nullptr);
    EXPECT_TRUE(sqlite.Field("StepAPI")->hint.contains("first rows show at once"));
    // The kinds of control the fields ask for.
    EXPECT_EQ(sqlite.Field("Database")->kind, DsnField::Kind::Path);
    EXPECT_EQ(pg.Field("Servername")->kind, DsnField::Kind::Host);
    EXPECT_EQ(pg.Field("Port")->kind, DsnField::Kind::Port);
    EXPECT_EQ(pg.Field("Password")->kind, DsnField::Kind::Password);
    EXPECT_EQ(pg.Field("SSLmode")->kind, DsnField::Kind::Choice);
    EXPECT_EQ(CDriverForm::ForDriver(MARIADB_DRIVER).Field("SOCKET")->kind, DsnField::Kind::Path);
}

TEST(DriverForm, MalformedTablesAreRefused)
{
    // Each table but the empty one has a single thing wrong, so a refusal can be put down to that.
    // In the sixth the keys are "K" and "k": keys that differ only in case count as the same.
    const char* bad[] = {
        "",                                                               // nothing
        "driver\tX\nlibrary\tx\n",                                        // no field
        "driver\tX\nlibrary\tx\nfield\tK\tcolour\tK\t\t\t\t\n",           // unknown kind
        "driver\tX\nlibrary\tx\nfield\tK\tchoice\tK\t\t\t\t\n",           // a choice of nothing
        "driver\tX\nlibrary\tx\nfield\tA=B\ttext\tK\t\t\t\t\n",           // a key that is no key
        "driver\tX\nlibrary\tx\nfield\tK\ttext\tK\t\t\t\t\nfield\tk\ttext\tL\t\t\t\t\n",  // twice
        "driver\tX\nfield\tK\ttext\tK\t\t\t\t\n",                         // recognised by nothing
    };
    for (const char* text : bad)
        EXPECT_THROW(CDriverForm::Parse(QString::fromUtf8(text)), CResourceException) << text;
    // The counterpart to the last bad table: with a "name" line in place of "library" the same
    // table is accepted. One of the two is enough to recognise a driver.
    EXPECT_NO_THROW(CDriverForm::Parse("driver\tX\nname\tx\nfield\tK\ttext\tK\t\t\t\t\n"));
}

// --- what may be written --------------------------------------------------------------------

TEST_F(DataSourceFormTest, NothingWrittenCanAddAKeyOrASection)
{
    // This source has two uses: its name is the one already taken, and it is the target of the
    // refused updates below.
    AddSqliteDataSource("Existing", m_database);
    // Taken once, before any refused call, and compared after the last: a refusal that had written
    // even part of its settings would show.
    const QString before = ReadFile(UserIniPath());
    // Each name breaks one rule. The one of 33 characters is one longer than the 32 that ODBC
    // allows, and "existing" differs from the source above only in case, so names are compared
    // without it.
    const QString badNames[] = {"x]y", "[x", "a=b", "line\nbreak", "", " pad", QString(33, u'n'), "existing"};
    // Create returns the reason for a refusal as text and an empty string for success, so "not
    // empty" is what is wanted here.
    for (const QString& name : badNames)
        EXPECT_FALSE(Store::Create(Store::Scope::User, name, SQLITE_DRIVER, {{"Database", m_database}}).isEmpty())
            << name.toStdString();
    // The first value, written as it is, would become three lines: a key, a new section and a
    // Driver line in it. "Driver" as a setting is refused because Create takes the driver as an
    // argument of its own. A blank at the start would be lost in reading, a key starting with '#'
    // would read as a comment, and "Database" with "database" is one key given twice.
    const Store::Attributes badSettings[] = {
        {{"Database", "x\n[Evil]\nDriver=/tmp/evil.so"}},
        {{"Database", "x\rDriver=/tmp/evil.so"}},
        {{"Database", QString("x") + QChar(0x2028) + "Driver=/tmp/evil.so"}},
        {{"[Evil]", "1"}},
        {{"Key=Driver", "1"}},
        {{"Driver", "/tmp/evil.so"}},
        {{"Database", " blank at the start"}},
        {{"Database", "a"}, {"database", "b"}},
        {{"#Comment", "1"}},
    };
    // Both ways into the file are tried with the same settings. "Fresh" is a free name and
    // SQLITE_DRIVER a known driver, so only the settings can be the reason for the refusal.
    for (const Store::Attributes& settings : badSettings) {
        EXPECT_FALSE(Store::Create(Store::Scope::User, "Fresh", SQLITE_DRIVER, settings).isEmpty())
            << settings.first().first.toStdString() << "=" << settings.first().second.toStdString();
        // Update is handed the settings as they were read, next to the new ones. They are read
        // afresh in each round, so an out-of-date starting state cannot be what is refused.
        EXPECT_FALSE(Store::Update(Store::Scope::User, "Existing", QString(), Store::Read(Store::Scope::User, "Existing"),
                                   settings)
                         .isEmpty());
    }
    EXPECT_EQ(ReadFile(UserIniPath()), before);

    // What may be in a value is written and read back as it was, and adds nothing.
    const Store::Attributes fine = {
        {"Database", "/data/[2024]/a;b}c=d.db"}, {"ConnSettings", "SET a=1;SET b=2 # not a comment"},
        {"Other", "[Section]"}, {"Empty", ""}, {"Unicode", "Grüße, 東京"},
    };
    EXPECT_EQ(Store::Create(Store::Scope::User, "Fine", SQLITE_DRIVER, fine), "");
    // The comparison covers order and the empty value too: "Empty" has to come back as a key with
    // nothing in it. Read leaves out the Driver line, which is not among the settings passed in.
    EXPECT_EQ(Store::Read(Store::Scope::User, "Fine"), fine);
    // "[Section]" and "[2024]" stand in values above. Had either been taken for a header, a third
    // name would be listed.
    EXPECT_EQ(DataSourceNames(Scope::User), (QStringList{"Existing", "Fine"}));
}

// --- New..., Configure..., Test, Remove, one driver after another ----------------------------

TEST_F(DataSourceFormTest, SqliteMadeWithTheFormIsWrittenKeyByKeyChosenAndConnected)
{
    const QString database = m_database;
    // The first answer is for the selection dialog, the second for the form that New... opens.
    // Both are queued now because RunSelect returns only when everything is over.
    m_answerer.answers += [](CDialog& d) {
        EXPECT_FALSE(d.GetDlgItem(Select::IDC_CONFIGURE)->isEnabled());  // nothing selected
        EXPECT_FALSE(d.GetDlgItem(Select::IDC_REMOVE)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(Select::IDC_TEST)->isEnabled());
        Click(d, Select::IDC_NEW);
    };
    m_answerer.answers += [database](CDialog& d) {
        EXPECT_EQ(d.windowTitle(), "New Data Source");
        // The driver decides which fields exist, so it is chosen before any of them is looked up
        // or filled.
        ChooseDriver(d, SQLITE_DRIVER);
        EXPECT_EQ(d.GetDlgItemText(Form::IDC_NOTE), "The settings of the SQLite driver.");
        // A path with a file picker; the new source starts with rows streaming and no
        // creation of a missing file.
        EXPECT_NE(Field(d, "Database")->findChild<QToolButton*>("browse_Database"), nullptr);
        EXPECT_TRUE(qobject_cast<QCheckBox*>(Field(d, "StepAPI")->Input())->isChecked());
        EXPECT_TRUE(qobject_cast<QCheckBox*>(Field(d, "NoCreat")->Input())->isChecked());
        EXPECT_NE(d.findChild<QLabel*>("hint_StepAPI"), nullptr);
        d.SetDlgItemText(Form::IDC_NAME, "Fresh One");
        TypeInto(d, "Database", database);
        TypeInto(d, "Timeout", "2500");
        Pick(d, "JournalMode", "WAL");
        EXPECT_TRUE(RunTest(d).startsWith("Connected to SQLite 3.")) << Outcome(d, Form::IDC_OUTCOME).toStdString();
        EXPECT_TRUE(DataSourceNames(Scope::User).isEmpty());  // tested, not saved
        Click(d, IDOK);
    };
    QString completed;
    // Two answers are enough: OK in a form opened by New... also ends the selection dialog and
    // connects, with no further click on the list.
    EXPECT_EQ(RunSelect(&completed), SQL_SUCCESS);
    EXPECT_EQ(m_answerer.opened, (QList<UINT>{Select::IDD, Form::IDD}));
    EXPECT_EQ(m_answerer.unanswered, 0);
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
    // The one just made is the one chosen and connected.
    EXPECT_TRUE(completed.startsWith("DSN=Fresh One;")) << completed.toStdString();
    // The lines do not come in the order of typing: Timeout was typed second but stands after
    // StepAPI and NoCreat, which nobody touched and which come from the starting values of the
    // form.
    EXPECT_EQ(Section(UserIniPath(), "Fresh One"),
              (QStringList{"Driver=SQLite3", "Database=" + database, "StepAPI=1", "NoCreat=1", "Timeout=2500",
                           "JournalMode=WAL"}));
    EXPECT_TRUE(DriverManagerConnects("DSN=Fresh One"));
}

TEST_F(DataSourceFormTest, ConfigureChangesOnlyWhatWasChangedAndKeepsUnknownKeys)
{
    // The extra settings are of two sorts: Timeout is a field of the form, while the other three
    // are unknown to it and must come through unchanged, the empty one and the one with ';' and
    // braces included.
    AddSqliteDataSource("Kept", m_database, Scope::User,
                        {{"Timeout", "1000"}, {"Tracefile", "/tmp/trace.log"}, {"MyOwnKey", "keep me; as {I} am"},
                         {"Blank", ""}});
    // The neighbour in the same file, there to show that saving "Kept" rewrites nothing outside
    // its own section.
    AddSqliteDataSource("Other", m_database);
    const QStringList otherBefore = Section(UserIniPath(), "Other");
    m_answerer.answers += [](CDialog& d) {
        Choose(d, Select::IDC_USER_SOURCES, "Kept");
        Click(d, Select::IDC_CONFIGURE);
    };
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Configure Data Source");
        EXPECT_TRUE(qobject_cast<QLineEdit*>(d.GetDlgItem(Form::IDC_NAME))->isReadOnly());
        EXPECT_EQ(d.GetDlgItemText(Form::IDC_NAME), "Kept");
        EXPECT_EQ(qobject_cast<QLineEdit*>(Field(d, "Timeout")->Input())->text(), "1000");
        // "Kept" has no FKSupport line, and a missing key shows as unticked.
        EXPECT_FALSE(qobject_cast<QCheckBox*>(Field(d, "FKSupport")->Input())->isChecked());
        // The keys the form does not know, as they are.
        QTableWidget* other = AsForm(d).OtherSettings();
        ASSERT_NE(other, nullptr);
        QStringList rows;
        for (int r = 0; r < other->rowCount(); ++r)
            rows += other->item(r, 0)->text() + u'=' + other->item(r, 1)->text();
        EXPECT_EQ(rows, (QStringList{"Tracefile=/tmp/trace.log", "MyOwnKey=keep me; as {I} am", "Blank="}));
        TypeInto(d, "Timeout", "3000");
        Check(d, "FKSupport", true);
        // StepAPI is 1 in the file. Unticking it has to write StepAPI=0 where the line stands, not
        // take the line out: without the key the driver would go by its own default.
        Check(d, "StepAPI", false);
        // A setting of one's own, added in the table; first by a name the form already has.
        d.findChild<QPushButton*>("addSetting")->click();
        // The new row is the last one. "timeout" against the field "Timeout" shows that the table
        // and the fields are checked together and without regard to case.
        other->item(other->rowCount() - 1, 0)->setText("timeout");
        other->item(other->rowCount() - 1, 1)->setText("x");
        Click(d, IDOK);
    };
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "DataSourceFormDialog");  // still open after the refusal
        QTableWidget* other = AsForm(d).OtherSettings();
        // The row refused before is still there with its value "x", and only its name is changed.
        // That "Extra=x" is written in the end shows that the refusal threw away nothing that had
        // been entered.
        other->item(other->rowCount() - 1, 0)->setText("Extra");
        Click(d, IDOK);
    };
    // After Configure... the selection dialog stands open again, unlike after New..., and needs an
    // answer of its own.
    m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
    // SQL_NO_DATA comes from cancelling the selection dialog. The form had been saved by then, and
    // cancelling does not undo that.
    EXPECT_EQ(RunSelect(), SQL_NO_DATA);
    EXPECT_EQ(m_answerer.unanswered, 0);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text, "The setting \"timeout\" is given twice.");
    // Lines that were there keep their places, changed or not. New keys go to the end: first
    // FKSupport from the fields, then Extra from the table.
    EXPECT_EQ(Section(UserIniPath(), "Kept"),
              (QStringList{"Driver=SQLite3", "Database=" + m_database, "NoCreat=1", "StepAPI=0", "Timeout=3000",
                           "Tracefile=/tmp/trace.log", "MyOwnKey=keep me; as {I} am", "Blank=", "FKSupport=1",
                           "Extra=x"}));
    EXPECT_EQ(Section(UserIniPath(), "Other"), otherBefore);
    EXPECT_TRUE(DriverManagerConnects("DSN=Kept"));
}

TEST_F(DataSourceFormTest, EmptiedFieldsAndRemovedRowsLeaveTheFile)
{
    AddSqliteDataSource("Trim", m_database, Scope::User, {{"Timeout", "1000"}, {"Mine", "x"}});
    CDataSourceFormDialog form;
    // Opens the form on an existing source directly, without the selection dialog, so a single
    // answer is enough.
    form.SetDataSource(Store::Scope::User, "Trim");
    m_answerer.answers += [](CDialog& d) {
        TypeInto(d, "Timeout", "");
        QTableWidget* other = AsForm(d).OtherSettings();
        ASSERT_EQ(other->rowCount(), 1);
        // Remove acts on the current row of the table, so one has to be made current before the
        // button is pressed.
        other->setCurrentCell(0, 0);
        d.findChild<QPushButton*>("removeSetting")->click();
        Click(d, IDOK);
    };
    EXPECT_EQ(form.DoModal(), IDOK);
    // An emptied field takes its line out altogether; no "Timeout=" stays behind. NoCreat and
    // StepAPI were written when the source was set up and were not touched.
    EXPECT_EQ(Section(UserIniPath(), "Trim"),
              (QStringList{"Driver=SQLite3", "Database=" + m_database, "NoCreat=1", "StepAPI=1"}));
}

TEST_F(DataSourceFormTest, PostgreSqlMadeTestedWithATypedPasswordThatIsNotStored)
{
    ORRELIN_REQUIRE_PG();
    const PgServer pg = Pg();
    m_answerer.answers += [](CDialog& d) { Click(d, Select::IDC_NEW); };
    m_answerer.answers += [pg](CDialog& d) {
        ChooseDriver(d, PG_DRIVER);
        EXPECT_EQ(d.GetDlgItemText(Form::IDC_NOTE), "The settings of the PostgreSQL driver.");
        // A new source starts on the usual server and port, streaming.
        EXPECT_EQ(qobject_cast<QLineEdit*>(Field(d, "Servername")->Input())->text(), "localhost");
        EXPECT_EQ(qobject_cast<QLineEdit*>(Field(d, "Port")->Input())->text(), "5432");
        EXPECT_TRUE(qobject_cast<QCheckBox*>(Field(d, "UseDeclareFetch")->Input())->isChecked());
        // The password is empty, hidden, not stored, and the form says what storing means.
        auto* password = qobject_cast<QLineEdit*>(Field(d, "Password")->Input());
        EXPECT_EQ(password->text(), "");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(Field(d, "Password")->StoreCheck()->isChecked());
        EXPECT_TRUE(d.findChild<QLabel*>("hint_Password")->text().contains("clear text in odbc.ini"));
        // A port takes digits only.
        auto* port = qobject_cast<QLineEdit*>(Field(d, "Port")->Input());
        port->setText("");
        // Typed key by key on purpose: setText would go past the filter that is being tested. The
        // 'x' and the 'z' are dropped, the four digits stay.
        QTest::keyClicks(port, "54x3z2");
        EXPECT_EQ(port->text(), "5432");

        d.SetDlgItemText(Form::IDC_NAME, "Orders");
        TypeInto(d, "Servername", pg.host);
        TypeInto(d, "Port", pg.port);
        TypeInto(d, "Database", pg.database);
        TypeInto(d, "Username", pg.user);
        Pick(d, "SSLmode", "disable");
        // Without the password the driver's own record says why.
        const QString without = RunTest(d);
        EXPECT_TRUE(without.startsWith("Not connected.\nSQLSTATE 08001, native error 101: ")) << without.toStdString();
        TypeInto(d, "Password", pg.password);
        const QString with = RunTest(d);
        EXPECT_TRUE(with.startsWith("Connected to PostgreSQL ")) << with.toStdString();
        // The password is still in its field when OK is pressed. What keeps it out of the file is
        // that its store box was never ticked.
        Click(d, IDOK);
    };
    QString completed;
    // The connection of ADD.. itself has no password now: its login dialog is cancelled.
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "LoginDialog");
        Click(d, IDCANCEL);
    };
    // The selection itself went through this time; SQL_NO_DATA comes from the cancelled login
    // dialog. The new source stays in the file, as the next checks show.
    EXPECT_EQ(RunSelect(&completed), SQL_NO_DATA);
    EXPECT_EQ(m_answerer.unanswered, 0);
    // UseDeclareFetch and Fetch were not entered above: they are starting values of the form. The
    // password has no line here.
    EXPECT_EQ(Section(UserIniPath(), "Orders"),
              (QStringList{"Driver=" + QString(PG_DRIVER), "Servername=" + pg.host, "Port=" + pg.port,
                           "Database=" + pg.database, "Username=" + pg.user, "SSLmode=disable", "UseDeclareFetch=1",
                           "Fetch=10000"}));
    // The whole file is searched, without regard to case, so a password key in another spelling or
    // another section would be found as well.
    EXPECT_FALSE(ReadFile(UserIniPath()).contains("Password", Qt::CaseInsensitive));
    // With the password given at connection time the driver manager connects to it.
    QString why;
    // QuoteValue keeps a password with ';' or a brace in it in one piece; put in bare, it would
    // end at the first ';'.
    EXPECT_TRUE(DriverManagerConnects("DSN=Orders;PWD=" + OdbcConnectString::QuoteValue(pg.password), &why))
        << why.toStdString();
}

TEST_F(DataSourceFormTest, AStoredPasswordIsTheUsersChoiceAndAWrongOneShowsTheDriversRecordOnly)
{
    ORRELIN_REQUIRE_PG();
    const PgServer pg = Pg();
    // The ';' and the braces make this a password that only arrives whole when it is quoted
    // properly. The part before the ';' is a word that is easy to search for.
    const QString wrong = "Wr0ng;pa}ss{word";
    CDataSourceFormDialog form;
    m_answerer.answers += [pg, wrong](CDialog& d) {
        ChooseDriver(d, PG_DRIVER);
        d.SetDlgItemText(Form::IDC_NAME, "Stored");
        TypeInto(d, "Servername", pg.host);
        TypeInto(d, "Port", pg.port);
        TypeInto(d, "Database", pg.database);
        TypeInto(d, "Username", pg.user);
        TypeInto(d, "Password", wrong);
        const QString refused = RunTest(d);
        EXPECT_TRUE(refused.startsWith("Not connected.\nSQLSTATE 08001, native error 101: ")) << refused.toStdString();
        EXPECT_TRUE(refused.contains("password authentication failed")) << refused.toStdString();
        EXPECT_FALSE(refused.contains(wrong));
        // The second search catches what the first would miss: a password cut off at its ';' would
        // show as "Wr0ng" alone.
        EXPECT_FALSE(refused.contains("Wr0ng"));
        TypeInto(d, "Password", pg.password);
        // The store box of a new source starts unticked, so one click ticks it. It is ticked only
        // after the right password has been typed, so the wrong one is never up for storing.
        Field(d, "Password")->StoreCheck()->click();
        EXPECT_TRUE(RunTest(d).startsWith("Connected to PostgreSQL "));
        Click(d, IDOK);
    };
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(Section(UserIniPath(), "Stored").contains("Password=" + pg.password));
    EXPECT_TRUE(DriverManagerConnects("DSN=Stored"));
    // Nothing of the wrong one anywhere the program writes.
    for (const QString& path : {UserIniPath(), SystemIniPath(), DriverIniPath()})
        EXPECT_FALSE(ReadFile(path).contains("Wr0ng")) << path.toStdString();
    // Goes beyond the three ini files above; the failure message lists the files that hold the
    // word.
    EXPECT_TRUE(TestEnv::FilesHolding("Wr0ng").isEmpty()) << TestEnv::FilesHolding("Wr0ng").join(", ").toStdString();
    for (const MessageBoxRecord& box : m_recorder.boxes)
        EXPECT_FALSE(box.text.contains("Wr0ng"));
}

TEST_F(DataSourceFormTest, TestAgainstAServerThatIsDownShowsEveryRecord)
{
    // A port on which nothing listens, so the attempt is refused at once and does not run into a
    // timeout. The object is declared before the form because the queued answer refers to it while
    // DoModal runs.
    const LoopbackPort port(LoopbackPort::Kind::Closed);
    CDataSourceFormDialog form;
    m_answerer.answers += [&port](CDialog& d) {
        ChooseDriver(d, PG_DRIVER);
        TypeInto(d, "Servername", "127.0.0.1");
        TypeInto(d, "Port", port.Port());
        TypeInto(d, "Database", "orders");
        TypeInto(d, "Username", "clerk");
        TypeInto(d, "Password", "s3cret-typed");
        // No name has been given to the source: Test works from the fields alone and writes
        // nothing.
        const QString outcome = RunTest(d);
        EXPECT_TRUE(outcome.startsWith("Not connected.\nSQLSTATE 08001, native error 101: ")) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains("Connection refused")) << outcome.toStdString();
        EXPECT_FALSE(outcome.contains("s3cret-typed"));
        // Test again once it is over.
        EXPECT_TRUE(d.GetDlgItem(Form::IDC_TEST)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(Form::IDC_STOP_TEST)->isEnabled());
        Click(d, IDCANCEL);
    };
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(DataSourceNames(Scope::User).isEmpty());
}

TEST_F(DataSourceFormTest, MariaDbMadeConfiguredTestedAndRemoved)
{
    ORRELIN_REQUIRE_MARIADB();
    const MariaDbServer server = MariaDb();
    m_answerer.answers += [](CDialog& d) { Click(d, Select::IDC_NEW); };
    m_answerer.answers += [server](CDialog& d) {
        ChooseDriver(d, MARIADB_DRIVER);
        EXPECT_EQ(d.GetDlgItemText(Form::IDC_NOTE), "The settings of the MariaDB driver.");
        EXPECT_NE(Field(d, "SOCKET")->findChild<QToolButton*>("browse_SOCKET"), nullptr);
        d.SetDlgItemText(Form::IDC_NAME, "Shop");
        TypeInto(d, "SERVER", server.host);
        TypeInto(d, "PORT", server.port);
        TypeInto(d, "DATABASE", server.database);
        TypeInto(d, "USER", server.user);
        TypeInto(d, "PASSWORD", server.password);
        // With the password stored, the connection after OK needs no login dialog. That is why
        // this test gets SQL_SUCCESS with two answers, where the PostgreSQL one needs a third.
        Field(d, "PASSWORD")->StoreCheck()->click();
        const QString outcome = RunTest(d);
        // Either name is accepted, since which one is shown depends on the server the tests run
        // against.
        EXPECT_TRUE(outcome.startsWith("Connected to MariaDB ") || outcome.startsWith("Connected to MySQL "))
            << outcome.toStdString();
        Click(d, IDOK);
    };
    QString completed;
    EXPECT_EQ(RunSelect(&completed), SQL_SUCCESS);
    EXPECT_TRUE(completed.startsWith("DSN=Shop")) << completed.toStdString();
    // CHARSET was not entered: utf8mb4 is the starting value of the form. It is changed to utf8
    // further down, to see Configure... at work.
    EXPECT_EQ(Section(UserIniPath(), "Shop"),
              (QStringList{"Driver=MariaDB", "SERVER=" + server.host, "PORT=" + server.port,
                           "DATABASE=" + server.database, "USER=" + server.user, "PASSWORD=" + server.password,
                           "CHARSET=utf8mb4"}));
    EXPECT_TRUE(DriverManagerConnects("DSN=Shop"));

    // Configure: another character set; Test from the list; then Remove.
    m_answerer.answers += [](CDialog& d) {
        Choose(d, Select::IDC_USER_SOURCES, "Shop");
        Click(d, Select::IDC_TEST);
        // RunTest works only on the form. In the selection dialog the end of a test is seen by its
        // Test button being enabled again.
        EXPECT_TRUE(WaitUntil([&] { return d.GetDlgItem(Select::IDC_TEST)->isEnabled(); }, 30000));
        EXPECT_TRUE(Outcome(d, Select::IDC_OUTCOME).startsWith("Connected to "))
            << Outcome(d, Select::IDC_OUTCOME).toStdString();
        Click(d, Select::IDC_CONFIGURE);
    };
    m_answerer.answers += [](CDialog& d) {
        TypeInto(d, "CHARSET", "utf8");
        Click(d, IDOK);
    };
    // The selection dialog once more, after the form was saved: the file already holds the change,
    // and the same source is still current, so Remove can follow without a new choice.
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "SelectDataSourceDialog");
        EXPECT_TRUE(Section(UserIniPath(), "Shop").contains("CHARSET=utf8"));
        EXPECT_EQ(qobject_cast<QListWidget*>(d.GetDlgItem(Select::IDC_USER_SOURCES))->currentItem()->text(), "Shop");
        Click(d, Select::IDC_REMOVE);
        EXPECT_TRUE(Items(d, Select::IDC_USER_SOURCES).isEmpty());
        Click(d, IDCANCEL);
    };
    // Set before RunSelect, as the question comes up while the queued answers are running.
    m_recorder.answers = {IDYES};
    EXPECT_EQ(RunSelect(), SQL_NO_DATA);
    EXPECT_EQ(m_answerer.unanswered, 0);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text, "Remove the data source \"Shop\"?");
    EXPECT_TRUE(DataSourceNames(Scope::User).isEmpty());
    // The header has to go as well: a section left without keys would give an empty list here and
    // not the marker.
    EXPECT_EQ(Section(UserIniPath(), "Shop"), QStringList{"<no section Shop>"});
}

TEST_F(DataSourceFormTest, RemoveAsksFirstAndNoKeepsTheSource)
{
    AddSqliteDataSource("Stay", m_database);
    m_answerer.answers += [](CDialog& d) {
        Choose(d, Select::IDC_USER_SOURCES, "Stay");
        Click(d, Select::IDC_REMOVE);
        EXPECT_EQ(Items(d, Select::IDC_USER_SOURCES), QStringList{"Stay"});
        Click(d, IDCANCEL);
    };
    // The refusal that the test is about. Had the source been removed in spite of it, both the
    // list in the dialog and the names in the file would be empty.
    m_recorder.answers = {IDNO};
    EXPECT_EQ(RunSelect(), SQL_NO_DATA);
    EXPECT_EQ(DataSourceNames(Scope::User), QStringList{"Stay"});
}

TEST_F(DataSourceFormTest, ADriverWithoutATableGetsItsKeysAsATable)
{
    // Keys the driver's entry names and another data source of it uses.
    AddDataSource(Scope::User, "Elder", FAULT_DRIVER, {{"Database", m_database}, {"FaultConnect", "never"}});
    const QString database = m_database;
    CDataSourceFormDialog form;
    m_answerer.answers += [database](CDialog& d) {
        ChooseDriver(d, FAULT_DRIVER);
        // A driver without a table has no fields at all; its settings stand only in the table of
        // names and values.
        EXPECT_TRUE(AsForm(d).Editors().isEmpty());
        EXPECT_EQ(d.GetDlgItemText(Form::IDC_NOTE),
                  "Orrelin does not know the settings of this driver: give them as name and value.");
        QTableWidget* table = AsForm(d).OtherSettings();
        ASSERT_NE(table, nullptr);
        QStringList keys;
        for (int r = 0; r < table->rowCount(); ++r)
            keys += table->item(r, 0)->text();
        // Only the names are taken over from "Elder", not the values: FaultConnect is "never"
        // there, but its row here is empty and so leaves no line in the file.
        EXPECT_EQ(keys, (QStringList{"Database", "FaultConnect"}));
        table->item(0, 1)->setText(database);  // FaultConnect left empty: not written
        d.SetDlgItemText(Form::IDC_NAME, "Younger");
        EXPECT_TRUE(RunTest(d).startsWith("Connected to SQLite")) << Outcome(d, Form::IDC_OUTCOME).toStdString();
        Click(d, IDOK);
    };
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_EQ(Section(UserIniPath(), "Younger"),
              (QStringList{"Driver=" + QString(FAULT_DRIVER), "Database=" + database}));
}

TEST_F(DataSourceFormTest, TestBracesValuesTheConnectionStringWouldOtherwiseSplit)
{
    ORRELIN_REQUIRE_PG();
    const PgServer pg = Pg();
    // Commands on connect that hold what ends or opens a value: split at the ';' or the
    // '}', the driver would run half a statement and fail.
    const QString settings = "SET application_name = 'a;b}c{d'";
    CDataSourceFormDialog form;
    // Captures by reference, which holds because pg and settings live until after DoModal, where
    // this runs.
    m_answerer.answers += [&](CDialog& d) {
        ChooseDriver(d, PG_DRIVER);
        TypeInto(d, "Servername", pg.host);
        TypeInto(d, "Port", pg.port);
        TypeInto(d, "Database", pg.database);
        TypeInto(d, "Username", pg.user);
        TypeInto(d, "Password", pg.password);
        TypeInto(d, "ConnSettings", settings);
        QString problem;
        // The connection string built from the fields, looked at before Test is pressed, so that a
        // mistake in the quoting shows as text and not only as a failed connection.
        const QString connect = AsForm(d).TestConnectString(&problem);
        EXPECT_EQ(problem, "");
        EXPECT_TRUE(connect.startsWith("DRIVER={" + QString(PG_DRIVER) + "};Servername=")) << connect.toStdString();
        // Within braces only '}' has to be doubled: a;b}c{d becomes a;b}}c{d, with the ';' and the
        // '{' as they are. The single '}' at the end closes the value.
        EXPECT_TRUE(connect.contains(";ConnSettings={SET application_name = 'a;b}}c{d'}")) << connect.toStdString();
        // The way back: reading the value out of the string takes off the braces and the doubling
        // and gives exactly what was typed.
        EXPECT_EQ(OdbcConnectString::Value(connect, "ConnSettings"), settings);
        const QString outcome = RunTest(d);
        EXPECT_TRUE(outcome.startsWith("Connected to PostgreSQL")) << outcome.toStdString();
        // A line break is refused before any driver sees it.
        TypeInto(d, "Database", pg.database + "\nDriver=/tmp/evil.so");
        EXPECT_EQ(RunTest(d), "The value of \"Database\" cannot hold a line break or another control character.");
        Click(d, IDCANCEL);
    };
    EXPECT_EQ(form.DoModal(), IDCANCEL);
}

TEST_F(DataSourceFormTest, SystemSourcesAreShownAndNeedTheSystemsRightsToChange)
{
    // The system files on a file system no one, root included, may write, in their place.
    const QString systemFolder = QFileInfo(DriverIniPath()).absolutePath();
    // Read before the mount, which hides what the folder held until then.
    const QString drivers = ReadFile(DriverIniPath());
    ScratchMount mount;
    QString why;
    if (!mount.Mount(systemFolder, 256, why))
        GTEST_SKIP() << why.toStdString();
    {
        // The fresh file system is empty, so the driver entries are put back; without them no
        // driver would be known by name.
        QFile file(DriverIniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(drivers.toUtf8());
    }
    // The system source has to be written while the mount can still be written to; it is made
    // read-only right after.
    AddSqliteDataSource("Shared", m_database, Scope::System, {{"Custom", "1"}});
    ASSERT_TRUE(mount.MakeReadOnly(why)) << why.toStdString();
    const QString before = ReadFile(SystemIniPath());
    EXPECT_FALSE(Store::IsWritable(Store::Scope::System));

    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(Items(d, Select::IDC_SYSTEM_SOURCES), QStringList{"Shared"});
        Choose(d, Select::IDC_SYSTEM_SOURCES, "Shared");
        // Remove is refused with a message box and the dialog stays open, so Configure... can
        // follow within the same answer.
        Click(d, Select::IDC_REMOVE);
        Click(d, Select::IDC_CONFIGURE);
    };
    m_answerer.answers += [](CDialog& d) {
        // Shown as it is, read-only, saying why.
        EXPECT_TRUE(d.GetDlgItemText(Form::IDC_NOTE).contains("needs the system's rights"))
            << d.GetDlgItemText(Form::IDC_NOTE).toStdString();
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(qobject_cast<QLineEdit*>(Field(d, "Database")->Input())->isReadOnly());
        // Testing writes nothing, so it works on a source that cannot be changed.
        EXPECT_TRUE(RunTest(d).startsWith("Connected to SQLite"));
        // The OK button is disabled and Click would fail on it. Calling OnOK directly shows that
        // saving is refused in itself and not only by the greyed button.
        AsForm(d).OnOK();  // even so: refused
        Click(d, IDCANCEL);
    };
    m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
    EXPECT_EQ(RunSelect(), SQL_NO_DATA);
    EXPECT_EQ(m_answerer.unanswered, 0);
    // One box from Remove in the list and one from OnOK in the form.
    ASSERT_EQ(m_recorder.boxes.size(), 2);
    for (const MessageBoxRecord& box : m_recorder.boxes)
        EXPECT_TRUE(box.text.startsWith("\"Shared\" is a system data source: changing it needs the system's rights"))
            << box.text.toStdString();
    // The same refusal one level down, in the store, without any dialog in between.
    EXPECT_FALSE(Store::Update(Store::Scope::System, "Shared", QString(), {}, {{"X", "1"}}).isEmpty());
    EXPECT_EQ(ReadFile(SystemIniPath()), before);
}

TEST_F(DataSourceFormTest, AStoredPasswordShowsHiddenAndUntickingStoreTakesItOut)
{
    AddSqliteDataSource("Keeps", m_database, Scope::User, {{"Password", "kept-secret"}});
    CDataSourceFormDialog form;
    form.SetDataSource(Store::Scope::User, "Keeps");
    // The SQLite driver reads no password: one in its data source is one of the other settings.
    m_answerer.answers += [](CDialog& d) {
        QTableWidget* other = AsForm(d).OtherSettings();
        ASSERT_EQ(other->rowCount(), 1);
        EXPECT_EQ(other->item(0, 0)->text(), "Password");
        Click(d, IDCANCEL);
    };
    EXPECT_EQ(form.DoModal(), IDCANCEL);

    AddDataSource(Scope::User, "PgKeeps", PG_DRIVER,
                  {{"Servername", "127.0.0.1"}, {"Port", "1"}, {"Username", "u"}, {"Password", "kept-secret"}});
    CDataSourceFormDialog pg;
    pg.SetDataSource(Store::Scope::User, "PgKeeps");
    m_answerer.answers += [](CDialog& d) {
        auto* password = qobject_cast<QLineEdit*>(Field(d, "Password")->Input());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The box starts ticked because the file holds a password for this source; for a new
        // source it starts unticked.
        EXPECT_TRUE(Field(d, "Password")->StoreCheck()->isChecked());
        // A port must be one.
        TypeInto(d, "Port", "0");
        // Port 0 is below the range, so OK only brings up the message box and the form stays open:
        // the same answer can go on and correct it.
        Click(d, IDOK);
        TypeInto(d, "Port", "5433");
        // Only the tick is taken off, the text of the password stays in its field. Saving must
        // then remove the line from the file and not just leave it as it was.
        Field(d, "Password")->StoreCheck()->click();
        Click(d, IDOK);
    };
    EXPECT_EQ(pg.DoModal(), IDOK);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text, "Port must be a port number from 1 to 65535.");
    EXPECT_EQ(Section(UserIniPath(), "PgKeeps"),
              (QStringList{"Driver=" + QString(PG_DRIVER), "Servername=127.0.0.1", "Port=5433", "Username=u"}));
}

TEST_F(DataSourceFormTest, ASystemSourceNamedLikeAUserOneIsTheOneRemoved)
{
    AddSqliteDataSource("Twin", m_database, Scope::User);
    // The extra key sets the system source apart from the user one, which otherwise has the same
    // name and the same database.
    AddSqliteDataSource("Twin", m_database, Scope::System, {{"Mine", "system"}});
    m_answerer.answers += [](CDialog& d) {
        // The choice is made in the system list. A removal that went by name alone could hit the
        // user source, which the checks on both lists and both files would show.
        Choose(d, Select::IDC_SYSTEM_SOURCES, "Twin");
        Click(d, Select::IDC_REMOVE);
        EXPECT_EQ(Items(d, Select::IDC_USER_SOURCES), QStringList{"Twin"});
        EXPECT_TRUE(Items(d, Select::IDC_SYSTEM_SOURCES).isEmpty());
        Click(d, IDCANCEL);
    };
    m_recorder.answers = {IDYES};
    EXPECT_EQ(RunSelect(), SQL_NO_DATA);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text, "Remove the data source \"Twin\"?");
    EXPECT_EQ(DataSourceNames(Scope::User), QStringList{"Twin"});
    EXPECT_TRUE(DataSourceNames(Scope::System).isEmpty());
}

TEST_F(DataSourceFormTest, TestFromTheListUsesTheLoginOfTheSession)
{
    ORRELIN_REQUIRE_PG();
    const PgServer pg = Pg();
    AddPgDataSource("Orders");  // no password in the file
    // One run of the selection dialog that only tests "Orders" and cancels. The queued answer
    // writes into the local outcome by reference, which holds because RunSelect uses the answer up
    // before this function returns.
    auto testOrders = [this] {
        QString outcome;
        m_answerer.answers += [&outcome](CDialog& d) {
            Choose(d, Select::IDC_USER_SOURCES, "Orders");
            Click(d, Select::IDC_TEST);
            EXPECT_TRUE(WaitUntil([&] { return d.GetDlgItem(Select::IDC_TEST)->isEnabled(); }, 30000));
            outcome = Outcome(d, Select::IDC_OUTCOME);
            Click(d, IDCANCEL);
        };
        EXPECT_EQ(RunSelect(), SQL_NO_DATA);
        return outcome;
    };
    const QString without = testOrders();
    EXPECT_TRUE(without.contains("no password supplied")) << without.toStdString();
    // Kept under the name of the data source and not written into its entry, so the second run
    // differs from the first only in this.
    CSessionCredentials::Remember("Orders", pg.user, pg.password);
    const QString with = testOrders();
    // Forgotten as soon as the second run is over, ahead of the check, so that the login does not
    // carry over into later tests.
    CSessionCredentials::ForgetAll();
    EXPECT_TRUE(with.startsWith("Connected to PostgreSQL ")) << with.toStdString();
}
