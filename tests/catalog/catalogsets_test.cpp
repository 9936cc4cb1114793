// The four catalog recordsets and the framework's database classes under them, on the
// real SQLite and PostgreSQL drivers and the fault-injecting driver.

#include "catalog/columninfoset.h"
#include "catalog/procedureset.h"
#include "catalog/statisticsset.h"
#include "catalog/tablelistset.h"
#include "framework/db/database.h"
#include "framework/exceptions.h"
#include "support/odbcfixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

// Opens the four catalog recordsets on SQLite, on PostgreSQL and on a driver that injects faults,
// and compares the rows, end states and errors they give. Each fixture owns one CDatabase, and the
// tests build their sets on its address as locals, so the sets are destroyed before the
// connection. A set is opened with its filters and then walked to the end, mostly by Rows, so a
// test that reads on must first move back. The outcomes kept apart are an open set with rows, an
// open but empty set, an Open that returns FALSE and an Open that throws.
constexpr char kAllTypes[] = "'TABLE','VIEW','SYSTEM TABLE','ALIAS','SYNONYM'";

// 300 characters make 600 bytes, so the name exceeds 255 in either count. No other table in the
// schema begins with this character, which lets a test find the name after it has been cut.
const QString kLongName = QString(300, QChar(0x00E9));  // 2 bytes each in UTF-8

QString SqliteSql()
{
    return QStringLiteral(
               "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT);"
               "CREATE UNIQUE INDEX customers_name ON customers (name);"
               "CREATE TABLE plain (x INTEGER, y REAL);"
               "CREATE VIEW customer_names AS SELECT name FROM customers;"
               "CREATE TABLE \"%1\" (z INTEGER);")
        .arg(kLongName);
}

// Every row of an open set, one text per row, and the set moved back to its first row.
template <class Set>
QStringList Rows(Set& set, const std::function<QString(const Set&)>& row)
{
    QStringList rows;
    // The loop starts at the current row and stops at the end without rewinding. A caller that
    // wants the rows again, or a field of one row, has to call Move with SQL_FETCH_FIRST first.
    while (!set.IsEOF()) {
        rows << row(set);
        set.MoveNext();
    }
    return rows;
}

class SqliteCatalog : public testing::Test {
protected:
    void SetUp() override
    {
        path = OdbcFixture::MakeSqliteDatabase(SqliteSql());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_FALSE(path.isEmpty());
        OdbcFixture::InstallDrivers();
        ASSERT_TRUE(db.Open(nullptr, FALSE, TRUE, "ODBC;" + OdbcFixture::SqliteConnectionString(path), TRUE));
    }

    QString path;
    CDatabase db;
};

TEST_F(SqliteCatalog, TableListWithTheTypeFilterIsASnapshot)
{
    CTableListSet set(&db);
    ASSERT_TRUE(set.Open(nullptr, nullptr, nullptr, kAllTypes, CRecordset::snapshot));
    EXPECT_TRUE(set.IsOpen());
    EXPECT_FALSE(set.IsBOF());
    // Cutting to 20 characters keeps the 300-character name out of failure messages; the other
    // names are shorter, customer_names having 14, and stay whole.
    const auto row = [](const CTableListSet& s) { return s.m_strTableName.left(20) + u'|' + s.m_strTableType; };
    // The set type is spelled out because a lambda is not a std::function, so the compiler could
    // not deduce Set from the second parameter.
    const QStringList rows = Rows<CTableListSet>(set, row);
    EXPECT_TRUE(rows.contains("customers|TABLE")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("plain|TABLE"));
    EXPECT_TRUE(rows.contains("customer_names|VIEW"));
    EXPECT_TRUE(set.IsEOF());

    // The driver streams rows forward only; the snapshot moves back all the same.
    set.Move(1, SQL_FETCH_FIRST);
    EXPECT_FALSE(set.IsEOF());
    EXPECT_EQ(Rows<CTableListSet>(set, row), rows);
    set.Move(1, SQL_FETCH_FIRST);
    // Stepping back from the first row is allowed once and lands before it.
    set.MovePrev();
    EXPECT_TRUE(set.IsBOF());
    // Nothing lies beyond the end.
    set.Move(1, SQL_FETCH_LAST);
    // The first step past the last row only sets the end state; it is the second one, from the
    // end, that throws.
    set.MoveNext();
    EXPECT_THROW(set.MoveNext(), CDBException);
}

