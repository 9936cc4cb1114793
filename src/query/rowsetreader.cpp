/*
 * Columns are bound to arrays holding one value per row, so that one SQLFetch fills many cells.
 * LongTextsOf first finds how the driver can read again a text its buffer cut, and Bind takes that
 * answer to choose between rowsets of many rows, rowsets of one row, or none. When Bind returns
 * false, the statement is left for reading cell by cell. After a fetch, a text that did not fit
 * goes through RereadText, which relies on the positioning mode Bind chose.
 */
#include "query/rowsetreader.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

using CellText::CellKind;
using CellText::Failed;

namespace {

// Two rows, the second's text cut by an 8-byte buffer, then read again at its row.
bool TryRereadAtRow(SQLHDBC connection)
{
    // The driver has to claim both rereading within a rowset and rereading bound columns before a
    // query is spent on trying it.
    SQLUINTEGER extensions = 0;
    if (Failed(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
        || (extensions & (SQL_GD_BLOCK | SQL_GD_BOUND)) != (SQL_GD_BLOCK | SQL_GD_BOUND))
        return false;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (Failed(SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt)))
        return false;
    // Both texts overflow the 7 characters an 8-byte cell holds, and they differ. A driver that
    // reads the wrong row, or goes on after the cut instead of from the start, gives something
    // other than kSecond.
    static const char kFirst[] = "aaaaaaaaaaaaaaaaaaaa1";
    static const char kSecond[] = "bbbbbbbbbbbbbbbbbbbbbbbbb2";
    std::string sql = std::string("SELECT '") + kFirst + "' UNION ALL SELECT '" + kSecond + "'";
    char cut[2][8] = {};
    SQLLEN indicators[2] = {};
    SQLULEN fetched = 0;
    char whole[64] = {};
    SQLLEN wholeLength = 0;
    // The chain stops at the first step that fails. The reread must return plain SQL_SUCCESS,
    // since 64 bytes hold the whole text and nothing should be cut.
    const bool ok =
        !Failed(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(2)), 0))
        && !Failed(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0))
        && !Failed(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))
        && !Failed(SQLBindCol(stmt, 1, SQL_C_CHAR, cut, sizeof cut[0], indicators)) && !Failed(SQLFetch(stmt))
        && fetched == 2 && !Failed(SQLSetPos(stmt, 2, SQL_POSITION, SQL_LOCK_NO_CHANGE))
        && static_cast<SQLSMALLINT>(SQLGetData(stmt, 1, SQL_C_CHAR, whole, sizeof whole, &wholeLength)) == SQL_SUCCESS
        && std::string_view(whole, strnlen(whole, sizeof whole)) == kSecond
        // and the cursor goes on after the rowset as before
        && static_cast<SQLSMALLINT>(SQLFetch(stmt)) == SQL_NO_DATA;
    // Reached whichever step failed; it also ends the bindings to the local buffers before they go
    // out of scope.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

}  // namespace

