/*
 * Reads a table's index statistics through SQLStatistics, run by OpenCatalogCall, and copies each
 * row into the members. LoadStatistics treats an empty result like a failed open.
 */
#include "catalog/statisticsset.h"

CStatisticsSet::CStatisticsSet(CDatabase* database) : CCatalogSet(database)
{
    // Must equal the number of RFX calls in DoFieldExchange, here 13.
    m_nFields = 13;
}

CStatisticsSet::~CStatisticsSet() = default;

BOOL CStatisticsSet::Open(const char* qualifier, const char* owner, const char* tableName, SQLUSMALLINT unique,
                          SQLUSMALLINT accuracy, UINT openType)
{
    return OpenCatalogCall(openType, SQL_API_SQLSTATISTICS, [&](SQLHSTMT hstmt) {
        // The last two arguments pass through unchanged; LoadStatistics asks for unique indexes
        // only, with SQL_QUICK.
        return SQLStatistics(hstmt, Arg(qualifier), SQL_NTS, Arg(owner), SQL_NTS, Arg(tableName), SQL_NTS,
                             unique, accuracy);
    });
}

void CStatisticsSet::DoFieldExchange(CFieldExchange* fx)
{
    fx->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(fx, "TABLE_QUALIFIER", m_strTableQualifier, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_OWNER", m_strTableOwner, 255, SQL_VARCHAR);
    RFX_Text(fx, "TABLE_NAME", m_strTableName, 255, SQL_VARCHAR);
    // Null in a row that describes the table itself (TYPE is SQL_TABLE_STAT), as are the index
    // name and column name.
    RFX_Int(fx, "NON_UNIQUE", m_nNonUnique);
    RFX_Text(fx, "INDEX_QUALIFIER", m_strIndexQualifier, 255, SQL_VARCHAR);
    RFX_Text(fx, "INDEX_NAME", m_strIndexName, 255, SQL_VARCHAR);
    RFX_Int(fx, "TYPE", m_nType);
    RFX_Int(fx, "SEQ_IN_INDEX", m_nSeqInIndex);
    RFX_Text(fx, "COLUMN_NAME", m_strColumnName, 255, SQL_VARCHAR);
    RFX_Text(fx, "COLLATION", m_strCollation, 255, SQL_VARCHAR);
    // Under SQL_QUICK a driver may leave this and PAGES null.
    RFX_Long(fx, "CARDINALITY", m_nCardinality);
    RFX_Long(fx, "PAGES", m_nPages);
    RFX_Text(fx, "FILTER_CONDITION", m_strFilterCondition, 255, SQL_VARCHAR);
}
