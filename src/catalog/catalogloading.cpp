// The document's catalog connection and the loading of its catalog sets.

#include "common/guarded.h"
#include "catalog/columninfoset.h"
#include "catalog/procedureset.h"
#include "catalog/statisticsset.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "query/correlinview.h"

#include <QByteArray>

#include <cstring>

namespace {

template <class Set>
void DestroySet(Set*& set)
{
    delete set;  // closes it
    set = nullptr;
}

constexpr std::size_t kTableTypesSize = 64;

// The data source's current catalog (its database), or "" when it has none or does not say.
QByteArray CurrentCatalog(SQLHDBC hdbc)
{
    char name[1024] = {};
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetConnectAttr(hdbc, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &length);
    if (!SQL_SUCCEEDED(rc) || rc == SQL_SUCCESS_WITH_INFO)  // an error, or a name cut short
        return QByteArray();
    return QByteArray(name, static_cast<qsizetype>(strnlen(name, sizeof name - 1)));
}

// The driver's search pattern escape character, or 0 when it has none or does not say.
char PatternEscape(SQLHDBC hdbc)
{
    char escape[8] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length);
    return rc == SQL_SUCCESS && length == 1 ? escape[0] : '\0';
}

// `name` as a search pattern for SQLColumns, which reads its table name as one: "_" and "%"
// match any character(s) unless the escape precedes them. Drivers disagree on the escape
// character itself: most read it doubled as itself, some read a doubled one as two (and
// one alone as itself), so `doubled` says which to write.
QByteArray LiteralPattern(const char* name, char escape, bool doubled)
{
    if (escape == '\0')
        return QByteArray(name);
    QByteArray pattern;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '_' || *c == '%' || (doubled && *c == escape))
            pattern += escape;
        pattern += *c;
    }
    return pattern;
}

// Whether `set` holds a column of the table `name` itself; leaves it on its first row.
bool HoldsTable(CColumnInfoSet& set, const char* name)
{
    const QString wanted = QString::fromUtf8(name);
    bool found = false;
    for (; !found && !set.IsEOF(); set.MoveNext())
        found = set.m_strTableName == wanted;
    if (set.GetRecordCount() > 0)
        set.MoveFirst();
    return found;
}

}  // namespace

void COrrelinDoc::CloseCatalogSets()
{
    DestroySet(m_pTableListSet);
    DestroySet(m_pColumnInfoSet);
    DestroySet(m_pStatisticsSet);
    DestroySet(m_pProcedureSet);
}

BOOL COrrelinDoc::OpenCatalog()
{
    return GuardedResult(kUnhandledErrorDoc, BOOL(FALSE), [this]() -> BOOL {
        CloseCatalogSets();
        if (m_database.IsOpen())
            m_database.Close();
        // Without the query view there is no connection to follow.
        if (m_pQueryView == nullptr)
            return FALSE;
        if (!m_database.Open(nullptr, FALSE, TRUE, m_pQueryView->m_strConnect, TRUE))
            return FALSE;
        return LoadTableList();
    });
}

BOOL COrrelinDoc::LoadTableList()
{
    BOOL opened = FALSE;
    const bool completed = Guarded(kUnhandledErrorDoc, [&] {
        DestroySet(m_pTableListSet);
        m_pTableListSet = new CTableListSet(&m_database);

        char tableTypes[kTableTypesSize] = "'TABLE'";
        if (m_bIncludeViews)
            std::strncat(tableTypes, ",'VIEW'", kTableTypesSize - std::strlen(tableTypes) - 1);
        if (m_bIncludeSystemTables)
            std::strncat(tableTypes, ",'SYSTEM TABLE'", kTableTypesSize - std::strlen(tableTypes) - 1);
        if (m_bIncludeSynonyms)
            std::strncat(tableTypes, ",'ALIAS','SYNONYM'", kTableTypesSize - std::strlen(tableTypes) - 1);

        // Some drivers list every database's tables when no catalog is given; the list is of
        // the data source's own, so ask for its current catalog where it has one.
        const QByteArray catalog = m_database.IsOpen() ? CurrentCatalog(m_database.m_hdbc) : QByteArray();
        opened = m_pTableListSet->Open(catalog.isEmpty() ? nullptr : catalog.constData(), nullptr, nullptr, tableTypes,
                                       CRecordset::snapshot);
        if (!opened) {
            // Every set goes before the connection does.
            CloseCatalogSets();
            m_database.Close();
        }
    });
    if (!completed) {
        DestroySet(m_pTableListSet);
        return FALSE;
    }
    return opened;
}

void COrrelinDoc::LoadColumnInfo(const char* tableName)
{
    const bool completed = Guarded(kUnhandledErrorDoc, [&] {
        DestroySet(m_pColumnInfoSet);
        // The columns of that table, not of every table whose name the pattern matches.
        const bool literal = tableName != nullptr && m_database.IsOpen();
        const char escape = literal ? PatternEscape(m_database.m_hdbc) : '\0';
        const bool holdsEscape = escape != '\0' && std::strchr(tableName, escape) != nullptr;
        const auto open = [&](bool doubled) {
            m_pColumnInfoSet = new CColumnInfoSet(&m_database);
            const QByteArray pattern = literal ? LiteralPattern(tableName, escape, doubled) : QByteArray();
            if (!m_pColumnInfoSet->Open(nullptr, nullptr, literal ? pattern.constData() : tableName, nullptr,
                                        CRecordset::snapshot))
                DestroySet(m_pColumnInfoSet);
        };
        // A name holding the escape: the doubled form first, the other where it does not
        // name that table.
        open(holdsEscape);
        if (holdsEscape && (m_pColumnInfoSet == nullptr || !HoldsTable(*m_pColumnInfoSet, tableName))) {
            DestroySet(m_pColumnInfoSet);
            open(false);
        }
    });
    m_bLastLoadReported = completed ? FALSE : TRUE;
    if (!completed)
        DestroySet(m_pColumnInfoSet);
    SayColumnsListed(tableName);
}

BOOL COrrelinDoc::LoadProcedures()
{
    BOOL opened = FALSE;
    const bool completed = Guarded(kUnhandledErrorDoc, [&] {
        DestroySet(m_pProcedureSet);
        m_pProcedureSet = new CProcedureSet(&m_database);
        opened = m_pProcedureSet->Open(nullptr, nullptr, nullptr, CRecordset::snapshot);
        if (!opened)
            DestroySet(m_pProcedureSet);
    });
    m_bLastLoadReported = completed ? FALSE : TRUE;
    if (!completed) {
        DestroySet(m_pProcedureSet);
        return FALSE;
    }
    return opened;
}

BOOL COrrelinDoc::LoadStatistics()
{
    BOOL loaded = FALSE;
    const bool completed = Guarded(kUnhandledErrorDoc, [&] {
        DestroySet(m_pStatisticsSet);
        m_pStatisticsSet = new CStatisticsSet(&m_database);
        const QByteArray table = m_pQueryView != nullptr ? m_pQueryView->m_strTable.toUtf8() : QByteArray("");
        const BOOL opened = m_pStatisticsSet->Open(nullptr, nullptr, table.constData(), SQL_INDEX_UNIQUE,
                                                   SQL_QUICK, CRecordset::snapshot);
        loaded = opened && !m_pStatisticsSet->IsEOF();
        if (!loaded) {
            // No statistics: the catalog connection goes until the next OpenCatalog.
            CloseCatalogSets();
            m_database.Close();
        }
    });
    m_bLastLoadReported = completed ? FALSE : TRUE;
    if (!completed) {
        DestroySet(m_pStatisticsSet);
        return FALSE;
    }
    return loaded;
}
