/*
 * Runs SQL statements through the query view and checks what they leave behind in the result list,
 * the column and row counts, the Messages pane and the column records. Each test connects first,
 * handing over the SQL that fills its tables, then calls Run and reads the outcome back through
 * helpers such as Rows, Headers and Messages. Later runs in a test act on what earlier ones left,
 * so the order of the runs matters: a first SELECT often exists only to leave counts or rows that
 * the next run must replace or keep. The recorder gathers beeps and message boxes, and is cleared
 * where only the next run's should count.
 */
#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>

namespace {

// The expected counts rest on exactly these three rows with ids 1 to 3: a SELECT without a WHERE
// must report 3. A change here has to be carried into the tests.
const char kItems[] =
    "CREATE TABLE items (id INTEGER, name TEXT);\n"
    "INSERT INTO items VALUES (1, 'one');\n"
    "INSERT INTO items VALUES (2, 'two');\n"
    "INSERT INTO items VALUES (3, 'three');\n";

// The callers pass ASCII letters, so `times` is the number of characters and of UTF-8 bytes alike.
// The 149-byte cases below depend on that.
QString Repeat(char c, int times)
{
    return QString(times, QChar::fromLatin1(c));
}

}  // namespace

// Adds nothing to its base; the name of its own gives these tests a suite that can be instantiated
// apart from the others.
class RunStatements : public RunBothPaths {};

TEST_P(RunStatements, SelectListsEveryRowUnderItsColumns)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    // Attached before the first run and alive until the test ends, so it watches the model through
    // both the filling and the later replacement. In Fatal mode an inconsistent model signal ends
    // the program at once instead of adding a failure.
    QAbstractItemModelTester tester(view->m_listResults->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    Run(QStringLiteral("SELECT id, name FROM items ORDER BY id"));
    EXPECT_EQ(Headers(), QStringList({"id", "name"}));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
    EXPECT_EQ(ColumnCount(), QStringLiteral("2"));
    EXPECT_EQ(RowCount(), QStringLiteral("3"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(recorder.beeps, 0);
    EXPECT_TRUE(recorder.boxes.isEmpty());
    // Back at 0, so whatever wait cursor the run set has been taken off again.
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
    EXPECT_EQ(view->m_listResults->Model()->rowCount(), 3);  // the view has been told

    // The next run replaces items and columns.
    Run(QStringLiteral("SELECT name AS label FROM items WHERE id = 2"));
    EXPECT_EQ(Headers(), QStringList({"label"}));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"two"}}));
    EXPECT_EQ(RowCount(), QStringLiteral("1"));
}

TEST_P(RunStatements, ListColumnsAreAllOneWidthLeftAlignedInReportForm)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    // A heading of one letter, a very long one and a literal with no alias: the width must come
    // out the same for all three.
    Run(QStringLiteral("SELECT id AS i, name AS a_much_longer_column_heading_than_the_width, 'x' FROM items"));
    CListCtrl* list = view->m_listResults;
    // The form's font, "MS Sans Serif" 8 pt, is DejaVu Sans here: "TEST" is 27 pixels wide in it.
    ASSERT_EQ(list->font().family(), QStringLiteral("MS Sans Serif"));
    ASSERT_EQ(list->font().pointSize(), 8);
    // The pixel width below holds only for this font's metrics, so a substituted font stops the
    // test here instead of showing up as a wrong column width.
    ASSERT_EQ(QFontInfo(list->font()).family(), QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(list->GetHeaderItemCount(), 3);
    for (int c = 0; c < 3; ++c) {
        // 81 pixels, three times the width of "TEST", whatever the heading's length.
        EXPECT_EQ(list->GetColumnWidth(c), 3 * 27) << c;
        EXPECT_EQ(list->Model()->ColumnFormat(c), LVCFMT_LEFT) << c;
    }
    EXPECT_TRUE(list->GetStyle() & LVS_REPORT);
    // Compared as a whole value, so one bit more or less fails; the LVS_REPORT check above asks
    // for its own bit alone.
    EXPECT_EQ(list->GetExtendedStyle(), 0x33u);
    EXPECT_TRUE(list->showGrid());
    EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_P(RunStatements, StatementsWithoutAResultShowNoColumnsAndTakeEffect)
{
    struct Case {
        const char* statement;
        const char* check;     // a query whose one cell shows the effect
        const char* expected;
    };
    // The cases share one database and build on each other, so their order counts: three rows,
    // plus the one inserted, less the one deleted, gives the final 3. The UPDATE for id 99 matches
    // no row and must still pass as a success without a message.
    const Case cases[] = {
        {"CREATE TABLE made (v TEXT)", "SELECT count(*) FROM sqlite_master WHERE name = 'made'", "1"},
        {"INSERT INTO items VALUES (4, 'four')", "SELECT name FROM items WHERE id = 4", "four"},
        {"UPDATE items SET name = 'uno' WHERE id = 1", "SELECT name FROM items WHERE id = 1", "uno"},
        {"UPDATE items SET name = 'none' WHERE id = 99", "SELECT count(*) FROM items WHERE name = 'none'", "0"},
        {"DELETE FROM items WHERE id = 2", "SELECT count(*) FROM items", "3"},
    };
    ConnectSqlite(QString::fromLatin1(kItems));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Run(QStringLiteral("SELECT 1, 2, 3"));  // counts and columns to be replaced
        Run(QString::fromLatin1(c.statement));
        // The SELECT just before left 3 columns and 1 row, so a 0 here shows that the counts were
        // written anew and not merely left alone.
        EXPECT_EQ(ColumnCount(), QStringLiteral("0"));
        EXPECT_EQ(RowCount(), QStringLiteral("0"));
        EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);
        EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
        EXPECT_EQ(Messages(), QString());
        // The effect is read back by a second statement, which also shows that a result can be
        // listed again after a statement that had none.
        Run(QString::fromLatin1(c.check));
        EXPECT_EQ(Rows(), (QList<QStringList>{{QString::fromLatin1(c.expected)}}));
    }
    EXPECT_EQ(recorder.beeps, 0);
}

