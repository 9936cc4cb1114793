#pragma once

#include "framework/afx.h"

#include <sql.h>

#include <QString>

class CRecordset;

// One pass of a recordset's field exchange. Fields are bound by result-column position:
// the first output column of a pass takes result column 1, each further field the next
// one, and SetColumn moves the position on for the field that follows.
class CFieldExchange final {
public:
    enum FieldType { noFieldType = -1, outputColumn = 0 };
    // What the pass does: list the fields, or load the current row of the recordset's
    // copy into the members.
    enum Operation { describeFields, loadRow };
    enum class Kind { text, integer };

    CFieldExchange(Operation operation, CRecordset* set);
    CFieldExchange(const CFieldExchange&) = delete;
    CFieldExchange& operator=(const CFieldExchange&) = delete;

    void SetFieldType(UINT fieldType) { m_nFieldType = fieldType; }
    // The result column (counted from 1) of the next field.
    void SetColumn(int column) { m_nColumn = column; }

    UINT m_nFieldType = UINT(noFieldType);
    Operation m_nOperation;
    CRecordset* m_prs;

private:
    friend void RFX_Text(CFieldExchange*, const char*, QString&, int, int, short);
    friend void RFX_Int(CFieldExchange*, const char*, int&);
    friend void RFX_Long(CFieldExchange*, const char*, SQLINTEGER&);
    void Exchange(Kind kind, const char* name, void* value, int maxLength);

    int m_nColumn = 1;
    int m_nField = 0;
};

// A text column, cut to at most `maxLength` characters (never inside a character).
void RFX_Text(CFieldExchange* fx, const char* name, QString& value, int maxLength = 255,
              int columnType = SQL_VARCHAR, short scale = 0);
// A 32-bit integer column.
void RFX_Int(CFieldExchange* fx, const char* name, int& value);
void RFX_Long(CFieldExchange* fx, const char* name, SQLINTEGER& value);
