// What shows alike on every driver: an unsigned column unsigned, a decimal wider than a
// double's digits with its own digits, and a statement longer than the translation buffer.

#include "query/run_fixture.h"

namespace {

class RunDrivers : public RunFixture {};

TEST_F(RunDrivers, SqliteColumnDeclaredUnsignedShowsUnsigned)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE t (u INTEGER UNSIGNED, s INTEGER);\n"
                                 "INSERT INTO t VALUES (4294967295, 4294967295);\n"));
    Run(QStringLiteral("SELECT u, s FROM t"));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"4294967295", "-1"}}));
}

TEST_F(RunDrivers, PostgresqlWideNumericKeepsItsDigits)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    Run(QStringLiteral("SELECT 12345678901234567.89::numeric(20,2) AS a, 1234567890123456.125::numeric AS b, "
                       "(-0.005)::numeric AS c, 0.125::numeric(30,3) AS d, 2.675::numeric AS e, "
                       "123456789012345000000::numeric AS f"));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(Rows(), (QList<QStringList>{{"12345678901234567.89", "1234567890123456.12", "-0.01", "0.12", "2.67",
                                           "123456789012345000000.00"}}));
}

// A numeric's text of 399, 400 and 401 bytes against the 400-byte buffer it is read into:
// from 400 bytes on the buffer cuts it, and its last digit (beyond an exact half in what
// the buffer kept) is read after it and rounds up.
TEST_F(RunDrivers, PostgresqlNumericWhoseTextFillsItsBufferRoundsOnItsLastDigit)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    const QString head = QStringLiteral("1234567890123456.125");
    QStringList columns;
    for (const int length : {399, 400, 401}) {
        const QString text = head + QString(length - head.size() - 1, u'0') + u'1';
        columns.append(QStringLiteral("'%1'::numeric AS n%2").arg(text).arg(length));
    }
    Run(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(Rows(), (QList<QStringList>{{"1234567890123456.13", "1234567890123456.13", "1234567890123456.13"}}));
}

// The statement's translation does not fit the 4096-byte buffer from 4096 bytes on; the
// SQLite driver then reports the length it wrote (4095), not the whole length. Each runs
// as typed, whole, and stays in the box.
TEST_F(RunDrivers, StatementsAroundTheTranslationBufferRunWhole)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE t (a INTEGER);"));
    for (const int length : {4094, 4095, 4096, 4097, 5000}) {
        SCOPED_TRACE(length);
        // "SELECT length('" and "')" around the literal.
        const int literal = length - 17;
        const QString sql = QStringLiteral("SELECT length('%1')").arg(QString(literal, u'x'));
        ASSERT_EQ(sql.size(), length);
        Run(sql);
        EXPECT_EQ(Messages(), QString());
        EXPECT_EQ(Rows(), (QList<QStringList>{{QString::number(literal)}}));
        EXPECT_EQ(QueryText(), sql);
    }
}

}  // namespace
