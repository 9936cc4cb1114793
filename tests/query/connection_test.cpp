// The view's ODBC connection: listing the data sources, connecting, diagnostics, and
// refusing data-source names that would change what the connection string does.

#include "support/viewfixture.h"

#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/dialogs/dialog.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/db/datasourceformdialog.h"
#include "framework/db/dsnfieldeditor.h"
#include "framework/db/logindialog.h"
#include "framework/db/selectdatasourcedialog.h"
#include "common/resource.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "support/loopbackport.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/pgscratchdatabase.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <sql.h>
#include <sqlext.h>


using OdbcFixture::Scope;

namespace {

// A loopback port that refuses connections: a server that is down.
class ClosedPort final {
public:
    QString Port() const { return m_port.Port(); }

private:
    LoopbackPort m_port{LoopbackPort::Kind::Closed};
};

// A PostgreSQL data source whose server is down.
void AddDeadPgDataSource(const QString& name, const ClosedPort& port, const QString& password)
{
    // The address is numeric, so no name lookup takes part and the driver's message names exactly
    // the host that RefusedText expects.
    OdbcFixture::AddDataSource(Scope::User, name, OdbcFixture::PG_DRIVER,
                               {{"Servername", "127.0.0.1"}, {"Port", port.Port()}, {"Database", "orders"},
                                {"Username", "clerk"}, {"Password", password}});
}

// What psqlODBC says when nothing listens on the port.
QString RefusedText(const ClosedPort& port)
{
    // Compared word for word, with the tab before the second line and the newline at the end. The
    // wording is the PostgreSQL client library's, so another release of it may need a change here.
    return QStringLiteral("connection to server at \"127.0.0.1\", port %1 failed: Connection refused\n"
                          "\tIs the server running on that host and accepting TCP/IP connections?\n")
        .arg(port.Port());
}

// The tests share one pattern: register data sources, set the remembered name if there is one,
// then either run the whole start with StartView or make the view with CreateView and call Connect
// directly. A CDialogAnswerer has to exist before the step that may open a dialog, and its answers
// are used in the order they were added.
class ConnectionTest : public ViewFixture {};

// --- the data-source list ---------------------------------------------------------------

struct ListCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* label;
    QList<QPair<Scope, QString>> sources;  // in file order
    // The name the profile holds from last time, which the start tries to connect to.
    QString remembered;
    QStringList entries;                   // as the combo box lists them
    QString selected;                      // "" for no selection
};

class DataSourceListTest : public ViewFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DataSourceListTest, ListsSortedCountsAndReselects)
{
    const ListCase& c = GetParam();
    const QString db = OdbcFixture::MakeSampleDatabase();
    // Every source points to the same database, so the cases differ only in names and scopes.
    for (const auto& [scope, name] : c.sources)
        OdbcFixture::AddSqliteDataSource(name, db, scope);
    SetLastDatabase(c.remembered);

    StartView();

    EXPECT_EQ(DataSourceEntries(), c.entries);
    EXPECT_EQ(view->m_staticSourceCount->text(), QString::number(c.entries.size()));
    EXPECT_EQ(SelectedDataSource(), c.selected);
    // An empty text alone could also come from a selected entry without text, so the index is
    // checked too.
    if (c.selected.isEmpty())
        EXPECT_EQ(view->m_comboDataSources->GetCurSel(), CB_ERR);
    // The driver manager agrees: the list shows a data source exactly when it connected to one.
    EXPECT_EQ(bool(view->m_bConnected), !c.selected.isEmpty());
}