TEST_F(SqliteCatalog, TextLongerThan255CharactersIsCutAtACharacter)
{
    CTableListSet set(&db);
    ASSERT_TRUE(set.Open(nullptr, nullptr, nullptr, nullptr, CRecordset::snapshot));
    QStringList longNames;
    for (; !set.IsEOF(); set.MoveNext()) {
        if (set.m_strTableName.startsWith(kLongName.left(1)))
            longNames << set.m_strTableName;
    }
    // Comparing whole lists also proves that the table appears once. The 255 characters kept are
    // 510 bytes; a cut at 255 bytes would have split the 128th character, since 127 of them fill
    // 254.
    EXPECT_EQ(longNames, QStringList{kLongName.left(255)});
}

TEST_F(SqliteCatalog, ColumnsOfOneTable)
{
    CColumnInfoSet set(&db);
    ASSERT_TRUE(set.Open(nullptr, nullptr, "customers", nullptr, CRecordset::snapshot));
    const QStringList rows = Rows<CColumnInfoSet>(set, [](const CColumnInfoSet& s) {
        // The three texts fill %1 to %3 together, then each number takes the lowest marker left:
        // the type goes to %4 and the nullability to %5.
        return QStringLiteral("%1.%2 %3 %4 nullable=%5")
            .arg(s.m_strTableName, s.m_strColumnName, s.m_strTypeName)
            .arg(s.m_nDataType)
            .arg(s.m_nNullable);
    });
    // The numbers are ODBC codes: 4 is SQL_INTEGER, 12 SQL_VARCHAR and -1 SQL_LONGVARCHAR. The id
    // column counts as nullable because its declaration has no NOT NULL, although it is the
    // primary key.
    EXPECT_EQ(rows.join("\n").toStdString(), "customers.id INTEGER 4 nullable=1\n"
                                              "customers.name VARCHAR(40) 12 nullable=0\n"
                                              "customers.city TEXT -1 nullable=1");
    set.Move(1, SQL_FETCH_FIRST);
    // A field is identified by the address of its member, so the pointer must come from this same
    // set object.
    EXPECT_TRUE(set.IsFieldNull(&set.m_strRemarks));
    EXPECT_FALSE(set.IsFieldNull(&set.m_strColumnName));
    EXPECT_EQ(set.m_strRemarks, QString());
}

TEST_F(SqliteCatalog, NullFilterMatchesEverythingAndEmptyTextNothing)
{
    CColumnInfoSet all(&db);
    ASSERT_TRUE(all.Open(nullptr, nullptr, nullptr, nullptr, CRecordset::snapshot));
    // The schema has 3 columns in customers, 2 in plain, 1 in the view and 1 in the long-named
    // table, 7 in all, so the bound leaves a margin of one.
    EXPECT_GE(all.GetRecordCount(), 6);

    CColumnInfoSet none(&db);
    ASSERT_TRUE(none.Open(nullptr, nullptr, "", nullptr, CRecordset::snapshot));
    EXPECT_TRUE(none.IsOpen());
    EXPECT_TRUE(none.IsEOF());
    // Beginning and end both being true marks an open set without rows; a set that has rows starts
    // with IsBOF false.
    EXPECT_TRUE(none.IsBOF());
}

TEST_F(SqliteCatalog, ProceduresAreNone)
{
    CProcedureSet set(&db);
    const BOOL opened = set.Open(nullptr, nullptr, nullptr, CRecordset::snapshot);
    // The driver has SQLProcedures and answers with an empty result.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(set.IsEOF());
    EXPECT_TRUE(set.IsBOF());
}

TEST_F(SqliteCatalog, StatisticsOfUniqueIndexes)
{
    CStatisticsSet indexed(&db);
    // SQL_INDEX_UNIQUE asks for unique indexes only, and SQL_QUICK spares the driver from
    // computing cardinality and page counts that are not at hand.
    ASSERT_TRUE(indexed.Open(nullptr, nullptr, "customers", SQL_INDEX_UNIQUE, SQL_QUICK, CRecordset::snapshot));
    ASSERT_FALSE(indexed.IsEOF());
    const QStringList rows = Rows<CStatisticsSet>(indexed, [](const CStatisticsSet& s) {
        return s.m_strIndexName + u'.' + s.m_strColumnName + u' ' + QString::number(s.m_nNonUnique);
    });
    // The 0 is the non-unique flag, so this index is unique. Only presence is checked, because
    // SQLStatistics may return further rows for the table.
    EXPECT_TRUE(rows.contains("customers_name.name 0")) << rows.join("\n").toStdString();

    CStatisticsSet plain(&db);
    // A table without an index is no failure here: Open succeeds and the set is empty.
    ASSERT_TRUE(plain.Open(nullptr, nullptr, "plain", SQL_INDEX_UNIQUE, SQL_QUICK, CRecordset::snapshot));
    EXPECT_TRUE(plain.IsEOF());
    EXPECT_TRUE(plain.IsBOF());
}

