#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CConnectAttempt;

// One test connection of a connection string, made on a thread of its own (CConnectAttempt)
// so the window answers meanwhile, reported as a person reads it: the DBMS's name and version
// when it connected, every diagnostic record (state, native code, text) when it did not. The
// connection is closed again at once. The password (`secret`, and the string's own PWD or
// Password) is blotted out of whatever is reported.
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
    bool IsRunning() const;

    // `text` with every occurrence of `secret` replaced.
    static QString Blot(QString text, const QString& secret);

signals:
    void Finished(const QString& outcome, bool connected);

private:
    void OnFinished(CConnectAttempt* attempt);

    QPointer<CConnectAttempt> m_pAttempt;
    QString m_strSecret;
};
