// The table properties view in the started program: the four lists with their header
// columns and cells, the messages of the missing and empty cases, the double-click on a
// table, and header clicks that change nothing.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "catalog/columninfoset.h"
#include "catalog/procedureset.h"
#include "catalog/tablelistset.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include <ostream>
#include <string>

namespace {

const char kSql[] =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT, "
    "credit DECIMAL(10,2));"
    "CREATE UNIQUE INDEX customers_name ON customers (name);"
    "CREATE TABLE plain (x INTEGER, y REAL);"
    "CREATE VIEW customer_names AS SELECT name FROM customers;";

const QStringList kTableHeaders = {"Name:100", "Type:100", "Qualifier:100", "Owner:100", "Remarks:100"};
const QStringList kColumnHeaders = {"Name:100",     "Type:100", "Length:80", "Precision:80",
                                    "Scale:50",     "Radix:50", "Nullable:50"};

using TableView = ProgramFixture;

TEST_F(TableView, TablesListOfSqlite)
{
    StartSqlite(kSql);
    // The query view's Tables list and its count after the connection.
    EXPECT_EQ(view->m_comboTables->GetWindowText(), "customers");
    EXPECT_EQ(view->m_staticTableCount->text(), "3");

    Click(int(ID_TABLES));
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(HeaderWidths(), kTableHeaders);
    EXPECT_EQ(Rows(), QStringList({"customers|TABLE|||", "plain|TABLE|||", "customer_names|VIEW|||"}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

// The frame restored from an icon shows its views again (a show with a status): the
// list keeps what it showed and is not filled anew, which would lose the user's place.
TEST_F(TableView, TheFrameComingBackFromAnIconRefillsNothing)
{
    StartSqlite(kSql);
    frame->show();
    Click(int(ID_TABLES));
    ASSERT_TRUE(tableView->isVisible());
    CListCtrl& list = TableList();
    const int marker = list.InsertItem(list.GetItemCount(), QStringLiteral("marker"));
    ASSERT_GE(marker, 0);
    list.EndAppend();
    const QStringList before = Rows();
    frame->setWindowState(Qt::WindowMinimized);
    frame->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(tableView->isVisible());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(list.GetItemText(marker, 0), "marker");
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(TableView, ColumnsListOfSqlite)
{
    StartSqlite(kSql);
    ChooseTable("customers");
    Click(int(ID_COLUMNS));
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(HeaderWidths(), kColumnHeaders);
    // Length, precision, scale and radix as this driver reports them.
    EXPECT_EQ(Rows(), QStringList({"id|INTEGER|10|9|10|0|Yes", "name|VARCHAR(40)|40|40|10|0|No",
                                   "city|TEXT|65536|0|10|0|Yes", "credit|DECIMAL(10,2)|10|2|10|0|Yes"}));
    EXPECT_EQ(view->m_strTable, "customers");
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

// --- the lists of the database servers --------------------------------------------------------

enum class Server { Postgres, MariaDb };

std::string ServerName(const ::testing::TestParamInfo<Server>& info)
{
    return info.param == Server::Postgres ? "Postgres" : "MariaDb";
}

void PrintTo(Server server, std::ostream* os)
{
    *os << (server == Server::Postgres ? "Postgres" : "MariaDb");
}

// What each server's driver lists for the test database; "%1" stands for its name.
struct ServerLists {
    QStringList customerColumns;
    QStringList tables;      // among the Tables rows
    QString tableCount;      // "" where the server's own tables count too
    QStringList procedures;  // among the procedure rows
};

const ServerLists& ListsOf(Server server)
{
    static const ServerLists pg = {
        // Null scale and radix show as this driver reports them.
        {"customer_id|int4|4|10|0|10|No", "company_name|varchar|160|40|<na>|<na>|No",
         "contact_name|varchar|120|30|<na>|<na>|Yes", "city|varchar|80|20|<na>|<na>|Yes",
         "credit_limit|numeric|12|10|2|10|Yes", "active|bool|5|5|0|<na>|No", "since|date|6|10|<na>|<na>|Yes",
         "notes|text|8190|8190|<na>|<na>|Yes"},
        // The qualifier and owner this server fills in.
        {"Order Details|TABLE|%1|public|", "product_names|VIEW|%1|public|"},
        "",
        // The test database's function beside the server's own; type 2 is SQL_PT_FUNCTION.
        {"order_total|2||public|", "int4in|2||pg_catalog|"},
    };
    static const ServerLists mariaDb = {
        // BOOLEAN is a TINYINT here, and a utf8mb4 TEXT holds 65,535 characters of four bytes.
        {"customer_id|INT|4|10|0|10|No", "company_name|VARCHAR|160|40|<na>|<na>|No",
         "contact_name|VARCHAR|120|30|<na>|<na>|Yes", "city|VARCHAR|80|20|<na>|<na>|Yes",
         "credit_limit|DECIMAL|12|10|2|10|Yes", "active|TINYINT|1|3|0|10|No", "since|DATE|6|10|<na>|10|Yes",
         "notes|TEXT|262140|65535|<na>|<na>|Yes"},
        // The driver gives a view the remark "VIEW".
        {"Order Details|TABLE|%1||", "product_names|VIEW|%1||VIEW"},
        // The test database's tables only, not those of every database the user sees.
        "5",
        // Type 1 is SQL_PT_PROCEDURE.
        {"order_total|1|%1||"},
    };
    return server == Server::Postgres ? pg : mariaDb;
}

class ServerTableView : public ProgramFixture, public ::testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (GetParam() == Server::Postgres)
            ORRELIN_REQUIRE_PG();
        else
            ORRELIN_REQUIRE_MARIADB();
    }

    void StartOnServer()
    {
        if (GetParam() == Server::Postgres)
            StartPg();
        else
            StartMariaDb();
    }

    QString Database() const
    {
        return GetParam() == Server::Postgres ? OdbcFixture::Pg().database : OdbcFixture::MariaDb().database;
    }

    // `rows` with the test database's name in place of "%1".
    QStringList WithDatabase(const QStringList& rows) const
    {
        QStringList named;
        for (const QString& row : rows)
            named += row.contains(u'%') ? row.arg(Database()) : row;
        return named;
    }
};

TEST_P(ServerTableView, TablesAndColumnsLists)
{
    StartOnServer();
    // The Tables list after the connection: the user's tables (among the server's own).
    QStringList names;
    for (int i = 0; i < view->m_comboTables->GetCount(); ++i)
        names += view->m_comboTables->GetLBText(i);
    EXPECT_TRUE(names.contains("Order Details"));
    EXPECT_TRUE(names.contains("product_names"));
    EXPECT_EQ(view->m_staticTableCount->text(), QString::number(names.size()));
    if (!ListsOf(GetParam()).tableCount.isEmpty())
        EXPECT_EQ(view->m_staticTableCount->text(), ListsOf(GetParam()).tableCount);
    ChooseTable("customers");
    Click(int(ID_COLUMNS));
    EXPECT_EQ(HeaderWidths(), kColumnHeaders);
    EXPECT_EQ(Rows(), ListsOf(GetParam()).customerColumns);

    Trigger(ID_VIEW_QUERYVIEW);
    Click(int(ID_TABLES));
    EXPECT_EQ(HeaderWidths(), kTableHeaders);
    const QStringList tables = Rows();
    for (const QString& row : WithDatabase(ListsOf(GetParam()).tables))
        EXPECT_TRUE(tables.contains(row)) << row.toStdString() << " in " << tables.join(", ").toStdString();
    EXPECT_EQ(tables.size(), names.size());
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_P(ServerTableView, Procedures)
{
    StartOnServer();
    Click(IDC_SPROCS);
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_PROCEDURES);
    EXPECT_EQ(HeaderWidths(), kTableHeaders);
    const QStringList rows = Rows();
    for (const QString& row : WithDatabase(ListsOf(GetParam()).procedures))
        EXPECT_TRUE(rows.contains(row)) << row.toStdString() << " in " << rows.filter("order_total").join(", ").toStdString();
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTableView, ::testing::Values(Server::Postgres, Server::MariaDb), ServerName);

TEST_F(TableView, NoProceduresSaysSoAndShowsNoColumns)
{
    StartSqlite(kSql);
    Click(IDC_SPROCS);
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(TableList().GetHeaderItemCount(), 0);
    EXPECT_EQ(TableList().GetItemCount(), 0);
    ASSERT_EQ(BoxTexts(), QStringList({"No Stored Procedures For This Database"}));
    EXPECT_EQ(recorder.boxes[0].caption, "No Records");
    EXPECT_EQ(recorder.boxes[0].icon, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(recorder.boxes[0].owner, tableView);
}

TEST_F(TableView, StatisticsOfAUniqueIndex)
{
    StartSqlite(kSql);
    view->m_strTable = "customers";
    doc->ShowCatalog(CATALOG_STATISTICS);
    EXPECT_EQ(HeaderWidths(),
              QStringList({"TableName:100", "Type:100", "Qualifier:100", "Owner:100", "Filter Condition:100"}));
    // SQL_INDEX_OTHER (3); this driver lists the unique index twice.
    EXPECT_EQ(Rows(), QStringList({"customers|3|||", "customers|3|||"}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(TableView, FailingStatisticsShowNoColumns)
{
    StartSqlite(kSql);
    view->m_strTable = "plain";
    doc->ShowCatalog(CATALOG_STATISTICS);
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(TableList().GetHeaderItemCount(), 0);
    EXPECT_EQ(TableList().GetItemCount(), 0);
    ASSERT_EQ(BoxTexts(), QStringList({"Failed To Get Statistics"}));
    EXPECT_EQ(recorder.boxes[0].caption, "Orrelin");
    EXPECT_FALSE(doc->m_database.IsOpen());
}

// A list whose set the document does not hold: the mode's header columns, no rows, and a
// box with no caption at all.
TEST_F(TableView, MissingSetIsUnableToPerformTheOperation)
{
    const struct {
        int mode;
        int headers;
    } cases[] = {{CATALOG_TABLES, 5}, {CATALOG_COLUMNS, 7}, {CATALOG_PROCEDURES, 5}};
    StartSqlite(kSql);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        recorder.Clear();
        ASSERT_EQ(frame->GetActiveView(), view);
        ASSERT_TRUE(doc->LoadProcedures());
        doc->LoadColumnInfo("customers");
        // The catalog connection goes with its sets: a failed statistics load closes it.
        view->m_strTable = "plain";
        EXPECT_FALSE(doc->LoadStatistics());
        ASSERT_EQ(doc->m_pTableListSet, nullptr);
        ASSERT_EQ(doc->m_pColumnInfoSet, nullptr);
        ASSERT_EQ(doc->m_pProcedureSet, nullptr);

        doc->ShowCatalog(c.mode);
        EXPECT_EQ(frame->GetActiveView(), tableView);
        EXPECT_EQ(TableList().GetHeaderItemCount(), c.headers);
        EXPECT_EQ(TableList().GetItemCount(), 0);
        ASSERT_EQ(BoxTexts(), QStringList({"Unable to Perform Operation"}));
        EXPECT_EQ(recorder.boxes[0].icon, UINT(MB_ICONINFORMATION));
        EXPECT_EQ(recorder.boxes[0].owner, tableView);
        EXPECT_TRUE(recorder.boxes[0].caption.isEmpty()) << recorder.boxes[0].caption.toStdString();
        Trigger(ID_VIEW_QUERYVIEW);
        ASSERT_TRUE(doc->OpenCatalog());
    }
}

TEST_F(TableView, NoTableListKeepsTheTablesListAndShowsNoRows)
{
    const QString db = OdbcFixture::MakeSqliteDatabase(kSql);
    ASSERT_FALSE(db.isEmpty());
    OdbcFixture::AddFaultDataSource("notables", db, {{"FaultMissing", "tables"}});
    OdbcFixture::AddSqliteDataSource("tables", db);
    Start("tables");
    const QStringList names = {"customers", "plain", "customer_names"};
    ASSERT_EQ(view->m_comboTables->count(), 3);

    // A data source whose driver has no table list: the Tables list keeps what it showed.
    view->m_comboDataSources->SetCurSel(view->m_comboDataSources->FindString(-1, "notables"));
    view->OnSelchangeDataSource();
    ASSERT_TRUE(view->m_bConnected);
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    EXPECT_EQ(view->m_comboTables->count(), 3);
    EXPECT_EQ(view->m_staticTableCount->text(), "3");

    Click(int(ID_TABLES));
    EXPECT_EQ(HeaderWidths(), kTableHeaders);
    EXPECT_EQ(TableList().GetItemCount(), 0);
    EXPECT_EQ(BoxTexts(), QStringList({"Unable to Perform Operation"}));
}

TEST_F(TableView, DoubleClickOnATableShowsItsColumns)
{
    StartSqlite(kSql);
    Click(int(ID_TABLES));
    CListCtrl& list = TableList();
    ASSERT_EQ(list.GetItemCount(), 3);
    const QRect plain = list.visualRect(list.model()->index(1, 0));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, plain.center());

    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(view->m_strTable, "plain");
    EXPECT_EQ(HeaderWidths(), kColumnHeaders);
    EXPECT_EQ(Rows(), QStringList({"x|INTEGER|10|9|10|0|Yes", "y|REAL|54|53|10|0|Yes"}));

    // In the columns list a double-click changes nothing.
    const QRect first = list.visualRect(list.model()->index(0, 0));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(view->m_strTable, "plain");
    EXPECT_EQ(Rows(), QStringList({"x|INTEGER|10|9|10|0|Yes", "y|REAL|54|53|10|0|Yes"}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(TableView, DoubleClickWithNoRowSelectedAsksForTheEmptyName)
{
    StartSqlite(kSql);
    view->m_strTable = "customers";
    Click(int(ID_TABLES));
    CListCtrl& list = TableList();
    // The list may have taken the focus, and with it a current row, as the window answered.
    list.SetSelectionMark(-1);
    ASSERT_EQ(list.GetSelectionMark(), -1);
    // Below the last row.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, list.viewport()->height() - 5));

    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(view->m_strTable, "");
    EXPECT_EQ(HeaderWidths(), kColumnHeaders);
    EXPECT_EQ(list.GetItemCount(), 0);
    ASSERT_NE(doc->m_pColumnInfoSet, nullptr);
    EXPECT_TRUE(doc->m_pColumnInfoSet->IsEOF());
}

// After the swap the list gets the focus and Qt makes its first row current without
// selecting it: that row is no selection mark, so a double-click below the rows still asks
// for the empty name. A row the user clicks is the mark.
TEST_F(TableView, RowMadeCurrentByTheFocusIsNoSelectionMark)
{
    StartSqlite(kSql);
    QApplication::setActiveWindow(frame);
    Click(int(ID_TABLES));
    CListCtrl& list = TableList();
    ASSERT_GT(list.GetItemCount(), 1);
    list.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(list.hasFocus());
    ASSERT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, list.viewport()->height() - 5));
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(view->m_strTable, "");
    EXPECT_EQ(list.GetItemCount(), 0);

    // The tables again: a click on the second row makes it the mark, the key Down the third.
    Trigger(ID_VIEW_QUERYVIEW);
    Click(int(ID_TABLES));
    ASSERT_GT(list.GetItemCount(), 2);
    list.setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(list.model()->index(1, 0)).center());
    EXPECT_EQ(list.GetSelectionMark(), 1);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    const QString third = list.GetItemText(2, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(list.model()->index(2, 0)).center());
    EXPECT_EQ(view->m_strTable, third);
}

TEST_F(TableView, HeaderClicksChangeNothing)
{
    StartSqlite(kSql);
    Click(int(ID_TABLES));
    CListCtrl& list = TableList();
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const QStringList rows = Rows();
    QHeaderView* header = list.GetHeaderCtrl();

    // A click on "Name" and a double-click on the divider after it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, header->height() / 2));
    const int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(divider, header->height() / 2));

    EXPECT_EQ(HeaderWidths(), kTableHeaders);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), UINT(LVIS_SELECTED));
    EXPECT_FALSE(list.isSortingEnabled());
}

TEST_F(TableView, StylesOfTheList)
{
    StartSqlite(kSql);
    const CListCtrl& list = TableList();
    EXPECT_EQ(list.GetStyle() & (LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
              LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // Filled only when shown.
    EXPECT_EQ(list.GetHeaderItemCount(), 0);
    EXPECT_EQ(doc->m_pTableView, tableView);
}

}  // namespace
