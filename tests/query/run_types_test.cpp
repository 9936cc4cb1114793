/*
 * Checks how SQL types are turned into text and described: the name for a type code, the small
 * text conversions, and the cells and column records that SQLite and PostgreSQL results produce.
 * The two table-driven driver tests build one SELECT out of their cases, with a row of values and
 * a row of NULLs, and hand the outcome to ExpectColumns. The order of the cases is therefore the
 * order of the result columns.
 */
#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "query/correlinview.h"

namespace {

// One result column: its SQL, what a value and a NULL show, and its description.
struct TypeCase {
    // For SQLite a column definition such as "b0 BIT", for PostgreSQL an expression such as
    // "(-1)::int4 AS i". The tests cut name and type out of it at the blanks and the "::", so the
    // spacing matters.
    const char* column;
    const char* expected;
    const char* typeName;
    int typeCode;
};

// Expects the values in row 0 and the NULLs in row 1. The size checks come first because a failed
// ASSERT returns from here before any cell is indexed. Case i is list column i but record i + 1,
// as info counts columns from 1.
void ExpectColumns(const QList<QStringList>& rows, const QStringList& headers, const std::vector<ColumnInfo>& info,
                   const TypeCase* cases, int count)
{
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].column);
        EXPECT_EQ(rows[0][i], QString::fromUtf8(cases[i].expected));
        EXPECT_EQ(rows[1][i], QString());  // NULL: an empty cell in every type
        EXPECT_EQ(info[i + 1].name, headers[i]);
        EXPECT_EQ(info[i + 1].typeName, QString::fromLatin1(cases[i].typeName));
        EXPECT_EQ(info[i + 1].typeCode, QString::number(cases[i].typeCode));
        EXPECT_EQ(info[i + 1].nullable, QStringLiteral("Yes"));
    }
}

}  // namespace

class RunTypes : public RunBothPaths {};

TEST(RunTypeNames, EveryCodeOfTheTableAndUnknownOnes)
{
    const std::pair<int, const char*> names[] = {
        {1, "CHAR"}, {2, "NUMERIC"}, {3, "DECIMAL"}, {4, "INTEGER"}, {5, "SMALLINT"}, {6, "FLOAT"},
        {7, "REAL"}, {8, "DOUBLE"}, {12, "VARCHAR"}, {91, "DATE"}, {92, "TIME"}, {93, "TIMESTAMP"},
        {101, "INTERVAL_YEAR"}, {102, "INTERVAL_MONTH"}, {103, "INTERVAL_DAY"}, {104, "INTERVAL_HOUR"},
        {105, "INTERVAL_MINUTE"}, {106, "INTERVAL_SECOND"}, {107, "INTERVAL_YEAR_TO_MONTH"},
        {108, "INTERVAL_DAY_TO_HOUR"}, {109, "INTERVAL_DAY_TO_MINUTE"}, {110, "INTERVAL_DAY_TO_SECOND"},
        {111, "INTERVAL_HOUR_TO_MINUTE"}, {112, "INTERVAL_HOUR_TO_SECOND"}, {113, "INTERVAL_MINUTE_TO_SECOND"},
        {-11, "GUID"}, {-10, "WLONGVARCHAR"}, {-9, "WVARCHAR"}, {-8, "WCHAR"}, {-7, "BIT"}, {-6, "TINYINT"},
        {-5, "BIGINT"}, {-4, "LONGVARBINARY"}, {-3, "VARBINARY"}, {-2, "BINARY"}, {-1, "LONGVARCHAR"},
        {0, "UNKNOWN"}, {9, "UNKNOWN"}, {10, "UNKNOWN"}, {11, "UNKNOWN"}, {100, "UNKNOWN"}, {114, "UNKNOWN"},
        {-12, "UNKNOWN"}, {32767, "UNKNOWN"},
    };
    // The UNKNOWN codes sit in the gaps and just past the ends of the known ranges: 9 to 11
    // between 8 and 12, 100 and 114 around 101 to 113, -12 below -11. 32767 is the largest
    // SQLSMALLINT, so the cast changes none of the codes.
    for (const auto& [code, name] : names)
        EXPECT_EQ(COrrelinView::SqlTypeName(static_cast<SQLSMALLINT>(code)), QString::fromLatin1(name)) << code;
}

