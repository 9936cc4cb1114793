/*
 * Reads and edits ODBC connect strings and makes the connection, with prompts for what the user
 * has to supply. Split cuts a string into attributes, and Value, Without and NamesDataSource build
 * on it, so braces are skipped over in one place. AfxDriverConnect takes each attempt's string
 * from CConnectPrompts and connects with it; after a failure IsCredentialFailure reads the
 * handle's records, and only a refused login can lead to another prompt and attempt.
 */
#include "framework/db/odbcprompt.h"

#include "framework/db/connectprompts.h"

#include <QByteArray>

#include <algorithm>

namespace {

bool Prompts(SQLUSMALLINT completion)
{
    return completion != SQL_DRIVER_NOPROMPT;
}

// Leaves an empty result of length 0, so that no text of a failed attempt remains; a null pointer
// or a buffer without room is skipped.
void ClearOutput(char* outBuffer, SQLSMALLINT outBufferLength, SQLSMALLINT* outLength)
{
    if (outBuffer != nullptr && outBufferLength > 0)
        outBuffer[0] = '\0';
    if (outLength != nullptr)
        *outLength = 0;
}

QString Join(const QStringList& attributes)
{
    return attributes.join(u';');
}

}  // namespace

namespace OdbcConnectString {

// Braces let a value hold ';' and outer blanks, and a '}' inside is doubled: "a;b}" becomes
// "{a;b}}}". An empty value becomes "{}".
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
                // A '}' seen inside the loop is the first of a pair, so two steps pass over both.
                // In "{x}}y;z}" the pair and the ';' are passed and the last '}' ends the value;
                // an unclosed brace runs to the end.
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

// The first attribute with the key wins. `found` separates a key with an empty value from a
// missing one, as both return an empty string.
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
            // The length close - 1 leaves out both braces: "{a}}b}" has its last '}' at 5, so the
            // four characters "a}}b" remain and become "a}b". Without a closing brace the rest is
            // taken.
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
    // DRIVER and FILEDSN count by being present, DSN only with a value: "DSN=;UID=u" names none.
    return driver || fileDsn || !Value(connect, QStringLiteral("DSN")).isEmpty();
}

}  // namespace OdbcConnectString

// State 28000 is enough by itself; 08001 also covers a server that cannot be reached, so there the
// text must speak of the password.
bool IsCredentialRecord(const QString& sqlState, const QString& text)
{
    return sqlState == u"28000"
           || (sqlState == u"08001"
               && (text.contains(QStringLiteral("password authentication failed"), Qt::CaseInsensitive)
                   || text.contains(QStringLiteral("no password supplied"), Qt::CaseInsensitive)));
}

// Call this before the next ODBC call on the handle, which discards the records. They are tried
// from 1 on until none is left; `failureText` is set only when true is returned.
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
    CConnectPrompts prompts(owner, inConnect, Prompts(completion));
    if (!prompts.ChooseDataSource())
        return SQL_NO_DATA;
    for (;;) {
        // The driver's own copy, overwritten once it has been used.
        QByteArray attempt = prompts.Attempt().toUtf8();
        // No window and SQL_DRIVER_NOPROMPT keep the driver from opening a dialog of its own
        // beside the prompts here.
        const SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(attempt.data()), SQL_NTS,
                                              reinterpret_cast<SQLCHAR*>(outBuffer), outBufferLength, outLength,
                                              SQL_DRIVER_NOPROMPT);
        attempt.fill('\0');
        if (SQL_SUCCEEDED(rc)) {
            prompts.Connected();
            return rc;
        }
        ClearOutput(outBuffer, outBufferLength, outLength);
        QString failure;
        if (!IsCredentialFailure(SQL_HANDLE_DBC, hdbc, &failure))
            return rc;
        switch (prompts.AskLogin(failure)) {
        case CConnectPrompts::Login::Retry:
            // This leaves the switch only; the loop then takes a new attempt string.
            break;
        case CConnectPrompts::Login::Cancelled:
            return SQL_NO_DATA;
        case CConnectPrompts::Login::NotAsked:
            return rc;
        }
    }
}