// The expected lists are sorted without regard to case or scope: zeta, Alpha, mike, beta becomes
// Alpha, beta, mike, zeta. In the accented cases "ordéRS" finds "Ordérs" because only ASCII
// letters differ in case, while "ORDÉRS" also differs in the accented letter and finds nothing.
// "Al" is no data source's name, so it must not select Alpha.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSourceListTest,
    ::testing::Values(
        ListCase{"none", {}, "", {}, ""},
        ListCase{"noneRemembered", {}, "sample", {}, ""},
        ListCase{"userAndSystemSorted",
                 {{Scope::User, "zeta"}, {Scope::User, "Alpha"}, {Scope::System, "mike"}, {Scope::System, "beta"}},
                 "mike", {"Alpha", "beta", "mike", "zeta"}, "mike"},
        // The entry equal to the connected name, not the next one that begins with it.
        ListCase{"prefixOfSecondEntry", {{Scope::User, "AB"}, {Scope::User, "A"}}, "A", {"A", "AB"}, "A"},
        ListCase{"onlyAPrefix", {{Scope::User, "Alpha"}, {Scope::User, "beta"}}, "Al", {"Alpha", "beta"}, ""},
        // The driver manager folds ASCII letters only.
        ListCase{"caseInsensitive", {{Scope::User, "Orders"}}, "orders", {"Orders"}, "Orders"},
        ListCase{"accentedCaseKept", {{Scope::User, "Ordérs"}}, "ordéRS", {"Ordérs"}, "Ordérs"},
        ListCase{"accentedCaseNotFolded", {{Scope::User, "Ordérs"}}, "ORDÉRS", {"Ordérs"}, ""},
        ListCase{"rememberedGone", {{Scope::User, "one"}, {Scope::User, "two"}}, "gone", {"one", "two"}, ""},
        ListCase{"nothingRemembered", {{Scope::User, "one"}, {Scope::User, "two"}}, "", {"one", "two"}, ""}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

TEST_F(ConnectionTest, LongDataSourceNamesAreCutAtACharacter)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    // 33 bytes: the 32 that fit end inside the last two-byte character.
    const QString accented = QStringLiteral("a") + QString(16, QChar(0x00E9));
    // 36 one-byte characters, so the cut at 32 bytes falls after the digit 5.
    const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    OdbcFixture::AddSqliteDataSource(accented, db);
    OdbcFixture::AddSqliteDataSource(ascii, db);

    StartView();

    // The accented name keeps 1 + 15 × 2 = 31 bytes, since its sixteenth two-byte letter would
    // need bytes 32 and 33. Half a character must not reach the list.
    EXPECT_EQ(DataSourceEntries(),
              QStringList({ascii.left(32), QStringLiteral("a") + QString(15, QChar(0x00E9))}));
    EXPECT_EQ(view->m_staticSourceCount->text(), "2");
}

// --- connecting -------------------------------------------------------------------------

TEST_F(ConnectionTest, ConnectsToTheRememberedSqliteSource)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");

    StartView();

    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(view->m_strDataSource, "sample");
    EXPECT_EQ(SelectedDataSource(), "sample");
    // The stored string carries the "odbc;" prefix before the keywords. The DSN keyword is looked
    // for without regard to case.
    EXPECT_TRUE(view->m_strConnect.startsWith("odbc;"));
    EXPECT_TRUE(view->m_strConnect.contains("DSN=sample", Qt::CaseInsensitive)) << view->m_strConnect.toStdString();
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    // Depth 0 means that each wait cursor begun on the way was also ended; a missed end would
    // leave the busy pointer showing.
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(ConnectionTest, UnknownDataSourceSaysErrorConnecting)
{
    CDialogAnswerer answerer;  // a prompt, should one open, is cancelled
    OdbcFixture::InstallDrivers();
    CreateView();

    // Connect is called without StartView, so the box recorded below comes from this one attempt.
    EXPECT_FALSE(view->Connect("nosuch"));

    EXPECT_FALSE(view->m_bConnected);
    // A failed attempt leaves only the bare prefix, with nothing of the name that was tried.
    EXPECT_EQ(view->m_strConnect, "odbc;");
    EXPECT_EQ(BoxTexts(), QStringList({"Error connecting!!!"}));
    // value(0) gives a default box when none was recorded, so the check fails instead of reading
    // past the end of the list.
    EXPECT_EQ(recorder.boxes.value(0).caption, "Orrelin");
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(ConnectionTest, FailedConnectionShowsNotConnectedAndDisablesButtons)
{
    CDialogAnswerer answerer;
    OdbcFixture::InstallDrivers();
    SetLastDatabase("nosuch");

    StartView();

    EXPECT_FALSE(view->m_bConnected);
    // IM002 comes from the driver manager, which found no such source and so loaded no driver;
    // that is why the native error is 0. The record follows the not-connected line after a single
    // line break.
    EXPECT_EQ(Messages(), QStringLiteral("%1\nMessage: 1\nSQLSTATE: IM002\nNativeError: 0\nDescription: "
                                         "[unixODBC][Driver Manager]Data source name not found and no default "
                                         "driver specified\n\n")
                              .arg(kNotConnectedText));
    EXPECT_EQ(TableEntries(), QStringList());
    // The casts give the braced list one element type, which it needs because the loop deduces it
    // from the members.
    for (QWidget* button : {static_cast<QWidget*>(view->m_btnTables), static_cast<QWidget*>(view->m_btnColumns),
                            static_cast<QWidget*>(view->m_btnSprocs), static_cast<QWidget*>(view->m_btnReturnAll),
                            static_cast<QWidget*>(view->m_btnRun), static_cast<QWidget*>(view->m_btnClear)})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(ConnectionTest, FirstStartWithoutProfileTriesAnEmptyNameAndStaysDisconnected)
{
    CDialogAnswerer answerer;
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);

    StartView();

    // With no remembered name the start tries an empty one, which opens the selection prompt. The
    // answerer has no answers, so the prompt is cancelled.
    EXPECT_EQ(view->m_strDataSource, "");
    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(view->m_strConnect, "odbc;");
    // The line stands alone: a cancelled selection leaves no diagnostic record to show beneath it.
    EXPECT_EQ(Messages(), kNotConnectedText);
    EXPECT_FALSE(view->m_btnTables->isEnabled());
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(ConnectionTest, FirstStartWithASourceChosenInThePromptListsAndSelectsIt)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    OdbcFixture::AddSqliteDataSource("other", db);
    CDialogAnswerer answerer;
    // Plays the user in the selection dialog, and runs while StartView is waiting for that dialog
    // to end.
    answerer.answers << [](CDialog& dialog) {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectDataSourceDialog::IDC_USER_SOURCES));
        // value(0) is null when the name is not listed, which leaves the list without a current
        // item instead of reading from an empty result.
        list->setCurrentItem(list->findItems("sample", Qt::MatchExactly).value(0));
        dialog.OnOK();
    };

    StartView();

    EXPECT_EQ(answerer.opened, QList<UINT>({CSelectDataSourceDialog::IDD}));
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(view->m_strDataSource, "sample");
    EXPECT_EQ(DataSourceEntries(), QStringList({"other", "sample"}));
    // Nothing was remembered, so this selection can only come from the source chosen in the
    // prompt.
    EXPECT_EQ(SelectedDataSource(), "sample");
    EXPECT_TRUE(TableEntries().contains("Customers")) << TableEntries().join("|").toStdString();
}

