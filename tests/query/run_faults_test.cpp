/*
 * Makes an ODBC driver misbehave on demand at one step of a query run, from allocating the
 * statement to reading a cell, and checks what the window shows afterwards. The rules for the
 * fault go in when the test connects, so a test chooses them before the run it judges. The
 * table-driven cases first do a healthy run, whose leftover counts reveal which parts of the
 * display the faulty run never reached. Single tests then look closer at undo, partial headers and
 * a failed allocation, and the last group compares a driver that refuses row arrays with one that
 * accepts them.
 */
#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"

#include <QLabel>

namespace {

// No value occurs twice, so a cell shown in the wrong row or column cannot pass for the right one.
const char kRows[] =
    "CREATE TABLE r (n INTEGER, t TEXT, x INTEGER);\n"
    "INSERT INTO r VALUES (1, 'a', 10);\n"
    "INSERT INTO r VALUES (2, 'b', 20);\n"
    "INSERT INTO r VALUES (3, 'c', 30);\n"
    "INSERT INTO r VALUES (4, 'd', 40);\n";

// Holds the text "FROM r" that the fault rules look for. The ORDER BY fixes which row is the
// second or third, which the row-numbered faults depend on.
const char kSelect[] = "SELECT n, t, x FROM r ORDER BY n";

const QList<QStringList> kAllRows{{"1", "a", "10"}, {"2", "b", "20"}, {"3", "c", "30"}, {"4", "d", "40"}};

// One diagnostic record as the Messages pane prints it. The closing blank line lets several
// records be joined as they are. The description goes in last, so a percent sign in it cannot be
// taken for a placeholder.
QString Record(int number, const char* state, int native, const QString& text)
{
    return QStringLiteral("Message: %1\nSQLSTATE: %2\nNativeError: %3\nDescription: %4\n\n")
        .arg(number).arg(QString::fromLatin1(state)).arg(native).arg(text);
}

// One failure the driver produces on demand, and what the run then shows.
struct FaultCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    OdbcFixture::Attributes rules;
    QString messages;           // the Messages pane afterwards
    QList<QStringList> rows;    // the list afterwards
    QString rowCount;           // "" : the count of the run before
    // Given even where the run stops early: "2" is then the count left by the healthy run, while
    // "3" shows that this run got as far as counting its own columns.
    QString columnCount;
    QStringList boxes;
    int beeps;
    QString query;              // the query box afterwards; "" : as typed
};

// Each case on both fetch paths: rowsets where the driver takes a row array, and cell by cell.
class RunFaults : public RunFixture, public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {
protected:
    // The fetch path is chosen before the base fixture sets anything up.
    void SetUp() override
    {
        SetRowArrayFetch(std::get<1>(GetParam()));
        RunFixture::SetUp();
    }
    void TearDown() override
    {
        RunFixture::TearDown();
        // Row arrays go back on, so a cell-by-cell case does not decide the path of the tests
        // after it.
        SetRowArrayFetch(true);
    }
};

}  // namespace

