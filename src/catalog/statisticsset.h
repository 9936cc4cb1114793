/*
 * Holds one row of an index listing in plain members: a caller opens the set, then moves through
 * it and reads the fields until the end, as the statistics list does.
 */
#pragma once

#include "catalog/catalogset.h"

// The index statistics of a table (SQLStatistics).
class CStatisticsSet final : public CCatalogSet {
public:
    explicit CStatisticsSet(CDatabase* database);
    ~CStatisticsSet() override;

    // `unique` is SQL_INDEX_UNIQUE or SQL_INDEX_ALL, `accuracy` SQL_QUICK or SQL_ENSURE.
    BOOL Open(const char* qualifier, const char* owner, const char* tableName, SQLUSMALLINT unique,
              SQLUSMALLINT accuracy, UINT openType = snapshot);
    void DoFieldExchange(CFieldExchange* fx) override;

    QString m_strTableQualifier;
    QString m_strTableOwner;
    QString m_strTableName;
    int m_nNonUnique = 0;
    QString m_strIndexQualifier;
    QString m_strIndexName;
    // SQLStatistics can also return a SQL_TABLE_STAT row about the table itself, with its index
    // fields NULL.
    int m_nType = 0;
    int m_nSeqInIndex = 0;
    QString m_strColumnName;
    QString m_strCollation;
    SQLINTEGER m_nCardinality = 0;
    SQLINTEGER m_nPages = 0;
    QString m_strFilterCondition;
};