TEST_F(ConnectionTest, ConnectingTwiceLeavesOneOpenConnection)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    CreateView();

    ASSERT_TRUE(view->Connect("sample"));
    // The open descriptors on the database file stand for connections: a second Connect that did
    // not close the first would give 2 further down.
    EXPECT_EQ(OpenDescriptorCount(db), 1);
    ASSERT_TRUE(view->Connect("sample"));
    EXPECT_EQ(OpenDescriptorCount(db), 1);

    // Destroying the view has to close its connection, or the file would stay open after the
    // window is gone.
    DestroyView();
    EXPECT_EQ(OpenDescriptorCount(db), 0);
}

TEST_F(ConnectionTest, ReconnectingAfterAFailureReleasesTheOldConnection)
{
    CDialogAnswerer answerer;
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    CreateView();

    ASSERT_TRUE(view->Connect("sample"));
    // A failed attempt does not fall back to the earlier connection. That one is closed, so the
    // view ends with none, and the descriptor count drops to 0.
    EXPECT_FALSE(view->Connect("nosuch"));
    EXPECT_EQ(OpenDescriptorCount(db), 0);
    EXPECT_FALSE(view->m_bConnected);
}

TEST_F(ConnectionTest, PostgresConnects)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    SetLastDatabase("pg");

    StartView();

    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_TRUE(view->m_btnTables->isEnabled());
}

TEST_F(ConnectionTest, PostgresPasswordStaysInMemory)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    SetLastDatabase("pg");
    const QString password = OdbcFixture::Pg().password;
    // Every text contains the empty string, so the searches below would mean nothing with an empty
    // password.
    ASSERT_FALSE(password.isEmpty());

    StartView();
    ASSERT_TRUE(view->m_bConnected);
    EXPECT_FALSE(Messages().contains(password));
    // The view is destroyed before the files are searched, so that anything written while it
    // closes is searched as well.
    DestroyView();

    // Nothing the program wrote (profile, caches) holds the password.
    EXPECT_EQ(TestEnv::FilesHolding(password.toUtf8()), QStringList());
}

TEST_F(ConnectionTest, PostgresWrongPasswordWithLoginCancelled)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    options.password = "not-the-password";
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    CDialogAnswerer answerer;  // no answers: the login prompt is cancelled
    CreateView();

    EXPECT_FALSE(view->Connect("pg"));

    EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    // Cancelling the login is the user's own choice, so it must not be announced as an error. Only
    // this text is ruled out, not every box.
    EXPECT_FALSE(BoxTexts().contains("Error connecting!!!")) << BoxTexts().join("|").toStdString();
    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(view->m_strConnect, "odbc;");
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(ConnectionTest, PostgresWrongPasswordCancelledAtStartShowsNotConnected)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    options.password = "not-the-password";
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    SetLastDatabase("pg");
    CDialogAnswerer answerer;

    StartView();

    // Only the start is compared, because the description after it is the server's own wording.
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("%1\nMessage: 1\nSQLSTATE: 08001\n").arg(kNotConnectedText)))
        << Messages().toStdString();
    EXPECT_FALSE(BoxTexts().contains("Error connecting!!!"));
    EXPECT_EQ(view->m_strConnect, "odbc;");
}

