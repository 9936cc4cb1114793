/*
 * Opens and closes an ODBC connection and keeps track of the recordsets using it. Open turns its
 * arguments into a string and option bits for OpenEx, which allocates an environment and a
 * connection handle, connects through m_connector or AfxDriverConnect, and stores the handles in
 * the object only on success. Until then OwnedHandle guards hold them, except while a connector
 * runs. Close undoes this in reverse: recordsets, connection, environment.
 */
#include "framework/db/database.h"

#include "framework/db/dbdiagnostics.h"
#include "framework/exceptions.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/recordset.h"

#include <QByteArray>

#include <utility>

namespace {

// An ODBC handle freed when it goes out of scope, unless released.
class OwnedHandle final {
public:
    explicit OwnedHandle(SQLSMALLINT type) : m_type(type) {}
    ~OwnedHandle()
    {
        if (m_handle != SQL_NULL_HANDLE)
            SQLFreeHandle(m_type, m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    SQLHANDLE get() const { return m_handle; }
    SQLHANDLE* out() { return &m_handle; }
    SQLHANDLE release() { return std::exchange(m_handle, nullptr); }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = nullptr;
};

bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The connect string without its "ODBC;" prefix (any case).
QString StripOdbcPrefix(const QString& connect)
{
    static const QString prefix = QStringLiteral("ODBC;");
    if (connect.startsWith(prefix, Qt::CaseInsensitive))
        return connect.mid(prefix.size());
    return connect;
}


SQLRETURN DriverConnect(SQLHDBC hdbc, const QString& connect, QString& completed, SQLUSMALLINT completion)
{
    // The size must fit SQLSMALLINT, at most 32767. The text is read up to its first zero byte, so
    // outLength is not consulted.
    QByteArray out(8192, '\0');
    SQLSMALLINT outLength = 0;
    // No window handle: the prompting is ours, owned by no window.
    const SQLRETURN rc = AfxDriverConnect(hdbc, nullptr, connect, out.data(), SQLSMALLINT(out.size()), &outLength,
                                          completion);
    if (Succeeded(rc))
        completed = QString::fromUtf8(out.constData());
    return rc;
}

}  // namespace

CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
    // Inside a destructor the virtual call runs this class's Close, not an override.
    Close();
}

BOOL CDatabase::Open(const char* dsn, BOOL exclusive, BOOL readOnly, const QString& connect, BOOL useCursorLib)
{
    DWORD options = 0;
    if (exclusive)
        options |= openExclusive;
    if (readOnly)
        options |= openReadOnly;
    // Qualified because the parameter of the same name hides the enumerator.
    if (useCursorLib)
        options |= CDatabase::useCursorLib;
    QString text = StripOdbcPrefix(connect);
    // For dsn Sales and connect ODBC;UID=ann the text is DSN=Sales;UID=ann, leaving quoting aside.
    if (dsn != nullptr && *dsn != '\0')
        text = QStringLiteral("DSN=") + OdbcConnectString::QuoteValue(QString::fromUtf8(dsn)) + u';' + text;
    return OpenEx(text, options);
}

BOOL CDatabase::OpenEx(const QString& connect, DWORD options)
{
    // Checked before Close, so a refused request leaves the present connection open. From there on
    // the old connection is gone, even if the new one fails or is cancelled.
    if (options & openExclusive)
        throw CNotSupportedException();
    Close();

    OwnedHandle env(SQL_HANDLE_ENV);
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env.out());
    if (!Succeeded(rc))
        throw CDBException(rc, QStringLiteral("The ODBC environment could not be allocated."));
    // ODBC wants the version set before a connection handle is allocated.
    rc = SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(rc))
        throw MakeDBException(rc, SQL_HANDLE_ENV, env.get());

    // Declared after env, so it is destroyed first; ODBC refuses to free an environment that still
    // has connections.
    OwnedHandle dbc(SQL_HANDLE_DBC);
    rc = SQLAllocHandle(SQL_HANDLE_DBC, env.get(), dbc.out());
    if (!Succeeded(rc))
        throw MakeDBException(rc, SQL_HANDLE_ENV, env.get());

    const BOOL readOnly = (options & openReadOnly) ? TRUE : FALSE;
    if (readOnly) {
        // A request the driver may decline; the catalog sets never write anyway.
        SQLSetConnectAttr(dbc.get(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    }
    // `useCursorLib` needs nothing here: recordsets keep a static copy of their result.

    SQLUSMALLINT completion = SQL_DRIVER_COMPLETE;
    // noOdbcDialog wins when both options are set.
    if (options & noOdbcDialog)
        completion = SQL_DRIVER_NOPROMPT;
    else if (options & forceOdbcDialog)
        completion = SQL_DRIVER_PROMPT;

    QString completed;
    if (m_connector) {
        // The guards let go while the connector holds the handles, and take back what it leaves; a
        // null handle then means there is nothing to free.
        SQLHENV henv = env.release();
        SQLHDBC hdbc = dbc.release();
        rc = m_connector(henv, hdbc, StripOdbcPrefix(connect), completed, completion);
        *env.out() = henv;
        *dbc.out() = hdbc;
    } else {
        rc = DriverConnect(dbc.get(), StripOdbcPrefix(connect), completed, completion);
    }
    if (rc == SQL_NO_DATA)
        return FALSE;  // the user cancelled
    if (!Succeeded(rc)) {
        if (dbc.get() == SQL_NULL_HANDLE)
            throw CDBException(rc, QStringLiteral("The connection could not be made."));
        throw MakeDBException(rc, SQL_HANDLE_DBC, dbc.get());
    }

    m_henv = env.release();
    m_hdbc = dbc.release();
    m_strConnect = QStringLiteral("ODBC;") + completed;
    m_bReadOnly = readOnly;
    return TRUE;
}

void CDatabase::Close()
{
    // A copy, since closing a recordset may unregister it and change the list during the loop.
    const QList<CRecordset*> sets = m_recordsets;
    for (CRecordset* set : sets)
        set->Close();
    m_recordsets.clear();
    if (m_hdbc != SQL_NULL_HDBC) {
        if (!Succeeded(SQLDisconnect(m_hdbc))) {
            // An open transaction keeps the connection; give it up and try again.
            SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_ROLLBACK);
            SQLDisconnect(m_hdbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
        m_hdbc = SQL_NULL_HDBC;
    }
    if (m_henv != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
        m_henv = SQL_NULL_HENV;
    }
    m_strConnect.clear();
    m_bReadOnly = FALSE;
}

void CDatabase::Register(CRecordset* set)
{
    // Kept once, so the count is right and Close meets each recordset once.
    if (!m_recordsets.contains(set))
        m_recordsets.append(set);
}

void CDatabase::Unregister(CRecordset* set)
{
    m_recordsets.removeAll(set);
}
