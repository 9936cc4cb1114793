// What leaves the program is the value the driver gave: Copy and the three export formats
// against a bare fetch of the same statement, on each driver and both fetch paths.

#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "query/correlinview.h"
#include "support/odbcsession.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace {

using Cell = std::optional<std::string>;  // nullopt: NULL
using Table = std::vector<std::vector<Cell>>;

// The statement fetched cell by cell on a connection of its own, each value whole: texts
// and decimals as the driver's text, FLOAT, REAL and DOUBLE as the shortest text of the
// driver's double, BIT as 0 or 1.
Table BareFetch(const QString& dataSource, const QString& sql, std::vector<SQLSMALLINT>* types)
{
    // A session that does not open gives an empty table, which the caller's check for an empty
    // result turns into a failure.
    OdbcSession session(QStringLiteral("DSN=") + dataSource);
    Table rows;
    if (!session.IsOpen())
        return rows;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, session.Handle(), &stmt);
    // Held in a variable because the driver reads the bytes through a bare pointer during the
    // call; the cast is there because SQLExecDirect takes a pointer to non-const text.
    const QByteArray text = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())), SQL_NTS))) {
        ADD_FAILURE() << "bare fetch failed";
        // Freed by hand on both ways out after the allocation, before the session that owns the
        // connection goes away.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    // Sized before the loop, since SQLDescribeCol writes each type straight into its element. ODBC
    // numbers columns from 1 and the vector from 0, hence `k - 1`.
    types->assign(static_cast<size_t>(columns), 0);
    for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, k, name, sizeof name, &nameLength, &(*types)[k - 1], &size, &decimals, &nullable);
    }
    while (SQLFetch(stmt) == SQL_SUCCESS) {
        std::vector<Cell> row;
        for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
            const SQLSMALLINT type = (*types)[k - 1];
            SQLLEN indicator = 0;
            // Read as a double and not as text, so the driver's own number formatting plays no
            // part. Without a precision, std::to_chars writes the shortest text that reads back as
            // the same double: 2.675 stays "2.675" and -0.0 becomes "-0". It writes no terminator,
            // so the returned end pointer sets the length.
            if (type == SQL_FLOAT || type == SQL_REAL || type == SQL_DOUBLE) {
                double value = 0;
                SQLGetData(stmt, k, SQL_C_DOUBLE, &value, 0, &indicator);
                char out[64];
                row.push_back(indicator == SQL_NULL_DATA ? Cell()
                                                         : Cell(std::string(out, std::to_chars(out, out + 64, value).ptr)));
                continue;
            }
            // Two upper-case digits for each byte, so 00 ff 10 becomes "00FF10". A value of no
            // bytes stays an empty text, distinct from NULL.
            if (type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY) {
                // The bytes, in hexadecimal.
                std::string hex;
                unsigned char bytes[4096];
                SQLRETURN rc;
                bool null = false;
                // Repeated calls for the same column hand out the next piece, and
                // SQL_SUCCESS_WITH_INFO means that more is to come. A value of 10000 bytes arrives
                // as 4096, 4096 and 1808.
                do {
                    rc = SQLGetData(stmt, k, SQL_C_BINARY, bytes, sizeof bytes, &indicator);
                    null = indicator == SQL_NULL_DATA;
                    if (!SQL_SUCCEEDED(rc) || null)
                        break;
                    // The indicator gives what was left before this call, or a negative value when
                    // the driver does not know. Only when it fits the buffer is it the size of
                    // this piece; otherwise the buffer is full.
                    const size_t got = indicator >= 0 && indicator <= SQLLEN(sizeof bytes) ? size_t(indicator)
                                                                                           : sizeof bytes;
                    for (size_t i = 0; i < got; ++i) {
                        static const char kHex[] = "0123456789ABCDEF";
                        hex.push_back(kHex[bytes[i] >> 4]);
                        hex.push_back(kHex[bytes[i] & 15]);
                    }
                } while (rc == SQL_SUCCESS_WITH_INFO);
                row.push_back(null ? Cell() : Cell(hex));
                continue;
            }
            std::string value;
            char piece[4096];
            SQLRETURN rc;
            bool null = false;
            // The same loop for text, except that each piece ends with a terminator, so at most
            // 4095 bytes of a 4096-byte buffer are data.
            do {
                rc = SQLGetData(stmt, k, SQL_C_CHAR, piece, sizeof piece, &indicator);
                if (indicator == SQL_NULL_DATA)
                    null = true;
                if (!SQL_SUCCEEDED(rc) || null)
                    break;
                // Strictly less than the buffer size, because the terminator needs a byte. When
                // more text remains, or its length is unknown, the piece is measured up to its
                // terminator, which also holds if the driver stops a little before the end of the
                // buffer.
                const size_t got = indicator >= 0 && indicator < SQLLEN(sizeof piece) ? size_t(indicator)
                                                                                      : strnlen(piece, sizeof piece - 1);
                value.append(piece, got);
            } while (rc == SQL_SUCCESS_WITH_INFO);
            // A zero bit may come as the character 0 or as a zero byte; both become "0" and any
            // other text "1", so that drivers can be compared in one form.
            if (type == SQL_BIT && !null)
                value = (value == "0" || value == std::string(1, '\0')) ? "0" : "1";
            row.push_back(null ? Cell() : Cell(value));
        }
        rows.push_back(row);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