TEST_F(ConnectionTest, PostgresWrongPasswordAnsweredWithTheRightOne)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    options.password = "not-the-password";
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    const OdbcFixture::PgServer pg = OdbcFixture::Pg();
    CDialogAnswerer answerer;
    // The server's details are captured by value, so the answer holds its own copy when the dialog
    // opens later.
    answerer.answers << [pg](CDialog& dialog) {
        auto* user = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_USER));
        auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_PASSWORD));
        // A failed ASSERT leaves only this lambda, so OnOK is not reached with fields that are
        // missing.
        ASSERT_NE(user, nullptr);
        ASSERT_NE(password, nullptr);
        user->setText(pg.user);
        password->setText(pg.password);
        dialog.OnOK();
    };
    CreateView();

    EXPECT_TRUE(view->Connect("pg"));

    // One prompt and no more: the typed password replaces the stored wrong one, and the next
    // attempt succeeds.
    EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(ConnectionTest, PostgresConnectingTwiceLeavesOneServerSession)
{
    ORRELIN_REQUIRE_PG();
    // A database of the test's own keeps sessions of other programs or tests out of the count.
    PgScratchDatabase scratch;
    ASSERT_FALSE(scratch.Name().isEmpty());
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    options.database = scratch.Name();
    OdbcFixture::AddPgDataSource("scratch", Scope::User, options);
    CreateView();
    OdbcSession watcher(scratch.ConnectionString());
    // Counts the sessions on this database except the watcher's own, which leaves those of the
    // view. It must stay at 1 after the second Connect, not go to 2.
    const QString others = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");

    ASSERT_TRUE(view->Connect("scratch"));
    EXPECT_EQ(watcher.Query(others), "1\n");
    ASSERT_TRUE(view->Connect("scratch"));
    EXPECT_EQ(watcher.Query(others), "1\n");
}

// --- "ADD.." -------------------------------------------------------------------------------

TEST_F(ConnectionTest, AddCancelledChangesNothing)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    // Kept for comparison: cancelling must leave the string as it was, not merely some valid one.
    const QString connect = view->m_strConnect;
    CDialogAnswerer answerer;  // the selection dialog is cancelled

    // A click on a disabled button does nothing, which would let the test pass without opening the
    // dialog.
    view->GetDlgItem(IDC_ADD_DATASOURCE)->setEnabled(true);
    qobject_cast<QPushButton*>(view->GetDlgItem(IDC_ADD_DATASOURCE))->click();

    EXPECT_EQ(answerer.opened, QList<UINT>({CSelectDataSourceDialog::IDD}));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_EQ(DataSourceEntries(), QStringList({"sample"}));
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(view->m_strConnect, connect);
    // The document may hold a connection of its own to the same file, which adds one to the
    // view's.
    EXPECT_EQ(OpenDescriptorCount(db), 1 + (doc->m_database.IsOpen() ? 1 : 0));
}

// The form's driver list as a user chooses from it: the entry, then its activation.
void ChooseDriver(CDialog& dialog, const QString& driver)
{
    auto* drivers = qobject_cast<CComboBox*>(dialog.GetDlgItem(CDataSourceFormDialog::IDC_DRIVER));
    ASSERT_NE(drivers, nullptr);
    const int index = drivers->findText(driver, Qt::MatchExactly);
    // A failed ASSERT returns from this helper only, and the calling answer goes on with its next
    // line.
    ASSERT_GE(index, 0);
    drivers->setCurrentIndex(index);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so it is sent
    // by hand for the form to react as it does to a user.
    emit drivers->activated(index);
}

void TypeSetting(CDialog& dialog, const QString& key, const QString& text)
{
    auto* form = dynamic_cast<CDataSourceFormDialog*>(&dialog);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->Editor(key), nullptr) << key.toStdString();
    // Works only for settings whose input is a line edit; another kind of input fails the check
    // below. The tests choose the driver first and type its settings after that.
    auto* line = qobject_cast<QLineEdit*>(form->Editor(key)->Input());
    ASSERT_NE(line, nullptr);
    line->setText(text);
}

TEST_F(ConnectionTest, AddNewDataSourceIsSelectedAndConnected)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    // Taken with whatever is open at this point, so the comparison at the end does not depend on
    // how many connections the start makes.
    const int openBefore = OpenDescriptorCount(db);

    CDialogAnswerer answerer;
    // "Select Data Source": New...
    answerer.answers << [](CDialog& dialog) {
        // The click opens the form from inside this answer, so the next answer in the list serves
        // the nested dialog. The two must be added in this order.
        qobject_cast<QPushButton*>(dialog.GetDlgItem(CSelectDataSourceDialog::IDC_NEW))->click();
    };
    // The form: a SQLite source on the same database; saving it ends the selection with it.
    answerer.answers << [db](CDialog& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDataSourceFormDialog::IDC_NAME))->setText("added");
        ChooseDriver(dialog, OdbcFixture::SQLITE_DRIVER);
        TypeSetting(dialog, "Database", db);
        dialog.OnOK();
    };

    qobject_cast<QPushButton*>(view->GetDlgItem(IDC_ADD_DATASOURCE))->click();

    // No dialog opened beyond the two that were planned for, such as a login or a second
    // selection.
    EXPECT_EQ(answerer.unanswered, 0);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_EQ(DataSourceEntries(), QStringList({"added", "sample"}));
    EXPECT_EQ(view->m_staticSourceCount->text(), "2");
    EXPECT_EQ(SelectedDataSource(), "added");
    EXPECT_EQ(view->m_strDataSource, "added");
    EXPECT_TRUE(view->m_bConnected);
    // The semicolon after the name matters: without it a longer name that begins with "added"
    // would pass too.
    EXPECT_TRUE(view->m_strConnect.startsWith("odbc;DSN=added;")) << view->m_strConnect.toStdString();
    EXPECT_TRUE(TableEntries().contains("Customers")) << TableEntries().join("|").toStdString();
    // The view's connection moved; the temporary one is gone again.
    EXPECT_EQ(OpenDescriptorCount(db), openBefore);
}