TEST_P(RunFaults, ShowWhatTheUserMustSee)
{
    const FaultCase& c = std::get<0>(GetParam());
    // A copy, because the test parameter is const and one more rule is added.
    OdbcFixture::Attributes rules = c.rules;
    rules.append(qMakePair(QStringLiteral("FaultWhen"), QStringLiteral("FROM r")));  // the catalog's statements stay untouched
    ConnectFault(QString::fromLatin1(kRows), rules);
    // Has no "FROM r", so the fault leaves it alone. Its one row and two columns are the old
    // counts that an early failure leaves on display.
    Run(QStringLiteral("SELECT 'before', 'run'"));
    ASSERT_EQ(RowCount(), QStringLiteral("1"));
    // Boxes and beeps are counted from the faulty run only.
    recorder.Clear();

    Run(QString::fromLatin1(kSelect));
    EXPECT_EQ(Messages(), c.messages);
    // Where the run fails before fetching, the list is empty although the row count still reads
    // "1": the old rows go, the old count stays.
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(RowCount(), c.rowCount.isEmpty() ? QStringLiteral("1") : c.rowCount);
    EXPECT_EQ(ColumnCount(), c.columnCount);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(recorder.beeps, c.beeps);
    EXPECT_EQ(QueryText(), c.query.isEmpty() ? QString::fromLatin1(kSelect) : c.query);
    // A wait cursor begun by the run must also be ended on the paths that stop halfway.
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

// Eleven faults on two fetch paths make 22 tests, and both paths must show the same. With the
// fetch failing at row 3, for instance, rows 1 and 2 stay listed and the count reads "2", even
// where a rowset would have brought all four rows at once.
INSTANTIATE_TEST_SUITE_P(
    Driver, RunFaults,
    ::testing::Combine(::testing::Values(
        FaultCase{"TranslationFails", {{"FaultNativeSql", "fail"}},
                  QStringLiteral("(Current Driver Does Not Support Text Formatting)"), kAllRows, "4", "3", {}, 0, {}},
        FaultCase{"TranslationReplacesTheQueryText", {{"FaultNativeSql", "text:SELECT t, n FROM r WHERE n > 2"}},
                  QString(), {{"c", "3"}, {"d", "4"}}, "2", "2", {}, 0,
                  QStringLiteral("SELECT t, n FROM r WHERE n > 2")},
        FaultCase{"TranslationTooLongForTheBufferRunsTheTypedText", {{"FaultNativeSql", "long:5000"}},
                  QString(), kAllRows, "4", "3", {}, 0, {}},
        FaultCase{"PrepareFailsButTheRunGoesOn", {{"FaultPrepare", "error"}},
                  QStringLiteral("Error In Query Statement.")
                      + Record(1, "42000", 9101, QStringLiteral("[FaultODBC]SQLPrepare failed (record 1 of 1)")),
                  kAllRows, "4", "3", {}, 1, {}},
        FaultCase{"ExecutionFailsWithTwoRecords", {{"FaultExecDirect", "2"}},
                  QStringLiteral("Error In Query Statement.")
                      + Record(1, "42000", 9201, QStringLiteral("[FaultODBC]SQLExecDirect failed (record 1 of 2)"))
                      + Record(2, "HY000", 9202, QStringLiteral("[FaultODBC]SQLExecDirect failed (record 2 of 2)")),
                  {}, "", "2", {}, 1, {}},
        FaultCase{"CountingColumnsFails", {{"FaultNumResultCols", "error"}},
                  QStringLiteral("Error getting number of columns: -1\n")
                      + Record(1, "42000", 9401, QStringLiteral("[FaultODBC]SQLNumResultCols failed (record 1 of 1)")),
                  {}, "", "2", {}, 1, {}},
        FaultCase{"DescribingAColumnFails", {{"FaultDescribeCol", "2"}}, QString(), {}, "", "3",
                  {QStringLiteral("Error in Describing columns")}, 0, {}},
        FaultCase{"FetchWarningListsTheRowAndGoesOn", {{"FaultFetchWarning", "2"}}, QString(), kAllRows, "4", "3",
                  {}, 0, {}},
        FaultCase{"FetchErrorKeepsThePartialListAndSaysSo", {{"FaultFetchError", "3"}},
                  QStringLiteral("Error fetching rows: the list holds the rows read before the failure.\n")
                      + Record(1, "08S01", 9602, QStringLiteral("[FaultODBC]Communication link failure")),
                  {{"1", "a", "10"}, {"2", "b", "20"}}, "2", "3", {}, 1, {}},
        FaultCase{"FailedTextReadShowsAnEmptyCell", {{"FaultGetData", "2,2"}}, QString(),
                  {{"1", "a", "10"}, {"2", "", "20"}, {"3", "c", "30"}, {"4", "d", "40"}}, "4", "3", {}, 0, {}},
        FaultCase{"FailedIntegerReadShowsAnEmptyCell", {{"FaultGetData", "3,3"}}, QString(),
                  {{"1", "a", "10"}, {"2", "b", "20"}, {"3", "c", ""}, {"4", "d", "40"}}, "4", "3", {}, 0, {}}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Rowsets" : "_Cells");
    });

class RunFaultsMore : public RunFixture {};

// The translation put back into the query box is one step of undo: Ctrl+Z gives back the
// statement as it was typed, its CR LF line breaks included.
TEST_F(RunFaultsMore, TranslatedTextIsUndoneToTheTypedText)
{
    // The typed text below keeps "FROM r" on one line, so that the rule still matches it.
    ConnectFault(QString::fromLatin1(kRows),
                 {{"FaultNativeSql", "text:SELECT t, n FROM r WHERE n > 2"}, {"FaultWhen", "FROM r"}});
    const QString typed = QStringLiteral("SELECT n, t, x\r\nFROM r\r\nORDER BY n");
    Run(typed);
    // Stops here if the text was never replaced, since the undo would then prove nothing.
    ASSERT_EQ(QueryText(), QStringLiteral("SELECT t, n FROM r WHERE n > 2"));
    ASSERT_TRUE(view->m_editQuery->CanUndo());
    view->m_editQuery->Undo();
    EXPECT_EQ(view->m_editQuery->GetWindowText(), typed);
}

TEST_F(RunFaultsMore, DescribeFailureKeepsTheColumnsInsertedSoFar)
{
    // The third column's description fails, so the headers of the first two are already in the
    // list, and no row is fetched.
    ConnectFault(QString::fromLatin1(kRows), {{"FaultDescribeCol", "3"}, {"FaultWhen", "FROM r"}});
    Run(QString::fromLatin1(kSelect));
    EXPECT_EQ(Headers(), QStringList({"n", "t"}));
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].type, MB_OK);
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_F(RunFaultsMore, StatementAllocationFailureIsReportedInABoxOfTheView)
{
    // No rules yet: a healthy run first leaves four rows and their headers, which the failing run
    // must clear.
    ConnectFault(QString::fromLatin1(kRows), {});
    Run(QString::fromLatin1(kSelect));
    ASSERT_EQ(RowCount(), QStringLiteral("4"));
    // Every statement from here on fails to allocate.
    OdbcFixture::AddFaultDataSource(QStringLiteral("RunFault"), m_strDatabasePath, {{"FaultAllocStmt", "all"}});
    // The new rules count only for a connection made after they are written, hence the second
    // connect.
    ASSERT_TRUE(view->Connect(QStringLiteral("RunFault")));
    recorder.Clear();
    Run(QString::fromLatin1(kSelect));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("Error Allocating Handle: -1\n"));
    EXPECT_EQ(recorder.boxes[0].owner, view);
    EXPECT_EQ(recorder.boxes[0].icon, 0u);
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);
    // The list and its headers are emptied, but the count of the healthy run stays.
    EXPECT_EQ(RowCount(), QStringLiteral("4"));
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

