#pragma once

#include "query/celltext.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Rows fetched a rowset at a time into bound buffers of the same C types and sizes as the
// per-cell reads, each cell then formed exactly as CellReader forms it. Kept to a few MB
// of buffers whatever the number of columns.
class RowsetReader final {
public:
    static constexpr size_t kBufferBytes = size_t(4) << 20;
    static constexpr SQLULEN kMaxRows = 1000;

    // The run frees the statement, bindings and all, once it is done with it; unbinding
    // first would clear the diagnostics of its last fetch.
    explicit RowsetReader(SQLHSTMT statement) : m_hStmt(statement) {}
    ~RowsetReader() = default;
    RowsetReader(const RowsetReader&) = delete;
    RowsetReader& operator=(const RowsetReader&) = delete;

    // Binds the columns for rowsets; false when the driver refuses a row array or a
    // column, or a column's values may not fit a buffer (then the statement is as before).
    bool Bind(const std::vector<CellText::CellKind>& kinds);

    // Fetches the next rowset: the code of SQLFetch; Rows() of them were fetched.
    SQLRETURN Fetch()
    {
        m_nFetched = 0;
        return SQLFetch(m_hStmt);
    }
    size_t Rows() const { return std::min<size_t>(m_nFetched, m_nRows); }
    // Rows a full rowset holds; a shorter one is the last of the result.
    size_t Capacity() const { return m_nRows; }
    SQLUSMALLINT Status(size_t row) const { return m_status[row]; }

    // Writes the text of cell (row, column) at `out` (room for RoomFor(kind) bytes);
    // returns its length. Here, for it runs for every cell.
    size_t Cell(size_t row, size_t column, char* out) const
    {
        using CellText::CellKind;
        const Column& c = m_columns[column];
        const SQLLEN indicator = c.indicators[row];
        if (indicator == SQL_NULL_DATA)
            return 0;
        const char* value = c.data.data() + row * c.size;
        switch (c.kind) {
        case CellKind::Double: {
            double v;
            std::memcpy(&v, value, sizeof v);
            return CellText::DoubleText(v, out);
        }
        case CellKind::Integer:
        case CellKind::UnsignedInteger: {
            uint32_t bits;
            std::memcpy(&bits, value, sizeof bits);
            return CellText::IntegerText(bits, c.kind == CellKind::UnsignedInteger, out);
        }
        case CellKind::Bit:
            return CellText::BitText(value, CellText::TextLength(value, indicator), indicator, out);
        default: {
            const size_t length = CellText::TextLength(value, indicator);
            std::memcpy(out, value, length);
            return length;
        }
        }
    }

private:
    struct Column {
        CellText::CellKind kind = CellText::CellKind::Text;
        SQLSMALLINT type = SQL_C_CHAR;
        size_t size = 0;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };

    bool Refused();
    void Unbind();

    SQLHSTMT m_hStmt;
    std::vector<Column> m_columns;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_nRows = 0;
    SQLULEN m_nFetched = 0;
    bool m_bArraySet = false;
    bool m_bBound = false;
};
