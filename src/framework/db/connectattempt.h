#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One ODBC connection attempt made on a thread of its own, so that the window keeps
// answering while a driver waits for its server. Use it from the window's thread:
//
//     auto* attempt = new CConnectAttempt(this);
//     connect(attempt, &CConnectAttempt::finished, this, [attempt] {
//         const CConnectAttempt::Result& r = attempt->GetResult();  // Connected, Failed or Cancelled
//         ...
//         attempt->deleteLater();                                   // a connection not taken is closed
//     });
//     attempt->Start(QStringLiteral("DSN=x;UID=u;PWD=p"));
//     ...                                                            // Cancel button: attempt->Cancel()
//
// The attempt calls SQLDriverConnect with SQL_DRIVER_NOPROMPT: it never shows a dialog
// (the caller prompts, on its own thread, when the result says the credentials were missing
// or refused, and starts a new attempt). `finished` is emitted once per Start, always from
// the event loop (never inside Start or Cancel).
//
// A driver cannot be stopped in the middle of SQLDriverConnect: SQLCancel does not apply to
// a connection handle, and a server that accepts and never answers holds the call until the
// login timeout (psqlODBC and the MariaDB driver honour SQL_ATTR_LOGIN_TIMEOUT). So Cancel
// (or destroying the attempt) abandons the call: `finished` comes at once with Cancelled,
// and the driver's thread goes on alone until the driver returns; it then disconnects what
// it may have connected and frees the handles itself. Nothing of the caller's is touched by
// it after the abandonment: it owns its handles, buffers and texts. WaitForAbandoned() waits
// for such threads (the program's end waits for them anyway, so that no driver is still
// working while the process takes itself down).
//
// The password: the texts of the result (diagnostics, DBMS name and version) never hold it;
// any occurrence of the PWD/Password value of the connection string in a driver's message is
// replaced by "********". Only TakeCompletedConnectString() may hold it, since a driver's
// completed string does (psqlODBC's does); it is for connecting again, never for showing.
// The connection string given is overwritten in the attempt's memory once the driver has it.
class CConnectAttempt final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CConnectAttempt)
public:
    enum class Outcome { None, Connected, Failed, Cancelled };

    struct Diagnostic {
        QString state;  // SQLSTATE, five characters
        int native = 0;
        QString text;  // the whole message, as the driver manager gives it
    };

    struct Result {
        Outcome outcome = Outcome::None;
        SQLRETURN rc = SQL_SUCCESS;  // SQLDriverConnect's (SQL_ERROR when allocating failed)
        QString dbmsName;            // SQLGetInfo SQL_DBMS_NAME, when connected
        QString dbmsVersion;         // SQLGetInfo SQL_DBMS_VER, when connected
        // Every diagnostic record of the connection handle (the warnings of a success too),
        // or of the environment when allocating failed.
        QList<Diagnostic> diagnostics;
        // The records say the login was missing or refused (SQLSTATE 28000, or psqlODBC's
        // 08001 "password authentication failed" / "no password supplied").
        bool credentialsRefused = false;
        QString credentialsText;  // the record that says so
    };

    explicit CConnectAttempt(QObject* parent = nullptr);
    // Abandons an attempt still going; closes a connection that was not taken.
    ~CConnectAttempt() override;

    // Connects `connect` with an environment and connection of the attempt's own (ODBC 3,
    // the login timeout in seconds; 0 leaves the driver's). False when an attempt is
    // already going (nothing is started).
    bool Start(const QString& connect, int loginTimeoutSeconds = 5);
    // The same on handles the caller allocated (an ODBC 3 environment and a connection on it
    // with the attributes it wants): the attempt owns them from here on.
    bool Start(const QString& connect, SQLHENV henv, SQLHDBC hdbc);

    // Ends the attempt now as Cancelled (see above); nothing when none is going.
    void Cancel();
    bool IsRunning() const;

    // The outcome of the last attempt (Outcome::None while it goes on).
    const Result& GetResult() const { return m_result; }

    // After a finished attempt that was not cancelled: hands the handles to the caller, who
    // disconnects (when connected) and frees them from then on. False when there are none.
    bool TakeHandles(SQLHENV* henv, SQLHDBC* hdbc);
    // The connection string the driver completed ("" unless connected). May hold the password.
    QString TakeCompletedConnectString();

    // Waits until every abandoned driver call has returned and its thread has cleaned up.
    static void WaitForAbandoned();
    // How many attempts' threads are still working (abandoned ones included).
    static int WorkingThreads();

    // "********" in place of each occurrence of the connection string's password in `text`.
    static QString HidePassword(const QString& text, const QString& connect);

signals:
    void finished();

private:
    struct Shared;
    void Finish(Result result);
    void ReleaseHandles();
    void OnWorkerDone();
    void Abandon();
    void StopWatching();

    std::shared_ptr<Shared> m_pShared;  // while an attempt goes
    QSocketNotifier* m_pNotifier = nullptr;  // watches its end
    Result m_result;
    SQLHENV m_henv = SQL_NULL_HENV;
    SQLHDBC m_hdbc = SQL_NULL_HDBC;
    bool m_bConnected = false;
    QString m_strCompleted;
    quint64 m_nGeneration = 0;  // one per Start and Cancel: a late `finished` of an earlier one is dropped
};
