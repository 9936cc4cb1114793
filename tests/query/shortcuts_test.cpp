// Return All Rows, Columns..., Sprocs... and Clear on the query form of the started
// program, and how a table name is written into a statement.

#include "support/programfixture.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "query/namequoting.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/pgscratchdatabase.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <memory>
#include <utility>
#include <ostream>
#include <string>

namespace {

// --- writing a name into a statement -------------------------------------------------------

TEST(NameQuoting, PlainNamesStayBareOthersAreDelimited)
{
    // Five ways of delimiting, each paired below with the names that show its rule. The two given
    // SQL_IC_LOWER or SQL_IC_UPPER stand for servers that fold bare names, so there a name in the
    // other case needs its delimiters although its characters are plain.
    const CNameQuoting brackets;                                            // the form's own
    const CNameQuoting sqlite(CNameQuoting::SquareBrackets, "\"");          // brackets, and " for "]"
    const CNameQuoting pg(CNameQuoting::QuoteCharacter, "\"", SQL_IC_LOWER);
    const CNameQuoting upper(CNameQuoting::QuoteCharacter, "\"", SQL_IC_UPPER);
    const CNameQuoting ticks(CNameQuoting::QuoteCharacter, "`");
    // Each row is a quoter, a name and the exact spelling wanted. With brackets a closing "]" is
    // doubled, so a]b becomes [a]]b]. The sqlite quoter keeps brackets for a plain blank or "$"
    // but turns to its quote character when the name holds "]", ";" or "?", and then doubles that
    // character instead. An empty name stays empty, without delimiters. The literals split before
    // "e" end the hex escape there; joined, "\x9Fe" would be read as one escape.
    const struct {
        const CNameQuoting* quoting;
        const char* name;
        const char* spelled;
    } cases[] = {
        {&brackets, "Customers", "Customers"},
        {&brackets, "order_2", "order_2"},
        {&brackets, "_x", "_x"},
        {&brackets, "Sheet1$", "[Sheet1$]"},
        {&brackets, "Order Details", "[Order Details]"},
        {&brackets, "x;DELETE/**/FROM/**/keep", "[x;DELETE/**/FROM/**/keep]"},
        {&brackets, "a]b", "[a]]b]"},
        {&brackets, "x];DROP TABLE keep;--", "[x]];DROP TABLE keep;--]"},
        {&brackets, "2nd", "[2nd]"},
        {&brackets, "Gr\xC3\xB6\xC3\x9F" "e", "[Gr\xC3\xB6\xC3\x9F" "e]"},
        {&brackets, "a-b", "[a-b]"},
        {&brackets, "", ""},
        {&sqlite, "Order Details", "[Order Details]"},
        {&sqlite, "Sheet1$", "[Sheet1$]"},
        {&sqlite, "Gr\xC3\xB6\xC3\x9F" "e Tabelle", "[Gr\xC3\xB6\xC3\x9F" "e Tabelle]"},
        {&sqlite, "we]ird", "\"we]ird\""},
        {&sqlite, "x;DELETE/**/FROM/**/keep", "\"x;DELETE/**/FROM/**/keep\""},
        {&sqlite, "a?b", "\"a?b\""},
        {&sqlite, "a\"]b", "\"a\"\"]b\""},
        {&pg, "customers", "customers"},
        {&pg, "Customers", "\"Customers\""},
        {&pg, "Order Details", "\"Order Details\""},
        {&pg, "say \"hi\"", "\"say \"\"hi\"\"\""},
        {&pg, "a]b", "\"a]b\""},
        {&upper, "CUSTOMERS", "CUSTOMERS"},
        {&upper, "Customers", "\"Customers\""},
        {&ticks, "Order Details", "`Order Details`"},
        {&ticks, "a`b", "`a``b`"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since the rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quoting->Quote(QString::fromUtf8(c.name)), QString::fromUtf8(c.spelled));
    }
}

// The connection's own answers choose the delimiters: a data source without quoted names
// (its quote character empty or a blank) and a bracket dialect get brackets, any other its
// quote character.
TEST(NameQuoting, TheDriversAnswersChooseTheDelimiters)
{
    OdbcFixture::InstallDrivers();
    // The file has to exist before the cases run: NoCreat=1 in the connection string keeps the
    // SQLite driver from making one.
    const QString database = OdbcFixture::MakeSqliteDatabase(QStringLiteral("CREATE TABLE t(a);"));
    ASSERT_FALSE(database.isEmpty());
    // The rules are appended to the connection string, and the same name is then quoted from what
    // the connection answers. With the DBMS name "Other" the quote character alone decides; the
    // last row has a usable quote character and still wants brackets, so there the DBMS name
    // outweighs it. The braces in "{ }" keep the single blank as a value of the connection string.
    const struct {
        const char* rules;
        const char* spelled;
    } cases[] = {
        {"", "[Order Details]"},  // SQLite's own answers
        {"FaultDbmsName=Other;FaultQuoteChar=\"", "\"Order Details\""},
        {"FaultDbmsName=Other;FaultQuoteChar=`", "`Order Details`"},
        {"FaultDbmsName=Other;FaultQuoteChar={ }", "[Order Details]"},
        {"FaultDbmsName=Other;FaultQuoteChar=", "[Order Details]"},
        {"FaultDbmsName=Other;FaultQuoteChar=[", "[Order Details]"},
        {"FaultDbmsName=Microsoft SQL Server;FaultQuoteChar=\"", "[Order Details]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        // All three values go into one arg call, which fills the placeholders in a single pass, so
        // nothing inside a value is read as a placeholder.
        OdbcSession session(QStringLiteral("DRIVER={%1};Database=%2;NoCreat=1;%3")
                                .arg(QLatin1String(OdbcFixture::FAULT_DRIVER), database, QLatin1String(c.rules)));
        ASSERT_TRUE(session.IsOpen());
        EXPECT_EQ(CNameQuoting::ForConnection(session.Handle()).Quote(QStringLiteral("Order Details")),
                  QString::fromUtf8(c.spelled));
    }
}

// The room needed is 14 bytes for "SELECT * FROM ", the name as Quote spells it in UTF-8, and the
// closing NUL. The cases come in pairs on either side of that limit: plain, delimited, with
// doubled brackets, and with characters of two bytes.
TEST(NameQuoting, StatementThatDoesNotFitIsNotWrittenPastTheBuffer)
{
    constexpr std::size_t kSize = 256;
    // Bytes behind the size that FormatSelectAll is told about. They belong to the test's array,
    // so a write past the size can be seen here instead of damaging something else.
    constexpr std::size_t kGuard = 64;
    const CNameQuoting brackets;
    // Delimiters count towards the limit. 238 letters and a blank make 239 characters, 241 with
    // brackets, and 14 + 241 + 1 is exactly 256; one more letter makes 257. 120 closing brackets
    // double to 240, and 14 + 1 + 240 + 1 + 1 is 257 as well.
    const struct {
        QString name;
        bool fits;
    } cases[] = {
        {QString(241, u'a'), true},                  // "SELECT * FROM " + 241 + NUL = 256
        {QString(242, u'a'), false},
        {QString(238, u'a') + u' ', true},           // with the brackets: 239 characters
        {QString(239, u'a') + u' ', false},
        {QString(119, u']'), true},                  // doubled: 15 + 238 + 1, and NUL
        {QString(120, u']'), false},
        {QString(119, QChar(0x00E9)), true},         // two bytes each in UTF-8
        {QString(120, QChar(0x00E9)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        char buffer[kSize + kGuard];
        // The fill is not zero, so even a lone NUL written one byte too far changes the guard.
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(brackets.FormatSelectAll(c.name, buffer, kSize), c.fits);
        for (std::size_t i = kSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x5A) << "written at " << i;
        // A statement that fits must be whole, delimiters included. One that does not must leave
        // an empty string, never a cut-off statement that could still name some other table.
        if (c.fits)
            EXPECT_EQ(QString::fromUtf8(buffer), "SELECT * FROM " + brackets.Quote(c.name));
        else
            EXPECT_EQ(buffer[0], '\0');
    }
}

// --- the form's shortcuts --------------------------------------------------------------------

// Names built to end the quoting of a literal or of a name in the driver's own catalog
// statements; bare, each would reach the table x and then empty keep.
const char* const kHostileNames[] = {
    "x'); DELETE FROM keep; --",
    "x\\'); DELETE FROM keep; --",
    "x\"; DELETE FROM keep; -- x",
    "x`; DELETE FROM keep; -- x",
    "x]; DELETE FROM keep; --",
};

// Checks shared by the SQLite and the server tests. A test first creates its tables, then starts
// the program on them, then calls the Expect methods, which press the form's controls and read
// back the box, the lists and the message boxes. Where a method takes checkConnection, the tables
// must include "keep" with exactly two rows.
class Shortcuts : public ProgramFixture {
protected:
    // The pointers are borrowed: whatever they point to must live until ExpectAllRows has
    // returned.
    struct AllRowsCase {
        const char* table;
        const char* statement;
        const char* row;
    };

    // Return All Rows for each table in turn: the statement replaces the query box, runs at
    // once and lists the table's one row; the table "keep" keeps its rows.
    void ExpectAllRows(const QList<AllRowsCase>& cases, const QString& checkConnection)
    {
        for (const AllRowsCase& c : cases) {
            SCOPED_TRACE(c.table);
            // A known text that differs from every expected statement, so the comparison after the
            // click shows that the box was really replaced.
            view->m_editQuery->SetWindowText("SELECT 1");
            // Setting the text may have marked the document as modified. Cleared here, a flag
            // found set at the end of the pass was set after this line.
            doc->SetModifiedFlag(FALSE);
            ChooseTable(QString::fromUtf8(c.table));
            Click(IDC_RETURN_ALL_ROWS);
            EXPECT_EQ(view->m_editQuery->GetWindowText(), QString::fromUtf8(c.statement));
            // The whole list is compared, so a row from another table or a second row fails too.
            EXPECT_EQ(ResultRows(), QStringList({QString::fromUtf8(c.row)}));
            EXPECT_EQ(Messages(), "");
            EXPECT_TRUE(doc->IsModified());
        }
        EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
        // A session apart from the program's own counts the rows as the database holds them. Had a
        // name broken out of its delimiters and run its DELETE, the count would be "0\n".
        OdbcSession check(checkConnection);
        EXPECT_EQ(check.Query("SELECT count(*) FROM keep"), "2\n");
    }

    // The table name is a search pattern to the driver, in which "_" and "%" match any
    // character(s): Columns... on such a name lists the columns of that table only. Each
    // table of kPatternTables has one column named after it.
    void ExpectColumnsOfThatTableOnly()
    {
        // Read as patterns, "a_b" would also match axb, and "a%" would match every table in
        // kPatternTables, so an unescaped name shows up as extra columns.
        for (const auto& c : {std::pair{"a_b", "of_a_b"}, std::pair{"a%", "of_a_percent"}}) {
            SCOPED_TRACE(c.first);
            // Columns... leaves the table view in front, so the second pass has to go back to the
            // form before it can choose a table.
            Trigger(ID_VIEW_QUERYVIEW);
            ChooseTable(c.first);
            Click(int(ID_COLUMNS));
            const QStringList rows = Rows();
            QStringList columns;
            // The column's name is the text before the first "|" of a row.
            for (const QString& row : rows)
                columns += row.section(u'|', 0, 0);
            EXPECT_EQ(columns, QStringList({c.second}));
        }
        EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
    }

    // Columns... and then the statistics of each table of kHostileNames: the table's own
    // column and unique index, no other table's; the table "keep" keeps its rows.
    void ExpectColumnsAndStatisticsOfThatTableOnly(const QString& checkConnection)
    {
        // The index ties each name to its column: the table of kHostileNames[k] has the single
        // column of_k, so the column listed tells which table the driver read.
        for (int k = 0; k < int(std::size(kHostileNames)); ++k) {
            const QString name = QString::fromUtf8(kHostileNames[k]);
            SCOPED_TRACE(kHostileNames[k]);
            Trigger(ID_VIEW_QUERYVIEW);
            ChooseTable(name);
            Click(int(ID_COLUMNS));
            QStringList columns;
            for (const QString& row : Rows())
                columns += row.section(u'|', 0, 0);
            EXPECT_EQ(columns, QStringList({QStringLiteral("of_%1").arg(k)}));
            // The statistics command takes its table from m_strTable, so the name must have
            // arrived there unaltered before the command is sent.
            EXPECT_EQ(view->m_strTable, name);
            // Statistics swap the views as Columns... did: from the query view again.
            Trigger(ID_VIEW_QUERYVIEW);
            frame->SendCommand(ID_VIEW_STATISTICS);
            ASSERT_EQ(frame->GetActiveView(), tableView);
            const QStringList statistics = Rows();
            // Without this, an empty list would pass the loop below with nothing compared.
            EXPECT_FALSE(statistics.isEmpty());
            // The table's name is cut off at the first "|", which works because no name in
            // kHostileNames contains one. A name added there must keep to that.
            for (const QString& row : statistics)
                EXPECT_EQ(row.section(u'|', 0, 0), name);
            EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
            // Emptied in each pass, so a message box is reported under the name that raised it.
            recorder.Clear();
        }
        OdbcSession check(checkConnection);
        EXPECT_EQ(check.Query("SELECT count(*) FROM keep"), "2\n");
    }
};

// Table and column names for ExpectColumnsOfThatTableOnly.
const char* const kPatternTables[][2] = {
    {"a_b", "of_a_b"}, {"axb", "of_axb"}, {"a%", "of_a_percent"}, {"a%z", "of_a_percent_z"}};

// Each row's text tells which table it came from, so reading the wrong table shows in the result.
// The table "keep" has the two rows that ExpectAllRows counts at the end.
const char kSqliteTables[] =
    "CREATE TABLE Customers (v TEXT); INSERT INTO Customers VALUES ('customers row');"
    "CREATE TABLE \"Order Details\" (v TEXT); INSERT INTO \"Order Details\" VALUES ('details row');"
    "CREATE TABLE \"Sheet1$\" (v TEXT); INSERT INTO \"Sheet1$\" VALUES ('sheet row');"
    "CREATE TABLE \"we]ird\" (v TEXT); INSERT INTO \"we]ird\" VALUES ('weird row');"
    // Bare, this name would select from x and then empty keep.
    "CREATE TABLE x (v TEXT); INSERT INTO x VALUES ('x row');"
    "CREATE TABLE \"x;DELETE/**/FROM/**/keep\" (v TEXT); INSERT INTO \"x;DELETE/**/FROM/**/keep\" VALUES ('odd row');"
    "CREATE TABLE keep (v TEXT); INSERT INTO keep VALUES ('kept'), ('kept too');";

TEST_F(Shortcuts, ReturnAllRowsOnSqlite)
{
    StartSqlite(kSqliteTables);
    // The spellings follow the sqlite quoter of the first test: brackets where they are enough,
    // double quotes for a name with "]" or ";".
    ExpectAllRows({{"Customers", "SELECT * FROM Customers", "customers row"},
                   {"Order Details", "SELECT * FROM [Order Details]", "details row"},
                   {"Sheet1$", "SELECT * FROM [Sheet1$]", "sheet row"},
                   {"we]ird", "SELECT * FROM \"we]ird\"", "weird row"},
                   // The driver would refuse ";" inside brackets: only quotes hide it.
                   {"x;DELETE/**/FROM/**/keep", "SELECT * FROM \"x;DELETE/**/FROM/**/keep\"", "odd row"}},
                  OdbcFixture::SqliteConnectionString(databasePath));
}

// The table of kHostileNames[k] has the column of_k with a unique index, and one row.
TEST_F(Shortcuts, HostileNamesReachTheirOwnTableOnSqlite)
{
    // The table x gives a statement that escapes its quoting something to select from, and "keep"
    // something to lose. Without them such a statement might simply fail and leave no trace of the
    // DELETE.
    QString sql = QStringLiteral("CREATE TABLE x (of_x INTEGER UNIQUE); INSERT INTO x VALUES (0);"
                                 "CREATE TABLE keep (v TEXT); INSERT INTO keep VALUES ('kept'), ('kept too');");
    QList<AllRowsCase> cases;
    QList<QByteArray> statements;
    QList<QByteArray> values;
    for (int k = 0; k < int(std::size(kHostileNames)); ++k) {
        // The test doubles the quotes itself rather than through CNameQuoting, so the expected
        // statement does not depend on the code under test.
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(kHostileNames[k]).replace("\"", "\"\""));
        // The arg calls are chained, so the second one also scans the name put in by the first.
        // That does no harm as long as no name in kHostileNames has a "%" followed by a digit.
        sql += QStringLiteral("CREATE TABLE %1 (of_%2 INTEGER); CREATE UNIQUE INDEX u_%2 ON %1 (of_%2);"
                              "INSERT INTO %1 VALUES (%2);")
                   .arg(quoted)
                   .arg(k);
        // The lists own the bytes that the cases point to.
        statements += ("SELECT * FROM " + quoted).toUtf8();
        values += QByteArray::number(k);
    }
    // The cases are built only when both lists are complete. They hold bare pointers into the byte
    // arrays, so neither list may be changed from here on, and both must outlive ExpectAllRows.
    for (int k = 0; k < int(std::size(kHostileNames)); ++k)
        cases += {kHostileNames[k], statements[k].constData(), values[k].constData()};
    StartSqlite(sql);
    // Delimited by double quotes, each a doubled one inside.
    ExpectAllRows(cases, OdbcFixture::SqliteConnectionString(databasePath));
    // This must come after ExpectAllRows: it ends with the table view in front, and ExpectAllRows
    // does not switch back to the form itself.
    ExpectColumnsAndStatisticsOfThatTableOnly(OdbcFixture::SqliteConnectionString(databasePath));
}

// --- Return All Rows on the database servers ----------------------------------------------

enum class Server { Postgres, MariaDb };

// Supplies the last part of the test's name. Googletest does not allow blanks or punctuation
// there, so the names are plain words.
std::string ServerName(const ::testing::TestParamInfo<Server>& info)
{
    return info.param == Server::Postgres ? "Postgres" : "MariaDb";
}

// Googletest finds this through the namespace of Server and prints the word in its messages;
// without it a scoped enum would appear as raw bytes. It has to stay in the same namespace as the
// enum.
void PrintTo(Server server, std::ostream* os)
{
    *os << (server == Server::Postgres ? "Postgres" : "MariaDb");
}

// A database of the test's own on the server, holding the test database's "Order Details"
// with its rows, dropped again at the end.
class ScratchDatabase final {
public:
    // A constructor cannot use the ASSERT macros' early return to tell the test about a failure,
    // so an empty Name() does it instead. Tests must check the name before they use the connection
    // string.
    explicit ScratchDatabase(Server server) : m_server(server)
    {
        // On PostgreSQL the database belongs to m_pg, and the destructor body below leaves it
        // alone.
        if (server == Server::Postgres) {
            m_pg = std::make_unique<PgScratchDatabase>();
            m_name = m_pg->Name();
            return;
        }
        const QString name = OdbcFixture::UniqueName(QStringLiteral("scratch"));
        const QString shared = OdbcFixture::MariaDb().database;
        OdbcSession admin(OdbcFixture::MariaDbConnectionString());
        // The statements run in order and the first failure stops the rest; m_name is set only
        // when all three have succeeded. CREATE TABLE ... LIKE copies the columns and indexes but
        // no rows, hence the INSERT after it.
        if (admin.Exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(name))
            && admin.Exec(QStringLiteral("CREATE TABLE %1.`Order Details` LIKE %2.`Order Details`").arg(name, shared))
            && admin.Exec(QStringLiteral("INSERT INTO %1.`Order Details` SELECT * FROM %2.`Order Details`")
                              .arg(name, shared)))
            m_name = name;
    }
    ~ScratchDatabase()
    {
        // The admin session of the constructor is long closed, so a temporary one is opened just
        // for the drop. An empty name means there is nothing recorded to drop.
        if (m_server == Server::MariaDb && !m_name.isEmpty())
            OdbcSession(OdbcFixture::MariaDbConnectionString()).Exec("DROP DATABASE IF EXISTS " + m_name);
    }
    // Not copyable: two objects with one name would both try to drop the same database.
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& Name() const { return m_name; }
    QString ConnectionString() const
    {
        // m_pg is null for MariaDB, so the server has to be tested before it is used.
        return m_server == Server::Postgres ? m_pg->ConnectionString()
                                            : OdbcFixture::MariaDbConnectionString(true, m_name);
    }
    // `name` as the server's own SQL delimits it, for setting up.
    QString Delimited(QString name) const
    {
        const QString quote = m_server == Server::Postgres ? QStringLiteral("\"") : QStringLiteral("`");
        // Doubles the server's own quote character and leaves the other one as it is. For MariaDB,
        // a`b becomes `a``b`, while a double quote inside stays single. The name is passed by
        // value because replace changes it in place.
        return quote + name.replace(quote, quote + quote) + quote;
    }

private:
    Server m_server;
    std::unique_ptr<PgScratchDatabase> m_pg;
    QString m_name;
};

// Runs each test once per server. The parameter decides which server is required, where the
// scratch database is made and how the program is started, and these must agree.
class ServerShortcuts : public Shortcuts, public ::testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        // The base set-up comes first; then only the server named by the parameter is required,
        // not both.
        Shortcuts::SetUp();
        if (GetParam() == Server::Postgres)
            ORRELIN_REQUIRE_PG();
        else
            ORRELIN_REQUIRE_MARIADB();
    }