TEST(RunTextUtilities, IntegerDecimalAndCopy)
{
    EXPECT_EQ(IntToString(0), QStringLiteral("0"));
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(IntToString(-2147483647 - 1), QStringLiteral("-2147483648"));
    EXPECT_EQ(DoubleToString(2.675), QStringLiteral("2.67"));  // the binary value is just below
    // -0.125 is exact in binary, so this is a true tie, and it goes to the even digit: -0.12, not
    // -0.13.
    EXPECT_EQ(DoubleToString(-0.125), QStringLiteral("-0.12"));
    EXPECT_EQ(DoubleToString(1e20), QStringLiteral("100000000000000000000.00"));
    const QString text = QString::fromUtf8("Grüße");
    std::unique_ptr<char[]> copy(DuplicateString(text));
    // The literal is split because the e after \x9F would otherwise be read as part of the hex
    // escape.
    EXPECT_STREQ(copy.get(), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST_P(RunTypes, SqliteValuesShowAsTheConversionTableSays)
{
    const TypeCase cases[] = {
        {"i INTEGER", "-1", "INTEGER", 4},            // all 32 bits set
        {"i2 INTEGER", "-5", "INTEGER", 4},
        {"s SMALLINT", "32767", "SMALLINT", 5},
        {"ti TINYINT", "7", "TINYINT", -6},
        {"bi BIGINT", "9223372036854775807", "BIGINT", -5},
        {"b0 BIT", "No", "BIT", -7},
        {"b1 BIT", "Yes", "BIT", -7},
        {"bx BIT", "Yes", "BIT", -7},
        {"r REAL", "2.5", "DOUBLE", 8},              // SQL_DOUBLE: the driver's own text
        {"d DOUBLE", "1.0e+20", "DOUBLE", 8},
        {"tx TEXT", "h\xC3\xA9llo", "LONGVARCHAR", -1},
        {"vc VARCHAR(10)", "v", "VARCHAR", 12},
        {"ch CHAR(5)", "c", "VARCHAR", 12},      // this driver declares CHAR as VARCHAR
        {"da DATE", "2024-01-31", "DATE", 91},
        {"tm TIME", "13:45:00", "TIME", 92},
        {"ts TIMESTAMP", "2024-01-31 13:45:00", "TIMESTAMP", 93},
    };
    // One value per case, in the same order. 4294967295 is 2^32 - 1, which reads as -1 in 32
    // signed bits. In the BIT columns 1 and the text 'x' alike show Yes.
    const char* values = "4294967295, -5, 32767, 7, 9223372036854775807, 0, 1, 'x', 2.5, 1e20, 'h\xC3\xA9llo', 'v', 'c', "
                         "'2024-01-31', '13:45:00', '2024-01-31 13:45:00'";
    QStringList definitions, nulls;
    for (const TypeCase& c : cases) {
        definitions << QString::fromLatin1(c.column);
        nulls << QStringLiteral("NULL");
    }
    // k only puts the values before the NULLs and is not selected. One arg() call with all three
    // strings fills the places in a single pass, so nothing inside a value can be taken for a
    // place marker.
    ConnectSqlite(QStringLiteral("CREATE TABLE t (k INTEGER, %1);\nINSERT INTO t VALUES (1, %2);\n"
                                 "INSERT INTO t VALUES (2, %3);\n")
                      .arg(definitions.join(u','), QString::fromUtf8(values), nulls.join(u',')));
    QStringList columns;
    for (const TypeCase& c : cases)
        columns << QString::fromLatin1(c.column).section(u' ', 0, 0);
    Run(QStringLiteral("SELECT %1 FROM t ORDER BY k").arg(columns.join(u',')));
    EXPECT_EQ(Headers(), columns);
    EXPECT_EQ(ColumnCount(), QString::number(columns.size()));
    EXPECT_EQ(RowCount(), QStringLiteral("2"));
    ExpectColumns(Rows(), Headers(), view->m_columnInfo, cases, static_cast<int>(std::size(cases)));
    EXPECT_EQ(Messages(), QString());
}

TEST_P(RunTypes, SqliteBitInTheFirstColumn)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE flags (f BIT, n INTEGER);\n"
                                 "INSERT INTO flags VALUES (0, 1);\nINSERT INTO flags VALUES (2, 2);\n"
                                 "INSERT INTO flags VALUES (1, 3);\nINSERT INTO flags VALUES (NULL, 4);\n"));
    Run(QStringLiteral("SELECT f, n FROM flags ORDER BY n"));
    // A value other than zero is Yes, so 2 counts as well as 1. NULL is an empty cell, not No.
    EXPECT_EQ(Rows(), (QList<QStringList>{{"No", "1"}, {"Yes", "2"}, {"Yes", "3"}, {"", "4"}}));
}

