#include "query/rowsetreader.h"

#include <algorithm>

using CellText::CellKind;
using CellText::Failed;

bool RowsetReader::Bind(const std::vector<CellKind>& kinds)
{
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
            c.type = SQL_C_ULONG;
            c.size = sizeof(SQLUINTEGER);
            break;
        case CellKind::Decimal:
            return false;  // its text may be longer than any buffer, and is then read in pieces
        default:
            c.type = SQL_C_CHAR;
            c.size = static_cast<size_t>(CellText::kCellSize);
            break;
        }
        rowBytes += c.size + sizeof(SQLLEN);
    }
    const SQLULEN rows = std::min<SQLULEN>(kMaxRows, kBufferBytes / std::max<size_t>(rowBytes, 1));
    if (columns == 0 || rows < 2)
        return false;
    if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
        || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        return false;
    }
    m_bArraySet = true;
    // A driver may have taken a smaller size.
    SQLULEN taken = 0;
    if (Failed(SQLGetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) || taken < 2 || taken > rows)
        return Refused();
    m_nRows = taken;
    m_status.assign(m_nRows, SQL_ROW_NOROW);
    if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0))
        || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_nFetched, 0)))
        return Refused();
    for (size_t k = 1; k <= columns; ++k) {
        Column& c = m_columns[k];
        c.data.assign(c.size * m_nRows, 0);
        c.indicators.assign(m_nRows, 0);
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
    if (m_bBound)
        SQLFreeStmt(m_hStmt, SQL_UNBIND);
    if (m_bArraySet) {
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    }
    m_bBound = m_bArraySet = false;
}