TEST_P(RunStatements, ErrorAtExecutionEmptiesTheListAndKeepsTheCounts)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    Run(QStringLiteral("SELECT id, name FROM items"));
    ASSERT_EQ(RowCount(), QStringLiteral("3"));
    // Leaves only the failing run's beeps and boxes to be counted below.
    recorder.Clear();

    // A syntax error shows only at execution with this driver: one report, one beep.
    Run(QStringLiteral("SELEC id FROM items"));
    const QString pane = Messages();
    // Only the part up to the description is fixed, including the missing line break before
    // "Message: 1". The description itself is the driver's wording, so it is searched for "syntax
    // error" and not compared whole.
    EXPECT_TRUE(pane.startsWith(QStringLiteral("Error In Query Statement.Message: 1\nSQLSTATE: HY000\nNativeError: 1\n"
                                               "Description: ")))
        << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("syntax error"))) << pane.toStdString();
    EXPECT_TRUE(pane.endsWith(QStringLiteral("\n\n")));
    EXPECT_EQ(pane.count(QStringLiteral("Message: ")), 1);
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);
    // The list is empty by now, yet both counts still show the 2 columns and 3 rows of the
    // successful run before.
    EXPECT_EQ(ColumnCount(), QStringLiteral("2"));
    EXPECT_EQ(RowCount(), QStringLiteral("3"));
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_P(RunStatements, AnEmptyQueryBoxRunsNothing)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    Run(QStringLiteral("SELECT id FROM items"));
    // The focus is moved away from the query box first; otherwise the later check could not tell
    // that the empty run brought it back.
    view->m_listResults->setFocus();
    ASSERT_EQ(frame->focusWidget(), view->m_listResults);
    recorder.Clear();

    Run(QString());
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("Must Have SOMETHING In The Query TextBox!"));
    EXPECT_EQ(recorder.boxes[0].type, MB_OK);
    EXPECT_EQ(frame->focusWidget(), view->m_editQuery);
    EXPECT_EQ(view->m_listResults->GetItemCount(), 3);  // nothing ran
    EXPECT_EQ(RowCount(), QStringLiteral("3"));
}

