#pragma once

#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

// How a table name taken from the catalog is written into a statement. A plain
// identifier (ASCII letters, digits and underscores, not starting with a digit) stays
// bare when the data source reads it as written; every other name is delimited, each
// closing delimiter inside it doubled, so that no name can end the delimiters and add
// SQL of its own.
class CNameQuoting final {
public:
    enum Delimiters {
        // [name], with "]" doubled; a name with other characters than letters, digits,
        // "_", " " and "$" takes the quote character instead when there is one.
        SquareBrackets,
        // The driver's identifier quote character on both sides, doubled inside.
        QuoteCharacter,
    };

    // `quoteChar` is the driver's identifier quote character ("" for none);
    // `identifierCase` is how the data source folds bare names (SQL_IDENTIFIER_CASE):
    // with SQL_IC_UPPER or SQL_IC_LOWER a plain name that the folding would change is
    // delimited too.
    explicit CNameQuoting(Delimiters delimiters = SquareBrackets, const QString& quoteChar = QString(),
                          SQLUSMALLINT identifierCase = SQL_IC_SENSITIVE);

    // What the driver of the open connection `hdbc` reports: square brackets where the
    // data source takes them (or where it has no quote character), otherwise its
    // identifier quote character. Asks SQLGetInfo only; runs no statement.
    static CNameQuoting ForConnection(SQLHDBC hdbc);
    // TRUE for a DBMS name (SQL_DBMS_NAME) whose SQL reads [name] as a delimited name.
    static bool TakesSquareBrackets(const QString& dbmsName);

    static bool IsPlainIdentifier(const QString& name);

    // The name as a statement spells it; the empty name stays empty.
    QString Quote(const QString& name) const;

    // "SELECT * FROM <name>" as UTF-8 into `buffer` of `size` bytes, NUL-terminated.
    // FALSE when the statement does not fit: then `buffer` holds "" and nothing was
    // written past `size` bytes.
    bool FormatSelectAll(const QString& name, char* buffer, std::size_t size) const;

    Delimiters GetDelimiters() const { return m_delimiters; }
    const QString& QuoteChar() const { return m_strQuoteChar; }

private:
    Delimiters m_delimiters;
    QString m_strQuoteChar;
    SQLUSMALLINT m_nIdentifierCase;
};