TEST_F(ConnectionTest, AChosenSourceBecomesTheViewsToo)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    OdbcFixture::AddSqliteDataSource("second", db);
    SetLastDatabase("sample");
    StartView();
    ASSERT_TRUE(view->m_bConnected);

    CDialogAnswerer answerer;
    // Chooses a source that already exists, so the form for a new one never opens and a single
    // answer is enough.
    answerer.answers << [](CDialog& dialog) {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectDataSourceDialog::IDC_USER_SOURCES));
        list->setCurrentItem(list->findItems("second", Qt::MatchExactly).value(0));
        dialog.OnOK();
    };
    qobject_cast<QPushButton*>(view->GetDlgItem(IDC_ADD_DATASOURCE))->click();

    EXPECT_EQ(SelectedDataSource(), "second");
    EXPECT_TRUE(view->m_bConnected);
    // Both sources use the same database, so the tables could not tell them apart; the connection
    // string shows which one is in use.
    EXPECT_TRUE(view->m_strConnect.startsWith("odbc;DSN=second;")) << view->m_strConnect.toStdString();
}

// A data source made with New... is written at once, whatever follows: it is listed after
// the dialog even when its connection fails, and the view keeps the connection it had.
TEST_F(ConnectionTest, AnAddedSourceIsListedWhenItsConnectionFails)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    const QString connect = view->m_strConnect;
    const ClosedPort port;

    CDialogAnswerer answerer;
    answerer.answers << [](CDialog& dialog) {
        qobject_cast<QPushButton*>(dialog.GetDlgItem(CSelectDataSourceDialog::IDC_NEW))->click();
    };
    // The port is captured by reference, which holds because the answer runs inside the click
    // below, while the port is still alive.
    answerer.answers << [&port](CDialog& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDataSourceFormDialog::IDC_NAME))->setText("down");
        ChooseDriver(dialog, OdbcFixture::PG_DRIVER);
        TypeSetting(dialog, "Servername", "127.0.0.1");
        TypeSetting(dialog, "Port", port.Port());
        TypeSetting(dialog, "Database", "orders");
        TypeSetting(dialog, "Username", "clerk");
        dialog.OnOK();
    };

    qobject_cast<QPushButton*>(view->GetDlgItem(IDC_ADD_DATASOURCE))->click();

    EXPECT_EQ(answerer.unanswered, 0);
    // The two lists differ in order on purpose: this one follows the file, where the new source
    // comes last, and the combo box sorts, which puts "down" before "sample".
    EXPECT_EQ(OdbcFixture::DataSourceNames(Scope::User), QStringList({"sample", "down"}));
    EXPECT_EQ(DataSourceEntries(), QStringList({"down", "sample"}));
    EXPECT_EQ(view->m_staticSourceCount->text(), "2");
    // The selection goes back to the source that is still connected, so the list and the
    // connection agree even though a newer entry is there.
    EXPECT_EQ(SelectedDataSource(), "sample");
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(view->m_strConnect, connect);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
}

// --- hostile data-source names ----------------------------------------------------------

class HostileNames : public ViewFixture {
protected:
    // A driver library at a path of this test's own: whether it was loaded shows in the
    // process's mappings.
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The path is new for each test, because a library that an earlier test loaded may stay
        // mapped in the process and would then be counted here.
        m_evil = TestEnv::Root() + "/" + OdbcFixture::UniqueName("evil") + "/libevil.so";
        QDir().mkpath(QFileInfo(m_evil).absolutePath());
        // The copy is a working driver, so an attempt to load it would succeed and show in the
        // mappings. A dummy file would fail to load and prove nothing.
        ASSERT_TRUE(QFile::copy(ORRELIN_SQLITE_ODBC_DRIVER, m_evil));
    }
    // The parameters are fixed text while the path is known only at run time, so $EVIL is filled
    // in here. Call it after SetUp, when m_evil is set.
    QString Name(const char* pattern) const { return QString::fromUtf8(pattern).replace("$EVIL", m_evil); }
    QString m_evil;
};