// RFC 4180 records; an unquoted empty field is NULL, a quoted one an empty text. A line
// with nothing on it is one NULL field.
Table ParseCsv(const std::string& csv)
{
    Table rows;
    std::vector<Cell> row;
    size_t i = 0;
    while (i < csv.size()) {
        std::string field;
        bool quoted = false;
        // Inside quotes commas, CR and LF are plain data, so this branch looks for nothing but
        // quotes.
        if (csv[i] == '"') {
            quoted = true;
            ++i;
            while (i < csv.size()) {
                // The doubled quote has to be tested before the single one, which would otherwise
                // end the field early: "a,b""c" reads as a,b"c.
                if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    field.push_back('"');
                    i += 2;
                } else if (csv[i] == '"') {
                    ++i;
                    break;
                } else {
                    field.push_back(csv[i++]);
                }
            }
        } else {
            while (i < csv.size() && csv[i] != ',' && csv[i] != '\r')
                field.push_back(csv[i++]);
        }
        // `quoted` is what separates the two empty cases: the record 1,,"" gives 1, NULL and an
        // empty text.
        row.push_back(quoted || !field.empty() ? Cell(field) : Cell());
        if (i < csv.size() && csv[i] == ',') {
            ++i;
            continue;
        }
        // No comma follows, so the record is complete. The two characters are skipped without
        // being looked at, and a last record without them is still kept.
        i += 2;  // CR LF
        rows.push_back(row);
        row.clear();
    }
    return rows;
}

