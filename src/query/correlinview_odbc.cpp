// The view's own ODBC environment and connection: allocating and releasing the handles,
// connecting to a data source by name, showing diagnostics, listing the data sources.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "framework/controls/combobox.h"
#include "framework/messageservice.h"
#include "framework/db/odbcprompt.h"
#include "framework/controls/richeditctrl.h"
#include "query/odbctext.h"
#include "query/waitscope.h"

#include <QLabel>

#include <vector>

namespace {

const char kNotConnected[] = "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE";

constexpr SQLSMALLINT kConnectOutSize = 1024;
constexpr SQLSMALLINT kConnectOutLength = 1023;
constexpr SQLSMALLINT kAddOutSize = 100;
constexpr SQLSMALLINT kStateSize = 6;
constexpr SQLSMALLINT kMessageSize = 512;

// The temporary connection of "ADD..": disconnected when it connected, then freed, on
// every way out.
class TemporaryConnection final {
public:
    explicit TemporaryConnection(SQLHDBC hdbc) : m_hdbc(hdbc) {}
    ~TemporaryConnection()
    {
        if (m_hdbc == SQL_NULL_HDBC)
            return;
        if (m_bConnected)
            SQLDisconnect(m_hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    }
    TemporaryConnection(const TemporaryConnection&) = delete;
    TemporaryConnection& operator=(const TemporaryConnection&) = delete;
    void SetConnected() { m_bConnected = true; }

private:
    SQLHDBC m_hdbc;
    bool m_bConnected = false;
};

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

// Every diagnostic record of the handle, each as the Messages pane shows it.
QString DiagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QString text;
    for (SQLSMALLINT record = 1; record > 0; ++record) {
        SQLCHAR state[kStateSize] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[kMessageSize] = {};
        SQLSMALLINT textLength = 0;
        const SQLRETURN got = SQLGetDiagRec(handleType, handle, record, state, &native, message, kMessageSize,
                                            &textLength);
        if (got != SQL_SUCCESS && got != SQL_SUCCESS_WITH_INFO)
            break;
        // One pass over the pattern, so that a '%' in a driver's text stays as it is.
        text += QStringLiteral("Message: %1\nSQLSTATE: %2\nNativeError: %3\nDescription: %4\n\n")
                    .arg(QString::number(record),
                         OdbcText::FromBuffer(reinterpret_cast<const char*>(state), kStateSize),
                         QString::number(native),
                         DiagnosticText(handleType, handle, record, message, got, textLength));
    }
    return text;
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

        // The completed string may hold a password: it stays in memory, in m_strConnect only.
        SQLCHAR out[kConnectOutSize] = {};
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = AfxDriverConnect(m_hdbc, this, input, out, kConnectOutLength,
                                              &outLength, SQL_DRIVER_COMPLETE_REQUIRED);
        // Read before the box, while nothing else can have used the handle. The records
        // say why; they do not echo the connection string, which may hold a password.
        const QString why = IsOdbcFailure(rc) ? DiagnosticRecords(SQL_HANDLE_DBC, m_hdbc) : QString();
        if (rc == SQL_ERROR)
            AfxMessageBox(QStringLiteral("Error connecting!!!"), MB_OK);

        if (IsOdbcFailure(rc))
            return notConnected(why);

        m_strConnect = QStringLiteral("odbc;")
                       + OdbcText::FromBuffer(reinterpret_cast<const char*>(out), kConnectOutSize);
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

void COrrelinView::ShowDiagnostics(SQLRETURN rc, const QString& context, SQLSMALLINT handleType,
                                   SQLHANDLE handle)
{
    Guarded(kUnhandledError, [&] {
        EndWaitCursor();
        if (!IsOdbcFailure(rc))
            return;

        const QString text = context + DiagnosticRecords(handleType, handle);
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
        SQLHDBC hdbc = SQL_NULL_HDBC;
        if (IsOdbcFailure(SQLAllocHandle(SQL_HANDLE_DBC, m_henv, &hdbc))) {
            MessageBox(QStringLiteral("Error In Allocating Connection."));
            hdbc = SQL_NULL_HDBC;
        }
        TemporaryConnection temporary(hdbc);

        // No data source named: the user picks or creates one in the selection dialog.
        SQLCHAR out[kAddOutSize] = {};
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = AfxDriverConnect(hdbc, this, QString(), out, kAddOutSize, &outLength,
                                              SQL_DRIVER_COMPLETE_REQUIRED);
        const bool connected = !IsOdbcFailure(rc);
        if (connected)
            temporary.SetConnected();
        // The data source chosen or made there becomes the view's, selected and connected.
        const QString chosen = connected ? OdbcConnectString::Value(OdbcText::FromBuffer(
                                               reinterpret_cast<const char*>(out), kAddOutSize), QStringLiteral("DSN"))
                                         : QString();
        if (!chosen.isEmpty())
            m_strDataSource = chosen;
        // A source made in the dialog is written even when its test connection fails.
        if (connected || ListIsStale())
            FillDataSourceList();
        if (!chosen.isEmpty())
            ConnectAndLoadTables();
    });
}
