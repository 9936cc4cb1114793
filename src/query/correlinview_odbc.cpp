// The view's own ODBC environment and connection: allocating and releasing the handles,
// connecting to a data source by name, showing diagnostics, listing the data sources.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "framework/controls/combobox.h"
#include "framework/messageservice.h"
#include "framework/db/connectprompts.h"
#include "framework/db/connectwithprompts.h"
#include "framework/db/odbcprompt.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/framewnd.h"
#include "query/odbctext.h"
#include "query/runlock.h"
#include "query/waitscope.h"

#include <QEventLoop>
#include <QPushButton>
#include <QLabel>

#include <utility>

#include <vector>

namespace {

const char kNotConnected[] = "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE";

constexpr SQLSMALLINT kConnectOutSize = 1024;
constexpr SQLSMALLINT kConnectOutLength = 1023;
constexpr SQLSMALLINT kStateSize = 6;
constexpr SQLSMALLINT kMessageSize = 512;

// One diagnostic record's message text, whole: read again with a buffer of the right
// size when the first buffer cut it short.
QString DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       const SQLCHAR* message, SQLRETURN rc, SQLSMALLINT textLength)
{
    QString text = OdbcText::FromBuffer(reinterpret_cast<const char*>(message), kMessageSize);
    if (rc != SQL_SUCCESS_WITH_INFO || textLength < kMessageSize)
        return text;
    std::vector<SQLCHAR> whole(static_cast<size_t>(textLength) + 1, 0);
    SQLCHAR state[kStateSize] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN again = SQLGetDiagRec(handleType, handle, record, state, &native, whole.data(),
                                          static_cast<SQLSMALLINT>(whole.size()), &length);
    if (again == SQL_SUCCESS || again == SQL_SUCCESS_WITH_INFO)
        text = OdbcText::FromBuffer(reinterpret_cast<const char*>(whole.data()),
                                    static_cast<qsizetype>(whole.size()));
    return text;
}

using Diagnostics = QList<CConnectAttempt::Diagnostic>;

// Every diagnostic record of the handle, each text whole.
Diagnostics ReadRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Diagnostics records;
    for (SQLSMALLINT record = 1; record > 0; ++record) {
        SQLCHAR state[kStateSize] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[kMessageSize] = {};
        SQLSMALLINT textLength = 0;
        const SQLRETURN got = SQLGetDiagRec(handleType, handle, record, state, &native, message, kMessageSize,
                                            &textLength);
        if (got != SQL_SUCCESS && got != SQL_SUCCESS_WITH_INFO)
            break;
        CConnectAttempt::Diagnostic d;
        d.state = OdbcText::FromBuffer(reinterpret_cast<const char*>(state), kStateSize);
        d.native = static_cast<int>(native);
        d.text = DiagnosticText(handleType, handle, record, message, got, textLength);
        records.append(d);
    }
    return records;
}

// The records as the Messages pane shows them.
QString FormatRecords(const Diagnostics& records)
{
    QString text;
    int record = 0;
    for (const CConnectAttempt::Diagnostic& d : records) {
        // One pass over the pattern, so that a '%' in a driver's text stays as it is.
        text += QStringLiteral("Message: %1\nSQLSTATE: %2\nNativeError: %3\nDescription: %4\n\n")
                    .arg(QString::number(++record), d.state, QString::number(d.native), d.text);
    }
    return text;
}