    void StartOn(const QString& database)
    {
        if (GetParam() == Server::Postgres)
            StartPg(database);
        else
            StartMariaDb(database);
    }
};

TEST_P(ServerShortcuts, ReturnAllRowsDelimitsNamesAsTheServerReadsThem)
{
    // The statement wanted differs by server, the row does not. The last two names differ only in
    // case and exist side by side, so their rows show whether a name was folded on its way to the
    // server.
    const struct {
        const char* table;
        const char* pg;
        const char* mariaDb;
        const char* row;
    } names[] = {
        {"x;DELETE/**/FROM/**/keep", "SELECT * FROM \"x;DELETE/**/FROM/**/keep\"",
         "SELECT * FROM `x;DELETE/**/FROM/**/keep`", "odd row"},
        // Either server's closing quote inside a name is doubled, so it ends nothing.
        {"x\"; DELETE FROM keep; -- x", "SELECT * FROM \"x\"\"; DELETE FROM keep; -- x\"",
         "SELECT * FROM `x\"; DELETE FROM keep; -- x`", "quote row"},
        {"x`; DELETE FROM keep; -- x", "SELECT * FROM \"x`; DELETE FROM keep; -- x\"",
         "SELECT * FROM `x``; DELETE FROM keep; -- x`", "tick row"},
        {"Sheet1$", "SELECT * FROM \"Sheet1$\"", "SELECT * FROM `Sheet1$`", "sheet row"},
        // Inside the quotes a "?" is no parameter marker.
        {"a?b", "SELECT * FROM \"a?b\"", "SELECT * FROM `a?b`", "mark row"},
        // Bare, PostgreSQL would fold the name and read the other table; MariaDB's table
        // names keep their case.
        {"MixedCase", "SELECT * FROM \"MixedCase\"", "SELECT * FROM MixedCase", "mixed row"},
        {"mixedcase", "SELECT * FROM mixedcase", "SELECT * FROM mixedcase", "lower row"},
    };
    ScratchDatabase scratch(GetParam());
    ASSERT_FALSE(scratch.Name().isEmpty());
    QList<AllRowsCase> cases;
    {
        // The inner block closes this session before the program starts on the database.
        OdbcSession setup(scratch.ConnectionString());
        // Bare, "x;..." would select from x and then empty keep.
        for (const char* sql : {"CREATE TABLE x (v varchar(20))", "INSERT INTO x VALUES ('x row')",
                                "CREATE TABLE keep (v varchar(20))", "INSERT INTO keep VALUES ('kept'), ('kept too')"})
            ASSERT_TRUE(setup.Exec(sql)) << sql;
        for (const auto& n : names) {
            const QString table = scratch.Delimited(QString::fromUtf8(n.table));
            ASSERT_TRUE(setup.Exec(QStringLiteral("CREATE TABLE %1 (v varchar(20))").arg(table))) << n.table;
            ASSERT_TRUE(setup.Exec(QStringLiteral("INSERT INTO %1 VALUES ('%2')").arg(table, n.row))) << n.table;
            // These pointers are to string literals, so unlike the cases in the hostile-name tests
            // they need no list to keep them alive.
            cases += {n.table, GetParam() == Server::Postgres ? n.pg : n.mariaDb, n.row};
        }
    }
    StartOn(scratch.Name());
    ExpectAllRows(cases, scratch.ConnectionString());

    // Checked apart from the cases above because this table, copied from the test database, has
    // three rows, and ExpectAllRows compares with a single one.
    ChooseTable("Order Details");
    Click(IDC_RETURN_ALL_ROWS);
    EXPECT_EQ(view->m_editQuery->GetWindowText(),
              GetParam() == Server::Postgres ? "SELECT * FROM \"Order Details\"" : "SELECT * FROM `Order Details`");
    EXPECT_EQ(ResultRows(), QStringList({"10248|1|12|0.00", "10248|2|10|0.10", "10249|3|5|0.00"}));
    EXPECT_EQ(Messages(), "");
}

