// The document's catalog connection and loading routines, on the real drivers, with the
// query view that holds the connect string and the current table.

#include "catalog/columninfoset.h"
#include "catalog/procedureset.h"
#include "catalog/statisticsset.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "query/correlinview.h"
#include "support/viewfixture.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/pgscratchdatabase.h"
#include "support/testenv.h"

#include <QFile>
#include <QStringList>

namespace {

// Exercises a document's catalog loading against SQLite and PostgreSQL over ODBC: the table list,
// columns, procedures and statistics, and what remains open after a failure. A test attaches a
// view carrying the connect string, calls OpenCatalog to connect and load the table list, and then
// calls the other loaders, which share that connection. Results are read from the document's
// recordset pointers, the count of open recordsets and the message boxes recorded. Settings and
// the view's table name must be set before the call that uses them.
QString SqliteSql()
{
    return QStringLiteral(
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT);"
        "CREATE UNIQUE INDEX customers_name ON customers (name);"
        "CREATE TABLE plain (x INTEGER, y REAL);"
        "CREATE VIEW customer_names AS SELECT name FROM customers;");
}

// Gives "name|type" for each row, for example "customers|TABLE". It rewinds first, so it works
// from any row, but leaves the set at its end; a caller that needs the current row must read it
// beforehand. A null set gives an empty list, so a test fails on its expectation instead of
// crashing.
QStringList TableNames(CTableListSet* set)
{
    QStringList names;
    if (set == nullptr)
        return names;
    for (set->Move(1, SQL_FETCH_FIRST); !set->IsEOF(); set->MoveNext())
        names << set->m_strTableName + u'|' + set->m_strTableType;
    return names;
}

// Attach only prepares the view and its connect string; the document opens its connection later,
// in OpenCatalog. A test can therefore still change the document's settings after attaching.
class CatalogLoading : public ViewFixture {
protected:

    // A query view attached to the document, "connected" to `connect` as the view keeps it.
    void Attach(const QString& connect)
    {
        CreateView();
        ASSERT_NE(view, nullptr);
        // The document reaches the connect string and, for statistics, the table name through this
        // pointer.
        doc->m_pQueryView = view;
        view->m_strConnect = connect;
    }

    // Builds a new database for the test. Without faults it is reached through a plain SQLite data
    // source; with them, through a driver that misbehaves as the attributes say.
    void AttachSqlite(const OdbcFixture::Attributes& faults = {})
    {
        const QString path = OdbcFixture::MakeSqliteDatabase(SqliteSql());
        ASSERT_FALSE(path.isEmpty());
        // A name of its own: a name reused with another driver in the same process kept
        // its first driver here.
        const QString name = OdbcFixture::UniqueName("catalog");
        if (faults.isEmpty())
            OdbcFixture::AddSqliteDataSource(name, path);
        else
            OdbcFixture::AddFaultDataSource(name, path, faults);
        Attach("odbc;DSN=" + name);
    }

    // Tables whose names hold the pattern escape (a backslash): the columns of the one asked
    // for, not of another. The PostgreSQL driver reads a doubled escape as two, so there the
    // doubled pattern of a\b finds the table a\\b, and the columns are asked for again.
    void ExpectColumnsOfEachEscapedName()
    {
        // Without the C++ escaping the names are a\b, a\\b, a_b and a\_b. Taken as unescaped
        // patterns they would hit each other: a_b also matches a\b, because _ stands for one
        // character, and a\_b matches a_b. The differing column names show which table really
        // answered.
        const struct {
            const char* table;
            const char* column;
        } cases[] = {{"a\\b", "one"}, {"a\\\\b", "two"}, {"a_b", "three"}, {"a\\_b", "four"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.table);
            doc->LoadColumnInfo(c.table);
            CColumnInfoSet* set = doc->m_pColumnInfoSet;
            ASSERT_NE(set, nullptr);
            QStringList columns;
            // The set already stands on its first row after loading, so the loop needs no rewind.
            for (; !set->IsEOF(); set->MoveNext())
                columns << set->m_strTableName + u'.' + set->m_strColumnName;
            // Comparing the whole list also catches extra rows from a second table that matched.
            EXPECT_EQ(columns, QStringList{QString::fromUtf8(c.table) + u'.' + QString::fromUtf8(c.column)});
        }
        EXPECT_TRUE(recorder.boxes.isEmpty());
    }
};