// Blanks are not empty: they go to the driver, which decides what they are. Both real
// drivers take them as a statement with no result; a driver that refuses them is heard.
TEST_P(RunStatements, BlanksOnlyAreRunAndTheDriverHasItsSay)
{
    struct Case {
        const char* name;
        bool postgresql;
        OdbcFixture::Attributes faultRules;  // non-empty: the fault driver
        QString messages;
        int beeps;
        QString columns;                     // column count afterwards
    };
    const Case cases[] = {
        {"sqlite", false, {}, QString(), 0, QStringLiteral("0")},
        {"postgresql", true, {}, QString(), 0, QStringLiteral("0")},
        {"refusing driver", false, {{"FaultExecDirect", "error|42000,7,[FaultODBC]Empty statement"}},
         QStringLiteral("Error In Query Statement.Message: 1\nSQLSTATE: 42000\nNativeError: 7\n"
                        "Description: [FaultODBC]Empty statement\n\n"),
         1, QString()},  // every execution fails there, the first run's too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes over this one case with `continue`, so the refusing driver after it is still
        // tested where no PostgreSQL server is configured. Where one is required, its absence
        // counts as a failure.
        if (c.postgresql && !OdbcFixture::PgConfigured()) {
            if (OdbcFixture::PgRequired())
                ADD_FAILURE() << "ORRELIN_PG_REQUIRED is set but ORRELIN_PG_PORT is not";
            continue;
        }
        // All cases run in one test body, so the view of the previous case is taken down before
        // the next connection is made.
        DestroyView();
        if (c.postgresql)
            ConnectPg();
        else if (!c.faultRules.isEmpty())
            ConnectFault(QString::fromLatin1(kItems), c.faultRules);
        else
            ConnectSqlite(QString::fromLatin1(kItems));
        // Leaves a column count of 2, which the blanks must turn into 0. With the refusing driver
        // this run fails too, so no count has ever been set and the text stays empty.
        Run(QStringLiteral("SELECT 1 AS a, 2 AS b"));
        recorder.Clear();
        Run(QStringLiteral("   "));
        EXPECT_TRUE(recorder.boxes.isEmpty());
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(recorder.beeps, c.beeps);
        EXPECT_EQ(ColumnCount(), c.columns);
        EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);
    }
}

// The driver gets the query text as the box holds it: a non-breaking space stays one,
// CR LF stays two characters, a line separator stays itself.
TEST_P(RunStatements, TheStatementReachesTheDriverAsTheBoxHoldsIt)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    // Each column would give a different number if the text were normalized on its way: a
    // non-breaking space turned into a blank would give 1 and 32 in place of 0 and 160, and CR LF
    // reduced to LF would give a length of 3 in place of 4.
    Run(QStringLiteral("SELECT 'a\u00a0b' = 'a b', unicode(substr('x\u00a0', 2)),\r\n"
                       "length('a\r\nb'), unicode(substr('x\u2028', 2))"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(Rows(), (QList<QStringList>{{"0", "160", "4", "8232"}}));
}

TEST_P(RunStatements, LongValuesAreCutAt149BytesOnACharacterBoundary)
{
    struct Case {
        const char* name;
        QString value;
        QString shown;
    };
    // The first two are one QChar each, the third is a surrogate pair of two. That is why
    // `k.at(0)` can be repeated below, while `g` is always appended whole.
    const QString e = QString::fromUtf8("\xC3\xA9");   // 2 bytes
    const QString k = QString::fromUtf8("\xE6\x97\xA5");  // 3 bytes
    const QString g = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes
    // What shows is the longest run of whole characters that fits in 149 bytes. After 147 letters
    // a 2-byte character ends at byte 149 and stays; after 148 it would end at byte 150 and is
    // dropped entirely. Of sixty 3-byte characters 49 remain, since 49 * 3 = 147 and the next
    // would end at 150.
    const Case cases[] = {
        {"149 ascii", Repeat('a', 149), Repeat('a', 149)},
        {"150 ascii", Repeat('a', 150), Repeat('a', 149)},
        {"300 ascii", Repeat('b', 300), Repeat('b', 149)},
        {"2-byte character across the cut", Repeat('c', 148) + e + QStringLiteral("tail"), Repeat('c', 148)},
        {"2-byte character ending at the cut", Repeat('d', 147) + e + QStringLiteral("tail"), Repeat('d', 147) + e},
        {"3-byte character across the cut", Repeat('f', 147) + k + QStringLiteral("tail"), Repeat('f', 147)},
        {"all 3-byte characters", QString(60, k.at(0)), QString(49, k.at(0))},
        {"4-byte character ending at the cut", Repeat('p', 145) + g + QStringLiteral("tail"), Repeat('p', 145) + g},
        {"4-byte character cut after 3 bytes", Repeat('q', 146) + g + QStringLiteral("tail"), Repeat('q', 146)},
        {"4-byte character cut after 2 bytes", Repeat('r', 147) + g + QStringLiteral("tail"), Repeat('r', 147)},
        {"4-byte character cut after 1 byte", Repeat('s', 148) + g + QStringLiteral("tail"), Repeat('s', 148)},
        // Values that end with a character at the buffer's edge: the driver reports their
        // full length, so only the length tells a whole value from a cut one.
        {"2-byte character ending at byte 149", Repeat('g', 147) + e, Repeat('g', 147) + e},
        {"2-byte character ending at byte 150", Repeat('h', 148) + e, Repeat('h', 148)},
        {"3-byte character ending at byte 150", Repeat('i', 147) + k, Repeat('i', 147)},
        {"4-byte character ending at byte 150", Repeat('j', 146) + g, Repeat('j', 146)},
        {"2-byte character ending at byte 151", Repeat('m', 149) + e, Repeat('m', 149)},
    };
    QString sql = QStringLiteral("CREATE TABLE longs (n INTEGER, v TEXT);\n");
    int n = 0;
    // The values contain neither quotes nor percent signs, so they can go into the literal as they
    // are. `n` numbers the rows for the ORDER BY and ends up as the number of cases.
    for (const Case& c : cases)
        sql += QStringLiteral("INSERT INTO longs VALUES (%1, '%2');\n").arg(n++).arg(c.value);
    ConnectSqlite(sql);
    // The same value twice in a row of the result, so that a cut in one column is also seen not to
    // disturb the column after it.
    Run(QStringLiteral("SELECT v, v AS again FROM longs ORDER BY n"));
    const QList<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows[i][0], cases[i].shown);
        EXPECT_EQ(rows[i][1], cases[i].shown);
    }
}