TEST_P(ServerShortcuts, ColumnsOfANameWithPatternCharacters)
{
    ScratchDatabase scratch(GetParam());
    ASSERT_FALSE(scratch.Name().isEmpty());
    {
        OdbcSession setup(scratch.ConnectionString());
        // Both values go into one arg call, so a "%" in a table's name is never looked at as a
        // placeholder. The column names are plain and need no delimiters.
        for (const auto& table : kPatternTables)
            ASSERT_TRUE(setup.Exec(QStringLiteral("CREATE TABLE %1 (%2 int)").arg(scratch.Delimited(table[0]), table[1])));
    }
    StartOn(scratch.Name());
    ExpectColumnsOfThatTableOnly();
}

// The same checks as on SQLite, but each statement is sent by itself, and the expected spelling
// comes from Delimited, so it has the quote character of the server under test.
TEST_P(ServerShortcuts, HostileNamesReachTheirOwnTable)
{
    ScratchDatabase scratch(GetParam());
    ASSERT_FALSE(scratch.Name().isEmpty());
    QList<AllRowsCase> cases;
    QList<QByteArray> statements;
    QList<QByteArray> values;
    {
        OdbcSession setup(scratch.ConnectionString());
        for (const char* sql : {"CREATE TABLE x (of_x int UNIQUE)", "INSERT INTO x VALUES (0)",
                                "CREATE TABLE keep (v varchar(20))", "INSERT INTO keep VALUES ('kept'), ('kept too')"})
            ASSERT_TRUE(setup.Exec(sql)) << sql;
        for (int k = 0; k < int(std::size(kHostileNames)); ++k) {
            const QString table = scratch.Delimited(QString::fromUtf8(kHostileNames[k]));
            ASSERT_TRUE(setup.Exec(QStringLiteral("CREATE TABLE %1 (of_%2 int)").arg(table).arg(k)));
            // The number of a placeholder decides what fills it, not its position: %1 is the table
            // although %2 stands before it.
            ASSERT_TRUE(setup.Exec(QStringLiteral("CREATE UNIQUE INDEX u_%2 ON %1 (of_%2)").arg(table).arg(k)));
            ASSERT_TRUE(setup.Exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table).arg(k)));
            // Each server's own delimiters, a closing one inside doubled.
            statements += ("SELECT * FROM " + table).toUtf8();
            values += QByteArray::number(k);
        }
    }
    // Pointers into the finished lists, as in the SQLite test: statements and values stay
    // unchanged until the checks are done.
    for (int k = 0; k < int(std::size(kHostileNames)); ++k)
        cases += {kHostileNames[k], statements[k].constData(), values[k].constData()};
    StartOn(scratch.Name());
    // First the check that needs the form in front, then the one that moves between the views.
    ExpectAllRows(cases, scratch.ConnectionString());
    ExpectColumnsAndStatisticsOfThatTableOnly(scratch.ConnectionString());
}

