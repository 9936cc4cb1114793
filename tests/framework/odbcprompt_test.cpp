/*
 * Drives AfxDriverConnect through a driver manager with data sources the fixture makes, to check
 * when a connect call opens a selection or login dialog and what it then hands back. A test adds
 * its sources, queues one lambda for each dialog it expects, in the order they will open, and only
 * then calls Connection::Connect, because the dialogs come up inside that call. Afterwards it
 * compares the return code, the output string and length, the first diagnostic left on the handle
 * and the dialogs the answerer saw. The quoting helpers that keep a value from adding attributes
 * are checked on their own, as are the rules for data source names.
 */
#include "framework/controls/combobox.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/db/logindialog.h"
#include "framework/messageservice.h"
#include "framework/db/datasourceformdialog.h"
#include "framework/db/datasourcestore.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/selectdatasourcedialog.h"

#include "support/odbcfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstring>

using namespace OdbcFixture;

namespace {

// One environment and connection handle for the call under test.
class Connection final {
public:
    // The order is ODBC's: the version must be set on the environment before a connection handle
    // can be allocated from it.
    Connection()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_henv);
        // This attribute is an integer, so the value itself travels in the pointer argument; it is
        // not the address of one.
        SQLSetEnvAttr(m_henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
        SQLAllocHandle(SQL_HANDLE_DBC, m_henv, &m_hdbc);
    }
    // Runs in the reverse order of the constructor, since a connected handle cannot be freed, nor
    // an environment that still has a connection handle. After a refused or cancelled connect
    // SQLDisconnect just returns an error, which is ignored.
    ~Connection()
    {
        SQLDisconnect(m_hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
    }
    // A copy would free the same two handles a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The call is told of 1023 bytes, one less than the array holds, so the terminator put in the
    // last byte stays out of its reach and Out() always finds an end. The default completion
    // permits dialogs; tests that want none pass SQL_DRIVER_NOPROMPT.
    SQLRETURN Connect(const QString& in, SQLUSMALLINT completion = SQL_DRIVER_COMPLETE_REQUIRED)
    {
        std::memset(out, 'x', sizeof out);  // garbage the call must not leave behind
        out[sizeof out - 1] = '\0';
        // No call reports a negative length like this, so a later 0 shows that the length was
        // really written.
        outLength = -7;
        return AfxDriverConnect(m_hdbc, nullptr, in, out, 1023, &outLength, completion);
    }
    // Returns the five-character SQLSTATE of the first diagnostic record. With no record the
    // result is a null QString, which compares equal to "", so tests can check for an untouched
    // handle.
    QString FirstState() const
    {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[512] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, m_hdbc, 1, state, &native, text, sizeof text, &length)))
            return QString();
        return QString::fromLatin1(reinterpret_cast<const char*>(state));
    }
    QString Out() const { return QString::fromUtf8(out); }
    SQLHDBC Handle() const { return m_hdbc; }

    char out[1024] = {};
    SQLSMALLINT outLength = 0;

private:
    SQLHENV m_henv = SQL_NULL_HENV;
    SQLHDBC m_hdbc = SQL_NULL_HDBC;
};

// Gives null when the control is missing or is no list; the callers use the result unchecked, so
// the id must be right.
QListWidget* List(CDialog& d, int id)
{
    return qobject_cast<QListWidget*>(d.GetDlgItem(id));
}

// Keeps the order shown, so a comparison with the result checks the sorting too.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items += list->item(i)->text();
    return items;
}

