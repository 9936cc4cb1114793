#include "framework/db/connectiontest.h"

#include <sqlext.h>

#include <QByteArray>

#include <algorithm>
#include <iterator>

namespace {

QString InfoText(SQLHDBC hdbc, SQLUSMALLINT what)
{
    SQLCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, what, text, sizeof text, &length)))
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

}  // namespace

CConnectionTest::CConnectionTest(QObject* parent) : QObject(parent) {}

CConnectionTest::~CConnectionTest()
{
    m_strSecret.fill(u'\0');
}

QString CConnectionTest::ConnectedText(SQLHDBC hdbc)
{
    const QString name = InfoText(hdbc, SQL_DBMS_NAME);
    const QString version = InfoText(hdbc, SQL_DBMS_VER);
    QString text = QStringLiteral("Connected to ") + (name.isEmpty() ? QStringLiteral("the database") : name);
    if (!version.isEmpty())
        text += QStringLiteral(" ") + version;
    return text + u'.';
}

QString CConnectionTest::FailureText(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QString text = QStringLiteral("Not connected.");
    for (SQLSMALLINT record = 1; record > 0; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        QByteArray message(SQL_MAX_MESSAGE_LENGTH + 1, '\0');
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native,
                                     reinterpret_cast<SQLCHAR*>(message.data()),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= message.size()) {
            message = QByteArray(length + 1, '\0');
            rc = SQLGetDiagRec(handleType, handle, record, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        text += QStringLiteral("\nSQLSTATE %1, native error %2: %3")
                    .arg(QString::fromLatin1(reinterpret_cast<const char*>(state)), QString::number(native),
                         QString::fromUtf8(message.constData()).trimmed());
    }
    return text;
}

QString CConnectionTest::Blot(QString text, const QString& secret)
{
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

void CConnectionTest::Start(const QString& connect, const QString& secret)
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_strSecret = secret;
    // Until the worker-thread connection is in: on this thread.
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    SQLSetConnectAttr(hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    QByteArray in = connect.toUtf8();
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                                          sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    in.fill('\0');
    std::fill(std::begin(out), std::end(out), SQLCHAR(0));
    const bool connected = SQL_SUCCEEDED(rc);
    const QString outcome = connected ? ConnectedText(hdbc) : FailureText(SQL_HANDLE_DBC, hdbc);
    if (connected)
        SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    m_bRunning = false;
    const QString shown = Blot(outcome, m_strSecret);
    m_strSecret.fill(u'\0');
    m_strSecret.clear();
    emit Finished(shown, connected);
}

void CConnectionTest::Stop()
{
    m_bRunning = false;
    m_strSecret.fill(u'\0');
    m_strSecret.clear();
}