// Every TEST_P above runs twice, with names such as
// Servers/ServerShortcuts.HostileNamesReachTheirOwnTable/MariaDb.
INSTANTIATE_TEST_SUITE_P(Servers, ServerShortcuts, ::testing::Values(Server::Postgres, Server::MariaDb), ServerName);

TEST_F(Shortcuts, ColumnsOfANameWithPatternCharactersOnSqlite)
{
    QString sql;
    for (const auto& table : kPatternTables)
        sql += QStringLiteral("CREATE TABLE \"%1\" (%2 INTEGER);").arg(table[0], table[1]);
    StartSqlite(sql);
    ExpectColumnsOfThatTableOnly();
}

TEST_F(Shortcuts, NameTooLongForTheStatementRunsNothing)
{
    // Both names are plain and get no delimiters. 14 + 241 + 1 fills 256 bytes exactly, and 242 is
    // one too many.
    const QString fits(241, u'a');
    const QString tooLong(242, u'b');
    // The table with the longer name exists as well, so only its length can be the reason for the
    // refusal.
    StartSqlite(QStringLiteral("CREATE TABLE %1 (v TEXT); INSERT INTO %1 VALUES ('long row');"
                               "CREATE TABLE %2 (v TEXT);")
                    .arg(fits, tooLong));
    ChooseTable(fits);
    Click(IDC_RETURN_ALL_ROWS);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT * FROM " + fits);
    EXPECT_EQ(ResultRows(), QStringList({"long row"}));

    // A marker: still in the box after the click, it shows that the refused statement did not
    // replace it, not even in part.
    view->m_editQuery->SetWindowText("SELECT 2");
    ChooseTable(tooLong);
    Click(IDC_RETURN_ALL_ROWS);
    EXPECT_EQ(BoxTexts(), QStringList({"Table Name Too Long For Return All Rows"}));
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT 2");
    EXPECT_EQ(ResultRows(), QStringList({"long row"}));  // nothing ran
}