// ASSERT_NE needs a function returning void and leaves only this helper, not the test.
// QPushButton::click() does nothing on a disabled button, so a dialog that has not enabled OK
// stays open.
void Click(CDialog& d, int id)
{
    auto* button = qobject_cast<QPushButton*>(d.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Needs exactly one item with this text, then makes it current, which lets the dialog react
// through the list's own signals.
void Choose(CDialog& d, int listId, const QString& name)
{
    const QList<QListWidgetItem*> found = List(d, listId)->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    List(d, listId)->setCurrentItem(found.first());
}

// Replaces the whole text, so a second dialog's field need not be cleared first.
void Type(CDialog& d, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}

// A file that is missing or unreadable reads as empty, so comparing before and after also works
// when no ini file exists yet.
QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class OdbcPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears first as well as in TearDown, so sources left by a run that broke off cannot show
        // up in the lists.
        RemoveAllDataSources();
        InstallDrivers();
        m_database = MakeSqliteDatabase(QStringLiteral("create table t(a integer);"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its database.
        ASSERT_FALSE(m_database.isEmpty());
    }
    void TearDown() override { RemoveAllDataSources(); }

    QString m_database;
    CMessageRecorder m_recorder;
    CDialogAnswerer m_answerer;
};

}  // namespace

TEST(OdbcConnectString, QuotingAndReading)
{
    using namespace OdbcConnectString;
    // A value is braced when it is empty, has a leading blank or holds a semicolon or a brace.
    // Inside the braces only the closing one is doubled: x}y becomes {x}}y}, while a{b becomes
    // {a{b}.
    const QPair<QString, QString> quoted[] = {
        {"plain", "plain"}, {"a;b", "{a;b}"}, {"x}y", "{x}}y}"}, {"a{b", "{a{b}"},
        {"", "{}"}, {" pad", "{ pad}"}, {"p;w}d=DRIVER=/tmp/x.so", "{p;w}}d=DRIVER=/tmp/x.so}"},
    };
    for (const auto& [value, expected] : quoted) {
        EXPECT_EQ(QuoteValue(value), expected) << value.toStdString();
        // What is quoted reads back as it was, and adds no attribute.
        const QString connect = "DSN=x;PWD=" + QuoteValue(value) + ";UID=u";
        // The string says PWD and the lookup pwd: names match whatever their case.
        EXPECT_EQ(Value(connect, "pwd"), value) << connect.toStdString();
        // Still three attributes when the value holds semicolons, as the braces hide them from the
        // split.
        EXPECT_EQ(Split(connect).size(), 3) << connect.toStdString();
        EXPECT_FALSE(Value(connect, "DRIVER").size() > 0);
    }
    // Empty pieces, from the double and the trailing semicolon, are dropped. The braced piece
    // keeps its semicolon, its doubled brace and its outer braces: Split does not unquote.
    EXPECT_EQ(Split("DSN=a;PWD={x;}}y};;UID=u;"), (QStringList{"DSN=a", "PWD={x;}}y}", "UID=u"}));
    // The braced password must go as a whole; cutting at its inner semicolon would leave "y}"
    // behind as an attribute.
    EXPECT_EQ(Without("DSN=a;uid=me;PWD={x;y};Database=d", {"UID", "PWD"}), "DSN=a;Database=d");
    // Starts as true so that the check below proves Value sets it.
    bool found = true;
    EXPECT_EQ(Value("DSN=a", "UID", &found), "");
    EXPECT_FALSE(found);

    // A DSN with an empty value names nothing, even with other attributes after it; DRIVER and
    // FILEDSN count as naming a source.
    const QPair<QString, bool> names[] = {
        {"", false}, {";", false}, {"DSN=", false}, {"DSN=;UID=x", false}, {"UID=x", false},
        {"DSN=x", true}, {"dsn=x", true}, {"DRIVER=SQLite3;Database=/d", true}, {"FILEDSN=/f.dsn", true},
    };
    for (const auto& [connect, named] : names)
        EXPECT_EQ(NamesDataSource(connect), named) << connect.toStdString();
}

TEST_F(OdbcPromptTest, SelectDataSourceListsUserAndSystemSourcesAndConnects)
{
    AddSqliteDataSource("Beta", m_database, Scope::User);
    AddSqliteDataSource("alpha", m_database, Scope::User);
    AddSqliteDataSource("Shared", m_database, Scope::System);
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "SelectDataSourceDialog");
        EXPECT_EQ(d.windowTitle(), "Select Data Source");
        // Added as Beta, then alpha, but listed the other way round: the order ignores case, where
        // plain character order would put the capital B first.
        EXPECT_EQ(Items(List(d, CSelectDataSourceDialog::IDC_USER_SOURCES)), (QStringList{"alpha", "Beta"}));
        EXPECT_EQ(Items(List(d, CSelectDataSourceDialog::IDC_SYSTEM_SOURCES)), QStringList{"Shared"});
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());  // nothing chosen yet
        Choose(d, CSelectDataSourceDialog::IDC_USER_SOURCES, "Beta");
        Choose(d, CSelectDataSourceDialog::IDC_SYSTEM_SOURCES, "Shared");
        // One choice across both lists.
        EXPECT_TRUE(List(d, CSelectDataSourceDialog::IDC_USER_SOURCES)->selectedItems().isEmpty());
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        Click(d, IDOK);
    };
    Connection c;
    EXPECT_EQ(c.Connect(QString()), SQL_SUCCESS);
    EXPECT_EQ(m_answerer.opened, QList<UINT>{CSelectDataSourceDialog::IDD});
    EXPECT_TRUE(c.Out().startsWith("DSN=Shared;")) << c.Out().toStdString();
    // The length counts UTF-8 bytes without the terminator.
    EXPECT_EQ(c.outLength, c.Out().toUtf8().size());
}