TEST_F(SqliteCatalog, ClosingTheDatabaseClosesItsSets)
{
    CTableListSet tables(&db);
    CColumnInfoSet columns(&db);
    ASSERT_TRUE(tables.Open(nullptr, nullptr, nullptr, kAllTypes, CRecordset::snapshot));
    ASSERT_TRUE(columns.Open(nullptr, nullptr, "plain", nullptr, CRecordset::snapshot));
    EXPECT_EQ(db.OpenRecordsetCount(), 2);
    // The set objects outlive this call and can still be asked for their state; only their open
    // cursors go.
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(tables.IsOpen());
    EXPECT_FALSE(columns.IsOpen());
    // A closed connection gives a set that does not open, without a message.
    CProcedureSet procedures(&db);
    EXPECT_FALSE(procedures.Open(nullptr, nullptr, nullptr, CRecordset::snapshot));
    EXPECT_FALSE(procedures.IsOpen());
}

TEST(Database, ConnectPrefixInAnyCaseAndCompletedString)
{
    const QString path = OdbcFixture::MakeSqliteDatabase("CREATE TABLE t (a INTEGER);");
    OdbcFixture::InstallDrivers();
    for (const char* prefix : {"ODBC;", "odbc;", "OdBc;", ""}) {
        CDatabase db;
        ASSERT_TRUE(db.Open(nullptr, FALSE, TRUE, prefix + OdbcFixture::SqliteConnectionString(path), TRUE))
            << prefix;
        EXPECT_TRUE(db.IsOpen());
        // The prefix is normalised: "odbc;" and a missing prefix both come back as "ODBC;".
        EXPECT_TRUE(db.GetConnect().startsWith("ODBC;")) << db.GetConnect().toStdString();
        EXPECT_TRUE(db.GetConnect().contains(path)) << db.GetConnect().toStdString();
    }
}

