#include "framework/db/odbcprompt.h"

#include "framework/db/logindialog.h"
#include "framework/db/selectdatasourcedialog.h"

#include <odbcinst.h>

#include <QByteArray>

#include <algorithm>
#include <string>

namespace {

// A string whose bytes are overwritten when it goes.
class SecretBytes final {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8().toStdString()) {}
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    void Assign(const QString& text)
    {
        Wipe();
        QByteArray utf8 = text.toUtf8();
        m_bytes.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
        utf8.fill('\0');
    }
    SQLCHAR* Data() { return reinterpret_cast<SQLCHAR*>(m_bytes.data()); }

private:
    void Wipe()
    {
        volatile char* p = m_bytes.data();
        for (size_t i = 0; i < m_bytes.size(); ++i)
            p[i] = '\0';
        m_bytes.clear();
    }
    std::string m_bytes;
};

void Wipe(QString& text)
{
    text.fill(u'\0');
    text.clear();
}

bool Prompts(SQLUSMALLINT completion)
{
    return completion != SQL_DRIVER_NOPROMPT;
}

void ClearOutput(char* outBuffer, SQLSMALLINT outBufferLength, SQLSMALLINT* outLength)
{
    if (outBuffer != nullptr && outBufferLength > 0)
        outBuffer[0] = '\0';
    if (outLength != nullptr)
        *outLength = 0;
}

