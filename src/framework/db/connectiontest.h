#pragma once

#include <sql.h>

#include <QObject>
#include <QString>

// One test connection of a connection string, made away from the window's thread, that
// reports what a person needs to read: the DBMS's name and version when it connected,
// every diagnostic record (state, native code, text) when it did not. The connection is
// closed again at once. The password (`secret`) is blotted out of whatever is reported.
class CConnectionTest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CConnectionTest)
public:
    explicit CConnectionTest(QObject* parent = nullptr);
    ~CConnectionTest() override;

    // Starts a test; one at a time (a second Start while one runs is ignored).
    void Start(const QString& connect, const QString& secret = QString());
    // Gives up the test under way: Finished is not sent for it.
    void Stop();
    bool IsRunning() const { return m_bRunning; }

    static QString ConnectedText(SQLHDBC hdbc);
    static QString FailureText(SQLSMALLINT handleType, SQLHANDLE handle);
    // `text` with every occurrence of `secret` replaced.
    static QString Blot(QString text, const QString& secret);

signals:
    void Finished(const QString& outcome, bool connected);

private:
    bool m_bRunning = false;
    QString m_strSecret;
};