class HostileNameTest : public HostileNames, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileNameTest, IsRefusedBeforeAnyDriverLoads)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    // A real source named "x" is there because many of the names begin with it. If a name were cut
    // at its delimiter, the connection would succeed and the test would see it.
    OdbcFixture::AddSqliteDataSource("x", db);
    const QString name = Name(GetParam());
    CreateView();
    // The view starts out connected, so the test also shows that a refused name ends the earlier
    // connection.
    ASSERT_TRUE(view->Connect("x"));

    EXPECT_FALSE(view->Connect(name));

    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(view->m_strConnect, "odbc;");
    // The box gives the whole name, not only the part before the delimiter.
    EXPECT_EQ(BoxTexts(), QStringList({"Invalid data source name: " + name}));
    EXPECT_FALSE(IsLibraryLoaded(m_evil));
    EXPECT_EQ(OpenDescriptorCount(db), 0);  // the earlier connection is closed too
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

// Each name has at least one character with a meaning in a connection string. Pasted in as it is,
// "x;PWD=secret;UID=admin" would read as the source x with two more settings, and the names with
// DRIVER would choose a library by its path.
INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest,
                         ::testing::Values("x;DRIVER=$EVIL", "x;Driver={$EVIL}", "DRIVER=$EVIL", "[x]",
                                           "x}", "(x)", "x,y", "x?", "x*", "x!", "x@y", "x\\y", "x{",
                                           "x;PWD=secret;UID=admin", "x';DRIVER=$EVIL", "x\";DRIVER={$EVIL}",
                                           "x};DRIVER={$EVIL", "x;Database=/etc/passwd"));

// Quotes are no delimiters in a connection string: a data source so named is reached, and
// only its own database.
TEST_F(HostileNames, QuotesInANameReachThatDataSource)
{
    // Each database has one table with a name of its own, so the table list shows which of the two
    // was opened.
    const QString mine = OdbcFixture::MakeSqliteDatabase(QStringLiteral("CREATE TABLE mine (a INTEGER);"));
    const QString other = OdbcFixture::MakeSqliteDatabase(QStringLiteral("CREATE TABLE other (a INTEGER);"));
    const QString name = QStringLiteral("it's \"quoted\" x");
    // The quoted name ends in x, and a source named just "x" leads to the other database, so a
    // wrong split at the quotes would show in the table list.
    OdbcFixture::AddSqliteDataSource(QStringLiteral("x"), other);
    OdbcFixture::AddSqliteDataSource(name, mine);
    SetLastDatabase(name);

    StartView();

    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_EQ(SelectedDataSource(), name);
    EXPECT_EQ(TableEntries(), QStringList({"mine"}));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_EQ(OpenDescriptorCount(other), 0);
}

TEST_F(HostileNames, FromTheProfileIsRefusedAtStart)
{
    const QString name = Name("sample;DRIVER=$EVIL");
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase(name);

    StartView();

    EXPECT_FALSE(view->m_bConnected);
    // The line stands without any diagnostic record, as the name is turned down before ODBC is
    // asked.
    EXPECT_EQ(Messages(), kNotConnectedText);
    EXPECT_EQ(BoxTexts(), QStringList({"Invalid data source name: " + name}));
    EXPECT_FALSE(IsLibraryLoaded(m_evil));
    EXPECT_FALSE(view->m_btnTables->isEnabled());
}

TEST_F(HostileNames, FromALoadedFileIsRefusedAtStart)
{
    const QString name = Name("sample;DRIVER=$EVIL");
    const QString db = OdbcFixture::MakeSampleDatabase();
    // The part before the semicolon is a source that works, so a name cut there would connect and
    // fail the checks below.
    OdbcFixture::AddSqliteDataSource("sample", db);
    CreateView();
    // Sets the fields by hand as an opened file would leave them for the start to pick up.
    // CreateView comes first so that they are in place before StartView runs.
    doc->m_bPendingLoad = TRUE;
    doc->m_strPendingDataSource = name;
    doc->m_strPendingQuery = "SELECT 1";

    StartView();

    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(BoxTexts(), QStringList({"Invalid data source name: " + name}));
    EXPECT_FALSE(IsLibraryLoaded(m_evil));
}

// The detection above works: the same library named by a connection string does load.
TEST_F(HostileNames, DetectionSeesTheLibraryWhenItIsLoaded)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    // Checked before connecting as well, so that the later true can only come from the connection
    // made in between.
    ASSERT_FALSE(IsLibraryLoaded(m_evil));
    EXPECT_EQ(OdbcSession::TryConnect("DRIVER=" + m_evil + ";Database=" + db), "");
    EXPECT_TRUE(IsLibraryLoaded(m_evil));
}

// --- diagnostics ------------------------------------------------------------------------

