/*
 * Runs one connection attempt at a time and turns its result into the text a person reads. Start
 * hands the string to a CConnectAttempt, whose finished signal leads to OnFinished, which builds
 * the text, blots the secret and emits Finished. m_pAttempt names the attempt whose answer still
 * counts; Stop clears it, so a late signal is dropped.
 */
#include "framework/db/connectiontest.h"

#include "common/guarded.h"
#include "framework/db/connectattempt.h"

CConnectionTest::CConnectionTest(QObject* parent) : QObject(parent) {}

CConnectionTest::~CConnectionTest()
{
    Stop();
}

bool CConnectionTest::IsRunning() const
{
    return m_pAttempt != nullptr && m_pAttempt->IsRunning();
}

QString CConnectionTest::Blot(QString text, const QString& secret)
{
    // Replacing an empty string would match between all characters and fill the text with
    // asterisks.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

void CConnectionTest::Start(const QString& connectString, const QString& secret)
{
    if (IsRunning())
        return;
    Stop();
    m_strSecret = secret;
    auto* attempt = new CConnectAttempt(this);
    m_pAttempt = attempt;
    connect(attempt, &CConnectAttempt::finished, this,
            [this, attempt] { Guarded(kUnhandledError, [&] { OnFinished(attempt); }); });
    attempt->Start(connectString);
}

void CConnectionTest::OnFinished(CConnectAttempt* attempt)
{
    // Deletion waits for the event loop, so the result read below by reference is still there.
    attempt->deleteLater();  // closes the connection made
    if (attempt != m_pAttempt)
        return;
    m_pAttempt = nullptr;
    const CConnectAttempt::Result& result = attempt->GetResult();
    if (result.outcome == CConnectAttempt::Outcome::Cancelled)
        return;
    const bool connected = result.outcome == CConnectAttempt::Outcome::Connected;
    QString text;
    if (connected) {
        text = QStringLiteral("Connected to ")
               + (result.dbmsName.isEmpty() ? QStringLiteral("the database") : result.dbmsName);
        if (!result.dbmsVersion.isEmpty())
            text += u' ' + result.dbmsVersion;
        text += u'.';
    } else {
        text = QStringLiteral("Not connected.");
    }
    for (const CConnectAttempt::Diagnostic& record : result.diagnostics) {
        text += QStringLiteral("\nSQLSTATE %1, native error %2: %3")
                    .arg(record.state, QString::number(record.native), record.text.trimmed());
    }
    text = Blot(text, m_strSecret);
    m_strSecret.fill(u'\0');
    m_strSecret.clear();
    emit Finished(text, connected);
}

void CConnectionTest::Stop()
{
    if (m_pAttempt != nullptr) {
        CConnectAttempt* attempt = m_pAttempt;
        // Cleared before Cancel, so that a finished signal sent from within it no longer matches
        // in OnFinished.
        m_pAttempt = nullptr;
        attempt->Cancel();
        attempt->deleteLater();
    }
    m_strSecret.fill(u'\0');
    m_strSecret.clear();
}
