/*
 * After the first result, the statement is moved on with SQLMoreResults and each further result
 * becomes one ResultCopy. ReadRest first drops the old bindings, then tells results with columns,
 * which ReadRows reads cell by cell, from those with only a row count. Moving to a result and
 * fetching a row each run between the gate's Enter and Leave, and either call can end the walk. A
 * failure is marked on the result it happened in, which is then the last one returned.
 */
#include "query/resultwalker.h"

#include "query/cancelgate.h"
#include "query/celltext.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr SQLSMALLINT kColumnNameSize = 256;

bool Succeeded(SQLRETURN rc)
{
    const auto code = static_cast<SQLSMALLINT>(rc);
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

}  // namespace

void ResultWalker::Unbind()
{
    // SQL_UNBIND releases only the column buffers; the status and row count pointers are statement
    // attributes and are cleared one by one. With the array size back at 1, each SQLFetch in
    // ReadRows gives a single row for SQLGetData.
    SQLFreeStmt(m_hStmt, SQL_UNBIND);
    SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
}

std::vector<ResultCopy> ResultWalker::ReadRest()
{
    std::vector<ResultCopy> results;
    if (!m_gate.Enter())
        return results;
    Unbind();
    SQLRETURN rc = SQLMoreResults(m_hStmt);
    bool stopped = m_gate.Leave();
    while (!stopped && static_cast<SQLSMALLINT>(rc) != SQL_NO_DATA) {
        // Added before anything is known about it, so that a failed SQLMoreResults also leaves an
        // entry marked Failed.
        ResultCopy& result = results.emplace_back();
        SQLSMALLINT columns = 0;
        if (!Succeeded(rc) || !Succeeded(SQLNumResultCols(m_hStmt, &columns))) {
            result.SetFailed();
            break;
        }
        if (columns <= 0) {
            // -1 stands for no count, also when SQLRowCount fails: that alone does not make the
            // result a failed one.
            SQLLEN affected = -1;
            if (!Succeeded(SQLRowCount(m_hStmt, &affected)))
                affected = -1;
            result.SetAffected(affected);
        } else {
            ReadRows(result, columns);
        }
        if (result.GetOutcome() == ResultCopy::Outcome::Failed || !m_gate.Enter())
            break;
        rc = SQLMoreResults(m_hStmt);
        stopped = m_gate.Leave();
    }
    return results;
}

void ResultWalker::ReadRows(ResultCopy& result, SQLSMALLINT columns)
{
    for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
        SQLCHAR name[kColumnNameSize] = {};
        SQLSMALLINT nameLength = 0, dataType = 0, decimalDigits = 0, nullable = 0;
        SQLULEN columnSize = 0;
        if (!Succeeded(SQLDescribeCol(m_hStmt, k, name, kColumnNameSize, &nameLength, &dataType, &columnSize,
                                      &decimalDigits, &nullable))) {
            result.SetFailed();
            return;
        }
        const char* nameText = reinterpret_cast<const char*>(name);
        size_t nameBytes = strnlen(nameText, kColumnNameSize - 1);
        // The driver reports the full length even when it cut the name. From 256 on, only 255
        // bytes are in the buffer, and the last UTF-8 character may be split, so the end is moved
        // to a character boundary.
        if (nameLength >= kColumnNameSize)
            nameBytes = CellText::CutAtCharacter(nameText, nameBytes);
        result.AddHeading(QString::fromUtf8(nameText, static_cast<qsizetype>(nameBytes)));
    }
    // Every value whole, as the driver gives it as text; NULL and an unreadable value empty.
    std::string value;
    while (m_gate.Enter()) {
        const SQLRETURN rc = SQLFetch(m_hStmt);
        const bool stopped = m_gate.Leave();
        const auto fetched = static_cast<SQLSMALLINT>(rc);
        // A cancel leaves the outcome at Rows with the rows stored so far; a row fetched just as
        // the stop came is not added.
        if (fetched == SQL_NO_DATA || stopped)
            return;
        if (!Succeeded(rc)) {
            result.SetFailed();
            return;
        }
        // Ascending column order, which SQLGetData requires of drivers without the any-order
        // extension.
        for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
            value.clear();
            char piece[4096];
            for (;;) {
                SQLLEN indicator = 0;
                // Each read gives at most 4095 bytes and a terminator, and the next read of the
                // same column goes on from there. A value of 10,000 bytes comes as 4095, 4095 and
                // 1810.
                const SQLRETURN got = SQLGetData(m_hStmt, k, SQL_C_CHAR, piece, sizeof piece, &indicator);
                if (!Succeeded(got) || indicator == SQL_NULL_DATA)
                    break;
                const size_t length = strnlen(piece, sizeof piece - 1);
                value.append(piece, length);
                // A value cut by the buffer comes on in the next read.
                if (static_cast<SQLSMALLINT>(got) != SQL_SUCCESS_WITH_INFO || length < sizeof piece - 1)
                    break;
            }
            char* out = result.CellSpace(value.size());
            if (!value.empty())
                std::memcpy(out, value.data(), value.size());
            result.EndCell(value.size());
        }
        result.EndRow();
    }
}
