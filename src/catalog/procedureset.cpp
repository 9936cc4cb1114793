/*
 * Lists stored procedures through SQLProcedures, run by OpenCatalogCall, and copies five columns
 * of each row into the members.
 */
#include "catalog/procedureset.h"

CProcedureSet::CProcedureSet(CDatabase* database) : CCatalogSet(database)
{
    // Counts the bound fields, not the result columns: three before the gap and two after it make
    // 5, although the last one is column 8.
    m_nFields = 5;
}

CProcedureSet::~CProcedureSet() = default;

BOOL CProcedureSet::Open(const char* qualifier, const char* owner, const char* procedureName, UINT openType)
{
    return OpenCatalogCall(openType, SQL_API_SQLPROCEDURES, [&](SQLHSTMT hstmt) {
        return SQLProcedures(hstmt, Arg(qualifier), SQL_NTS, Arg(owner), SQL_NTS, Arg(procedureName), SQL_NTS);
    });
}

void CProcedureSet::DoFieldExchange(CFieldExchange* fx)
{
    fx->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(fx, "PROCEDURE_QUALIFIER", m_strProcedureQualifier, 255, SQL_VARCHAR);
    RFX_Text(fx, "PROCEDURE_OWNER", m_strProcedureOwner, 255, SQL_VARCHAR);
    RFX_Text(fx, "PROCEDURE_NAME", m_strProcedureName, 255, SQL_VARCHAR);
    // Columns 4 to 6 (parameter and result-set counts) are not bound.
    fx->SetColumn(7);
    RFX_Text(fx, "REMARKS", m_strRemarks, 255, SQL_VARCHAR);
    // Follows REMARKS at column 7, so this is column 8.
    RFX_Int(fx, "PROCEDURE_TYPE", m_nProcedureType);
}
