// What shows alike on every driver: an unsigned column unsigned, and a decimal wider than a
// double's digits with its own digits.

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

}  // namespace
