// Running statements on the MariaDB test server: every type the driver reports, with the
// cell text it shows, and what errors and statements without a result show.

#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"

namespace {

// One column of a temporary table: its definition, the value stored, the cell text shown,
// and the type the driver reports.
struct MariaCase {
    const char* column;
    const char* value;
    const char* shown;
    const char* typeName;
    int typeCode;
};

class RunMariaDb : public RunBothPaths {
protected:
    void SetUp() override
    {
        RunBothPaths::SetUp();
        ORRELIN_REQUIRE_MARIADB();
        ConnectMariaDb();
    }

    // A temporary table of the view's own connection with one row of values and one of NULLs,
    // listed by the view; checks each cell and each column's description.
    void ExpectTypes(const MariaCase* cases, int count)
    {
        QStringList definitions, values, nulls, names;
        for (int i = 0; i < count; ++i) {
            definitions << QString::fromUtf8(cases[i].column);
            values << QString::fromUtf8(cases[i].value);
            nulls << QStringLiteral("NULL");
            names << QString::fromUtf8(cases[i].column).section(u' ', 0, 0);
        }
        Run(QStringLiteral("CREATE TEMPORARY TABLE types (k INT, %1)").arg(definitions.join(u',')));
        ASSERT_EQ(Messages(), QString());
        Run(QStringLiteral("INSERT INTO types VALUES (1, %1), (2, %2)").arg(values.join(u','), nulls.join(u',')));
        ASSERT_EQ(Messages(), QString());
        Run(QStringLiteral("SELECT %1 FROM types ORDER BY k").arg(names.join(u',')));
        ASSERT_EQ(Messages(), QString());
        EXPECT_EQ(Headers(), names);
        EXPECT_EQ(ColumnCount(), QString::number(count));
        EXPECT_EQ(RowCount(), QStringLiteral("2"));
        const QList<QStringList> rows = Rows();
        ASSERT_EQ(rows.size(), 2);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].column);
            EXPECT_EQ(rows[0][i], QString::fromUtf8(cases[i].shown));
            EXPECT_EQ(rows[1][i], QString());  // NULL: an empty cell in every type
            EXPECT_EQ(view->m_columnInfo[i + 1].typeName, QString::fromLatin1(cases[i].typeName));
            EXPECT_EQ(view->m_columnInfo[i + 1].typeCode, QString::number(cases[i].typeCode));
        }
    }
};

TEST_P(RunMariaDb, EveryTypeShowsAsTheConversionTableSays)
{
    const MariaCase cases[] = {
        {"i INT", "-2147483648", "-2147483648", "INTEGER", 4},
        {"i2 INT", "-1", "-1", "INTEGER", 4},
        {"iu INT UNSIGNED", "4294967295", "4294967295", "INTEGER", 4},
        {"iu2 INT UNSIGNED", "2147483648", "2147483648", "INTEGER", 4},
        {"s SMALLINT", "-32768", "-32768", "SMALLINT", 5},
        {"su SMALLINT UNSIGNED", "65535", "65535", "SMALLINT", 5},
        {"ti TINYINT", "-128", "-128", "TINYINT", -6},
        {"bo BOOLEAN", "TRUE", "1", "TINYINT", -6},
        {"bi BIGINT", "-9223372036854775808", "-9223372036854775808", "BIGINT", -5},
        {"d DECIMAL(10,2)", "-12345.67", "-12345.67", "DECIMAL", 3},
        {"d2 DECIMAL(20,2)", "12345678901234567.89", "12345678901234567.89", "DECIMAL", 3},
        {"d3 DECIMAL(10,3)", "2.675", "2.67", "DECIMAL", 3},  // 2.675 as a double is just below
        {"f FLOAT", "-0.125", "-0.12", "REAL", 7},
        {"f2 FLOAT", "1.5", "1.50", "REAL", 7},
        {"db DOUBLE", "3.14159", "3.14159", "DOUBLE", 8},  // SQL_DOUBLE: the driver's own text
        {"b0 BIT(1)", "b'0'", "No", "BIT", -7},
        {"b1 BIT(1)", "b'1'", "Yes", "BIT", -7},
        {"b8 BIT(8)", "b'01000001'", "A", "BINARY", -2},  // the byte as the driver gives it
        {"ch CHAR(4)", "'ab'", "ab", "CHAR", 1},
        {"vc VARCHAR(20)", "'\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5 \xF0\x9F\x98\x80'",
         "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5 \xF0\x9F\x98\x80", "VARCHAR", 12},
        {"tx TEXT", "'t\xC3\xA9xt'", "t\xC3\xA9xt", "LONGVARCHAR", -1},
        {"da DATE", "'2024-02-29'", "2024-02-29", "DATE", 91},
        {"tm TIME", "'23:59:58'", "23:59:58", "TIME", 92},
        {"dt DATETIME", "'2024-02-29 23:59:58'", "2024-02-29 23:59:58", "TIMESTAMP", 93},
        {"ts TIMESTAMP NULL", "'2024-02-29 23:59:58'", "2024-02-29 23:59:58", "TIMESTAMP", 93},
        {"bl BLOB", "'PNG'", "PNG", "LONGVARBINARY", -4},
    };
    ExpectTypes(cases, static_cast<int>(std::size(cases)));
}

