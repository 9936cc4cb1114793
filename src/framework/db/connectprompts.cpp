/*
 * Decides which credentials each connection attempt carries, while the caller makes the attempts.
 * ChooseDataSource must come first: it settles the data source and builds the first string, with
 * credentials kept for the session where they apply. After a refusal AskLogin moves on to the
 * secret store and then to the login dialog, rebuilding m_strAttempt each time from m_strConnect.
 * Connected, called after success, keeps what worked; the flags m_bTyped and m_bFromStore tell it
 * where that came from.
 */
#include "framework/db/connectprompts.h"

#include "framework/db/logindialog.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/secretstore.h"
#include "framework/db/selectdatasourcedialog.h"
#include "framework/db/sessioncredentials.h"

#include <odbcinst.h>

#include <QByteArray>

namespace {

void Wipe(QString& text)
{
    text.fill(u'\0');
    text.clear();
}

// The user name the data source's own settings give, so that the login dialog starts with it.
QString ConfiguredUser(const QString& dataSource)
{
    if (dataSource.isEmpty())
        return QString();
    const QByteArray section = dataSource.toUtf8();
    // The first key with a value wins: with UID empty and User=ann the result is ann.
    for (const char* key : {"UID", "Username", "UserName", "User"}) {
        char value[256] = {};
        if (SQLGetPrivateProfileString(section.constData(), key, "", value, sizeof value, "odbc.ini") > 0
            && value[0] != '\0')
            return QString::fromUtf8(value);
    }
    return QString();
}

// Goes by the flags that Value sets, not by the values it returns.
bool GivesPassword(const QString& connect)
{
    bool pwd = false;
    bool password = false;
    OdbcConnectString::Value(connect, QStringLiteral("PWD"), &pwd);
    OdbcConnectString::Value(connect, QStringLiteral("Password"), &password);
    return pwd || password;
}

}  // namespace

CConnectPrompts::CConnectPrompts(QWidget* owner, const QString& connect, bool prompting)
    : m_pOwner(owner), m_bPrompting(prompting), m_strConnect(connect), m_strAttempt(connect)
{
}

CConnectPrompts::~CConnectPrompts()
{
    Wipe(m_strConnect);
    Wipe(m_strAttempt);
    Wipe(m_strPassword);
}

