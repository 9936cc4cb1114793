#pragma once

#include "framework/db/recordset.h"

#include <functional>

// What the four catalog recordsets share: each opens on one ODBC catalog function
// instead of SQL text, read-only, and is never requeried.
class CCatalogSet : public CRecordset {
public:
    explicit CCatalogSet(CDatabase* database) : CRecordset(database) {}

    QString GetDefaultConnect() override { return QString(); }
    QString GetDefaultSQL() override { return QString(); }

protected:
    using CatalogCall = std::function<SQLRETURN(SQLHSTMT)>;
    // Asks whether the driver has `functionId` (FALSE, without a message, when not or
    // when asking fails), runs `call` on a statement of this set, describes and copies
    // its result and moves to the first row. A failed call raises CDBException after
    // the set has been closed.
    BOOL OpenCatalogCall(UINT openType, SQLUSMALLINT functionId, const CatalogCall& call);

    // A filter argument as ODBC takes it: null stays null.
    static SQLCHAR* Arg(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }
};