TEST_P(RunTypes, PostgresqlValuesShowAsTheConversionTableSays)
{
    ORRELIN_REQUIRE_PG();
    // Booleans as the driver's SQL_BIT rather than text.
    ConnectPg({{"BoolsAsChar", "0"}});
    // NUMERIC, REAL and FLOAT show two decimals, so 12345678.9 becomes 12345678.90, while the
    // DOUBLE of the SQLite test keeps the driver's text. char(4) pads 'ab', and the two blanks
    // stay in the cell.
    const TypeCase cases[] = {
        {"1.005::numeric(10,3) AS n", "1.00", "NUMERIC", 2},    // 1.005 as a double is just below
        {"2.675::numeric AS n2", "2.67", "NUMERIC", 2},
        {"-0.125::float4 AS r", "-0.12", "REAL", 7},
        {"3.14159::float8 AS f", "3.14", "FLOAT", 6},
        {"12345678.9::float8 AS f2", "12345678.90", "FLOAT", 6},
        {"(-1)::int4 AS i", "-1", "INTEGER", 4},
        {"2147483647::int4 AS i2", "2147483647", "INTEGER", 4},
        {"(-32768)::int2 AS s", "-32768", "SMALLINT", 5},
        {"9223372036854775807::int8 AS bi", "9223372036854775807", "BIGINT", -5},
        {"'true'::bool AS bt", "Yes", "BIT", -7},
        {"'false'::bool AS bf", "No", "BIT", -7},
        {"'t\xC3\xA9xt'::text AS tx", "t\xC3\xA9xt", "LONGVARCHAR", -1},
        {"'v'::varchar(10) AS vc", "v", "VARCHAR", 12},
        {"'ab'::char(4) AS ch", "ab  ", "CHAR", 1},
        {"'2024-02-29'::date AS da", "2024-02-29", "DATE", 91},
        {"'23:59:58'::time AS tm", "23:59:58", "TIME", 92},
        {"'2024-02-29 23:59:58'::timestamp AS ts", "2024-02-29 23:59:58", "TIMESTAMP", 93},
    };
    QStringList values, nulls;
    for (const TypeCase& c : cases) {
        const QString column = QString::fromUtf8(c.column);
        values << column;
        // From "1.005::numeric(10,3) AS n" this takes "numeric(10,3)", and the last word gives the
        // name, which makes "NULL::numeric(10,3) AS n". The cast keeps the NULL in the same type
        // as the value above it.
        const QString type = column.section(QStringLiteral("::"), 1).section(u' ', 0, 0);
        nulls << QStringLiteral("NULL::%1 AS %2").arg(type, column.section(u' ', -1));
    }
    Run(QStringLiteral("SELECT %1 UNION ALL SELECT %2").arg(values.join(u','), nulls.join(u',')));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(RowCount(), QStringLiteral("2"));
    ExpectColumns(Rows(), Headers(), view->m_columnInfo, cases, static_cast<int>(std::size(cases)));

    // Without the numeric of unknown precision (whose text may be of any length, so read
    // cell by cell), every other column takes the rowset path too.
    std::vector<TypeCase> narrow;
    QStringList narrowValues, narrowNulls;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Matches n2 alone, since numeric(10,3) has its precision between the type and AS. So 17
        // cases become 16, which the assert after the loop confirms.
        if (QString::fromUtf8(cases[i].column).contains(u"::numeric AS"))
            continue;
        narrow.push_back(cases[i]);
        narrowValues << values[i];
        narrowNulls << nulls[i];
    }
    ASSERT_EQ(narrow.size() + 1, std::size(cases));
    Run(QStringLiteral("SELECT %1 UNION ALL SELECT %2").arg(narrowValues.join(u','), narrowNulls.join(u',')));
    EXPECT_EQ(Messages(), QString());
    ExpectColumns(Rows(), Headers(), view->m_columnInfo, narrow.data(), static_cast<int>(narrow.size()));
}

TEST_P(RunTypes, PostgresqlUpdateThatMatchesNothingIsNoErrorAndNotNullIsDescribed)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    // A temporary table belongs to its session, so the statements that follow must share this one
    // connection.
    Run(QStringLiteral("CREATE TEMPORARY TABLE run_scratch (v integer NOT NULL, w text)"));
    EXPECT_EQ(Messages(), QString());
    // The table is still empty here. ODBC lets a driver answer such an UPDATE with SQL_NO_DATA,
    // which is not an error and must bring neither message nor beep.
    Run(QStringLiteral("UPDATE run_scratch SET v = 1 WHERE v = 2"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(recorder.beeps, 0);
    EXPECT_EQ(ColumnCount(), QStringLiteral("0"));
    EXPECT_EQ(RowCount(), QStringLiteral("0"));
    Run(QStringLiteral("INSERT INTO run_scratch VALUES (5, NULL)"));
    Run(QStringLiteral("SELECT v, w FROM run_scratch"));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"5", ""}}));
    EXPECT_EQ(view->m_columnInfo[1].nullable, QStringLiteral("No"));
    EXPECT_EQ(view->m_columnInfo[2].nullable, QStringLiteral("Yes"));
}

ORRELIN_BOTH_FETCH_PATHS(RunTypes);
