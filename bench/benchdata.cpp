/*
 * Builds the SQLite table the measurements read and the private environment that leads ODBC to it.
 * MakeTable fills the table from a generator with a fixed seed, inside one transaction, and
 * reports failure through `error`. Configure writes the two ini files and then sets the process
 * environment, which child processes started later inherit; a file that cannot be written ends the
 * program.
 */
#include "benchdata.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// A small deterministic generator, so every run lists the same data.
struct Generator {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // A xorshift step: the state must never be zero, because shifts and XORs of zero give zero
    // again and the sequence would stick there.
    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // This uses up a draw, so adding, dropping or reordering calls changes all the data that
    // follows.
    bool IsNull() { return Next() % 10 == 0; }
};

bool Exec(sqlite3* db, const char* sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = QString::fromUtf8(message != nullptr ? message : sqlite3_errmsg(db));
    // sqlite3_exec allocates the message and leaves it to the caller to free; freeing null does
    // nothing.
    sqlite3_free(message);
    return false;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

}  // namespace

namespace BenchData {

bool MakeTable(const QString& path, const QString& table, int64_t rows, QString* error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        // A failed open usually still yields a handle, which has to be closed after its message is
        // read.
        sqlite3_close(db);
        return false;
    }
    const QByteArray create = QStringLiteral(
        "CREATE TABLE %1 (id INTEGER, amount REAL, code TEXT, note TEXT, day DATE, qty INTEGER)")
        .arg(table).toUtf8();
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(table).toUtf8();
    bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", error)
              && Exec(db, create.constData(), error) && Exec(db, "BEGIN", error);
    sqlite3_stmt* stmt = nullptr;
    if (ok && sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        ok = false;
    }
    Generator g;
    static const char kWords[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char code[16];
    char note[41];
    char day[16];
    for (int64_t r = 1; ok && r <= rows; ++r) {
        sqlite3_reset(stmt);
        // A reset keeps the old bindings; clearing them makes a column that is skipped below NULL
        // instead of repeating the previous row's value.
        sqlite3_clear_bindings(stmt);
        if (!g.IsNull())
            sqlite3_bind_int64(stmt, 1, r);
        // The draw is in hundredths, giving -20000.00 to 79999.99.
        if (!g.IsNull())
            sqlite3_bind_double(stmt, 2, static_cast<double>(g.Next() % 10000000) / 100.0 - 20000.0);
        if (!g.IsNull()) {
            const int n = 3 + static_cast<int>(g.Next() % 6);
            for (int i = 0; i < n; ++i)
                code[i] = kWords[g.Next() % 62];
            sqlite3_bind_text(stmt, 3, code, n, SQLITE_TRANSIENT);
        }
        if (!g.IsNull()) {
            for (int i = 0; i < 40; ++i)
                note[i] = (i % 6 == 5) ? ' ' : kWords[g.Next() % 62];
            sqlite3_bind_text(stmt, 4, note, 40, SQLITE_TRANSIENT);
        }
        if (!g.IsNull()) {
            const uint64_t v = g.Next();
            // Days stop at 28 so that the date exists in any month. With v = 0x020B03 (133891), v
            // % 35 = 16, 523 % 12 = 7 and 2 % 28 = 2, which gives 2006-08-03.
            const int n = std::snprintf(day, sizeof day, "%04d-%02d-%02d", 1990 + static_cast<int>(v % 35),
                                        1 + static_cast<int>((v >> 8) % 12), 1 + static_cast<int>((v >> 16) % 28));
            sqlite3_bind_text(stmt, 5, day, n, SQLITE_TRANSIENT);
        }
        if (!g.IsNull())
            sqlite3_bind_int64(stmt, 6, static_cast<int64_t>(g.Next() % 2000001) - 1000000);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            ok = false;
        }
    }
    // The statement must be finalized before the close, or sqlite3_close refuses with SQLITE_BUSY;
    // a null statement is accepted.
    sqlite3_finalize(stmt);
    ok = ok && Exec(db, "COMMIT", error);
    sqlite3_close(db);
    return ok;
}

void Configure(const QString& folder, const QString& dsn, const QString& databasePath)
{
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        QDir(folder).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(folder + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WriteFile(folder + "/odbcinst.ini",
              QByteArray("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=") + kSqliteDriver
                  + "\nSetup=" + kSqliteDriver + "\nUsageCount=1\n");
    WriteFile(folder + "/odbc.ini", "[" + dsn.toUtf8() + "]\nDriver=SQLite3\nDatabase=" + databasePath.toUtf8()
                                        + "\nNoCreat=1\nStepAPI=1\n");
    auto set = [](const char* name, const QString& value) { setenv(name, value.toLocal8Bit().constData(), 1); };
    set("ODBCSYSINI", folder);
    set("ODBCINI", folder + "/odbc.ini");
    set("HOME", folder + "/home");
    set("XDG_CONFIG_HOME", folder + "/config");
    set("XDG_DATA_HOME", folder + "/data");
    set("XDG_CACHE_HOME", folder + "/cache");
    set("XDG_RUNTIME_DIR", folder + "/runtime");
}

}  // namespace BenchData