TEST_F(OdbcPromptTest, AnEmptyDsnValuePromptsTooAndKeepsTheOtherAttributes)
{
    AddSqliteDataSource("Only", m_database);
    m_answerer.answers += [](CDialog& d) {
        Choose(d, CSelectDataSourceDialog::IDC_USER_SOURCES, "Only");
        Click(d, IDOK);
    };
    Connection c;
    // The empty DSN must give way to the chosen name while StepAPI is carried over into the
    // connection string.
    EXPECT_EQ(c.Connect("DSN=;StepAPI=0"), SQL_SUCCESS);
    EXPECT_EQ(m_answerer.opened.size(), 1);
    EXPECT_TRUE(c.Out().contains("StepAPI=0")) << c.Out().toStdString();
}

TEST_F(OdbcPromptTest, CancellingTheSelectionGivesNoDataAndAnEmptyOutput)
{
    AddSqliteDataSource("Only", m_database);
    m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
    Connection c;
    EXPECT_EQ(c.Connect(QString()), SQL_NO_DATA);
    // Connect filled the buffer with x, so an empty string here means the cancelled call wrote a
    // terminator at its start.
    EXPECT_EQ(c.Out(), "");
    EXPECT_EQ(c.outLength, 0);
    EXPECT_EQ(c.FirstState(), "");  // the handle was not used
}

TEST_F(OdbcPromptTest, WithoutPromptingItIsTheDriverManagersCall)
{
    AddSqliteDataSource("Only", m_database);
    Connection c;
    // With prompting off and nothing named, the driver manager answers with IM002, its state for a
    // data source not found without a default driver.
    EXPECT_EQ(c.Connect(QString(), SQL_DRIVER_NOPROMPT), SQL_ERROR);
    EXPECT_EQ(c.FirstState(), "IM002");
    EXPECT_EQ(c.Out(), "");
    Connection d;
    EXPECT_EQ(d.Connect("DSN=Nowhere"), SQL_ERROR);  // not a credentials problem: no dialog
    EXPECT_EQ(d.FirstState(), "IM002");
    EXPECT_TRUE(m_answerer.opened.isEmpty());
    Connection e;
    EXPECT_EQ(e.Connect("DSN=Only", SQL_DRIVER_NOPROMPT), SQL_SUCCESS);
    EXPECT_TRUE(e.Out().startsWith("DSN=Only")) << e.Out().toStdString();
}