namespace {

// The parameter is the value of the driver's row array rule.
class RunRowArray : public RunFixture, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(RunRowArray, ADriverThatRefusesARowArrayIsReadCellByCell)
{
    ConnectFault(QStringLiteral("CREATE TABLE m (n INTEGER, t TEXT, b BIT, d NUMERIC);\n"
                                "INSERT INTO m VALUES (1, 'a', 0, 1.5);\n"
                                "INSERT INTO m VALUES (2, NULL, 1, NULL);\n"
                                "INSERT INTO m VALUES (-1, '%1', NULL, 2.25);\n")
                     .arg(QString(200, u'x')),
                 {{"FaultRowArray", QString::fromLatin1(GetParam())}});
    // More rows than one rowset holds.
    Run(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2500) "
                       "SELECT n, t, b, d FROM m, c WHERE x = 1 OR n = 1 ORDER BY x, n"));
    EXPECT_EQ(Messages(), QString());
    // With x = 1 all three rows of m qualify; for x from 2 to 2500 only n = 1 does. That gives 3 +
    // 2499 = 2502 rows.
    EXPECT_EQ(RowCount(), QStringLiteral("2502"));
    const QList<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 2502);
    // Sorted by x, then n, the row with -1 comes first. Its 200 characters are cut to 149, and its
    // NULL bit shows as an empty cell, not as "No".
    EXPECT_EQ(rows[0], (QStringList{"-1", QString(149, u'x'), "", "2.25"}));
    EXPECT_EQ(rows[1], (QStringList{"1", "a", "No", "1.5"}));
    EXPECT_EQ(rows[2], (QStringList{"2", "", "Yes", ""}));
    // Rows beyond the first rowset must neither repeat, go missing nor keep a value of an earlier
    // row. The assert ends the test at the first bad row instead of reporting thousands.
    for (int r = 3; r < rows.size(); ++r)
        ASSERT_EQ(rows[r], (QStringList{"1", "a", "No", "1.5"})) << r;
}

// "accept" is the control: the same expectations hold whether or not the driver takes the array.
INSTANTIATE_TEST_SUITE_P(Driver, RunRowArray, ::testing::Values("refuse", "accept"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
