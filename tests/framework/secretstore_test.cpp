// The desktop's secret store through a gnome-keyring-daemon of the test's own on a session bus
// of its own: remembering and forgetting a password, a locked store, no store at all, and the
// login dialog's "Remember password" on the way to a connection.

#include "framework/db/logindialog.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/secretstore.h"
#include "framework/db/sessioncredentials.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/messageservice.h"

#include "support/odbcfixture.h"
#include "support/privatebus.h"
#include "support/testenv.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLineEdit>
#include <QProcess>

#include <cstdlib>

using namespace OdbcFixture;

namespace {

// Object path of the login collection, the one that StartStore unlocks and LockStore locks.
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

// Each test gets its own bus and keyring, but the code under test finds the bus through this
// process's environment, and the session's passwords are process-wide too. SetUp and TearDown
// therefore reset both. A test calls StartStore first if it wants a store, and LockStore only
// after that.
class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveAllDataSources();
        CSessionCredentials::ForgetAll();
        // qgetenv gives an empty value both for an unset variable and for an empty one, so the
        // flag records which it was and TearDown can restore exactly that state.
        m_previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_hadPrevious = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override
    {
        // The daemon is stopped while its bus is still up, since m_bus is destroyed only after
        // TearDown. It gets 5 seconds to end by itself before it is killed.
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            if (!m_keyring.waitForFinished(5000)) {
                m_keyring.kill();
                m_keyring.waitForFinished();
            }
        }
        if (m_hadPrevious)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        CSessionCredentials::ForgetAll();
    }

    // A session bus with an unlocked login keyring on it.
    void StartStore()
    {
        ASSERT_TRUE(m_bus.Start());
        // Set in this process for CSecretStore, which is called here; the daemon gets the same
        // address through its own environment below.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        m_keyring.setProcessEnvironment(env);
        // Merged so that the failure message further down also carries what the daemon wrote to
        // its error output.
        m_keyring.setProcessChannelMode(QProcess::MergedChannels);
        // --unlock reads the login keyring's password from its input, making the keyring.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
        ASSERT_TRUE(m_keyring.waitForStarted(10000)) << "gnome-keyring-daemon (Debian package gnome-keyring)";
        m_keyring.write("keyring-password");
        // The daemon reads the password up to the end of its input, so the channel has to be
        // closed before it goes on.
        m_keyring.closeWriteChannel();
        // A started process is not yet a ready service: the store can be reached only once the
        // daemon owns its name on the bus.
        ASSERT_TRUE(WaitUntil([this] { return m_bus.HasOwner(QStringLiteral("org.freedesktop.secrets")); }, 20000))
            << m_keyring.readAll().toStdString();
        ASSERT_TRUE(CSecretStore::IsAvailable());
    }

    void LockStore()
    {
        // Talks to the service directly over a connection of its own, so the store is locked from
        // outside, as another program would do it.
        QDBusConnection bus = m_bus.Connect(QStringLiteral("locker"));
        QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                           QStringLiteral("/org/freedesktop/secrets"),
                                                           QStringLiteral("org.freedesktop.Secret.Service"),
                                                           QStringLiteral("Lock"));
        // Lock expects an array of object paths, so the list is passed as one argument of that
        // type, even for a single collection.
        lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)});
        const QDBusMessage reply = bus.call(lock);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // A data source that takes only user "u" with password "right".
    QString AddGuardedSource()
    {
        const QString path = MakeSqliteDatabase(QStringLiteral("CREATE TABLE t(a);"));
        AddFaultDataSource(QStringLiteral("guarded"), path,
                           {{QStringLiteral("FaultUID"), QStringLiteral("u")},
                            {QStringLiteral("FaultPWD"), QStringLiteral("right")}});
        // The returned name is also the key under which the login's password is looked up in the
        // store.
        return QStringLiteral("guarded");
    }

    // AfxDriverConnect on "DSN=<name>" with prompting; true when connected.
    static bool Connect(const QString& name)
    {
        // Each call uses fresh handles and disconnects again, so a later call can reuse only what
        // the session or the store has remembered.
        SQLHENV henv = SQL_NULL_HENV;
        SQLHDBC hdbc = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
        // The ODBC version must be set before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
        char out[1024] = {};
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = AfxDriverConnect(hdbc, nullptr, QStringLiteral("DSN=") + name, out, sizeof out,
                                              &outLength, SQL_DRIVER_COMPLETE_REQUIRED);
        // A handle that is still connected cannot be freed, so the disconnect comes first; then
        // the connection goes before its environment.
        if (SQL_SUCCEEDED(rc))
            SQLDisconnect(hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        return SQL_SUCCEEDED(rc);
    }

    // An answer for the login dialog: types user "u" and `password`, sets the check box when it shows.
    struct LoginSeen {
        // What the dialog looked like before the answer changed it. When several answers share one
        // LoginSeen, the last dialog's values remain.
        bool offered = false;
        bool checked = false;
    };
    // The answer runs later, when the dialog opens. It holds copies of the password and the choice
    // but only a pointer to seen, which must outlive the connection attempt.
    static CDialogAnswerer::Answer Login(const QString& password, bool remember, LoginSeen* seen)
    {
        return [password, remember, seen](CDialog& dialog) {
            auto* user = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_USER));
            auto* box = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_PASSWORD));
            auto* check = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CLoginDialog::IDC_REMEMBER));
            ASSERT_NE(user, nullptr);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(check, nullptr);
            user->setText(QStringLiteral("u"));
            // isVisibleTo asks whether the box would show along with the dialog, so the result
            // does not depend on the dialog itself being on screen.
            seen->offered = check->isVisibleTo(&dialog);
            // Read before setChecked below, so it records the state in which the dialog came up.
            seen->checked = check->isChecked();
            box->setText(password);
            if (seen->offered)
                check->setChecked(remember);
            dialog.OnOK();
        };
    }

    // Declared before m_keyring and so destroyed after it.
    PrivateBus m_bus;
    QProcess m_keyring;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