TEST_F(Shortcuts, ReturnAllRowsWithAnEmptyTablesListRunsTheBareStatement)
{
    // A statement that creates no table, so the Tables list has nothing to offer.
    StartSqlite("PRAGMA user_version = 1;");
    ASSERT_EQ(view->m_comboTables->GetCount(), 0);
    Click(IDC_RETURN_ALL_ROWS);
    // Quote returns an empty name as it is, so the statement ends after FROM. It is run all the
    // same, and the driver's error goes to the Messages pane.
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT * FROM ");
    EXPECT_TRUE(Messages().contains("SQLSTATE")) << Messages().toStdString();
}

TEST_F(Shortcuts, ColumnsWithAnEmptyTablesListSaysSo)
{
    StartSqlite("PRAGMA user_version = 1;");
    // A leftover name, so the check below shows that the command cleared it rather than that it
    // was empty all along.
    view->m_strTable = "old";
    Click(int(ID_COLUMNS));
    EXPECT_EQ(BoxTexts(), QStringList({"Must Have Table Name In 'Tables' ComboBox"}));
    EXPECT_EQ(view->m_strTable, "");
    // The command stops before it changes the view or the document's catalog mode.
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_TABLES);
}

TEST_F(Shortcuts, SprocsWithoutAProcedureListSaysSoOnTheForm)
{
    const QString db = OdbcFixture::MakeSqliteDatabase("CREATE TABLE t (v TEXT);");
    ASSERT_FALSE(db.isEmpty());
    // The fault driver is set to lack the procedures call, which makes the program meet a data
    // source that cannot list them.
    OdbcFixture::AddFaultDataSource("noprocedures", db, {{"FaultMissing", "procedures"}});
    Start("noprocedures");
    Click(IDC_SPROCS);
    EXPECT_EQ(BoxTexts(), QStringList({"No Stored Procedures For This Database"}));
    EXPECT_EQ(recorder.boxes[0].caption, "Orrelin");
    // The message comes while the form is still in front; no empty table view is shown.
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(Shortcuts, ClearEmptiesTheQueryBoxAndGivesItTheFocus)
{
    StartSqlite("CREATE TABLE t (v TEXT);");
    // Qt reports a focus widget only while one of the application's windows is active.
    QApplication::setActiveWindow(frame);
    view->m_editQuery->SetWindowText("SELECT 1");
    ASSERT_TRUE(view->m_btnClear->isEnabled());
    // Moves the focus away from the query box, so that finding it there afterwards is the work of
    // Clear.
    view->m_comboTables->setFocus();
    Click(IDC_CLEAR);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "");
    EXPECT_FALSE(view->m_btnRun->isEnabled());
    EXPECT_FALSE(view->m_btnClear->isEnabled());
    // On a platform that did not activate the window there is no focus widget, and the check is
    // passed over.
    if (QApplication::focusWidget() != nullptr)
        EXPECT_EQ(QApplication::focusWidget(), view->m_editQuery);
}