// Splits at the raw LF and tab first and undoes the escapes afterwards. That order works because a
// line break or tab inside a value is expected as a backslash escape, never as the character
// itself.
Table ParseTsv(const std::string& tsv)
{
    Table rows;
    size_t start = 0;
    while (start < tsv.size()) {
        const size_t end = tsv.find('\n', start);
        const std::string line = tsv.substr(start, end - start);
        start = end + 1;
        std::vector<Cell> row;
        size_t from = 0;
        while (true) {
            const size_t tab = line.find('\t', from);
            const std::string raw = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            // Compared before the escapes are undone, so a text that really consists of a
            // backslash and N, written with its backslash doubled, comes back as that text and not
            // as NULL.
            if (raw == "\\N") {
                row.push_back(Cell());
            } else {
                std::string value;
                for (size_t j = 0; j < raw.size(); ++j) {
                    // A backslash with nothing after it is kept as it is, which also keeps the
                    // `++j` below within the field.
                    if (raw[j] != '\\' || j + 1 == raw.size()) {
                        value.push_back(raw[j]);
                        continue;
                    }
                    const char e = raw[++j];
                    // Besides t, n and r, an escaped character stands for itself, so a doubled
                    // backslash yields one.
                    value.push_back(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e);
                }
                row.push_back(value);
            }
            // Tested after the field has been stored, so the last field of a line counts even when
            // it is empty.
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

// Opened without text mode, so CR LF reaches the parsers unchanged. The check is not fatal because
// ASSERT macros need a function returning void; a file that cannot be read yields an empty string,
// which the callers' size checks then report.
std::string Slurp(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// For failure messages only. Some cells hold ten million bytes, so a text of more than 80 bytes is
// shown by its beginning and its size.
std::string Describe(const Cell& c)
{
    if (!c)
        return "NULL";
    return c->size() > 80 ? c->substr(0, 80) + "... (" + std::to_string(c->size()) + " bytes)" : "'" + *c + "'";
}

// The ASSERTs leave only this function, so the caller goes on with the next format after a
// mismatch in size.
void ExpectSameTable(const Table& got, const Table& expected, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
        // Compared with == inside EXPECT_TRUE, so that a mismatch prints the shortened texts of
        // Describe and not both values in full.
        for (size_t c = 0; c < got[r].size(); ++c)
            EXPECT_TRUE(got[r][c] == expected[r][c])
                << "row " << r << " column " << c << ": " << Describe(got[r][c]) << " instead of "
                << Describe(expected[r][c]);
    }
}

}  // namespace

// Holds the check that the three driver tests share; each of them prepares its data and connects
// the view before calling it.
class RunValues : public RunBothPaths {
protected:
    // Exports and copies the result of `sql`, run on `dataSource`, and checks each against
    // a bare fetch of it.
    void ExpectKeptValues(const QString& dataSource, const QString& sql)
    {
        // The view must already be connected to the same data, since only BareFetch opens a
        // connection by itself. The statement is executed twice and compared row by row, so it
        // needs an ORDER BY that fixes the order.
        std::vector<SQLSMALLINT> types;
        const Table bare = BareFetch(dataSource, sql, &types);
        ASSERT_FALSE(bare.empty());
        Run(sql);
        // Checked before anything is exported, so a short fetch is reported as such and not as
        // three broken files.
        ASSERT_EQ(RowCount(), QString::number(bare.size()));

        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("r.csv"));
        const QString tsvPath = dir.filePath(QStringLiteral("r.tsv"));
        const QString jsonPath = dir.filePath(QStringLiteral("r.jsonl"));
        // The three calls differ only in the path, so the file's extension decides the format.
        ASSERT_TRUE(view->ExportResults(csvPath));
        ASSERT_TRUE(view->ExportResults(tsvPath));
        ASSERT_TRUE(view->ExportResults(jsonPath));

        Table csv = ParseCsv(Slurp(csvPath));
        ASSERT_FALSE(csv.empty());
        csv.erase(csv.begin());  // the headings
        ExpectSameTable(csv, bare, "CSV");
        Table tsv = ParseTsv(Slurp(tsvPath));
        ASSERT_FALSE(tsv.empty());
        tsv.erase(tsv.begin());
        ExpectSameTable(tsv, bare, "TSV");

        // JSON Lines: numbers as numbers (read back as doubles), NULL as null, BIT as a boolean.
        const QStringList headers = Headers();
        const QList<QByteArray> lines = QByteArray::fromStdString(Slurp(jsonPath)).split('\n');
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(bare.size()) + 1);  // and the end of the last line
        for (size_t r = 0; r < bare.size(); ++r) {
            QJsonParseError error{};
            const QJsonObject object = QJsonDocument::fromJson(lines[static_cast<qsizetype>(r)], &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << "line " << r;
            for (size_t c = 0; c < bare[r].size(); ++c) {
                // Cells are looked up by heading, so the statement must give its columns distinct
                // names.
                const QJsonValue value = object.value(headers[static_cast<qsizetype>(c)]);
                const Cell& want = bare[r][c];
                SCOPED_TRACE("JSON row " + std::to_string(r) + " column " + std::to_string(c));
                const SQLSMALLINT type = types[c];
                if (!want) {
                    // A key left out of the object would read as undefined, for which isNull() is
                    // false, so NULL has to be written as an explicit null.
                    EXPECT_TRUE(value.isNull());
                } else if (type == SQL_BIT) {
                    // toBool() gives false for a value that is not a boolean, so a set bit
                    // exported as the number 1 fails here.
                    EXPECT_EQ(value.toBool(), *want == "1");
                } else if (type == SQL_FLOAT || type == SQL_REAL || type == SQL_DOUBLE || type == SQL_NUMERIC
                           || type == SQL_DECIMAL || type == SQL_INTEGER) {
                    ASSERT_TRUE(value.isDouble());
                    // Both sides are rounded to a double, so a decimal such as
                    // 12345678901234567.12345678901234567890 is compared only to that precision.
                    // Its full digits are checked by the CSV and TSV comparisons above.
                    EXPECT_EQ(value.toDouble(), std::strtod(want->c_str(), nullptr));
                } else {
                    // Texts and binary columns end up here, the latter as the hexadecimal text
                    // that BareFetch builds.
                    EXPECT_EQ(value.toString().toStdString(), *want);
                }
            }
        }

        // Copy with Headers: the same values, a tab, CR or LF inside one a blank.
        view->SelectAllResults();
        view->CopyResults(true);
        const std::string copied = QApplication::clipboard()->text().toStdString();
        std::string expected = headers.join(QLatin1Char('\t')).toStdString() + "\n";
        for (const auto& row : bare) {
            for (size_t c = 0; c < row.size(); ++c) {
                // NULL is copied as nothing at all, so on the clipboard it looks the same as an
                // empty text.
                std::string value = row[c].value_or("");
                // Replaced one for one: CR LF becomes two blanks, and the only tabs and line ends
                // left are those between cells and rows.
                for (char& ch : value)
                    ch = ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
                expected += (c > 0 ? "\t" : "") + value;
            }
            expected += "\n";
        }
        // Only the sizes are printed, because the texts run to more than ten million bytes.
        EXPECT_TRUE(copied == expected) << "copied " << copied.size() << " bytes, expected " << expected.size();
    }
};

namespace {

// 500 bytes with separators, quotes, line breaks and characters of several bytes.
const char kLongText[] = "'a,b\"c' || char(9) || 'd' || char(10) || 'e' || char(13) || char(10) || "
                         "'\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80' || ";

}  // namespace

// Row 1 has the long and extreme values, row 2 empty texts, negative numbers and a zero bit, row 3
// mostly NULLs. SQLite has no repeat function, so the long texts are made from zero bytes: hex()
// writes two digits for each, so zeroblob(5000000) gives ten million zeros, which replace() turns
// into letters.
TEST_P(RunValues, SqliteExportsAndCopiesTheDriversValues)
{
    ConnectSqlite(QStringLiteral(
        "CREATE TABLE v(id INTEGER, t500 TEXT, t10m TEXT, n NUMERIC(38,20), f FLOAT, d DOUBLE, b BIT, bin BLOB, e TEXT);"
        "INSERT INTO v VALUES(1, %1 substr(replace(hex(zeroblob(500)), '0', 'x'), 1, 481), "
        "replace(hex(zeroblob(5000000)), '0', 'y'), '12345678901234567.12345678901234567890', 4.9e-324, 1e308, 1, "
        "x'00ff10', '');"
        "INSERT INTO v VALUES(2, '', NULL, '-0.125', -0.0, 2.675, 0, x'', NULL);"
        "INSERT INTO v VALUES(3, NULL, NULL, NULL, 2.2250738585072014e-308, 0.1, NULL, NULL, 'x');")
                      .arg(QString::fromUtf8(kLongText)));
    // The data source must lead to the database just filled, as the expected values are read
    // through it.
    ExpectKeptValues(QStringLiteral("RunLite"), QStringLiteral("SELECT * FROM v ORDER BY id"));
}

TEST_P(RunValues, PostgresqlExportsAndCopiesTheDriversValues)
{
    ORRELIN_REQUIRE_PG();
    // With this psqlODBC setting off, a boolean column is described as SQL_BIT and not as text, so
    // the BIT handling is exercised here as well.
    ConnectPg({{"BoolsAsChar", "0"}});
    // The rows stand in the statement itself, so the view and the bare fetch see the same data on
    // their two connections, and runs at the same time share no table.
    ExpectKeptValues(
        QStringLiteral("RunPg"),
        QStringLiteral(
            "SELECT * FROM (VALUES "
            "(1, E'a,b\"c\\td\\ne\\r\\n\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80' || repeat('x', 481), repeat('y', 10000000), "
            "12345678901234567.12345678901234567890::numeric(38,20), 4.9e-324::float8, 1e308::float8, true, "
            "'\\x00ff10'::bytea, ''::text), "
            "(2, '', NULL, -0.125, '-0'::float8, 2.675::float8, false, ''::bytea, NULL), "
            "(3, NULL, NULL, NULL, 2.2250738585072014e-308::float8, 0.1::float8, NULL, NULL, 'x')) "
            "AS v(id, t500, t10m, n, f, d, b, bin, e) ORDER BY id"));
}

TEST_P(RunValues, MariadbExportsAndCopiesTheDriversValues)
{
    ORRELIN_REQUIRE_MARIADB();
    ConnectMariaDb();
    // The table is made on a connection of its own and read on two others, so it has to be an
    // ordinary one: a temporary table would be visible only here.
    OdbcSession setup(QStringLiteral("DSN=RunMaria"));
    // One table for each fetch path: the two run at once.
    const QString table = GetParam() ? QStringLiteral("run_values_rowsets") : QStringLiteral("run_values_cells");
    // Clears away a table that an interrupted earlier run may have left.
    ASSERT_TRUE(setup.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table)));
    ASSERT_TRUE(setup.Exec(QStringLiteral(
        "CREATE TABLE %1(id INT, t500 TEXT, t10m LONGTEXT, n DECIMAL(38,20), f FLOAT, d DOUBLE, b BIT(1), "
        "bin VARBINARY(16), e VARCHAR(8))").arg(table)));
    // FLOAT is single precision in MariaDB, so that column gets 1.5, which it holds exactly, and
    // the smallest normal double goes into the DOUBLE column.
    ASSERT_TRUE(setup.Exec(QStringLiteral(
        "INSERT INTO %1 VALUES(1, CONCAT('a,b\"c', CHAR(9), 'd', CHAR(10), 'e', CHAR(13), CHAR(10), "
        "'\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80', REPEAT('x', 481)), REPEAT('y', 10000000), "
        "12345678901234567.12345678901234567890, 1.5, 1e308, 1, x'00ff10', ''),"
        "(2, '', NULL, -0.125, -0.0, 2.675, 0, x'', NULL),"
        "(3, NULL, NULL, NULL, NULL, 2.2250738585072014e-308, NULL, NULL, 'x')").arg(table)));
    ExpectKeptValues(QStringLiteral("RunMaria"), QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    // Reached even after a fatal failure in the check, which returns only from that function. The
    // result is not tested, as the next run drops the table first anyway.
    setup.Exec(QStringLiteral("DROP TABLE %1").arg(table));
}

