#include "catalog/catalogset.h"

#include "framework/database.h"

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
    try {
        OnSetOptions(m_hstmt);
        AllocStatusArrays();
        SQLRETURN rc;
        do {
            rc = call(m_hstmt);
        } while (rc == SQL_STILL_EXECUTING);
        if (!Check(rc))
            ThrowDBException(rc, m_hstmt);
        AllocAndCacheFieldInfo();
        AllocRowset();
        Move(1, SQL_FETCH_NEXT);
        // An empty result is at its beginning and its end at once.
        m_bBOF = m_bEOF;
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}