TEST_F(CatalogLoading, OpenCatalogLoadsTheTableListOnItsOwnConnection)
{
    AttachSqlite();
    ASSERT_TRUE(doc->OpenCatalog());
    EXPECT_TRUE(doc->m_database.IsOpen());
    // The catalog must not share the view's connection handle.
    EXPECT_NE(doc->m_database.m_hdbc, view->m_hdbc);
    ASSERT_NE(doc->m_pTableListSet, nullptr);
    EXPECT_TRUE(doc->m_pTableListSet->IsOpen());
    EXPECT_FALSE(doc->m_pTableListSet->IsEOF());
    // Read before TableNames, which moves the set to its end.
    const QString first = doc->m_pTableListSet->m_strTableName;
    const QStringList tables = TableNames(doc->m_pTableListSet);
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_EQ(first, tables.first().section(u'|', 0, 0));  // positioned on the first row
    EXPECT_TRUE(tables.contains("customers|TABLE"));
    EXPECT_TRUE(tables.contains("customer_names|VIEW"));
    EXPECT_TRUE(recorder.boxes.isEmpty());

    // The next OpenCatalog starts afresh: one table list, one connection.
    ASSERT_TRUE(doc->OpenCatalog());
    // A count of 2 would mean that the first table list was still open.
    EXPECT_EQ(doc->m_database.OpenRecordsetCount(), 1);
}

TEST_F(CatalogLoading, TypeFilterFollowsTheSettings)
{
    AttachSqlite();
    // Takes effect at the next OpenCatalog, as the table list is fetched there.
    doc->m_bIncludeViews = FALSE;
    ASSERT_TRUE(doc->OpenCatalog());
    const QStringList tables = TableNames(doc->m_pTableListSet);
    EXPECT_TRUE(tables.contains("customers|TABLE"));
    EXPECT_FALSE(tables.contains("customer_names|VIEW")) << tables.join(", ").toStdString();
}

TEST_F(CatalogLoading, SQLTablesGetsTheTypeFilterOfTheSettings)
{
    struct Case {
        BOOL views, systemTables, synonyms;
        const char* filter;
    };
    // TABLE is in each filter, and the synonym setting adds two types, ALIAS and SYNONYM. The
    // order is part of the expectation, since the text is compared as a whole: views and synonyms
    // without system tables give TABLE, VIEW, ALIAS, SYNONYM.
    const Case cases[] = {
        {TRUE, TRUE, TRUE, "'TABLE','VIEW','SYSTEM TABLE','ALIAS','SYNONYM'"},
        {FALSE, FALSE, FALSE, "'TABLE'"},
        {TRUE, FALSE, FALSE, "'TABLE','VIEW'"},
        {FALSE, TRUE, FALSE, "'TABLE','SYSTEM TABLE'"},
        {FALSE, FALSE, TRUE, "'TABLE','ALIAS','SYNONYM'"},
        {TRUE, FALSE, TRUE, "'TABLE','VIEW','ALIAS','SYNONYM'"},
    };
    // The fault driver writes down the table types each SQLTables call is given.
    const QString trace = TestEnv::Root() + "/" + OdbcFixture::UniqueName("tabletypes") + ".txt";
    AttachSqlite({{"FaultTraceTables", trace}});
    // As constructed, every type is asked for.
    ASSERT_TRUE(doc->m_bIncludeViews && doc->m_bIncludeSystemTables && doc->m_bIncludeSynonyms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        doc->m_bIncludeViews = c.views;
        doc->m_bIncludeSystemTables = c.systemTables;
        doc->m_bIncludeSynonyms = c.synonyms;
        // Removed before each pass, so the file holds only what this OpenCatalog caused.
        QFile::remove(trace);
        ASSERT_TRUE(doc->OpenCatalog());
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
                  QStringList{QString::fromLatin1(c.filter)});  // one call, with exactly this text
    }
}