class DiagnosticsTest : public ViewFixture {
protected:
    // Connects the view to the fault driver with `rule` for SQLPrepare and prepares a
    // statement on the view's connection: the failing call's code, and its handle.
    SQLRETURN FailPrepare(const QString& rule)
    {
        const QString db = OdbcFixture::MakeSampleDatabase();
        // The rule starts with what the call does, and each part after a bar is one record:
        // SQLSTATE, native error and text, separated by commas.
        OdbcFixture::AddFaultDataSource("faulty", db, {{"FaultPrepare", rule}});
        SetLastDatabase("faulty");
        StartView();
        EXPECT_TRUE(view->m_bConnected);
        // The statement is allocated on the view's own connection, outside the view's code, so the
        // fixture has to free it in TearDown.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, view->m_hdbc, &m_hstmt)));
        // The parameter is not const in the ODBC interface although the text is only read, hence
        // the cast. The records stay on the handle only until the next call that uses it, so
        // ShowDiagnostics has to come before any other use.
        return SQLPrepare(m_hstmt, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("SELECT 1")), SQL_NTS);
    }
    void TearDown() override
    {
        // The statement belongs to the view's connection, so it is freed before the base class
        // takes the view down. The handle is still null in a test that never called FailPrepare.
        if (m_hstmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
        ViewFixture::TearDown();
    }
    SQLHSTMT m_hstmt = SQL_NULL_HSTMT;
};

TEST_F(DiagnosticsTest, TwoRecordsFollowTheContextAndBeepOnce)
{
    const SQLRETURN rc = FailPrepare("error|42S02,101,no such table: nowhere|HY000,202,second 100% record");
    ASSERT_EQ(rc, SQL_ERROR);
    // Forgets the beeps and boxes of the start, so that the counts below belong to ShowDiagnostics
    // alone.
    recorder.Clear();
    // ShowDiagnostics ends one wait cursor, as its callers begin one before their work. This one
    // gives it something to end, and the depth must be back at 0 afterwards.
    AfxBeginWaitCursor();

    view->ShowDiagnostics(rc, "Error In Query Statement.", SQL_HANDLE_STMT, m_hstmt);

    // The context runs straight into "Message: 1" with no space or line break between them. The
    // percent sign in the second record must come through as typed and not be read as a
    // placeholder.
    const QString expected = QStringLiteral(
        "Error In Query Statement."
        "Message: 1\nSQLSTATE: 42S02\nNativeError: 101\nDescription: no such table: nowhere\n\n"
        "Message: 2\nSQLSTATE: HY000\nNativeError: 202\nDescription: second 100% record\n\n");
    EXPECT_EQ(Messages(), expected);
    // One beep for the whole report, not one for each of its two records.
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(recorder.beepTypes, QList<UINT>({MB_ICONQUESTION}));
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(DiagnosticsTest, LongMessageIsShownWhole)
{
    // Longer than the 512-byte buffer, with a two-byte character across the 512th byte.
    const QString text = QString(511, QChar('m')) + QString(300, QChar(0x00E9)) + "end";
    const SQLRETURN rc = FailPrepare("error|HY000,7," + text);
    ASSERT_EQ(rc, SQL_ERROR);

    // The expected text follows from the limit of 972 bytes: after 511 letters there are 461 bytes
    // left, which is 230 two-byte characters and one odd byte that must not show as a broken
    // character.
    view->ShowDiagnostics(rc, "Context.", SQL_HANDLE_STMT, m_hstmt);

    // The driver manager keeps the first 972 bytes of the message, which end inside an
    // e-acute: the text ends with the whole character before it.
    EXPECT_EQ(Messages(), "Context.Message: 1\nSQLSTATE: HY000\nNativeError: 7\nDescription: " + QString(511, QChar('m'))
                              + QString(230, QChar(0x00E9)) + "\n\n");
}

TEST_F(DiagnosticsTest, SuccessShowsNothingButEndsTheWaitCursor)
{
    CreateView();
    view->UpdateData(FALSE);
    for (const SQLRETURN rc : {SQLRETURN(SQL_SUCCESS), SQLRETURN(SQL_SUCCESS_WITH_INFO)}) {
        // The marker text shows both kinds of change, a message written over it and a box that was
        // cleared.
        view->m_editMessages->SetWindowText("before");
        recorder.Clear();
        AfxBeginWaitCursor();

        // The wait cursor ends for successful codes too, so a caller can pass on each result
        // without ending the cursor itself.
        view->ShowDiagnostics(rc, "Error In Query Statement.", SQL_HANDLE_DBC, view->m_hdbc);

        EXPECT_EQ(Messages(), "before");
        EXPECT_EQ(recorder.beeps, 0);
        EXPECT_EQ(AfxWaitCursorDepth(), 0);
    }
}

// --- why a connection failed --------------------------------------------------------------

TEST_F(ConnectionTest, DeadServerShowsWhyBelowTheNotConnectedLine)
{
    const ClosedPort port;
    // A text that occurs nowhere else, so finding it in the messages can only mean that the stored
    // password was shown.
    const QString password = QStringLiteral("pw-4d1e-never-shown");
    AddDeadPgDataSource("down", port, password);
    SetLastDatabase("down");
    CDialogAnswerer answerer;

    StartView();

    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(BoxTexts(), QStringList({"Error connecting!!!"}));
    // RefusedText already ends in a newline, so three line breaks follow the description here
    // rather than the usual two.
    EXPECT_EQ(Messages(), "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE\n"
                          "Message: 1\nSQLSTATE: 08001\nNativeError: 101\nDescription: "
                              + RefusedText(port) + "\n\n");
    EXPECT_FALSE(Messages().contains(password));
    // A server that cannot be reached opens no login prompt, since another user name or password
    // would not help.
    EXPECT_TRUE(answerer.opened.isEmpty());
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(ConnectionTest, DeletedDataSourceShowsWhy)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("gone", db);
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    // Deleted by someone else while it is listed; then the user chooses it.
    OdbcFixture::RemoveDataSource(Scope::User, "gone");
    // Drops what the successful start recorded, so the single box expected below belongs to the
    // failed choice.
    recorder.Clear();
    view->m_comboDataSources->SetCurSel(view->m_comboDataSources->FindString(-1, "gone"));
    // The handler is called directly because the entry was selected by code and not by a user.
    view->OnSelchangeDataSource();

    EXPECT_FALSE(view->m_bConnected);

    EXPECT_EQ(Messages(), "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE\n"
                          "Message: 1\nSQLSTATE: IM002\nNativeError: 0\nDescription: "
                          "[unixODBC][Driver Manager]Data source name not found and no default driver specified\n\n");
    EXPECT_EQ(BoxTexts(), QStringList({"Error connecting!!!"}));
}

TEST_F(ConnectionTest, EveryRecordOfAFailedConnectionIsShown)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    // The rule names 08S01 first, yet HY000 is expected as message 1. The view numbers the records
    // as it receives them and does not sort them back.
    OdbcFixture::AddFaultDataSource("faulty", db, {{"FaultConnect", "refuse|08S01,7,link down|HY000,8,100% gone"}});
    SetLastDatabase("faulty");

    StartView();

    // In the order the driver manager hands them out.
    EXPECT_EQ(Messages(), "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE\n"
                          "Message: 1\nSQLSTATE: HY000\nNativeError: 8\nDescription: 100% gone\n\n"
                          "Message: 2\nSQLSTATE: 08S01\nNativeError: 7\nDescription: link down\n\n");
}

