/*
 * Lists table columns through SQLColumns. Open wraps the ODBC call in a lambda for
 * OpenCatalogCall, which runs it on this set's statement, and DoFieldExchange ties the result
 * columns to the members.
 */
#include "catalog/columninfoset.h"

CColumnInfoSet::CColumnInfoSet(CDatabase* database) : CCatalogSet(database)
{
    // Must equal the number of RFX calls in DoFieldExchange, here 12.
    m_nFields = 12;
}

CColumnInfoSet::~CColumnInfoSet() = default;

BOOL CColumnInfoSet::Open(const char* qualifier, const char* owner, const char* tableName,
                          const char* columnName, UINT openType)
{
    return OpenCatalogCall(openType, SQL_API_SQLCOLUMNS, [&](SQLHSTMT hstmt) {
        return SQLColumns(hstmt, Arg(qualifier), SQL_NTS, Arg(owner), SQL_NTS, Arg(tableName), SQL_NTS,
                          Arg(columnName), SQL_NTS);
    });
}

void CColumnInfoSet::DoFieldExchange(CFieldExchange* fx)
{
    // The exchanges follow the column order of the SQLColumns result, so a new one cannot go in at
    // an arbitrary place.
    fx->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(fx, "TABLE_QUALIFIER", m_strTableQualifier, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_OWNER", m_strTableOwner, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_NAME", m_strTableName, 255, SQL_VARCHAR);
    RFX_Text(fx, "COLUMN_NAME", m_strColumnName, 255, SQL_VARCHAR);
    RFX_Int(fx, "DATA_TYPE", m_nDataType);
    RFX_Text(fx, "TYPE_NAME", m_strTypeName, 255, SQL_VARCHAR);
    RFX_Long(fx, "PRECISION", m_nPrecision);
    RFX_Long(fx, "LENGTH", m_nLength);
    RFX_Int(fx, "SCALE", m_nScale);
    RFX_Int(fx, "RADIX", m_nRadix);
    RFX_Int(fx, "NULLABLE", m_nNullable);
    RFX_Text(fx, "REMARKS", m_strRemarks, 255, SQL_VARCHAR);
}