RowsetReader::LongTexts RowsetReader::LongTextsOf(SQLHDBC connection)
{
    // Asked first, because only this way keeps many rows in a rowset when there are text columns.
    if (RereadsAtRow(connection))
        return LongTexts::AtRow;
    // A bound column read again: the driver gives it from its start.
    constexpr SQLUINTEGER kNeeded = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
    SQLUINTEGER extensions = 0;
    if (!Failed(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
        && (extensions & kNeeded) == kNeeded)
        return LongTexts::OneRow;
    return LongTexts::Unreadable;
}

bool RowsetReader::RereadsAtRow(SQLHDBC connection)
{
    // The answers last for the whole process, a "no" as well as a "yes". The lock is held during
    // the trial too, so two threads cannot both try the same driver; the second waits and finds
    // the answer.
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    const std::string driver = CellText::DriverKey(connection);
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(driver);
    if (found != known.end())
        return found->second;
    const bool rereads = TryRereadAtRow(connection);
    known.emplace(driver, rereads);
    return rereads;
}

void RowsetReader::RereadText(size_t row, size_t column, CListModel& list)
{
    const Column& c = m_columns[column];
    const char* value = c.data.data() + row * c.size;
    // Columns count from 1 here as in ODBC, entry 0 of m_columns being unused, so the index needs
    // no shift.
    const auto k = static_cast<SQLUSMALLINT>(column);
    char head[CellText::kCellSize];
    SQLLEN indicator = 0;
    // SQLSetPos counts rows from 1, so row 0 of the buffers is position 1. In a rowset of one row
    // the cursor already stands there.
    SQLRETURN rc = m_bPositioned
                       ? SQLSetPos(m_hStmt, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)
                       : SQL_SUCCESS;
    if (!Failed(rc))
        rc = SQLGetData(m_hStmt, k, SQL_C_CHAR, head, CellText::kCellSize, &indicator);
    if (Failed(rc) || indicator == SQL_NULL_DATA) {
        // What the rowset holds is all there is.
        const size_t length = strnlen(value, c.size - 1);
        list.EndCell(CellText::StoreText(value, length, list.CellSpace(length + 1)));
        return;
    }
    // The whole value fitted this time, with room for its terminator, so no further piece is
    // needed.
    if (indicator >= 0 && indicator < CellText::kCellSize) {
        const auto length = static_cast<size_t>(indicator);
        list.EndCell(CellText::StoreText(head, length, list.CellSpace(length + 1)));
        return;
    }
    // The first piece is handed over with its return code and indicator, as the next SQLGetData on
    // this column continues after it.
    m_reader.ReadRest(k, head, strnlen(head, CellText::kCellSize - 1), rc, indicator, list);
}

bool RowsetReader::Bind(const std::vector<CellKind>& kinds, LongTexts longTexts)
{
    // Entry 0 of `kinds` is no column. It must be there even for a result without columns, or the
    // subtraction wraps around.
    const size_t columns = kinds.size() - 1;
    size_t rowBytes = 0;
    m_columns.assign(kinds.size(), Column{});
    for (size_t k = 1; k <= columns; ++k) {
        Column& c = m_columns[k];
        c.kind = kinds[k];
        switch (c.kind) {
        case CellKind::Double:
            c.type = SQL_C_DOUBLE;
            c.size = sizeof(double);
            break;
        case CellKind::Integer:
        case CellKind::UnsignedInteger:
            // The same 32 bits; a signed one as signed, for a driver that checks the range
            // of a bound value (MariaDB refuses a negative one as unsigned).
            c.type = c.kind == CellKind::Integer ? SQL_C_SLONG : SQL_C_ULONG;
            c.size = sizeof(SQLUINTEGER);
            break;
        case CellKind::Bit:
            c.type = SQL_C_CHAR;
            c.size = static_cast<size_t>(CellText::kCellSize);
            break;
        default:
            // Nothing has been set on the statement yet, so there is nothing to undo.
            if (longTexts == LongTexts::Unreadable)
                return false;  // a longer value could not be read whole
            c.type = SQL_C_CHAR;
            c.size = static_cast<size_t>(CellText::kCellSize);
            break;
        }
        rowBytes += c.size + sizeof(SQLLEN);
    }
    if (columns == 0)
        return false;
    // Rowsets of one row where a long text could not be read again at its row: the bound
    // buffers still save a call for every cell.
    bool oneRow = false;
    for (size_t k = 1; k <= columns; ++k)
        oneRow = oneRow || (longTexts == LongTexts::OneRow && CellText::IsText(kinds[k]));
    // Each value also costs one SQLLEN indicator. Rows of 5,000 bytes give 4,194,304 / 5,000 = 838
    // rows; ten doubles, 160 bytes with 8-byte indicators, would allow 26,214 and are held to
    // kMaxRows.
    const SQLULEN rows = std::min<SQLULEN>(kMaxRows, kBufferBytes / std::max<size_t>(rowBytes, 1));
    if (rows < 2)
        return false;
    // A driver that refuses row arrays is read cell by cell, also where one row a rowset
    // would do.
    if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
        || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
        // m_bArraySet is still false, so Unbind would skip this; the size is put back by hand.
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        return false;
    }
    // From here on every failure has to leave through Refused, which takes back what was set.
    m_bArraySet = true;
    if (oneRow) {
        if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0)))
            return Refused();
        m_nRows = 1;
    } else {
        // A driver may have taken a smaller size.
        SQLULEN taken = 0;
        // A driver may substitute another size and still report success. The buffers below are
        // sized by what it took, so that it never writes past them.
        if (Failed(SQLGetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) || taken < 2 || taken > rows)
            return Refused();
        m_nRows = taken;
        m_bPositioned = true;
    }
    // The driver keeps the addresses of these arrays and of m_nFetched and writes to them at each
    // fetch. None may be resized or moved while bound.
    m_status.assign(m_nRows, SQL_ROW_NOROW);
    if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0))
        || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_nFetched, 0)))
        return Refused();
    for (size_t k = 1; k <= columns; ++k) {
        Column& c = m_columns[k];
        c.data.assign(c.size * m_nRows, 0);
        c.indicators.assign(m_nRows, 0);
        // Set before the call, so that a refusal at a later column still releases the earlier
        // ones.
        m_bBound = true;
        if (Failed(SQLBindCol(m_hStmt, static_cast<SQLUSMALLINT>(k), c.type, c.data.data(),
                              static_cast<SQLLEN>(c.size), c.indicators.data())))
            return Refused();
    }
    return true;
}

bool RowsetReader::Refused()
{
    Unbind();
    return false;
}

void RowsetReader::Unbind()
{
    // The flags limit the undoing to what Bind got done, and clearing them makes a second call do
    // nothing.
    if (m_bBound)
        SQLFreeStmt(m_hStmt, SQL_UNBIND);
    if (m_bArraySet) {
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    }
    m_bBound = m_bArraySet = false;
}