QString DataSourceLabel(const QString& connect)
{
    for (const char* key : {"DSN", "DRIVER", "FILEDSN"}) {
        const QString value = OdbcConnectString::Value(connect, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// The user name the data source's own settings give, so that the login dialog starts with it.
QString ConfiguredUser(const QString& connect)
{
    const QString dsn = OdbcConnectString::Value(connect, QStringLiteral("DSN"));
    if (dsn.isEmpty())
        return QString();
    const QByteArray section = dsn.toUtf8();
    for (const char* key : {"UID", "Username", "UserName", "User"}) {
        char value[256] = {};
        if (SQLGetPrivateProfileString(section.constData(), key, "", value, sizeof value, "odbc.ini") > 0
            && value[0] != '\0')
            return QString::fromUtf8(value);
    }
    return QString();
}

QString Join(const QStringList& attributes)
{
    return attributes.join(u';');
}

}  // namespace

namespace OdbcConnectString {

QString QuoteValue(const QString& value)
{
    const bool plain = !value.isEmpty() && !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}')
                       && value == value.trimmed();
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QStringList Split(const QString& connect)
{
    // The driver manager's reading: a value in braces runs to the '}' not followed by
    // another '}'; otherwise to the next ';'.
    QStringList attributes;
    qsizetype i = 0;
    const qsizetype n = connect.size();
    while (i < n) {
        while (i < n && (connect.at(i) == u';' || connect.at(i).isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && connect.at(i) != u'=' && connect.at(i) != u';')
            ++i;
        if (i < n && connect.at(i) == u'=') {
            ++i;
            if (i < n && connect.at(i) == u'{') {
                ++i;
                while (i < n && (connect.at(i) != u'}' || (i + 1 < n && connect.at(i + 1) == u'}'))) {
                    if (connect.at(i) == u'}')
                        ++i;
                    ++i;
                }
                if (i < n)
                    ++i;  // the closing brace
            }
            while (i < n && connect.at(i) != u';')
                ++i;
        }
        attributes += connect.mid(start, i - start);
    }
    return attributes;
}

QString KeyOf(const QString& attribute)
{
    const qsizetype equals = attribute.indexOf(u'=');
    return equals < 0 ? QString() : attribute.left(equals).trimmed();
}

QString Value(const QString& connect, const QString& key, bool* found)
{
    if (found != nullptr)
        *found = false;
    for (const QString& attribute : Split(connect)) {
        if (KeyOf(attribute).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found != nullptr)
            *found = true;
        QString value = attribute.mid(attribute.indexOf(u'=') + 1);
        if (value.startsWith(u'{')) {
            const qsizetype close = value.lastIndexOf(u'}');
            value = value.mid(1, close > 0 ? close - 1 : -1);
            value.replace(QStringLiteral("}}"), QStringLiteral("}"));
        }
        return value;
    }
    return QString();
}

QString Without(const QString& connect, const QStringList& keys)
{
    QStringList kept;
    for (const QString& attribute : Split(connect)) {
        const QString key = KeyOf(attribute);
        const bool drop = std::any_of(keys.begin(), keys.end(),
                                      [&key](const QString& k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        if (!drop)
            kept += attribute;
    }
    return Join(kept);
}

bool NamesDataSource(const QString& connect)
{
    bool driver = false;
    bool fileDsn = false;
    Value(connect, QStringLiteral("DRIVER"), &driver);
    Value(connect, QStringLiteral("FILEDSN"), &fileDsn);
    return driver || fileDsn || !Value(connect, QStringLiteral("DSN")).isEmpty();
}

}  // namespace OdbcConnectString

bool IsCredentialRecord(const QString& sqlState, const QString& text)
{
    return sqlState == u"28000"
           || (sqlState == u"08001"
               && (text.contains(QStringLiteral("password authentication failed"), Qt::CaseInsensitive)
                   || text.contains(QStringLiteral("no password supplied"), Qt::CaseInsensitive)));
}

bool IsCredentialFailure(SQLSMALLINT handleType, SQLHANDLE handle, QString* failureText)
{
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH * 2] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                           sizeof message, &length);
        if (!SQL_SUCCEEDED(rc))
            return false;
        const QString sqlState = QString::fromLatin1(reinterpret_cast<const char*>(state));
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(message));
        if (IsCredentialRecord(sqlState, text)) {
            if (failureText != nullptr)
                *failureText = text;
            return true;
        }
    }
}

SQLRETURN AfxDriverConnect(SQLHDBC hdbc, QWidget* owner, const QString& inConnect, char* outBuffer,
                           SQLSMALLINT outBufferLength, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    ClearOutput(outBuffer, outBufferLength, outLength);
    QString connect = inConnect;
    if (Prompts(completion) && !OdbcConnectString::NamesDataSource(connect)) {
        CSelectDataSourceDialog select(owner);
        if (select.DoModal() != IDOK || select.m_strDataSource.isEmpty())
            return SQL_NO_DATA;
        const QString rest = OdbcConnectString::Without(connect, {QStringLiteral("DSN")});
        connect = QStringLiteral("DSN=") + OdbcConnectString::QuoteValue(select.m_strDataSource);
        if (!rest.isEmpty())
            connect += u';' + rest;
    }

    SecretBytes attempt(connect);
    QString user = OdbcConnectString::Value(connect, QStringLiteral("UID"));
    if (user.isEmpty())
        user = ConfiguredUser(connect);
    for (;;) {
        const SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, attempt.Data(), SQL_NTS,
                                              reinterpret_cast<SQLCHAR*>(outBuffer), outBufferLength, outLength,
                                              SQL_DRIVER_NOPROMPT);
        if (SQL_SUCCEEDED(rc))
            return rc;
        ClearOutput(outBuffer, outBufferLength, outLength);
        QString failure;
        if (!Prompts(completion) || !IsCredentialFailure(SQL_HANDLE_DBC, hdbc, &failure))
            return rc;

        CLoginDialog login(owner);
        login.m_strDataSource = DataSourceLabel(connect);
        login.m_strUser = user;
        login.m_strFailure = failure;
        if (login.DoModal() != IDOK) {
            login.ForgetPassword();
            return SQL_NO_DATA;
        }
        user = login.m_strUser;
        QString retry = OdbcConnectString::Without(connect, {QStringLiteral("UID"), QStringLiteral("PWD")});
        if (!retry.isEmpty())
            retry += u';';
        // An empty user name leaves the data source's own setting in force.
        if (!login.m_strUser.isEmpty())
            retry += QStringLiteral("UID=") + OdbcConnectString::QuoteValue(login.m_strUser) + u';';
        retry += QStringLiteral("PWD=") + OdbcConnectString::QuoteValue(login.m_strPassword);
        login.ForgetPassword();
        attempt.Assign(retry);
        Wipe(retry);
    }
}