TEST_F(CatalogLoading, ColumnsOfATableAndOfAnEmptyName)
{
    AttachSqlite();
    ASSERT_TRUE(doc->OpenCatalog());
    doc->LoadColumnInfo("customers");
    ASSERT_NE(doc->m_pColumnInfoSet, nullptr);
    EXPECT_EQ(doc->m_pColumnInfoSet->m_strColumnName, "id");
    // The columns id, name and city are counted while the set is still on id.
    EXPECT_EQ(doc->m_pColumnInfoSet->GetRecordCount(), 3);

    // An empty name gives an open set without rows, at its beginning and end at once, rather than
    // a null pointer.
    doc->LoadColumnInfo("");
    ASSERT_NE(doc->m_pColumnInfoSet, nullptr);
    EXPECT_TRUE(doc->m_pColumnInfoSet->IsEOF());
    EXPECT_TRUE(doc->m_pColumnInfoSet->IsBOF());
    // The table list and one column set: the set for customers was closed when the second was
    // loaded.
    EXPECT_EQ(doc->m_database.OpenRecordsetCount(), 2);
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// Quoted identifiers keep the backslashes as part of the names. Both drivers get the same
// statements, so any difference in the results comes from how they treat patterns.
const char kEscapedNamesSql[] = "CREATE TABLE \"a\\b\" (one INTEGER); CREATE TABLE \"a\\\\b\" (two INTEGER);"
                                "CREATE TABLE \"a_b\" (three INTEGER); CREATE TABLE \"a\\_b\" (four INTEGER);";

TEST_F(CatalogLoading, ColumnsOfNamesHoldingTheEscapeOnSqlite)
{
    const QString path = OdbcFixture::MakeSqliteDatabase(QString::fromLatin1(kEscapedNamesSql));
    ASSERT_FALSE(path.isEmpty());
    Attach("odbc;" + OdbcFixture::SqliteConnectionString(path));
    ASSERT_TRUE(doc->OpenCatalog());
    ExpectColumnsOfEachEscapedName();
}

TEST_F(CatalogLoading, ColumnsOfNamesHoldingTheEscapeOnPostgres)
{
    ORRELIN_REQUIRE_PG();
    PgScratchDatabase scratch;
    ASSERT_FALSE(scratch.Name().isEmpty());
    {
        // The setup session ends with its block, so the tables are created and that connection is
        // gone before the document connects.
        OdbcSession setup(scratch.ConnectionString());
        ASSERT_TRUE(setup.Exec(QString::fromLatin1(kEscapedNamesSql)));
    }
    Attach("odbc;" + scratch.ConnectionString());
    ASSERT_TRUE(doc->OpenCatalog());
    ExpectColumnsOfEachEscapedName();
}

TEST_F(CatalogLoading, TwoProcedureLoadsLeaveOneSet)
{
    AttachSqlite();
    ASSERT_TRUE(doc->OpenCatalog());
    // SQLite has no procedures: the set opens empty.
    EXPECT_TRUE(doc->LoadProcedures());
    EXPECT_TRUE(doc->LoadProcedures());
    ASSERT_NE(doc->m_pProcedureSet, nullptr);
    // An empty result still counts as a successful load; LoadProcedures returned true above.
    EXPECT_TRUE(doc->m_pProcedureSet->IsEOF());
    EXPECT_EQ(doc->m_database.OpenRecordsetCount(), 2);  // the table list and one procedure set
}

TEST_F(CatalogLoading, StatisticsOfAUniqueIndex)
{
    AttachSqlite();
    ASSERT_TRUE(doc->OpenCatalog());
    // LoadStatistics has no parameter and takes the table from the view.
    view->m_strTable = "customers";
    ASSERT_TRUE(doc->LoadStatistics());
    ASSERT_NE(doc->m_pStatisticsSet, nullptr);
    QStringList indexes;
    // Gathers the names and looks for one, because a table may yield rows besides those of the
    // named index.
    for (; !doc->m_pStatisticsSet->IsEOF(); doc->m_pStatisticsSet->MoveNext())
        indexes << doc->m_pStatisticsSet->m_strIndexName;
    EXPECT_TRUE(indexes.contains("customers_name")) << indexes.join(", ").toStdString();
    // With statistics found the catalog stays open, unlike in the next test.
    EXPECT_NE(doc->m_pTableListSet, nullptr);
}

TEST_F(CatalogLoading, NoStatisticsCloseTheCatalogConnectionUntilTheNextOpen)
{
    AttachSqlite();
    ASSERT_TRUE(doc->OpenCatalog());
    // Loaded so that there is a column set as well as the table list to see closed below.
    doc->LoadColumnInfo("plain");
    // This table has neither a key nor an index, so there are no statistics to find.
    view->m_strTable = "plain";
    EXPECT_FALSE(doc->LoadStatistics());
    EXPECT_EQ(doc->m_pStatisticsSet, nullptr);
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    EXPECT_EQ(doc->m_pColumnInfoSet, nullptr);
    EXPECT_FALSE(doc->m_database.IsOpen());

    // Later loads find the connection closed and yield no set, without a message.
    doc->LoadColumnInfo("customers");
    EXPECT_EQ(doc->m_pColumnInfoSet, nullptr);
    EXPECT_FALSE(doc->LoadProcedures());
    EXPECT_EQ(doc->m_pProcedureSet, nullptr);
    EXPECT_TRUE(recorder.boxes.isEmpty());

    // A new OpenCatalog is enough to recover; the view need not be attached again.
    ASSERT_TRUE(doc->OpenCatalog());
    EXPECT_NE(doc->m_pTableListSet, nullptr);
}

TEST_F(CatalogLoading, MissingSQLTablesFailsQuietlyWithTheConnectionClosed)
{
    // The driver lacks the table list function altogether. That counts as a failure without a
    // message, whereas a call that exists and returns an error is reported, as in
    // FailedTableListCallReportsAndReturnsFalse.
    AttachSqlite({{"FaultMissing", "tables"}});
    EXPECT_FALSE(doc->OpenCatalog());
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    EXPECT_FALSE(doc->m_database.IsOpen());
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

TEST_F(CatalogLoading, FailedCatalogCallShowsOneBoxWithTheDriversText)
{
    // The part before the bar picks the catalog call that fails, followed by the SQLSTATE, a
    // native error number and the message. Since it names columns, OpenCatalog and its table list
    // still succeed.
    AttachSqlite({{"FaultCatalogError", "columns|HY000,42,Injected catalog failure"}});
    ASSERT_TRUE(doc->OpenCatalog());
    doc->LoadColumnInfo("customers");
    EXPECT_EQ(doc->m_pColumnInfoSet, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1) << BoxTexts().join("|").toStdString();
    EXPECT_TRUE(recorder.boxes[0].text.contains("Injected catalog failure")) << recorder.boxes[0].text.toStdString();
    EXPECT_EQ(recorder.boxes[0].caption, "Orrelin");
    // The rest of the catalog is untouched.
    EXPECT_TRUE(doc->m_database.IsOpen());
    EXPECT_NE(doc->m_pTableListSet, nullptr);
    // The failed column set is not left open; what remains is the table list.
    EXPECT_EQ(doc->m_database.OpenRecordsetCount(), 1);
}

TEST_F(CatalogLoading, FailedTableListCallReportsAndReturnsFalse)
{
    // The same kind of error, but on the table list, which makes OpenCatalog itself return false.
    AttachSqlite({{"FaultCatalogError", "tables|HY000,43,Tables are gone"}});
    EXPECT_FALSE(doc->OpenCatalog());
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes[0].text.contains("Tables are gone"));
}

TEST_F(CatalogLoading, RefusedConnectionIsReportedOnce)
{
    // The failure comes while connecting, before any catalog call, and must not be reported a
    // second time further up.
    AttachSqlite({{"FaultConnect", "refuse|08001,9,The server said no"}});
    EXPECT_FALSE(doc->OpenCatalog());
    EXPECT_FALSE(doc->m_database.IsOpen());
    ASSERT_EQ(recorder.boxes.size(), 1) << BoxTexts().join("|").toStdString();
    EXPECT_TRUE(recorder.boxes[0].text.contains("The server said no"));
}

TEST_F(CatalogLoading, PostgresProceduresAndStatistics)
{
    ORRELIN_REQUIRE_PG();
    Attach("odbc;" + OdbcFixture::PgConnectionString());
    ASSERT_TRUE(doc->OpenCatalog());
    const QStringList tables = TableNames(doc->m_pTableListSet);
    EXPECT_TRUE(tables.contains("Order Details|TABLE"));
    EXPECT_TRUE(tables.contains("product_names|VIEW"));
    // System tables are listed because the document's type settings are left as constructed, with
    // each type included.
    EXPECT_TRUE(tables.contains("pg_class|SYSTEM TABLE"));

    ASSERT_TRUE(doc->LoadProcedures());
    QStringList procedures;
    for (; !doc->m_pProcedureSet->IsEOF(); doc->m_pProcedureSet->MoveNext())
        procedures << doc->m_pProcedureSet->m_strProcedureName;
    EXPECT_TRUE(procedures.contains("order_total"));

    view->m_strTable = "customers";
    EXPECT_TRUE(doc->LoadStatistics());
    view->m_strTable = "audit_log";
    // Kept last, because a table without statistics closes the connection and drops the sets, so
    // nothing more could be loaded without another OpenCatalog. This too happens without a message
    // box.
    EXPECT_FALSE(doc->LoadStatistics());
    EXPECT_FALSE(doc->m_database.IsOpen());
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

}  // namespace
