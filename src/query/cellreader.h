#pragma once

#include "query/celltext.h"

#include <sql.h>

#include <string>

class CListModel;

// Reads cell values straight into the open row of the list's storage, in the stored form
// CellText gives each kind. A cell with no value (NULL, or a failed read, which must never
// show what the bytes held before) stores no bytes.
class CellReader final {
public:
    explicit CellReader(SQLHSTMT statement) : m_hStmt(statement) {}

    // Ends one cell of the list's open row.
    void Read(SQLUSMALLINT column, CellText::CellKind kind, CListModel& list);

    // The rest of a text value whose first `first` bytes (at `head`) a read gave, returning
    // `rc` and the indicator `total`, read on and stored whole as the cell.
    void ReadRest(SQLUSMALLINT column, const char* head, size_t first, SQLRETURN rc, SQLLEN total, CListModel& list);

    // The form in which the driver of `connection` gives a binary value as text (tried
    // once for each driver); Text when that could not be found out.
    static CellText::CellKind BinaryForm(SQLHDBC connection);

private:
    void ReadText(SQLUSMALLINT column, CListModel& list);
    void ReadPieces(SQLUSMALLINT column, SQLRETURN rc, CListModel& list);

    SQLHSTMT m_hStmt;
    std::string m_value;  // a long value while it is read
};
