/*
 * Carries one pass over a recordset's fields, either describing them or loading the current row
 * into the members. The RFX functions pass a type-erased member address and its kind to Exchange,
 * which counts fields and result columns as it goes. Loading finds cells by that count, so both
 * passes must name the same fields in the same order.
 */
#include "framework/db/fieldexchange.h"

#include "framework/db/recordset.h"

CFieldExchange::CFieldExchange(Operation operation, CRecordset* set)
    : m_nOperation(operation), m_prs(set)
{
}

void CFieldExchange::Exchange(Kind kind, const char* name, void* value, int maxLength)
{
    // Returns before the counters move, so a skipped field uses up no column.
    if (m_nFieldType != UINT(outputColumn))
        return;
    const int column = m_nColumn++;
    const int field = m_nField++;
    switch (m_nOperation) {
    case describeFields:
        m_prs->m_fields.push_back({kind, column, maxLength, value, QString::fromLatin1(name)});
        break;
    case loadRow: {
        if (field >= int(m_prs->m_fields.size()))
            return;
        // Cells lie row after row: with 3 fields, row 2 and field 1 give 2 * 3 + 1 = 7. Without a
        // current row the index is not used and the member takes a default cell's values.
        const qsizetype cellIndex = m_prs->m_nCurrent * qsizetype(m_prs->m_fields.size()) + field;
        const bool haveRow = m_prs->m_nCurrent >= 0 && m_prs->m_nCurrent < m_prs->m_nRows;
        const CRecordset::Cell empty;
        const CRecordset::Cell& cell = haveRow ? m_prs->m_cells[size_t(cellIndex)] : empty;
        if (kind == Kind::text)
            *static_cast<QString*>(value) = cell.text;
        else
            *static_cast<SQLINTEGER*>(value) = cell.number;
        m_prs->m_fieldNull[size_t(field)] = cell.null ? TRUE : FALSE;
        break;
    }
    }
}

void RFX_Text(CFieldExchange* fx, const char* name, QString& value, int maxLength, int, short)
{
    fx->Exchange(CFieldExchange::Kind::text, name, &value, maxLength);
}

void RFX_Int(CFieldExchange* fx, const char* name, int& value)
{
    static_assert(sizeof(int) == sizeof(SQLINTEGER));
    fx->Exchange(CFieldExchange::Kind::integer, name, &value, 0);
}

void RFX_Long(CFieldExchange* fx, const char* name, SQLINTEGER& value)
{
    fx->Exchange(CFieldExchange::Kind::integer, name, &value, 0);
}