// Return All Rows and Clear replace what was typed as one step of undo each: Ctrl+Z gives
// the text back exactly, CR LF and all.
TEST_F(Shortcuts, ReturnAllRowsAndClearAreUndoneToTheTypedText)
{
    StartSqlite("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('row');");
    // Holds all three line endings, CR LF, a lone CR and a lone LF, so an undo that evens them out
    // would not give back an equal text.
    const QString typed = QStringLiteral("SELECT v\r\nFROM t\rWHERE v <> ''\n");
    for (const int button : {int(IDC_RETURN_ALL_ROWS), int(IDC_CLEAR)}) {
        SCOPED_TRACE(button);
        view->m_editQuery->SetWindowText(typed);
        ChooseTable("t");
        Click(button);
        // Shows that the button changed the text; otherwise the comparison after the undo could
        // pass with nothing undone.
        ASSERT_NE(view->m_editQuery->GetWindowText(), typed);
        ASSERT_TRUE(view->m_editQuery->CanUndo());
        // Ctrl+Z in the query box, as the user presses it.
        view->m_editQuery->setFocus();
        // A single key press must bring back everything. If the button had made two steps, such as
        // a delete and an insert, the box would hold something in between.
        QTest::keyClick(view->m_editQuery, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(view->m_editQuery->GetWindowText(), typed);
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

}  // namespace