// Covers the test below as well: googletest joins tests and instantiations when it starts, not in
// the order of the source.
ORRELIN_BOTH_FETCH_PATHS(RunValues);

// Find reads the text the list shows, not the value kept behind it: a word past a long
// text's 149th byte and a decimal's third digit are not found, what shows is.
TEST_P(RunValues, FindSearchesTheShownTextNotTheKeptValue)
{
    // In the second row "needle" follows 160 letters and so starts at byte 161, beyond the 149
    // bytes that the list shows.
    ConnectSqlite(QStringLiteral("CREATE TABLE f(t TEXT, n NUMERIC(10,5));"
                                 "INSERT INTO f VALUES('first', 0);"
                                 "INSERT INTO f VALUES(substr(replace(hex(zeroblob(100)), '0', 'x'), 1, 160) || 'needle', "
                                 "'1.23456');"));
    Run(QStringLiteral("SELECT t, CAST(n AS NUMERIC(10,5)) AS n FROM f ORDER BY rowid"));
    ASSERT_EQ(RowCount(), QStringLiteral("2"));
    CListCtrl* list = view->m_listResults;
    EXPECT_EQ(doc->FindInList(QStringLiteral("needle"), 0, 0, FALSE, list), -1);
    // The row found is counted from 0, so 1 is the second row: its letters are within the shown
    // part, and "first" has none of them.
    EXPECT_EQ(doc->FindInList(QStringLiteral("xxx"), 0, 0, FALSE, list), 1);
    // Taken from the list and not spelled out, so the search for the decimal does not depend on
    // how many digits are shown.
    const QString shown = list->GetItemText(1, 1);
    EXPECT_EQ(doc->FindInList(shown, 0, 1, TRUE, list), 1) << shown.toStdString();
    recorder.Clear();
}