// A refused login: the server's reason is shown, and neither the data source's password nor
// one typed into the login dialog.
TEST_F(ConnectionTest, PostgresRefusedLoginShowsWhyWithoutThePasswords)
{
    ORRELIN_REQUIRE_PG();
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    // The stored and the typed password are different texts, so a failing check below tells which
    // of them was shown.
    options.password = "stored-9b7c-wrong";
    OdbcFixture::AddPgDataSource("pg", Scope::User, options);
    const QString typed = QStringLiteral("typed-51f0-wrong");
    CDialogAnswerer answerer;
    answerer.answers << [typed](CDialog& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_PASSWORD))->setText(typed);
        dialog.OnOK();
    };  // the second prompt is cancelled
    SetLastDatabase("pg");

    StartView();

    EXPECT_FALSE(view->m_bConnected);
    // The typed password is wrong as well, so the login dialog opens a second time, and cancelling
    // that one ends the attempt.
    EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD, CLoginDialog::IDD}));
    const QString shown = Messages();
    EXPECT_TRUE(shown.startsWith("YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE\n"
                                 "Message: 1\nSQLSTATE: 08001\nNativeError: 101\nDescription: "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("password authentication failed for user \"" + OdbcFixture::Pg().user + "\""))
        << shown.toStdString();
    // Only the distinctive start of each password is searched for, so one that was cut short would
    // be found too.
    EXPECT_FALSE(shown.contains("stored-9b7c")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("typed-51f0")) << shown.toStdString();
    // The keyword itself must be absent too, since its presence would mean that part of the
    // connection string had reached the text.
    EXPECT_FALSE(shown.contains("PWD", Qt::CaseInsensitive)) << shown.toStdString();
}

TEST(IsOdbcFailure, OnlySuccessAndSuccessWithInfoSucceed)
{
    // Everything but the two success codes counts as a failure, also SQL_NO_DATA and
    // SQL_NEED_DATA, which ODBC returns in ordinary use. Code that expects one of those has to
    // test for it before it asks IsOdbcFailure.
    const struct {
        SQLRETURN rc;
        BOOL failure;
    } cases[] = {{SQL_SUCCESS, FALSE}, {SQL_SUCCESS_WITH_INFO, FALSE}, {SQL_NO_DATA, TRUE},
                 {SQL_ERROR, TRUE},    {SQL_INVALID_HANDLE, TRUE},      {SQL_NEED_DATA, TRUE},
                 {SQL_STILL_EXECUTING, TRUE}};
    for (const auto& c : cases)
        EXPECT_EQ(COrrelinView::IsOdbcFailure(c.rc), c.failure) << c.rc;
}

}  // namespace