TEST(Database, FailedConnectionRaisesTheDriversDiagnostics)
{
    OdbcFixture::InstallDrivers();
    CDatabase db;
    try {
        db.Open(nullptr, FALSE, TRUE, "ODBC;DSN=NoSuchSource", TRUE);
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const CDBException& e) {
        EXPECT_STREQ(e.GetRuntimeClassName(), "CDBException");
        // IM002 is the driver manager's state for a data source name it cannot find, so no driver
        // was reached.
        EXPECT_TRUE(e.m_strError.contains("State:IM002")) << e.m_strError.toStdString();
        EXPECT_TRUE(e.m_strStateNativeOrigin.startsWith("State:IM002,Native:")) << e.m_strStateNativeOrigin.toStdString();
        EXPECT_TRUE(e.m_strError.contains("Data source name not found")) << e.m_strError.toStdString();
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(db.Open(nullptr, TRUE, FALSE, "ODBC;DSN=x", FALSE), CNotSupportedException);
}

class FaultCatalog : public testing::Test {
protected:
    // Takes the faults as an argument instead of running in SetUp, because each test needs its
    // own. It has to be the first call of a test, since db is closed until then.
    void Connect(const OdbcFixture::Attributes& rules)
    {
        const QString path = OdbcFixture::MakeSqliteDatabase(SqliteSql());
        ASSERT_FALSE(path.isEmpty());
        const QString name = OdbcFixture::UniqueName("fault");
        // The data source must be registered before Open looks it up by name.
        OdbcFixture::AddFaultDataSource(name, path, rules);
        ASSERT_TRUE(db.Open(nullptr, FALSE, TRUE, "ODBC;DSN=" + name, TRUE));
    }

    CDatabase db;
};

TEST_F(FaultCatalog, MissingCatalogFunctionGivesFalseAndAClosedSet)
{
    Connect({{"FaultMissing", "tables,statistics"}});
    CTableListSet tables(&db);
    // A function the driver lacks is reported by the return value, whereas a function that exists
    // and fails throws, as the next test shows.
    EXPECT_FALSE(tables.Open(nullptr, nullptr, nullptr, kAllTypes, CRecordset::snapshot));
    EXPECT_FALSE(tables.IsOpen());
    CStatisticsSet statistics(&db);
    EXPECT_FALSE(statistics.Open(nullptr, nullptr, "customers", SQL_INDEX_UNIQUE, SQL_QUICK, CRecordset::snapshot));
    EXPECT_FALSE(statistics.IsOpen());
    // The others are still there.
    CColumnInfoSet columns(&db);
    EXPECT_TRUE(columns.Open(nullptr, nullptr, "customers", nullptr, CRecordset::snapshot));
}

TEST_F(FaultCatalog, FailedCatalogCallRaisesTheStatementsDiagnosticsAfterClosing)
{
    // The rule names the function, then the state, the native error and the message, which return
    // in the exception as "Injected catalog failure", a line break and "State:42S02,Native:77".
    Connect({{"FaultCatalogError", "columns|42S02,77,Injected catalog failure"}});
    CColumnInfoSet set(&db);
    try {
        set.Open(nullptr, nullptr, "customers", nullptr, CRecordset::snapshot);
        FAIL() << "no exception";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
        EXPECT_TRUE(e.m_strError.startsWith("Injected catalog failure\nState:42S02,Native:77,Origin:"))
            << e.m_strError.toStdString();
        EXPECT_TRUE(e.GetErrorMessage().contains("Injected catalog failure"));
    }
    EXPECT_FALSE(set.IsOpen());
    // The failed set must not stay counted among the connection's open sets.
    EXPECT_EQ(db.OpenRecordsetCount(), 0);
}

class PgCatalog : public testing::Test {
protected:
    void SetUp() override
    {
        ORRELIN_REQUIRE_PG();
        OdbcFixture::InstallDrivers();
        ASSERT_TRUE(db.Open(nullptr, FALSE, TRUE, "odbc;" + OdbcFixture::PgConnectionString(), TRUE));
    }
    CDatabase db;
};

TEST_F(PgCatalog, TablesViewsAndColumns)
{
    CTableListSet tables(&db);
    ASSERT_TRUE(tables.Open(nullptr, nullptr, nullptr, kAllTypes, CRecordset::snapshot));
    const QStringList rows = Rows<CTableListSet>(tables, [](const CTableListSet& s) {
        return s.m_strTableOwner + u'.' + s.m_strTableName + u'|' + s.m_strTableType;
    });
    // Only presence is checked, because the type filter also lets the server's own tables through.
    for (const char* expected : {"public.customers|TABLE", "public.products|TABLE", "public.audit_log|TABLE",
                                 "public.Order Details|TABLE", "public.product_names|VIEW"})
        EXPECT_TRUE(rows.contains(expected)) << expected;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QString& r) { return r.endsWith("|SYSTEM TABLE"); }));

    CColumnInfoSet columns(&db);
    // The name is passed as plain text, so its space needs no quoting.
    ASSERT_TRUE(columns.Open(nullptr, nullptr, "Order Details", nullptr, CRecordset::snapshot));
    const QStringList names = Rows<CColumnInfoSet>(columns, [](const CColumnInfoSet& s) {
        return s.m_strColumnName + u' ' + s.m_strTypeName + u' ' + QString::number(s.m_nNullable);
    });
    EXPECT_EQ(names.join("\n").toStdString(), "order_id int4 0\nproduct_id int4 0\nquantity int2 0\ndiscount float4 0");
}

TEST_F(PgCatalog, FunctionsAreProcedures)
{
    CProcedureSet set(&db);
    ASSERT_TRUE(set.Open(nullptr, nullptr, nullptr, CRecordset::snapshot));
    const QStringList rows = Rows<CProcedureSet>(set, [](const CProcedureSet& s) {
        return s.m_strProcedureOwner + u'.' + s.m_strProcedureName;
    });
    // The server's own functions are listed too, so a failure prints just the first ten rows.
    EXPECT_TRUE(rows.contains("public.order_total")) << rows.mid(0, 10).join(", ").toStdString();
}

TEST_F(PgCatalog, StatisticsWithAndWithoutUniqueIndex)
{
    CStatisticsSet customers(&db);
    ASSERT_TRUE(customers.Open(nullptr, nullptr, "customers", SQL_INDEX_UNIQUE, SQL_QUICK, CRecordset::snapshot));
    const QStringList rows = Rows<CStatisticsSet>(customers, [](const CStatisticsSet& s) {
        return s.m_strIndexName + u'.' + s.m_strColumnName;
    });
    EXPECT_TRUE(rows.contains("customers_company.company_name")) << rows.join(", ").toStdString();

    CStatisticsSet audit(&db);
    ASSERT_TRUE(audit.Open(nullptr, nullptr, "audit_log", SQL_INDEX_UNIQUE, SQL_QUICK, CRecordset::snapshot));
    // As with SQLite, a table without a unique index gives an open, empty set.
    EXPECT_TRUE(audit.IsEOF());
    EXPECT_TRUE(audit.IsBOF());
}

}  // namespace
