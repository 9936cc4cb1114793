#pragma once

#include <sql.h>

#include <QString>

class QWidget;

// The prompting around a connection, in steps, for callers that make the connection
// attempts themselves (AfxDriverConnect on its own thread, the query view on a worker):
//
//     CConnectPrompts prompts(owner, connect, prompting);
//     if (!prompts.ChooseDataSource()) -> cancelled
//     for (;;) {
//         attempt with prompts.Attempt()
//         connected: prompts.Connected(); done
//         refused for the credentials: if (prompts.AskLogin(failure) != Retry) -> stop
//         otherwise: failed
//     }
//
// Credentials: the first attempt on a named data source whose string gives no password
// carries the user name and password kept for this session (CSessionCredentials). When an
// attempt is refused for its credentials, those the desktop's secret store keeps for the
// source (CSecretStore) are tried once, then the "Login" dialog asks (on the calling thread); what it takes is
// kept for the session once it connects, and in the secret store when "Remember password"
// was checked (the check box shows only where there is a store; unchecked, the store's
// password for the source is removed). The password is never written anywhere else; the
// copies held here are overwritten when they go.
class CConnectPrompts final {
public:
    enum class Login { Retry, Cancelled, NotAsked };

    // `prompting` false: no dialog ever shows (SQL_DRIVER_NOPROMPT).
    CConnectPrompts(QWidget* owner, const QString& connect, bool prompting);
    ~CConnectPrompts();
    CConnectPrompts(const CConnectPrompts&) = delete;
    CConnectPrompts& operator=(const CConnectPrompts&) = delete;

    // "Select Data Source" when the string names no data source (and prompting); its choice
    // connects as "DSN=<name>" with the string's other attributes kept. False: cancelled.
    bool ChooseDataSource();
    // The connection string for the next attempt. Holds the password: for the driver only.
    const QString& Attempt() const { return m_strAttempt; }
    // The attempt was refused for its credentials (`failure`: the driver's reason): the
    // login dialog. Retry: Attempt() has what was typed. NotAsked when not prompting.
    Login AskLogin(const QString& failure);
    // The attempt connected.
    void Connected();

    // The data source's name as the login dialog shows it (DSN, DRIVER or FILEDSN value).
    static QString DataSourceLabel(const QString& connect);

private:
    // The next attempt with kept credentials (the string's own UID wins).
    void UseKept(const QString& user, const QString& password);
    // The string with UID (when not empty) and PWD in place of its own.
    static QString WithCredentials(const QString& connect, const QString& user, const QString& password);

    QWidget* m_pOwner;
    bool m_bPrompting;
    QString m_strConnect;   // as given (after the choice of a data source)
    QString m_strAttempt;
    QString m_strDataSource;  // the DSN named, "" for DRIVER= or FILEDSN= strings
    QString m_strUser;
    QString m_strPassword;  // the credentials of the last attempt, when they are ours
    bool m_bTyped = false;  // they came from the login dialog
    bool m_bAskedStore = false;
    bool m_bFromStore = false;  // the last attempt's came from the secret store
    bool m_bRemember = false;
    bool m_bOffered = false;  // the check box was shown
};
