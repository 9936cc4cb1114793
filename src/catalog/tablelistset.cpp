/*
 * Runs SQLTables through the base class's catalog call and exchanges its five result columns with
 * members, which hold the current table's row.
 */
#include "catalog/tablelistset.h"

CTableListSet::CTableListSet(CDatabase* database) : CCatalogSet(database)
{
    // Has to match the number of RFX calls in DoFieldExchange: five here, five there.
    m_nFields = 5;
}

CTableListSet::~CTableListSet() = default;

BOOL CTableListSet::Open(const char* qualifier, const char* owner, const char* tableName,
                         const char* tableTypes, UINT openType)
{
    return OpenCatalogCall(openType, SQL_API_SQLTABLES, [&](SQLHSTMT hstmt) {
        return SQLTables(hstmt, Arg(qualifier), SQL_NTS, Arg(owner), SQL_NTS, Arg(tableName), SQL_NTS,
                         Arg(tableTypes), SQL_NTS);
    });
}

void CTableListSet::DoFieldExchange(CFieldExchange* fx)
{
    fx->SetFieldType(CFieldExchange::outputColumn);
    // The calls follow the column order of the SQLTables result.
    RFX_Text(fx, "TABLE_QUALIFIER", m_strTableQualifier, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_OWNER", m_strTableOwner, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_NAME", m_strTableName, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_TYPE", m_strTableType, 255, SQL_VARCHAR);
    RFX_Text(fx, "REMARKS", m_strRemarks, 255, SQL_VARCHAR);
}