// Whether the records of a failed call say the connection is gone: the states of a broken
// link and of a closed connection, or a driver's own words for them.
bool SaysConnectionLost(const Diagnostics& records)
{
    for (const CConnectAttempt::Diagnostic& d : records) {
        if (d.state == u"08S01" || d.state == u"08003"
            || d.text.contains(QStringLiteral("connection lost"), Qt::CaseInsensitive)
            || d.text.contains(QStringLiteral("The connection is down"), Qt::CaseInsensitive)
            || d.text.contains(QStringLiteral("server closed the connection"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The data sources the driver manager lists, user ones first, each name as read into
// the 33-character buffer (a longer one is cut).
QStringList ListedDataSources(SQLHENV henv)
{
    QStringList names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR description[100] = {};
        const SQLRETURN rc = SQLDataSources(henv, direction, name, sizeof name, nullptr, description,
                                            sizeof description, nullptr);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        names += OdbcText::FromBuffer(reinterpret_cast<const char*>(name), sizeof name);
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

}  // namespace

void COrrelinView::AllocHandles()
{
    Guarded(kUnhandledError, [this] {
        if (IsOdbcFailure(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_henv)))
            MessageBox(QStringLiteral("Error In Allocating Environment."));
        if (IsOdbcFailure(SQLSetEnvAttr(m_henv, SQL_ATTR_ODBC_VERSION,
                                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER)))
            MessageBox(QStringLiteral("Error In Setting ODBC Version."));
        if (IsOdbcFailure(SQLAllocHandle(SQL_HANDLE_DBC, m_henv, &m_hdbc)))
            MessageBox(QStringLiteral("Error In Allocating Connection."));
        if (IsOdbcFailure(SQLSetConnectAttr(m_hdbc, SQL_ATTR_LOGIN_TIMEOUT,
                                            reinterpret_cast<SQLPOINTER>(5), 0)))
            MessageBox(QStringLiteral("Error In Setting Login Timeout."));
    });
}

void COrrelinView::FreeHandles()
{
    // The members are cleared so that no later call (the destructor's) uses a freed handle.
    if (m_hdbc != SQL_NULL_HDBC) {
        SQLDisconnect(m_hdbc);  // fails on a connection that is not open: harmless
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
        m_hdbc = SQL_NULL_HDBC;
    }
    if (m_henv != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
        m_henv = SQL_NULL_HENV;
    }
}

BOOL COrrelinView::IsOdbcFailure(SQLRETURN rc)
{
    const auto low = static_cast<qint16>(static_cast<quint16>(rc));
    return (low == SQL_SUCCESS || low == SQL_SUCCESS_WITH_INFO) ? FALSE : TRUE;
}

BOOL COrrelinView::Connect(const QString& name)
{
    const WaitScope wait;
    return GuardedResult<BOOL>(kUnhandledError, FALSE, [&]() -> BOOL {
        const QString input = QStringLiteral("DSN=") + name;
        if (m_editMessages != nullptr)
            m_editMessages->SetWindowText(QString());

        FreeHandles();
        AllocHandles();

        // `why`: the failed attempt's diagnostic records, shown below the line.
        auto notConnected = [this](const QString& why = QString()) {
            m_strConnect = QStringLiteral("odbc;");
            m_bConnected = FALSE;
            if (m_editMessages != nullptr)
                m_editMessages->SetWindowText(QString::fromLatin1(kNotConnected)
                                              + (why.isEmpty() ? QString() : u'\n' + why));
            return FALSE;
        };

        // A name from a sent file or the profile must not add keywords of its own (such
        // as DRIVER=, which loads the library it names): refuse it before any driver loads.
        if (!OdbcText::IsValidDataSourceName(name)) {
            notConnected();
            AfxMessageBox(QStringLiteral("Invalid data source name: %1").arg(name), MB_OK);
            return FALSE;
        }

        // The attempts run on a worker; the dialogs (choosing a data source when none is
        // named, the login when the credentials are missing or refused) on this thread.
        const ConnectWithPromptsResult result =
            ConnectWithPrompts(this, input, true, [this](const QString& connect, QString& done) {
                const CConnectAttempt::Result attempt = AttemptOnWorker(connect, done, &m_henv, &m_hdbc);
                if (m_hdbc == SQL_NULL_HDBC)
                    AllocHandles();  // cancelled: the driver keeps the old ones until it returns
                return attempt;
            });
        const SQLRETURN rc = result.rc;
        const QString completed = result.completed;
        // The records say why; they never hold the password.
        const QString why = result.outcome == CConnectAttempt::Outcome::Cancelled
                                ? QStringLiteral("Connecting was cancelled.")
                                : FormatRecords(result.diagnostics);
        if (rc == SQL_ERROR)
            AfxMessageBox(QStringLiteral("Error connecting!!!"), MB_OK);

        if (IsOdbcFailure(rc))
            return notConnected(why);

        // The completed string may hold a password: it stays in memory, in m_strConnect only.
        m_strConnect = QStringLiteral("odbc;") + completed;
        m_bConnected = TRUE;
        // A data source chosen or made in the prompt (no name was given) is the view's now.
        const QString chosen = OdbcConnectString::Value(m_strConnect.mid(5), QStringLiteral("DSN"));
        if (!chosen.isEmpty() && !OdbcText::IsSameDataSourceName(chosen, name)) {
            m_strDataSource = chosen;
            FillDataSourceList();
        }
        return TRUE;
    });
}

CConnectAttempt::Result COrrelinView::AttemptOnWorker(const QString& connect, QString& completed, SQLHENV* henv,
                                                      SQLHDBC* hdbc)
{
    completed.clear();
    CConnectAttempt attempt;
    QEventLoop loop;
    QObject::connect(&attempt, &CConnectAttempt::finished, &loop, &QEventLoop::quit);
    CFrameWnd* frame = GetParentFrame();
    {
        // As under a run: the window answers, nothing that would change the connection can
        // start, and Esc or the status bar's Cancel give up the attempt at once (the driver
        // finishes it alone, within the login timeout, and closes what it opened).
        RunLock lock(frame,
                     std::vector<QWidget*>{m_comboDataSources, m_comboTables, m_btnTables, m_btnColumns,
                                           m_btnSprocs, m_btnClear, m_btnReturnAll, m_editQuery, m_btnRun},
                     [&attempt] { attempt.Cancel(); });
        if (frame != nullptr)
            frame->SetMessageText(QStringLiteral("Connecting to %1...")
                                      .arg(CConnectPrompts::DataSourceLabel(connect)));
        // The caller's handles go with the attempt.
        if (henv != nullptr && hdbc != nullptr)
            attempt.Start(connect, std::exchange(*henv, SQLHENV{}), std::exchange(*hdbc, SQLHDBC{}));
        else
            attempt.Start(connect);
        while (attempt.GetResult().outcome == CConnectAttempt::Outcome::None) {
            // Told to quit: the attempt is given up rather than waited for.
            if (loop.exec() != 0)
                attempt.Cancel();
        }
        if (frame != nullptr)
            frame->SetMessageText(QString());
    }
    // Cancelled: the driver keeps the handles until it returns, and the caller has none.
    if (henv != nullptr && hdbc != nullptr)
        attempt.TakeHandles(henv, hdbc);
    completed = attempt.TakeCompletedConnectString();
    return attempt.GetResult();
}

SQLRETURN COrrelinView::ConnectOnWorker(SQLHENV& henv, SQLHDBC& hdbc, const QString& connect, QString& completed,
                                        bool prompting)
{
    // As the view's own connection: the window answers a server that never does, for the
    // login timeout at most.
    SQLSetConnectAttr(hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    const ConnectWithPromptsResult result =
        ConnectWithPrompts(nullptr, connect, prompting, [&](const QString& attempt, QString& done) {
            return AttemptOnWorker(attempt, done, &henv, &hdbc);
        });
    completed = result.completed;
    return result.rc;
}

void COrrelinView::RunAndReconnect(const char* statement, bool selection)
{
    m_bConnectionLost = false;
    RunQuery(statement, selection);
    if (!std::exchange(m_bConnectionLost, false))
        return;
    const QString question = QStringLiteral("The connection to %1 was lost.\n\nReconnect and run the statement again?")
                                 .arg(m_strDataSource);
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // With the session's password: no dialog unless the server now refuses it. Once only:
    // a connection that is lost again at once is reported as it is.
    ConnectAndLoadTables();
    if (m_bConnected)
        RunQuery(statement, selection);
    m_bConnectionLost = false;
}

void COrrelinView::ShowDiagnostics(SQLRETURN rc, const QString& context, SQLSMALLINT handleType,
                                   SQLHANDLE handle)
{
    Guarded(kUnhandledError, [&] {
        EndWaitCursor();
        if (!IsOdbcFailure(rc))
            return;

        const Diagnostics records = ReadRecords(handleType, handle);
        const QString text = context + FormatRecords(records);
        // A run that lost the connection before it listed a row can simply be made again; one
        // that broke off in the middle keeps what it listed, and the next run offers it.
        const bool nothingListed = m_listResults == nullptr || m_listResults->GetItemCount() == 0;
        if ((handleType == SQL_HANDLE_STMT || handleType == SQL_HANDLE_DBC) && nothingListed)
            m_bConnectionLost = m_bConnectionLost || SaysConnectionLost(records);
        if (m_editMessages != nullptr)
            m_editMessages->SetWindowText(text);
        MessageBeep(MB_ICONQUESTION);
    });
}

void COrrelinView::FillDataSourceList()
{
    Guarded(kUnhandledError, [this] {
        if (m_comboDataSources == nullptr || m_staticSourceCount == nullptr)
            return;
        ClearCombo(m_comboDataSources);
        const QStringList names = ListedDataSources(m_henv);
        for (const QString& name : names)
            m_comboDataSources->AddString(name);
        m_staticSourceCount->setText(QString::number(names.size()));
        // The entry that is the connected data source, not one that merely begins like it.
        int selected = CB_ERR;
        for (int i = 0; i < m_comboDataSources->GetCount(); ++i) {
            if (OdbcText::IsSameDataSourceName(m_comboDataSources->GetLBText(i), m_strDataSource)) {
                selected = i;
                break;
            }
        }
        // Selecting this way sends no selection change, so no connection is made here.
        m_comboDataSources->SetCurSel(selected);
    });
}

void COrrelinView::ClearCombo(CComboBox* combo)
{
    if (combo == nullptr)
        return;
    while (combo->GetCount() > 0) {
        combo->SetCurSel(0);
        const int selected = combo->GetCurSel();
        if (combo->DeleteString(selected == CB_ERR ? 0 : selected) == CB_ERR)
            break;
    }
}

bool COrrelinView::ListIsStale() const
{
    if (m_comboDataSources == nullptr)
        return false;
    QStringList listed;
    for (int i = 0; i < m_comboDataSources->GetCount(); ++i)
        listed += m_comboDataSources->GetLBText(i);
    QStringList current = ListedDataSources(m_henv);
    listed.sort();
    current.sort();
    return listed != current;
}

void COrrelinView::OnAddDataSource()
{
    Guarded(kUnhandledError, [this] {
        // No data source named: the user picks or creates one in the selection dialog. The
        // temporary connection is the attempt's own, closed as soon as it is made.
        const ConnectWithPromptsResult result =
            ConnectWithPrompts(this, QString(), true, [this](const QString& connect, QString& done) {
                return AttemptOnWorker(connect, done, nullptr, nullptr);
            });
        const bool connected = !IsOdbcFailure(result.rc);
        // The data source chosen or made there becomes the view's, selected and connected.
        const QString chosen =
            connected ? OdbcConnectString::Value(result.completed, QStringLiteral("DSN")) : QString();
        if (!chosen.isEmpty())
            m_strDataSource = chosen;
        // A source made in the dialog is written even when its test connection fails.
        if (connected || ListIsStale())
            FillDataSourceList();
        if (!chosen.isEmpty())
            ConnectAndLoadTables();
    });
}
