/*
 * Declares the recordset of stored procedures, whose members hold the current row.
 */
#pragma once

#include "catalog/catalogset.h"

// The stored procedures of the data source (SQLProcedures).
class CProcedureSet final : public CCatalogSet {
public:
    explicit CProcedureSet(CDatabase* database);
    ~CProcedureSet() override;

    // Null arguments do not filter; LoadProcedures passes three of them to list the procedures
    // without restriction.
    BOOL Open(const char* qualifier, const char* owner, const char* procedureName, UINT openType = snapshot);
    void DoFieldExchange(CFieldExchange* fx) override;

    QString m_strProcedureQualifier;
    QString m_strProcedureOwner;
    QString m_strProcedureName;
    QString m_strRemarks;
    int m_nProcedureType = 0;
};