TEST_F(SecretStoreTest, RemembersReplacesAndForgetsOnePasswordPerDataSource)
{
    StartStore();
    QString user;
    QString password;
    EXPECT_FALSE(CSecretStore::Lookup(QStringLiteral("src"), &user, &password));

    // Items are kept per data source, not per source and user: storing u2 for "src" later replaces
    // u1, while "other" stays untouched throughout.
    EXPECT_EQ(CSecretStore::Store(QStringLiteral("src"), QStringLiteral("u1"), QStringLiteral("first")),
              CSecretStore::Outcome::Done);
    EXPECT_EQ(CSecretStore::Store(QStringLiteral("other"), QStringLiteral("o"), QStringLiteral("theirs")),
              CSecretStore::Outcome::Done);
    ASSERT_TRUE(CSecretStore::Lookup(QStringLiteral("src"), &user, &password));
    EXPECT_EQ(user, QStringLiteral("u1"));
    EXPECT_EQ(password, QStringLiteral("first"));

    // A new password, and a new user, replace the old item.
    EXPECT_EQ(CSecretStore::Store(QStringLiteral("src"), QStringLiteral("u2"), QStringLiteral("sec;ond}")),
              CSecretStore::Outcome::Done);
    ASSERT_TRUE(CSecretStore::Lookup(QStringLiteral("src"), &user, &password));
    EXPECT_EQ(user, QStringLiteral("u2"));
    // The semicolon and the closing brace have meaning in ODBC connection strings; the store must
    // hand them back unchanged.
    EXPECT_EQ(password, QStringLiteral("sec;ond}"));

    EXPECT_EQ(CSecretStore::Forget(QStringLiteral("src")), CSecretStore::Outcome::Done);
    EXPECT_FALSE(CSecretStore::Lookup(QStringLiteral("src"), &user, &password));
    ASSERT_TRUE(CSecretStore::Lookup(QStringLiteral("other"), &user, &password));
    EXPECT_EQ(password, QStringLiteral("theirs"));

    // The keyring holds it encrypted: no file of the test's folders holds it in clear.
    EXPECT_EQ(TestEnv::FilesHolding("theirs"), QStringList());
}

TEST_F(SecretStoreTest, ALockedStoreIsNeverUnlockedAndHoldsNothingForUs)
{
    StartStore();
    // Stored before locking, so that the failed lookup below comes from the lock and not from an
    // empty store.
    ASSERT_EQ(CSecretStore::Store(QStringLiteral("src"), QStringLiteral("u"), QStringLiteral("pw")),
              CSecretStore::Outcome::Done);
    LockStore();

    QString user;
    QString password;
    // Available means that the service answers, locked or not. Store and Forget tell the two
    // situations apart by returning Locked here, and Unavailable when there is no service.
    EXPECT_TRUE(CSecretStore::IsAvailable());
    EXPECT_FALSE(CSecretStore::Lookup(QStringLiteral("src"), &user, &password));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(CSecretStore::Store(QStringLiteral("src"), QStringLiteral("u"), QStringLiteral("new")),
              CSecretStore::Outcome::Locked);
    EXPECT_EQ(CSecretStore::Forget(QStringLiteral("src")), CSecretStore::Outcome::Locked);
}

