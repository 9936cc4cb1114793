// Connecting to the MariaDB test server: the Tables list of its own database, and the login
// prompt for a data source that keeps no password.

#include "support/viewfixture.h"

#include "document/correlindoc.h"
#include "framework/dialogs/dialog.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/db/logindialog.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/testenv.h"


#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using OdbcFixture::Scope;

namespace {

// The fixture database's tables and view, as its driver lists them.
const QStringList kFixtureTables = {"audit_log", "customers", "Order Details", "products", "product_names"};

// SetUp runs before each test, so the server requirement holds for the whole group without a line
// in the tests.
class MariaDbConnection : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ORRELIN_REQUIRE_MARIADB();
    }
};

TEST_F(MariaDbConnection, ConnectsAndListsTheTablesOfItsOwnDatabaseOnly)
{
    OdbcFixture::MariaDbDsnOptions options;
    // With the password kept in the data source, the driver can log in by itself and no prompt has
    // to be answered.
    options.withPassword = true;
    OdbcFixture::AddMariaDbDataSource("maria", Scope::User, options);
    // StartView connects to the remembered data source, so the name has to be stored before it.
    SetLastDatabase("maria");

    StartView();

    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_TRUE(view->m_btnTables->isEnabled());
    // Not the server's other databases (mysql, performance_schema...).
    EXPECT_EQ(TableEntries(), kFixtureTables);
    EXPECT_EQ(view->m_staticTableCount->text(), "5");
}

TEST_F(MariaDbConnection, MissingPasswordIsAskedForWithTheDriversReason)
{
    OdbcFixture::AddMariaDbDataSource("maria", Scope::User);  // no password kept
    const OdbcFixture::MariaDbServer server = OdbcFixture::MariaDb();
    QString shownUser;
    QString shownFailure;
    // The prompt opens inside StartView, so the answer is queued beforehand. It captures locals by
    // reference, which is sound because they outlive that call.
    CDialogAnswerer answerer;
    answerer.answers << [&](CDialog& dialog) {
        auto* user = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_USER));
        auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_PASSWORD));
        // A failed ASSERT leaves just this lambda, before the password is set and OnOK is called.
        ASSERT_NE(user, nullptr);
        ASSERT_NE(password, nullptr);
        shownUser = user->text();
        // The reason is already there when the prompt first opens: an attempt without a password
        // came before it and was refused.
        shownFailure = dialog.GetDlgItemText(CLoginDialog::IDC_FAILURE);
        password->setText(server.password);
        dialog.OnOK();
    };
    SetLastDatabase("maria");

    StartView();

    // One entry means one prompt: the right password is accepted at once and the dialog is not
    // shown again.
    EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    EXPECT_EQ(shownUser, server.user);
    EXPECT_TRUE(shownFailure.contains(QStringLiteral("Access denied for user '%1'").arg(server.user)))
        << shownFailure.toStdString();
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
    EXPECT_EQ(TableEntries(), kFixtureTables);
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(MariaDbConnection, CancelledLoginLeavesTheViewNotConnected)
{
    OdbcFixture::AddMariaDbDataSource("maria", Scope::User);
    SetLastDatabase("maria");
    CDialogAnswerer answerer;  // no answers: the login prompt is cancelled

    StartView();

    EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    // Cancelling keeps the view unconnected but does not discard the diagnostics of the attempt
    // that led to the prompt.
    EXPECT_FALSE(view->m_bConnected);
    // The refused attempt's reason follows the not-connected line.
    EXPECT_EQ(Messages(), QStringLiteral("%1\nMessage: 1\nSQLSTATE: 28000\nNativeError: 1045\n"
                                         "Description: [ma-3.1.15]Access denied for user '%2'@'127.0.0.1' "
                                         "(using password: NO)\n\n")
                              .arg(kNotConnectedText, OdbcFixture::MariaDb().user));
    // Cancelling is the user's choice, so no error box is raised for it.
    EXPECT_FALSE(BoxTexts().contains("Error connecting!!!")) << BoxTexts().join("|").toStdString();
    // The bare prefix is what the connection string holds while there is no connection.
    EXPECT_EQ(view->m_strConnect, "odbc;");
}

TEST_F(MariaDbConnection, PasswordIsWrittenNowhere)
{
    OdbcFixture::MariaDbDsnOptions options;
    options.withPassword = true;
    OdbcFixture::AddMariaDbDataSource("maria", Scope::User, options);
    SetLastDatabase("maria");
    const QString password = OdbcFixture::MariaDb().password;
    // Every string contains the empty string, so an empty password would make the searches below
    // meaningless.
    ASSERT_FALSE(password.isEmpty());

    StartView();
    ASSERT_TRUE(view->m_bConnected);
    EXPECT_FALSE(Messages().contains(password));
    // The view is destroyed before the files are searched, so that anything written while it
    // closes is searched too.
    DestroyView();

    // Nothing the program wrote (profile, caches) holds the password.
    EXPECT_EQ(TestEnv::FilesHolding(password.toUtf8()), QStringList());
}

TEST_F(MariaDbConnection, ConnectingTwiceLeavesOneServerSession)
{
    // A database of this test's own, so that other tests' sessions do not count.
    const QString name = OdbcFixture::UniqueName("sessions");
    // This session opens before the new database exists, so it is not among the sessions counted
    // in it.
    OdbcSession admin(OdbcFixture::MariaDbConnectionString());
    ASSERT_TRUE(admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(name)));
    OdbcFixture::MariaDbDsnOptions options;
    options.withPassword = true;
    options.database = name;
    OdbcFixture::AddMariaDbDataSource("sessions", Scope::User, options);
    CreateView();
    // The watcher sits in the counted database itself, and CONNECTION_ID() takes it out of the
    // result. What remains is the view's sessions.
    const QString others =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND ID <> CONNECTION_ID()")
            .arg(name);
    {
        OdbcSession watcher(OdbcFixture::MariaDbConnectionString(true, name));
        ASSERT_TRUE(view->Connect("sessions"));
        EXPECT_EQ(watcher.Query(others), "1\n");
        // A second Connect has to release the first session: 2 here would mean that the old one
        // was still open.
        ASSERT_TRUE(view->Connect("sessions"));
        EXPECT_EQ(watcher.Query(others), "1\n");
    }
    // The view's session and the watcher, closed at the end of its block, are gone before the
    // database they used is dropped.
    DestroyView();
    admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

}  // namespace