TEST_P(RunStatements, ColumnNamesKeepAtMost255Characters)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    const QString name = Repeat('n', 300);
    Run(QStringLiteral("SELECT 1 AS \"%1\"").arg(name));
    EXPECT_EQ(Headers(), QStringList({Repeat('n', 255)}));
    // The records count columns from 1, as ODBC does, so the first column is at index 1.
    EXPECT_EQ(view->m_columnInfo[1].name, Repeat('n', 255));
    // A lower bound only: both the full 300 and a length already limited to 255 are accepted.
    EXPECT_GE(view->m_columnInfo[1].nameLength.toInt(), 255);  // as the driver reports it
}

// Up to SQLite's most, 2000 columns: a rowset of that width holds few rows.
TEST_P(RunStatements, ResultsWiderThan300ColumnsAreListedAndDescribed)
{
    ConnectSqlite(WideTableSql(QStringLiteral("wide"), 2000, 2));
    Run(QStringLiteral("SELECT * FROM wide"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(ColumnCount(), QStringLiteral("2000"));
    EXPECT_EQ(RowCount(), QStringLiteral("2"));
    ASSERT_EQ(view->m_listResults->GetHeaderItemCount(), 2000);
    EXPECT_EQ(view->m_listResults->horizontalHeader()->count(), 2000);  // the view has been told
    // List columns and rows count from 0 and the column records from 1: heading 319 and record 320
    // are both "c320", and list row 1 holds the "r2" values.
    EXPECT_EQ(view->m_listResults->GetColumnHeading(319), QStringLiteral("c320"));
    EXPECT_EQ(view->m_listResults->GetColumnHeading(1999), QStringLiteral("c2000"));
    EXPECT_EQ(view->m_listResults->GetItemText(1, 319), QStringLiteral("r2c320"));
    EXPECT_EQ(view->m_listResults->GetItemText(0, 1999), QStringLiteral("r1c2000"));
    EXPECT_EQ(view->m_listResults->GetItemText(1, 1999), QStringLiteral("r2c2000"));
    // 2001 entries are needed for indexes up to 2000, because entry 0 belongs to no column.
    ASSERT_GE(view->m_columnInfo.size(), 2001u);
    EXPECT_EQ(view->m_columnInfo[320].name, QStringLiteral("c320"));
    EXPECT_EQ(view->m_columnInfo[2000].name, QStringLiteral("c2000"));
    EXPECT_EQ(view->m_columnInfo[2000].typeName, QStringLiteral("LONGVARCHAR"));

    // A narrower result leaves the records beyond its columns as they were.
    Run(QStringLiteral("SELECT 7 AS only"));
    EXPECT_EQ(view->m_columnInfo[1].name, QStringLiteral("only"));
    EXPECT_EQ(view->m_columnInfo[2].name, QStringLiteral("c2"));
    EXPECT_EQ(view->m_columnInfo[2000].name, QStringLiteral("c2000"));
    // Only the records outlast the wide result; the list itself shrinks to the single new column.
    EXPECT_EQ(view->m_listResults->horizontalHeader()->count(), 1);
}

// TEST_P only defines tests; they run once the suite is instantiated, here for both fetch paths.
ORRELIN_BOTH_FETCH_PATHS(RunStatements);
