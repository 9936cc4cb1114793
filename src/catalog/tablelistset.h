#pragma once

#include "catalog/catalogset.h"

// The tables of the data source (SQLTables).
class CTableListSet final : public CCatalogSet {
public:
    explicit CTableListSet(CDatabase* database);
    ~CTableListSet() override;

    // `tableTypes` is a comma-separated list of quoted type names; null arguments do
    // not filter.
    BOOL Open(const char* qualifier, const char* owner, const char* tableName, const char* tableTypes,
              UINT openType = snapshot);
    void DoFieldExchange(CFieldExchange* fx) override;

    QString m_strTableQualifier;
    QString m_strTableOwner;
    QString m_strTableName;
    QString m_strTableType;
    QString m_strRemarks;
};