QString CConnectPrompts::DataSourceLabel(const QString& connect)
{
    // DSN goes before DRIVER, and DRIVER before FILEDSN; a key with an empty value is passed over.
    for (const char* key : {"DSN", "DRIVER", "FILEDSN"}) {
        const QString value = OdbcConnectString::Value(connect, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString CConnectPrompts::WithCredentials(const QString& connect, const QString& user, const QString& password)
{
    // Old credentials are taken out first, so none is given twice. For user ann and password new,
    // DSN=Sales;PWD=old becomes DSN=Sales;UID=ann;PWD=new, leaving quoting aside. PWD is added
    // even when the password is empty.
    QString with = OdbcConnectString::Without(connect, {QStringLiteral("UID"), QStringLiteral("PWD"),
                                                        QStringLiteral("Password")});
    if (!with.isEmpty())
        with += u';';
    // An empty user name leaves the data source's own setting in force.
    if (!user.isEmpty())
        with += QStringLiteral("UID=") + OdbcConnectString::QuoteValue(user) + u';';
    with += QStringLiteral("PWD=") + OdbcConnectString::QuoteValue(password);
    return with;
}

bool CConnectPrompts::ChooseDataSource()
{
    // Without prompting, a string that names no source goes on as it is.
    if (m_bPrompting && !OdbcConnectString::NamesDataSource(m_strConnect)) {
        CSelectDataSourceDialog select(m_pOwner);
        if (select.DoModal() != IDOK || select.m_strDataSource.isEmpty())
            return false;
        const QString rest = OdbcConnectString::Without(m_strConnect, {QStringLiteral("DSN")});
        Wipe(m_strConnect);
        m_strConnect = QStringLiteral("DSN=") + OdbcConnectString::QuoteValue(select.m_strDataSource);
        if (!rest.isEmpty())
            m_strConnect += u';' + rest;
    }
    // Empty for a string with no DSN, which turns off both kinds of kept credentials, as they are
    // filed by data source name.
    m_strDataSource = OdbcConnectString::Value(m_strConnect, QStringLiteral("DSN"));
    Wipe(m_strAttempt);
    m_strAttempt = m_strConnect;

    // A named data source whose string has no password of its own: the one kept for it.
    if (m_strDataSource.isEmpty() || GivesPassword(m_strConnect))
        return true;
    QString user;
    QString password;
    if (CSessionCredentials::Find(m_strDataSource, &user, &password))
        UseKept(user, password);
    Wipe(password);
    return true;
}

void CConnectPrompts::UseKept(const QString& user, const QString& password)
{
    const QString given = OdbcConnectString::Value(m_strConnect, QStringLiteral("UID"));
    m_strUser = given.isEmpty() ? user : given;
    Wipe(m_strPassword);
    // A deep copy: plain assignment would share the characters, and the caller's Wipe would then
    // detach and fill a new buffer.
    m_strPassword = QString(password.constData(), password.size());
    Wipe(m_strAttempt);
    m_strAttempt = WithCredentials(m_strConnect, m_strUser, m_strPassword);
}

CConnectPrompts::Login CConnectPrompts::AskLogin(const QString& failure)
{
    if (!m_bPrompting)
        return Login::NotAsked;
    // The secret store is asked only once the credentials are needed, and once.
    if (!m_bAskedStore && !m_bTyped && !m_strDataSource.isEmpty()) {
        // Set before the lookup, so later refusals go straight to the dialog whatever the store
        // answers.
        m_bAskedStore = true;
        QString user;
        QString password;
        const bool found = CSecretStore::Lookup(m_strDataSource, &user, &password);
        // A password the store holds that is the one just refused is not tried again.
        if (found && password != m_strPassword) {
            UseKept(user, password);
            m_bFromStore = true;
            Wipe(password);
            return Login::Retry;
        }
        Wipe(password);
    }
    // Read before m_bTyped changes below: true when the refused password was a kept one, not
    // typed.
    const bool hadStored = !m_bTyped && !m_strPassword.isEmpty();
    CLoginDialog login(m_pOwner);
    login.m_strDataSource = DataSourceLabel(m_strConnect);
    login.m_strUser = m_strUser;
    if (login.m_strUser.isEmpty())
        login.m_strUser = OdbcConnectString::Value(m_strConnect, QStringLiteral("UID"));
    if (login.m_strUser.isEmpty())
        login.m_strUser = ConfiguredUser(m_strDataSource);
    login.m_strFailure = failure;
    // Only a named data source can be found again in the store.
    m_bOffered = !m_strDataSource.isEmpty() && CSecretStore::IsAvailable();
    login.m_bOfferRemember = m_bOffered ? TRUE : FALSE;
    // || binds before ?:, so the box starts checked if it was checked last time or if the store
    // supplied credentials and the box is offered.
    login.m_nRemember = m_bRemember || (m_bFromStore && m_bOffered) ? 1 : 0;
    if (login.DoModal() != IDOK) {
        login.ForgetPassword();
        // What was kept was refused: it is not offered again.
        if (hadStored)
            CSessionCredentials::Forget(m_strDataSource);
        return Login::Cancelled;
    }
    m_strUser = login.m_strUser;
    Wipe(m_strPassword);
    m_strPassword = QString(login.m_strPassword.constData(), login.m_strPassword.size());
    m_bTyped = true;
    m_bRemember = m_bOffered && login.m_nRemember != 0;
    login.ForgetPassword();
    Wipe(m_strAttempt);
    m_strAttempt = WithCredentials(m_strConnect, m_strUser, m_strPassword);
    return Login::Retry;
}

void CConnectPrompts::Connected()
{
    // Credentials from the session or the string itself need no keeping. For typed ones, a box
    // left unchecked removes the stored entry, but a box that was not offered leaves the store
    // alone.
    if ((!m_bTyped && !m_bFromStore) || m_strDataSource.isEmpty())
        return;
    CSessionCredentials::Remember(m_strDataSource, m_strUser, m_strPassword);
    if (!m_bTyped)
        return;  // the store's own, kept as it is
    if (m_bRemember)
        CSecretStore::Store(m_strDataSource, m_strUser, m_strPassword);
    else if (m_bOffered)
        CSecretStore::Forget(m_strDataSource);
}
