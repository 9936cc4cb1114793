// The Tables list read again: after a statement that may change the catalog succeeds, and
// by View > Refresh Tables; and View > Catalog's six settings, which change what the lists
// show and are kept in the profile.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "catalog/tableview.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/pgscratchdatabase.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QLabel>
#include <QSettings>

namespace {

// Drives the started program through its own buttons, menu commands and list, then compares what
// the lists, the count, the message line and the profile hold afterwards. A statement goes in
// through the query editor and the Run button, while changes the program must not notice by itself
// come over a second connection. A list that stays as it was therefore shows that nothing was read
// again, and a new name in it shows that something was. The settings tests also end the program
// and start it once more, so that the second start has to take its state from the profile.
QStringList Entries(const CComboBox& combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.append(combo.itemText(i));
    return entries;
}

// Opens the settings anew at each call, so the answer is what is stored at that moment. An entry
// never written gives an invalid QVariant, whose text is "", so a comparison with "0" or "1" also
// proves that the entry was written.
QVariant Profile(const QString& entry)
{
    return QSettings(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin"))
        .value(QStringLiteral("Settings/") + entry);
}

class RefreshTables : public ProgramFixture {
protected:
    // Replaces the whole text of the editor and runs it by the button, so a refresh that follows
    // comes from the program's own handling of the statement.
    void Run(const QString& statement)
    {
        view->m_editQuery->SetWindowText(statement);
        Click(IDC_RUN);
    }
    QStringList Tables() const { return Entries(*view->m_comboTables); }
    // The same, in name order (drivers list in an order of their own).
    QStringList SortedTables() const
    {
        QStringList tables = Tables();
        tables.sort();
        return tables;
    }
    QString Chosen() const { return view->m_comboTables->GetWindowText(); }
    QString Count() const { return view->m_staticTableCount->text(); }
    // A change made behind the program's back, on a connection of its own.
    void ExecElsewhere(const QString& sql)
    {
        // The session lives for this call only. A failing ASSERT_TRUE here leaves this helper, not
        // the test that called it, which goes on with the failure recorded.
        OdbcSession other(connection);
        ASSERT_TRUE(other.Exec(sql)) << sql.toStdString();
    }
    bool IsChecked(UINT id)
    {
        // The check mark is brought up to date first; read without this, the action could still
        // show the state of an earlier update.
        frame->UpdateCommandUI();
        return frame->Action(id)->isChecked();
    }

    // Where ExecElsewhere connects. It has to be set before the first call there; tests that make
    // no outside change leave it empty.
    QString connection;
};

// Two tables and a view, with "beta" chosen. As "beta" is not the first entry, a refill that fell
// back to the first one would show.
class RefreshSqliteTables : public RefreshTables {
protected:
    void SetUp() override
    {
        RefreshTables::SetUp();
        StartSqlite("CREATE TABLE alpha (a INTEGER); CREATE TABLE beta (b INTEGER);"
                    "CREATE VIEW gamma AS SELECT a FROM alpha;");
        connection = OdbcFixture::SqliteConnectionString(databasePath);
        ASSERT_EQ(Tables(), QStringList({"alpha", "beta", "gamma"}));
        ChooseTable("beta");
    }
};

}  // namespace

TEST(ChangesCatalog, TheFirstKeywordAfterBlanksAndComments)
{
    // The keyword counts only as a whole word, in any case, and at the start: "CREATED" and
    // "DROPS" fail although they begin with one. A comment that is never closed swallows the rest,
    // so the DROP inside it does not count, and a text with no word at all gives false.
    const std::pair<const char*, bool> cases[] = {
        {"CREATE TABLE t (a INTEGER)", true},
        {"drop table t", true},
        {"Alter Table t Add b INTEGER", true},
        {"RENAME TABLE a TO b", true},
        {"  \r\n\t create index i on t (a)", true},
        {"-- note\n/* a\n comment */ DROP VIEW v", true},
        {"/* DROP */ SELECT 1", false},
        {"-- CREATE\nSELECT 1", false},
        {"SELECT 'CREATE'", false},
        {"INSERT INTO created VALUES (1)", false},
        {"CREATED", false},
        {"DROPS", false},
        {"/* never closed DROP", false},
        {"", false},
        {"-- only a comment", false},
    };
    for (const auto& [statement, changes] : cases)
        EXPECT_EQ(COrrelinView::ChangesCatalog(statement), changes) << statement;
}

TEST_F(RefreshSqliteTables, ACatalogStatementRefreshesTheListAndKeepsTheChosenTable)
{
    Run("CREATE TABLE delta (d INTEGER)");
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(SortedTables(), QStringList({"alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(Count(), "4");
    EXPECT_EQ(Chosen(), "beta");

    // Lower case behind two kinds of comment, here through a real run rather than by asking
    // ChangesCatalog alone.
    Run("-- gone\n/* for good */ drop view gamma");
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(SortedTables(), QStringList({"alpha", "beta", "delta"}));
    EXPECT_EQ(Count(), "3");
    EXPECT_EQ(Chosen(), "beta");

    // A rename leaves the number of tables at three, so only the names can tell that the list was
    // read again.
    Run("ALTER TABLE delta RENAME TO epsilon");
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(SortedTables(), QStringList({"alpha", "beta", "epsilon"}));
    EXPECT_EQ(Chosen(), "beta");

    // The chosen table itself gone: the first is chosen, as at a new fill.
    Run("DROP TABLE beta");
    EXPECT_EQ(SortedTables(), QStringList({"alpha", "epsilon"}));
    // Compared with the list's own first entry, not with "alpha", since the order is the driver's.
    EXPECT_EQ(Chosen(), Tables().first());
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(RefreshSqliteTables, OtherStatementsAndFailedOnesLeaveTheListAlone)
{
    // The probe for the whole test: any reading of the tables from here on would bring this name
    // into the list. Without it, a needless refresh would give the same three names and pass
    // unseen.
    ExecElsewhere("CREATE TABLE made_elsewhere (x INTEGER)");
    Run("SELECT * FROM alpha");
    EXPECT_EQ(Tables(), QStringList({"alpha", "beta", "gamma"}));
    Run("INSERT INTO alpha VALUES (1)");
    EXPECT_EQ(Tables(), QStringList({"alpha", "beta", "gamma"}));
    // Its first word is CREATE, so only its failure can keep the list from being read again.
    Run("CREATE TABLE alpha (a INTEGER)");  // already there: fails
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Tables(), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_EQ(Count(), "3");
}

TEST_F(RefreshSqliteTables, RefreshTablesOnDemandInBothViews)
{
    EXPECT_EQ(frame->Action(ID_VIEW_REFRESH_TABLES)->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+R")}));
    ExecElsewhere("CREATE TABLE made_elsewhere (x INTEGER)");
    ASSERT_TRUE(IsEnabled(ID_VIEW_REFRESH_TABLES));
    Trigger(ID_VIEW_REFRESH_TABLES);
    EXPECT_EQ(SortedTables(), QStringList({"alpha", "beta", "gamma", "made_elsewhere"}));
    EXPECT_EQ(Count(), "4");
    EXPECT_EQ(Chosen(), "beta");

    // The table properties view's list of tables is read again too.
    Trigger(ID_SWITCH_VIEWS);
    ASSERT_FALSE(view->m_bQueryViewShown);
    ExecElsewhere("DROP TABLE made_elsewhere");
    Trigger(ID_VIEW_REFRESH_TABLES);
    // Four tables were listed before the outside drop, so three rows mean that this view was
    // filled anew.
    EXPECT_EQ(Rows().size(), 3) << Rows().join('\n').toStdString();
    EXPECT_EQ(Tables(), QStringList({"alpha", "beta", "gamma"}));
}

TEST_F(RefreshTables, RefreshTablesNeedsAConnection)
{
    Start("no such data source");
    EXPECT_FALSE(IsEnabled(ID_VIEW_REFRESH_TABLES));
    EXPECT_TRUE(Tables().isEmpty());
}

TEST_F(RefreshTables, ACatalogStatementRefreshesTheListOnPostgres)
{
    ORRELIN_REQUIRE_PG();
    PgScratchDatabase scratch;
    ASSERT_FALSE(scratch.Name().isEmpty());
    connection = scratch.ConnectionString();
    StartPg(scratch.Name());
    ASSERT_FALSE(Tables().isEmpty());
    ASSERT_FALSE(Tables().contains("refresh_made"));
    // The last entry, so that falling back to the first would be noticed.
    ChooseTable(Tables().last());
    const QString last = Chosen();
    const int before = Count().toInt();

    Run("CREATE TABLE refresh_made (x integer)");
    EXPECT_TRUE(Tables().contains("refresh_made"));
    EXPECT_EQ(Count().toInt(), before + 1);
    EXPECT_EQ(Chosen(), last);

    ExecElsewhere("CREATE TABLE made_elsewhere (x integer)");
    Run("SELECT 1");
    EXPECT_FALSE(Tables().contains("made_elsewhere"));
    Trigger(ID_VIEW_REFRESH_TABLES);
    EXPECT_TRUE(Tables().contains("made_elsewhere"));

    Run("drop table refresh_made");
    EXPECT_FALSE(Tables().contains("refresh_made"));
    // One more than at the start: refresh_made came and went, and made_elsewhere stayed (before +
    // 1 + 1 - 1).
    EXPECT_EQ(Count().toInt(), before + 1);
}

TEST_F(RefreshTables, HidingSystemTablesOnPostgresAndTheChoiceIsKept)
{
    ORRELIN_REQUIRE_PG();
    PgScratchDatabase scratch;
    ASSERT_FALSE(scratch.Name().isEmpty());
    StartPg(scratch.Name());
    EXPECT_TRUE(IsChecked(ID_CATALOG_SYSTEM_TABLES));
    const QStringList all = Tables();
    // The witness for the server's own tables: it must be listed now for its absence below to mean
    // anything.
    ASSERT_TRUE(all.contains("pg_class")) << all.size();

    Trigger(ID_CATALOG_SYSTEM_TABLES);
    EXPECT_FALSE(IsChecked(ID_CATALOG_SYSTEM_TABLES));
    EXPECT_EQ(Profile("IncludeSystemTables").toString(), "0");
    const QStringList own = Tables();
    EXPECT_FALSE(own.contains("pg_class"));
    // More than 50 entries must go: with 200 listed at first, at most 149 may remain.
    EXPECT_LT(own.size(), all.size() - 50);
    EXPECT_EQ(Count(), QString::number(own.size()));

    // The next start lists the same.
    EndProgram();
    StartPg(scratch.Name());
    EXPECT_FALSE(IsChecked(ID_CATALOG_SYSTEM_TABLES));
    EXPECT_EQ(Tables(), own);
    Trigger(ID_CATALOG_SYSTEM_TABLES);
    EXPECT_EQ(Tables(), all);
    EXPECT_EQ(Profile("IncludeSystemTables").toString(), "1");
}

TEST_F(RefreshSqliteTables, TheCatalogSettingsAreOnAtFirstAndChangeTheLists)
{
    // Walks the ids by value, so it relies on the settings' ids following one another without a
    // gap. The menu has an order of its own, checked below.
    for (UINT id = ID_CATALOG_SYSTEM_TABLES; id <= ID_CATALOG_NULLABLE; ++id) {
        EXPECT_TRUE(IsEnabled(id)) << id;
        EXPECT_TRUE(IsChecked(id)) << id;
    }
    // The View menu's Catalog submenu holds the six.
    QMenu* catalog = nullptr;
    for (QAction* popup : frame->menuBar()->actions()) {
        if (popup->text() != "&View")
            continue;
        for (QAction* action : popup->menu()->actions()) {
            if (action->menu() != nullptr && action->text() == "&Catalog")
                catalog = action->menu();
        }
    }
    // Still null if either menu text differs, the "&" of the mnemonic included; the test then
    // stops before using it.
    ASSERT_NE(catalog, nullptr);
    QList<UINT> ids;
    for (QAction* action : catalog->actions()) {
        // Each command's action carries its id as data; separators are left out of the comparison.
        if (!action->isSeparator())
            ids.append(action->data().toUInt());
    }
    EXPECT_EQ(ids, QList<UINT>({ID_CATALOG_VIEWS, ID_CATALOG_SYSTEM_TABLES, ID_CATALOG_SYNONYMS, ID_CATALOG_LENGTH,
                                ID_CATALOG_PRECISION, ID_CATALOG_NULLABLE}));

    // Views off: the view goes from the Tables list, the chosen table stays.
    Trigger(ID_CATALOG_VIEWS);
    EXPECT_FALSE(doc->m_bIncludeViews);
    EXPECT_EQ(Tables(), QStringList({"alpha", "beta"}));
    EXPECT_EQ(Count(), "2");
    EXPECT_EQ(Chosen(), "beta");
    EXPECT_EQ(Profile("IncludeViews").toString(), "0");

    // The columns list: Columns... says whose columns it lists; each detail comes and goes.
    Click(int(ID_COLUMNS));
    ASSERT_FALSE(view->m_bQueryViewShown);
    EXPECT_EQ(frame->GetMessageText(), "Columns of table beta");
    EXPECT_EQ(Headers(), QStringList({"Name", "Type", "Length", "Precision", "Scale", "Radix", "Nullable"}));
    Trigger(ID_CATALOG_LENGTH);
    EXPECT_EQ(Headers(), QStringList({"Name", "Type", "Precision", "Scale", "Radix", "Nullable"}));
    Trigger(ID_CATALOG_PRECISION);
    // One setting takes three columns away: Precision, Scale and Radix go together.
    EXPECT_EQ(Headers(), QStringList({"Name", "Type", "Nullable"}));
    Trigger(ID_CATALOG_NULLABLE);
    EXPECT_EQ(Headers(), QStringList({"Name", "Type"}));
    // The cells go with their headers: the row has two left, not seven with some blank.
    EXPECT_EQ(Rows(), QStringList({"b|INTEGER"}));
    for (const char* entry : {"ShowLength", "ShowPrecision", "ShowNullable"})
        EXPECT_EQ(Profile(entry).toString(), "0") << entry;

    // The double-click in the tables list says so too.
    Trigger(ID_SWITCH_VIEWS);
    Click(int(ID_TABLES));
    ASSERT_EQ(doc->m_nCatalogMode, CATALOG_TABLES);
    // Emptied so that the text found after the double-click must have been set by it.
    frame->SetMessageText(QString());
    CListCtrl& list = TableList();
    // The double-click below aims at row 0, and the message expected from it names this table.
    ASSERT_EQ(list.GetItemText(0, 0), "alpha");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(list.model()->index(0, 0)).center());
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    EXPECT_EQ(frame->GetMessageText(), "Columns of table alpha");

    // A new start takes the settings from the profile.
    EndProgram();
    // Another database, with names of its own. The view "two" is missing from the list below
    // because Views was left off before the end, while the settings never touched are still on.
    StartSqlite("CREATE TABLE one (a INTEGER); CREATE VIEW two AS SELECT a FROM one;");
    EXPECT_FALSE(doc->m_bIncludeViews);
    EXPECT_FALSE(doc->m_bShowLength);
    EXPECT_TRUE(doc->m_bIncludeSystemTables);
    EXPECT_FALSE(IsChecked(ID_CATALOG_VIEWS));
    EXPECT_TRUE(IsChecked(ID_CATALOG_SYNONYMS));
    EXPECT_EQ(Tables(), QStringList({"one"}));
}
