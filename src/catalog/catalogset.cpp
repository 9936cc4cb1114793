/*
 * Opens a recordset on an ODBC catalog function: it drops the previous result, checks the
 * connection and the driver's support, then runs the caller's function on a fresh statement.
 */
#include "catalog/catalogset.h"

#include "framework/db/database.h"

BOOL CCatalogSet::OpenCatalogCall(UINT openType, SQLUSMALLINT functionId, const CatalogCall& call)
{
    Close();
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
        return FALSE;
    SQLUSMALLINT supported = SQL_FALSE;
    if (!Check(SQLGetFunctions(m_pDatabase->m_hdbc, functionId, &supported)) || supported == SQL_FALSE)
        return FALSE;

    SetState(int(openType), nullptr, readOnly);
    if (!AllocHstmt())
        return FALSE;
    return ExecuteAndPosition(call);
}
