#pragma once

#include "query/celltext.h"

#include <sql.h>

// Reads cell values straight into the list's storage and forms their text there. A cell
// with no value (NULL, or a failed read, which must never show what the bytes held before)
// has length 0.
class CellReader final {
public:
    explicit CellReader(SQLHSTMT statement) : m_hStmt(statement) {}

    // `out` has room for RoomFor(kind) bytes; returns the length of the text written there.
    size_t Read(SQLUSMALLINT column, CellText::CellKind kind, char* out);

private:
    // The cell buffer is kCellSize bytes of `out`.
    size_t ReadText(SQLUSMALLINT column, char* out);
    size_t ReadDouble(SQLUSMALLINT column, char* out);
    size_t ReadDecimal(SQLUSMALLINT column, char* out);
    size_t ReadInteger(SQLUSMALLINT column, char* out, bool isUnsigned);

    SQLHSTMT m_hStmt;
    bool m_bHadValue = false;
    SQLLEN m_indicator = 0;  // of the last text read
};