TEST_P(RunMariaDb, WideDecimalsRoundTheirOwnDigitsAndShortOnesGoThroughADouble)
{
    const MariaCase cases[] = {
        // More digits than a double keeps: the driver's text, an exact half to the even digit.
        {"a DECIMAL(30,3)", "1234567890123456.125", "1234567890123456.12", "DECIMAL", 3},
        {"b DECIMAL(30,3)", "1234567890123456.135", "1234567890123456.14", "DECIMAL", 3},
        {"c DECIMAL(30,3)", "-1234567890123456.125", "-1234567890123456.12", "DECIMAL", 3},
        {"e DECIMAL(30,4)", "1234567890123456.1251", "1234567890123456.13", "DECIMAL", 3},
        {"f DECIMAL(30,3)", "9999999999999999.995", "10000000000000000.00", "DECIMAL", 3},
        {"g DECIMAL(30,2)", "-12345678901234567.89", "-12345678901234567.89", "DECIMAL", 3},
        {"h DECIMAL(38,0)", "12345678901234567890123456789012345678", "12345678901234567890123456789012345678.00",
         "DECIMAL", 3},
        // Few significant digits but more integer digits than a double keeps.
        {"o DECIMAL(30,0)", "123456789012345000000", "123456789012345000000.00", "DECIMAL", 3},
        // Digits a double holds, in a wide column as in a narrow one: "%.2f" of the double.
        {"i DECIMAL(30,3)", "0.125", "0.12", "DECIMAL", 3},
        {"j DECIMAL(30,3)", "-0.005", "-0.01", "DECIMAL", 3},
        {"n DECIMAL(30,3)", "2.675", "2.67", "DECIMAL", 3},
        {"l DECIMAL(10,3)", "-0.005", "-0.01", "DECIMAL", 3},
        {"m DECIMAL(10,3)", "0.125", "0.12", "DECIMAL", 3},
    };
    ExpectTypes(cases, static_cast<int>(std::size(cases)));
}

TEST_P(RunMariaDb, FalseBitInTheFirstColumn)
{
    Run(QStringLiteral("CREATE TEMPORARY TABLE flags (f BIT(1), n INT)"));
    Run(QStringLiteral("INSERT INTO flags VALUES (b'0', 1), (b'1', 2), (NULL, 3)"));
    Run(QStringLiteral("SELECT f, n FROM flags ORDER BY n"));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"No", "1"}, {"Yes", "2"}, {"", "3"}}));
}

TEST_P(RunMariaDb, LongTextIsCutAt149BytesBeforeTheCharacterAcrossTheCut)
{
    // 49 three-byte characters are 147 bytes; the 50th would end at byte 150.
    const QString cjk = QString::fromUtf8("\xE6\x97\xA5");
    Run(QStringLiteral("SELECT '%1' AS v").arg(QString(60, cjk.at(0))));
    EXPECT_EQ(Rows(), (QList<QStringList>{{QString(49, cjk.at(0))}}));
    Run(QStringLiteral("SELECT '%1%2' AS v").arg(QString(2, u'a'), QString(60, cjk.at(0))));
    EXPECT_EQ(Rows(), (QList<QStringList>{{QString(2, u'a') + QString(49, cjk.at(0))}}));
}

TEST_P(RunMariaDb, SyntaxErrorShowsTheDriversDiagnostics)
{
    Run(QStringLiteral("SELECT 1"));
    ASSERT_EQ(RowCount(), QStringLiteral("1"));
    recorder.Clear();

    Run(QStringLiteral("SELEC 1"));
    const QString pane = Messages();
    EXPECT_TRUE(pane.startsWith(QStringLiteral("Error In Query Statement.Message: 1\nSQLSTATE: 42000\n"
                                               "NativeError: 1064\nDescription: ")))
        << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("You have an error in your SQL syntax"))) << pane.toStdString();
    // One report, one beep.
    EXPECT_EQ(pane.count(QStringLiteral("Message: ")), 1);
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    EXPECT_EQ(ColumnCount(), QStringLiteral("1"));
    EXPECT_EQ(RowCount(), QStringLiteral("1"));
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}

TEST_P(RunMariaDb, InsertShowsNoColumnsAndNoRowsAndTakesEffect)
{
    Run(QStringLiteral("CREATE TEMPORARY TABLE notes (n INT NOT NULL, t VARCHAR(10))"));
    Run(QStringLiteral("INSERT INTO notes VALUES (7, 'seven')"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(recorder.beeps, 0);
    EXPECT_EQ(ColumnCount(), QStringLiteral("0"));
    EXPECT_EQ(RowCount(), QStringLiteral("0"));
    EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);

    Run(QStringLiteral("SELECT n, t FROM notes"));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"7", "seven"}}));
    EXPECT_EQ(view->m_columnInfo[1].nullable, QStringLiteral("No"));
    EXPECT_EQ(view->m_columnInfo[2].nullable, QStringLiteral("Yes"));

    // An update that matches nothing is no error either.
    Run(QStringLiteral("UPDATE notes SET n = 1 WHERE n = 2"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(recorder.beeps, 0);
    EXPECT_EQ(ColumnCount(), QStringLiteral("0"));
    EXPECT_EQ(RowCount(), QStringLiteral("0"));
}

}  // namespace

ORRELIN_BOTH_FETCH_PATHS(RunMariaDb);
