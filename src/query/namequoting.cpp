#include "query/namequoting.h"

#include <QByteArray>

#include <cstdio>

namespace {

constexpr SQLSMALLINT kInfoSize = 128;

// Text answers of SQLGetInfo; "" when the driver does not answer.
QString InfoText(SQLHDBC hdbc, SQLUSMALLINT infoType)
{
    char value[kInfoSize] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, infoType, value, kInfoSize, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return QString();
    value[kInfoSize - 1] = '\0';
    return QString::fromUtf8(value);
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Letters, digits, "_", " " and "$" only: what every bracket dialect and its driver read
// inside [ ]. Drivers scan a statement for ";", "?" and "{" before the database parses it,
// and know only quote characters there; and not every dialect reads "]]" as "]".
bool IsBracketSafe(const QString& name)
{
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u' ' && c != u'$')
            return false;
    }
    return true;
}

}  // namespace

CNameQuoting::CNameQuoting(Delimiters delimiters, const QString& quoteChar, SQLUSMALLINT identifierCase)
    : m_delimiters(delimiters), m_strQuoteChar(quoteChar), m_nIdentifierCase(identifierCase)
{
}

bool CNameQuoting::TakesSquareBrackets(const QString& dbmsName)
{
    // The data sources whose SQL has bracketed names; any other gets its driver's quote
    // character, which is always right and only looks different.
    static const char* const kBracketDbms[] = {"SQLite", "Microsoft SQL Server", "ACCESS", "EXCEL"};
    for (const char* name : kBracketDbms) {
        if (dbmsName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

CNameQuoting CNameQuoting::ForConnection(SQLHDBC hdbc)
{
    SQLUSMALLINT identifierCase = SQL_IC_SENSITIVE;
    SQLUSMALLINT answer = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, SQL_IDENTIFIER_CASE, &answer, sizeof answer, nullptr);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        identifierCase = answer;
    // A blank means the data source has no delimited names.
    const QString quote = InfoText(hdbc, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    const bool brackets = quote.isEmpty() || quote == QLatin1String("[")
                          || TakesSquareBrackets(InfoText(hdbc, SQL_DBMS_NAME));
    return CNameQuoting(brackets ? SquareBrackets : QuoteCharacter, quote, identifierCase);
}

bool CNameQuoting::IsPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || IsAsciiDigit(name.front()))
        return false;
    for (const QChar c : name) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'_')
            return false;
    }
    return true;
}

QString CNameQuoting::Quote(const QString& name) const
{
    if (name.isEmpty())
        return name;
    if (IsPlainIdentifier(name)) {
        // A bare name that the data source folds to another case names another table.
        const bool folded = (m_nIdentifierCase == SQL_IC_UPPER && name != name.toUpper())
                            || (m_nIdentifierCase == SQL_IC_LOWER && name != name.toLower());
        if (!folded)
            return name;
    }
    const bool brackets = m_delimiters == SquareBrackets && (m_strQuoteChar.isEmpty() || IsBracketSafe(name));
    const QString open = brackets ? QStringLiteral("[") : m_strQuoteChar;
    const QString close = brackets ? QStringLiteral("]") : m_strQuoteChar;
    QString inner = name;
    inner.replace(close, close + close);
    return open + inner + close;
}

bool CNameQuoting::FormatSelectAll(const QString& name, char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return false;
    const QByteArray quoted = Quote(name).toUtf8();
    // snprintf writes at most `size` bytes and tells how many the whole text needs.
    const int needed = std::snprintf(buffer, size, "SELECT * FROM %s", quoted.constData());
    if (needed < 0 || static_cast<std::size_t>(needed) >= size || quoted.contains('\0')) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}
