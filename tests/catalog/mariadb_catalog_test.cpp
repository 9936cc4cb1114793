// The document's catalog loading and the catalog sets on the MariaDB test server, whose
// driver lists every database's tables unless it is asked for one catalog.

#include "catalog/columninfoset.h"
#include "catalog/statisticsset.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/viewfixture.h"

#include <QStringList>

namespace {

// Loads the catalog through the document and checks the sets it holds afterwards. The document's
// calls take the connection string and the statistics table from the query view, so SetUp links
// the two and a test sets m_strTable before LoadStatistics. OpenCatalog comes before the other
// loads.
class MariaDbCatalog : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ORRELIN_REQUIRE_MARIADB();
        CreateView();
        ASSERT_NE(view, nullptr);
        doc->m_pQueryView = view;
        view->m_strConnect = "odbc;" + OdbcFixture::MariaDbConnectionString();
    }

    QStringList TableList() const
    {
        QStringList rows;
        CTableListSet* set = doc->m_pTableListSet;
        if (set == nullptr)
            return rows;
        // Rewinds first, so the result does not depend on where the set was left, and leaves it at
        // the end.
        for (set->Move(1, SQL_FETCH_FIRST); !set->IsEOF(); set->MoveNext())
            rows << set->m_strTableQualifier + u'.' + set->m_strTableName + u'|' + set->m_strTableType;
        return rows;
    }
};

TEST_F(MariaDbCatalog, TableListHoldsTheCurrentDatabaseOnly)
{
    ASSERT_TRUE(doc->OpenCatalog());
    const QString db = OdbcFixture::MariaDb().database;
    // Equality fixes the order too, tables before the view, and a single row from another database
    // would fail it.
    EXPECT_EQ(TableList(), QStringList({db + ".audit_log|TABLE", db + ".customers|TABLE", db + ".Order Details|TABLE",
                                        db + ".products|TABLE", db + ".product_names|VIEW"}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(MariaDbCatalog, ColumnsAndStatistics)
{
    ASSERT_TRUE(doc->OpenCatalog());
    doc->LoadColumnInfo("Order Details");
    ASSERT_NE(doc->m_pColumnInfoSet, nullptr);
    QStringList columns;
    // No rewind is needed, as a freshly loaded set stands on its first row.
    for (CColumnInfoSet* set = doc->m_pColumnInfoSet; !set->IsEOF(); set->MoveNext())
        columns << set->m_strColumnName + u' ' + set->m_strTypeName + u' ' + QString::number(set->m_nNullable);
    EXPECT_EQ(columns.join("\n").toStdString(),
              "order_id INT 0\nproduct_id INT 0\nquantity SMALLINT 0\ndiscount FLOAT 0");

    view->m_strTable = "customers";
    ASSERT_TRUE(doc->LoadStatistics());
    QStringList indexes;
    for (CStatisticsSet* set = doc->m_pStatisticsSet; !set->IsEOF(); set->MoveNext())
        indexes << set->m_strIndexName + u'.' + set->m_strColumnName;
    EXPECT_TRUE(indexes.contains("customers_company.company_name")) << indexes.join(", ").toStdString();

    // No unique index: no statistics, and the catalog connection goes until the next open.
    view->m_strTable = "audit_log";
    // The document treats an empty statistics set as a failure, though the set's own Open succeeds
    // on such a table.
    EXPECT_FALSE(doc->LoadStatistics());
    EXPECT_FALSE(doc->m_database.IsOpen());
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    // LoadStatistics reports the failure by its result alone and shows no message box.
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

}  // namespace
