// A statement with several results: the first is listed as always; View > Next Result and
// Previous Result show the others, with their counts, in the list and the statement pane.

#include "query/run_fixture.h"

#include "common/resource.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QAction>
#include <QLocale>
#include <QRegularExpression>

namespace {

class RunMoreResults : public PaneRunFixture {
protected:

    bool Enabled(UINT id)
    {
        frame->UpdateCommandUI();
        return frame->Action(id)->isEnabled();
    }
    void Next() { frame->SendCommand(ID_VIEW_NEXT_RESULT); }
    void Previous() { frame->SendCommand(ID_VIEW_PREVIOUS_RESULT); }

    // `SELECT 1 AS a; SELECT 2 AS b, 3 AS c`, walked forth and back.
    void ExpectTwoSelects()
    {
        Run(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b, 3 AS c"));
        // The first result as a one-result run lists it.
        EXPECT_EQ(Headers(), QStringList({"a"}));
        EXPECT_EQ(Rows(), QList<QStringList>{{"1"}});
        EXPECT_EQ(ColumnCount(), QStringLiteral("1"));
        EXPECT_EQ(RowCount(), QStringLiteral("1"));
        EXPECT_EQ(Messages(), QString());
        EXPECT_TRUE(PaneIs(QStringLiteral("1 row in T s, 1 of 2 results"))) << Pane().toStdString();
        const QString first = Pane();
        EXPECT_TRUE(Enabled(ID_VIEW_NEXT_RESULT));
        EXPECT_FALSE(Enabled(ID_VIEW_PREVIOUS_RESULT));

        Next();
        EXPECT_EQ(Headers(), QStringList({"b", "c"}));
        EXPECT_EQ(Rows(), (QList<QStringList>{{"2", "3"}}));
        EXPECT_EQ(ColumnCount(), QStringLiteral("2"));
        EXPECT_EQ(RowCount(), QStringLiteral("1"));
        EXPECT_EQ(Pane(), QStringLiteral("1 row, 2 of 2 results"));
        EXPECT_FALSE(Enabled(ID_VIEW_NEXT_RESULT));
        EXPECT_TRUE(Enabled(ID_VIEW_PREVIOUS_RESULT));
        Next();  // past the last: nothing changes
        EXPECT_EQ(Headers(), QStringList({"b", "c"}));

        Previous();
        EXPECT_EQ(Headers(), QStringList({"a"}));
        EXPECT_EQ(Rows(), QList<QStringList>{{"1"}});
        EXPECT_EQ(ColumnCount(), QStringLiteral("1"));
        EXPECT_EQ(Pane(), first);
        Next();
        EXPECT_EQ(Rows(), (QList<QStringList>{{"2", "3"}}));  // kept from the first look

        // A statement of one result has no others.
        Run(QStringLiteral("SELECT 4 AS d"));
        EXPECT_EQ(Rows(), QList<QStringList>{{"4"}});
        EXPECT_TRUE(PaneIs(QStringLiteral("1 row in T s"))) << Pane().toStdString();
        EXPECT_FALSE(Enabled(ID_VIEW_NEXT_RESULT));
        EXPECT_FALSE(Enabled(ID_VIEW_PREVIOUS_RESULT));
    }
};

}  // namespace

TEST_F(RunMoreResults, PostgreSqlWalksTwoSelects)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    ExpectTwoSelects();
}

TEST_F(RunMoreResults, PostgreSqlResultsWithoutColumnsShowTheirRowsAffected)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    Run(QStringLiteral("CREATE TEMPORARY TABLE more_t (x integer)"));
    Run(QStringLiteral("INSERT INTO more_t VALUES (1), (2), (3); UPDATE more_t SET x = x * 10 WHERE x > 1; "
                       "SELECT x FROM more_t ORDER BY x"));
    EXPECT_EQ(Headers(), QStringList());
    EXPECT_EQ(RowCount(), QStringLiteral("0"));
    EXPECT_TRUE(PaneIs(QStringLiteral("3 rows affected in T s, 1 of 3 results"))) << Pane().toStdString();
    Next();
    EXPECT_EQ(Headers(), QStringList());
    EXPECT_EQ(ColumnCount(), QStringLiteral("0"));
    EXPECT_EQ(Pane(), QStringLiteral("2 rows affected, 2 of 3 results"));
    Next();
    EXPECT_EQ(Rows(), (QList<QStringList>{{"1"}, {"20"}, {"30"}}));
    EXPECT_EQ(RowCount(), QStringLiteral("3"));
    EXPECT_EQ(Pane(), QStringLiteral("3 rows, 3 of 3 results"));
    Previous();
    Previous();
    EXPECT_EQ(Headers(), QStringList());
    EXPECT_TRUE(PaneIs(QStringLiteral("3 rows affected in T s, 1 of 3 results"))) << Pane().toStdString();
}

TEST_F(RunMoreResults, MariaDbProcedureWithTwoResults)
{
    ORRELIN_REQUIRE_MARIADB();
    ConnectMariaDb();
    Run(QStringLiteral("DROP PROCEDURE IF EXISTS pane_two_results"));
    Run(QStringLiteral("CREATE PROCEDURE pane_two_results() BEGIN SELECT 'x' AS a UNION ALL SELECT 'y'; "
                       "SELECT 2 AS b, 3 AS c; END"));
    ASSERT_EQ(Messages(), QString());
    // A result first: the list's probe of the driver's rowsets is made on its own statement,
    // which must not come while the call's results are still pending.
    Run(QStringLiteral("SELECT 'warm' AS w"));
    Run(QStringLiteral("CALL pane_two_results()"));
    EXPECT_EQ(Headers(), QStringList({"a"}));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"x"}, {"y"}}));
    EXPECT_EQ(RowCount(), QStringLiteral("2"));
    // The two selects, then the call's own status, which has no columns.
    EXPECT_TRUE(PaneIs(QStringLiteral("2 rows in T s, 1 of 3 results"))) << Pane().toStdString();
    Next();
    EXPECT_EQ(Rows(), (QList<QStringList>{{"2", "3"}}));
    EXPECT_EQ(Pane(), QStringLiteral("1 row, 2 of 3 results"));
    Next();
    EXPECT_EQ(Headers(), QStringList());
    EXPECT_EQ(Pane(), QStringLiteral("0 rows affected, 3 of 3 results"));
    Run(QStringLiteral("DROP PROCEDURE pane_two_results"));
}

TEST_F(RunMoreResults, ASelectionOfSeveralStatementsSaysSo)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 0;\r\nSELECT 1 AS a;\r\nSELECT 2 AS b"));
    const int start = static_cast<int>(view->m_editQuery->toPlainText().indexOf(u"SELECT 1"));
    view->m_editQuery->SetSel(start, static_cast<int>(view->m_editQuery->toPlainText().size()));
    view->OnRun();
    EXPECT_TRUE(PaneIs(QStringLiteral("selection: 1 row in T s, 1 of 2 results"))) << Pane().toStdString();
    Next();
    EXPECT_EQ(Rows(), QList<QStringList>{{"2"}});
    EXPECT_EQ(Pane(), QStringLiteral("selection: 1 row, 2 of 2 results"));
}