TEST_F(OdbcPromptTest, HostileOrTakenNamesAreRefused)
{
    AddSqliteDataSource("Existing", m_database, Scope::User);
    AddSqliteDataSource("SysTaken", m_database, Scope::System);
    const QString userBefore = ReadFile(UserIniPath());
    // Blank names, reserved characters, control characters, 33 characters where 32 are allowed,
    // and names already taken. The last ones show that a name is compared without case and that a
    // system source blocks a user source of the same name.
    const QString refused[] = {
        "", "   ", "bad;name", "x]y", "[x", "a{b", "c}d", "(p)", "a,b", "q?", "s*", "a=b", "e!", "a@b",
        "back\\slash", "tab\tname", "line\nbreak", QString(33, u'n'), "Existing", "existing", "SysTaken",
    };
    for (const QString& name : refused) {
        const QString message =
            CDataSourceStore::Create(CDataSourceStore::Scope::User, name, "SQLite3", {{"Database", m_database}});
        EXPECT_FALSE(message.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(ReadFile(UserIniPath()), userBefore);
    EXPECT_EQ(CDataSourceStore::CheckName("a;b"),
              "A data source name cannot contain any of the characters []{}(),;?*=!@\\");
    EXPECT_TRUE(CDataSourceStore::CheckName(QString(32, u'n')).isEmpty());
    // The name is fine here; the unknown driver alone must be refused.
    EXPECT_FALSE(CDataSourceStore::Create(CDataSourceStore::Scope::User, "Good", "No Such Driver", {}).isEmpty());

    // Through the dialog: the message, the dialog stays open, nothing is written.
    m_answerer.answers += [](CDialog& d) { Click(d, CSelectDataSourceDialog::IDC_NEW); };
    m_answerer.answers += [](CDialog& d) {
        Type(d, CDataSourceFormDialog::IDC_NAME, "x;DRIVER=/tmp/evil.so");
        Click(d, IDOK);
    };
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "DataSourceFormDialog");
        Click(d, IDCANCEL);
    };
    // Cancelling the form leads back to the selection dialog, so that one needs a second answer;
    // cancelling it ends Connect with SQL_NO_DATA.
    m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
    Connection c;
    EXPECT_EQ(c.Connect(QString()), SQL_NO_DATA);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text, "A data source name cannot contain any of the characters []{}(),;?*=!@\\");
    EXPECT_EQ(ReadFile(UserIniPath()), userBefore);
    EXPECT_EQ(m_answerer.unanswered, 0);
}

TEST_F(OdbcPromptTest, RefusedCredentialsAskForALoginAndRetry)
{
    // The password holds what could add attributes if it were not braced.
    const QString secret = "p;w}d;DRIVER=/tmp/evil.so";
    // The source accepts only this user and password. Unbraced, the password would end at its
    // first semicolon and arrive as "p", so the final success also proves the quoting.
    AddFaultDataSource("Guarded", m_database, {{"FaultUID", "alice"}, {"FaultPWD", secret}});
    m_answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.objectName(), "LoginDialog");
        EXPECT_EQ(d.windowTitle(), "Login");
        EXPECT_EQ(d.GetDlgItemText(CLoginDialog::IDC_DATA_SOURCE), "Guarded");
        EXPECT_EQ(d.GetDlgItemText(CLoginDialog::IDC_USER), "");
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.GetDlgItem(CLoginDialog::IDC_PASSWORD))->echoMode(), QLineEdit::Password);
        Type(d, CLoginDialog::IDC_USER, "alice");
        Type(d, CLoginDialog::IDC_PASSWORD, "wrong");
        Click(d, IDOK);
    };
    m_answerer.answers += [secret](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CLoginDialog::IDC_USER), "alice");  // kept for the retry
        EXPECT_EQ(d.GetDlgItemText(CLoginDialog::IDC_PASSWORD), "");
        EXPECT_TRUE(d.GetDlgItemText(CLoginDialog::IDC_FAILURE).contains("password authentication failed"))
            << d.GetDlgItemText(CLoginDialog::IDC_FAILURE).toStdString();
        Type(d, CLoginDialog::IDC_PASSWORD, secret);
        Click(d, IDOK);
    };
    Connection c;
    // Three attempts in one call: without credentials, with the wrong password, then with the
    // right one. Each refusal opens the login again.
    EXPECT_EQ(c.Connect("DSN=Guarded"), SQL_SUCCESS);
    EXPECT_EQ(m_answerer.opened, (QList<UINT>{CLoginDialog::IDD, CLoginDialog::IDD}));
    EXPECT_EQ(m_answerer.unanswered, 0);
    // Nothing of the password went into a file.
    for (const QString& path : {UserIniPath(), SystemIniPath(), DriverIniPath()})
        EXPECT_FALSE(ReadFile(path).contains("wrong")) << path.toStdString();
}

