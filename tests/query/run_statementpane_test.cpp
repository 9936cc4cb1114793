// The statement pane: what each run did and how long it took, beside the Messages pane and
// the counts, which stay as they were.

#include "query/run_fixture.h"

#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "support/waituntil.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

const char kItems[] =
    "CREATE TABLE items (id INTEGER, name TEXT);\n"
    "INSERT INTO items VALUES (1, 'one');\n"
    "INSERT INTO items VALUES (2, 'two');\n"
    "INSERT INTO items VALUES (3, 'three');\n";

// A text with the time in it: `pattern` with "T" for the seconds, in the default locale.
QRegularExpression Timed(const QString& pattern)
{
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("T"), QStringLiteral("[0-9]+") + point + QStringLiteral("[0-9][0-9]"));
    return QRegularExpression(QStringLiteral("^") + expression + QStringLiteral("$"));
}

struct PaneCase {
    const char* statement;
    const char* pane;  // "T" for the seconds
    const char* rows;  // the "Number of Rows" count, as before; null: the last run's stays
};

class StatementPaneFixture : public PaneRunFixture {
protected:


    void ExpectCases(const std::vector<PaneCase>& cases)
    {
        for (const PaneCase& c : cases) {
            Run(QString::fromUtf8(c.statement));
            EXPECT_TRUE(Timed(QString::fromUtf8(c.pane)).match(Pane()).hasMatch())
                << c.statement << ": " << Pane().toStdString() << " / " << Messages().toStdString();
            if (c.rows != nullptr)
                EXPECT_EQ(RowCount(), QString::fromUtf8(c.rows)) << c.statement;
        }
    }
};

}  // namespace

TEST_F(StatementPaneFixture, SqliteSaysRowsAndRowsAffectedWithTheTime)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    QStatusBar* bar = frame->statusBar();
    const QString idle = frame->GetMessageText();
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("statementPane")), nullptr);  // none before a run
    ExpectCases({
        {"SELECT id, name FROM items ORDER BY id", "3 rows in T s", "3"},
        {"SELECT name FROM items WHERE id = 2", "1 row in T s", "1"},
        {"SELECT name FROM items WHERE id = 9", "0 rows in T s", "0"},
        {"INSERT INTO items VALUES (4, 'four')", "1 row affected in T s", "0"},
        {"UPDATE items SET name = 'x' WHERE id > 1", "3 rows affected in T s", "0"},
        {"UPDATE items SET name = 'x' WHERE id > 100", "0 rows affected in T s", "0"},
        {"DELETE FROM items WHERE id >= 3", "2 rows affected in T s", "0"},
        {"SELECT * FROM missing_table", "Failed after T s", nullptr},
    });
    // The Messages pane says what it always said.
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Error In Query Statement."))) << Messages().toStdString();

    // Beside the indicators, shown, and read by a screen reader as the bar's description.
    const auto* pane = bar->findChild<QLabel*>(QStringLiteral("statementPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), Pane());
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(bar->accessibleDescription(), Pane());
    // The message pane keeps its idle text.
    EXPECT_EQ(frame->GetMessageText(), idle);
}

TEST_F(StatementPaneFixture, PostgreSqlSaysRowsAffectedOrDoneWithoutACount)
{
    // psqlODBC has no count for a setting or a LISTEN (-1); a CREATE it counts as 0.
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    ExpectCases({
        {"SET search_path TO public", "Done in T s", "0"},
        {"LISTEN pane_channel", "Done in T s", "0"},
        {"CREATE TEMPORARY TABLE pane_t (id integer, name text)", "0 rows affected in T s", "0"},
        {"INSERT INTO pane_t VALUES (1, 'a'), (2, 'b'), (3, 'c')", "3 rows affected in T s", "0"},
        {"UPDATE pane_t SET name = 'z' WHERE id <= 2", "2 rows affected in T s", "0"},
        {"UPDATE pane_t SET name = 'z' WHERE id > 20", "0 rows affected in T s", "0"},
        {"SELECT id FROM pane_t ORDER BY id", "3 rows in T s", "3"},
        {"DELETE FROM pane_t", "3 rows affected in T s", "0"},
        {"SELECT nothing_here FROM pane_t", "Failed after T s", nullptr},
    });
}

TEST_F(StatementPaneFixture, MariaDbSaysRowsAffected)
{
    ORRELIN_REQUIRE_MARIADB();
    ConnectMariaDb();
    ExpectCases({
        {"CREATE TEMPORARY TABLE pane_t (id INT, name VARCHAR(10))", "0 rows affected in T s", "0"},
        {"INSERT INTO pane_t VALUES (1, 'a'), (2, 'b'), (3, 'c')", "3 rows affected in T s", "0"},
        {"UPDATE pane_t SET name = 'z' WHERE id <= 2", "2 rows affected in T s", "0"},
        {"DELETE FROM pane_t WHERE id = 3", "1 row affected in T s", "0"},
        {"SELECT id FROM pane_t ORDER BY id", "2 rows in T s", "2"},
        {"SELECT nothing_here FROM pane_t", "Failed after T s", nullptr},
    });
}

TEST_F(StatementPaneFixture, NumbersFollowTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ConnectSqlite(QString::fromLatin1(kItems));
    Run(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500) "
                       "SELECT x FROM c"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1\\.500 rows in [0-9]+,[0-9][0-9] s$")).match(Pane()).hasMatch())
        << Pane().toStdString();
    EXPECT_EQ(RowCount(), QStringLiteral("1500"));  // the count as it always was
}

TEST_F(StatementPaneFixture, ACancelledRunSaysSoAndTheRunningTimeShowsMeanwhile)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"));
    frame->statusBar();
    frame->show();
    // The running time, and again once it has moved on; then the cancel.
    QStringList seen;
    const auto running = [this] { return Pane().startsWith(QStringLiteral("Running for ")); };
    WhenInLoop(frame, running, [&] {
        seen << Pane();
        WhenInLoop(frame, [&] { return running() && Pane() != seen.constFirst(); }, [&] {
            seen << Pane();
            if (auto* button = frame->statusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun")))
                QTest::mouseClick(button, Qt::LeftButton);
        });
    });
    Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) "
                       "SELECT count(*) FROM n"));
    ASSERT_EQ(seen.size(), 2);
    for (const QString& text : seen)
        EXPECT_TRUE(Timed(QStringLiteral("Running for T s")).match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(Timed(QStringLiteral("Cancelled after T s")).match(Pane()).hasMatch()) << Pane().toStdString();
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after 0 rows.\n"))) << Messages().toStdString();
}
