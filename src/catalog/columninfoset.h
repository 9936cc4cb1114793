#pragma once

#include "catalog/catalogset.h"

// The columns of a table (SQLColumns).
class CColumnInfoSet final : public CCatalogSet {
public:
    explicit CColumnInfoSet(CDatabase* database);
    ~CColumnInfoSet() override;

    // Null arguments do not filter; an empty text filters for the empty name.
    BOOL Open(const char* qualifier, const char* owner, const char* tableName, const char* columnName,
              UINT openType = snapshot);
    void DoFieldExchange(CFieldExchange* fx) override;

    QString m_strTableQualifier;
    QString m_strTableOwner;
    QString m_strTableName;
    QString m_strColumnName;
    int m_nDataType = 0;
    QString m_strTypeName;
    SQLINTEGER m_nPrecision = 0;
    SQLINTEGER m_nLength = 0;
    int m_nScale = 0;
    int m_nRadix = 0;
    int m_nNullable = 0;
    QString m_strRemarks;
};