TEST_F(OdbcPromptTest, CancellingTheLoginKeepsTheRefusalOnTheHandle)
{
    AddFaultDataSource("Guarded", m_database, {{"FaultUID", "alice"}, {"FaultPWD", "secret"}});
    m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
    Connection c;
    EXPECT_EQ(c.Connect("DSN=Guarded;UID=alice"), SQL_NO_DATA);
    // Unlike a cancelled selection, a connect was already tried here, and its state 28000 must
    // survive the cancel so the caller can report it.
    EXPECT_EQ(c.FirstState(), "28000");
    EXPECT_EQ(c.Out(), "");
    EXPECT_EQ(m_answerer.opened.size(), 1);

    Connection quiet;
    EXPECT_EQ(quiet.Connect("DSN=Guarded", SQL_DRIVER_NOPROMPT), SQL_ERROR);
    EXPECT_EQ(quiet.FirstState(), "28000");
    EXPECT_EQ(m_answerer.opened.size(), 1);
}

TEST_F(OdbcPromptTest, OnlyCredentialFailuresPrompt)
{
    struct Case {
        QString diag;
        bool prompts;
    };
    // State 28000 prompts by itself. 08001 covers connect failures of many kinds, so there the
    // message text decides: the two about a password prompt, the refused connection does not.
    const Case cases[] = {
        {"28000,9950,[FaultODBC]login refused", true},
        {"08001,101,FATAL:  password authentication failed for user \"bob\"", true},
        {"08001,101,fe_sendauth: no password supplied", true},
        {"08001,101,could not connect to server: Connection refused", false},
        {"HY000,1,something else", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Refusing%1").arg(++n);
        AddFaultDataSource(name, m_database, {{"FaultConnect", "refuse|" + c.diag}});
        m_answerer.opened.clear();
        m_answerer.answers += [](CDialog& d) { Click(d, IDCANCEL); };
        Connection conn;
        const SQLRETURN rc = conn.Connect("DSN=" + name);
        // The queued answer cancels, so a case that prompts ends in SQL_NO_DATA and one that does
        // not returns the driver's error.
        EXPECT_EQ(rc, c.prompts ? SQL_NO_DATA : SQL_ERROR) << c.diag.toStdString();
        EXPECT_EQ(m_answerer.opened.size(), c.prompts ? 1 : 0) << c.diag.toStdString();
        // Asked again on the same handle, so the diagnostics must still be there after Connect has
        // returned.
        EXPECT_EQ(IsCredentialFailure(SQL_HANDLE_DBC, conn.Handle()), c.prompts) << c.diag.toStdString();
        // A case that opens no dialog leaves its answer in the queue, where the next case would
        // find it ahead of its own.
        m_answerer.answers.clear();
    }
}

TEST_F(OdbcPromptTest, TheLoginShowsTheWholeReasonWrapped)
{
    // Three lines or more in the label.
    const QString reason = "connection to server at \"db-primary.accounts.example.internal\" (10.20.30.40), "
                           "port 5432 failed: FATAL:  password authentication failed for user \"receivables\"";
    AddFaultDataSource("Guarded", m_database, {{"FaultConnect", "refuse|08001,101," + reason}});
    m_answerer.answers += [reason](CDialog& d) {
        auto* label = qobject_cast<QLabel*>(d.GetDlgItem(CLoginDialog::IDC_FAILURE));
        ASSERT_NE(label, nullptr);
        // The reason has a comma of its own after the address, so this also checks that the text
        // is not cut there.
        EXPECT_EQ(label->text(), reason);
        EXPECT_TRUE(label->wordWrap());
        // Longer than one line of the label; every wrapped line fits in it, and the label and
        // the buttons in the dialog.
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        EXPECT_GT(metrics.horizontalAdvance(reason), room.width());
        // The height of 10000 is only a generous bound: the text wraps at the label's width, and
        // the height it then takes must fit the label.
        EXPECT_LE(metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, reason).height(),
                  room.height());
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        EXPECT_TRUE(d.rect().contains(label->geometry()));
        for (int id : {IDOK, IDCANCEL}) {
            const QRect button = d.GetDlgItem(id)->geometry();
            EXPECT_GE(button.top(), label->geometry().bottom()) << id;
            EXPECT_TRUE(d.rect().contains(button)) << id;
        }
        Click(d, IDCANCEL);
    };
    Connection c;
    EXPECT_EQ(c.Connect("DSN=Guarded"), SQL_NO_DATA);
    EXPECT_EQ(m_answerer.opened, QList<UINT>{CLoginDialog::IDD});
}