TEST_F(SecretStoreTest, WithoutAStoreTheLoginDialogOffersNoRememberingAndTheSessionKeepsThePassword)
{
    // Two ways to have no store: an address where no bus listens, and, for the empty entry, no
    // variable at all. The last pass's setting stays in force for the logins after the loop.
    for (const char* address : {"unix:path=/nonexistent/orrelin-bus", ""}) {
        SCOPED_TRACE(address);
        if (*address != '\0')
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_FALSE(CSecretStore::IsAvailable());
        QString password;
        EXPECT_FALSE(CSecretStore::Lookup(QStringLiteral("src"), nullptr, &password));
        EXPECT_EQ(CSecretStore::Store(QStringLiteral("src"), QStringLiteral("u"), QStringLiteral("pw")),
                  CSecretStore::Outcome::Unavailable);
    }

    const QString source = AddGuardedSource();
    LoginSeen seen;
    {
        CDialogAnswerer answerer;
        // Asks for remembering, but Login leaves the check box alone when it is not offered.
        answerer.answers << Login(QStringLiteral("right"), true, &seen);
        EXPECT_TRUE(Connect(source));
        EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    }
    EXPECT_FALSE(seen.offered);
    // The session's password: the next connection asks nothing.
    CDialogAnswerer none;
    // With no store to ask, only the session can supply the password. The answerer has no answers
    // and is there to show that no dialog opened.
    EXPECT_TRUE(Connect(source));
    EXPECT_EQ(none.opened, QList<UINT>());
}

TEST_F(SecretStoreTest, RememberPasswordKeepsItInTheStoreForTheNextSessionAndUncheckedForgetsIt)
{
    StartStore();
    const QString source = AddGuardedSource();

    LoginSeen seen;
    {
        CDialogAnswerer answerer;
        // The source refuses the first password, so the dialog opens a second time; both answers
        // ask for remembering.
        answerer.answers << Login(QStringLiteral("wrong"), true, &seen) << Login(QStringLiteral("right"), true, &seen);
        EXPECT_TRUE(Connect(source));
        EXPECT_EQ(answerer.opened.size(), 2);
    }
    EXPECT_TRUE(seen.offered);
    QString user;
    QString password;
    ASSERT_TRUE(CSecretStore::Lookup(source, &user, &password));
    EXPECT_EQ(password, QStringLiteral("right"));  // only the one that connected
    EXPECT_EQ(user, QStringLiteral("u"));

    // A new session: the store's password connects without a dialog.
    CSessionCredentials::ForgetAll();
    {
        CDialogAnswerer none;
        // The session was just emptied, so the password can come only from the store.
        EXPECT_TRUE(Connect(source));
        EXPECT_EQ(none.opened, QList<UINT>());
    }

    // The store's password no longer fits: the dialog comes with the box checked; unchecked,
    // the store forgets the source.
    CSessionCredentials::ForgetAll();
    // Replaces the good password with one the source refuses, which is what brings up the dialog.
    ASSERT_EQ(CSecretStore::Store(source, QStringLiteral("u"), QStringLiteral("stale")), CSecretStore::Outcome::Done);
    {
        CDialogAnswerer answerer;
        answerer.answers << Login(QStringLiteral("right"), false, &seen);
        EXPECT_TRUE(Connect(source));
        EXPECT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));
    }
    EXPECT_TRUE(seen.offered);
    // The box was already checked when the dialog opened; the answer unchecked it only afterwards.
    EXPECT_TRUE(seen.checked);
    EXPECT_FALSE(CSecretStore::Lookup(source, &user, &password));

    // A locked store: the dialog still asks, and nothing unlocks it.
    CSessionCredentials::ForgetAll();
    // Comes last, as nothing here can unlock the store again. The session had to be emptied first,
    // or the password from the previous login would connect without a dialog.
    LockStore();
    {
        CDialogAnswerer answerer;
        answerer.answers << Login(QStringLiteral("right"), true, &seen);
        // The locked store does not stand in the way of connecting: the typed password is enough.
        EXPECT_TRUE(Connect(source));
        EXPECT_EQ(answerer.opened.size(), 1);
    }
}

}  // namespace
