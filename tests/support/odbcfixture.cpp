/*
 * Keeps a private ODBC setup for tests in ini files, and makes the databases and connection
 * strings that go with it. The Add functions build an attribute list and hand it to AddDataSource,
 * which installs the drivers, reads the scope's ini file, changes the named section and writes the
 * file back through WriteIni. The state lives in those files and in environment variables that
 * must be set beforehand; in memory there are just two counters. Failed writes are recorded as
 * test failures and do not stop the caller.
 */
#include "support/odbcfixture.h"

#include "support/testenv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <odbcinst.h>
#include <sqlite3.h>

#include <algorithm>

namespace OdbcFixture {

namespace {

// One section of an ini file: its header name and its lines as written.
struct IniSection {
    QString name;
    QStringList lines;
};

// Splits the file at its [header] lines. A file that cannot be opened gives an empty list, so a
// missing file reads like an empty one. Blank lines and anything before the first header are
// dropped, and are therefore lost when the sections are written back.
QList<IniSection> ReadIni(const QString& path)
{
    QList<IniSection> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
            sections.append({trimmed.mid(1, trimmed.size() - 2), {}});
        else if (!sections.isEmpty() && !trimmed.isEmpty())
            sections.last().lines.append(line);
    }
    return sections;
}

// libodbcinst answers every profile entry it has read (a data source's Driver, Database,
// Password...) from a cache for 20 seconds, whatever happens to the file; only its own
// writing functions empty that cache. So after writing a file ourselves, write one entry
// through it into a file of no consequence.
void ForgetCachedProfile()
{
    // The counter gives successive calls different values: 1, then 2, and so on.
    static int generation = 0;
    const QByteArray scratch = (qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/.forget.ini")).toLocal8Bit();
    const QByteArray value = QByteArray::number(++generation);
    if (!SQLWritePrivateProfileString("Forget", "Generation", value.constData(), scratch.constData()))
        ADD_FAILURE() << "cannot write " << scratch.constData();
}

// Replaces the whole file with the given sections, so callers pass the sections they want to keep
// as well. The blank line after a section does not pile up over rewrites, because ReadIni drops
// it.
void WriteIni(const QString& path, const QList<IniSection>& sections)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader never meets
    // a half-written ini file and a failed write leaves the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    QTextStream out(&file);
    for (const IniSection& section : sections) {
        out << '[' << section.name << "]\n";
        for (const QString& line : section.lines)
            out << line << '\n';
        out << '\n';
    }
    // The stream buffers its text; without this flush the commit could miss the end of it.
    out.flush();
    if (!file.commit())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    ForgetCachedProfile();
}

// Turns the pairs into lines in the given order, {"Port", "5432"} becoming "Port=5432". The text
// has to match what ReadIni returns for the same entry, since InstallDrivers compares the two line
// by line.
IniSection MakeSection(const QString& name, const Attributes& attributes)
{
    IniSection section{name, {}};
    for (const auto& [key, value] : attributes)
        section.lines.append(key + u'=' + value);
    return section;
}

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

}  // namespace

QString DriverIniPath()
{
    return qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini");
}

QString UserIniPath()
{
    return qEnvironmentVariable("ODBCINI");
}

QString SystemIniPath()
{
    return qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini");
}

QString IniPath(Scope scope)
{
    return scope == Scope::User ? UserIniPath() : SystemIniPath();
}

// Brings the four driver sections up to date and writes the file if one was missing or different.
// Repeated calls therefore normally end after the read, without touching the file or the profile
// cache.
void InstallDrivers()
{
    const QList<IniSection> drivers = {
        MakeSection(SQLITE_DRIVER, {{"Description", "SQLite3 ODBC Driver"}, {"Driver", ORRELIN_SQLITE_ODBC_DRIVER}}),
        MakeSection(PG_DRIVER, {{"Description", "PostgreSQL ODBC driver (ANSI version)"},
                                {"Driver", ORRELIN_PG_ODBC_DRIVER}}),
        MakeSection(MARIADB_DRIVER, {{"Description", "MariaDB ODBC driver"}, {"Driver", ORRELIN_MARIADB_ODBC_DRIVER}}),
        MakeSection(FAULT_DRIVER, {{"Description", "Orrelin fault-injecting test driver"},
                                   {"Driver", ORRELIN_FAULT_DRIVER}}),
    };
    // Other drivers a test has added stay.
    QList<IniSection> sections = ReadIni(DriverIniPath());
    bool changed = false;
    for (const IniSection& driver : drivers) {
        auto found = std::find_if(sections.begin(), sections.end(),
                                  [&](const IniSection& section) { return section.name == driver.name; });
        if (found == sections.end()) {
            sections.append(driver);
            changed = true;
        } else if (found->lines != driver.lines) {
            *found = driver;
            changed = true;
        }
    }
    if (changed)
        WriteIni(DriverIniPath(), sections);
}

void AddDataSource(Scope scope, const QString& name, const QString& driver, const Attributes& attributes)
{
    InstallDrivers();
    // The value of Driver is a section name in odbcinst.ini, which is why the drivers are
    // installed first.
    Attributes all{{"Driver", driver}};
    all.append(attributes);
    QList<IniSection> sections = ReadIni(IniPath(scope));
    const IniSection fresh = MakeSection(name, all);
    bool replaced = false;
    // The loop does not stop at a match, so if the file holds the name twice both sections get the
    // new content. Names are compared with their letter case.
    for (IniSection& section : sections) {
        if (section.name == name) {
            section = fresh;
            replaced = true;
        }
    }
    if (!replaced)
        sections.append(fresh);
    WriteIni(IniPath(scope), sections);
}

// A name that is not there changes no section, yet the file is still rewritten and the profile
// cache emptied.
void RemoveDataSource(Scope scope, const QString& name)
{
    QList<IniSection> sections = ReadIni(IniPath(scope));
    sections.removeIf([&](const IniSection& section) { return section.name == name; });
    WriteIni(IniPath(scope), sections);
}

// The files stay, with no sections in them, and are created if they were missing.
void RemoveAllDataSources()
{
    WriteIni(UserIniPath(), {});
    WriteIni(SystemIniPath(), {});
}

QStringList DataSourceNames(Scope scope)
{
    QStringList names;
    for (const IniSection& section : ReadIni(IniPath(scope)))
        if (section.name.compare(u"ODBC", Qt::CaseInsensitive) != 0)
            names.append(section.name);
    return names;
}

void AddSqliteDataSource(const QString& name, const QString& databasePath, Scope scope, const Attributes& extra)
{
    Attributes attributes{{"Database", databasePath}, {"NoCreat", "1"}, {"StepAPI", "1"}};
    // The extra entries follow the fixed ones. A key repeated there adds a second line and does
    // not replace the first.
    attributes.append(extra);
    AddDataSource(scope, name, SQLITE_DRIVER, attributes);
}

void AddFaultDataSource(const QString& name, const QString& databasePath, const Attributes& extra, Scope scope)
{
    Attributes attributes{{"Database", databasePath}, {"NoCreat", "1"}, {"StepAPI", "1"}};
    attributes.append(extra);
    AddDataSource(scope, name, FAULT_DRIVER, attributes);
}

// The server's address and user come from the environment, while the options may name another
// database or password. An empty password option means the server's own, so it cannot be used to
// write an empty one; without withPassword no Password line is written at all.
void AddPgDataSource(const QString& name, Scope scope, const PgDsnOptions& options)
{
    const PgServer pg = Pg();
    Attributes attributes{{"Servername", pg.host},
                          {"Port", pg.port},
                          {"Database", options.database.isEmpty() ? pg.database : options.database},
                          {"Username", pg.user}};
    if (options.withPassword)
        attributes.append({"Password", options.password.isEmpty() ? pg.password : options.password});
    if (options.streaming)
        attributes.append({{"UseDeclareFetch", "1"}, {"Fetch", "10000"}});
    AddDataSource(scope, name, PG_DRIVER, attributes);
}

void AddMariaDbDataSource(const QString& name, Scope scope, const MariaDbDsnOptions& options)
{
    const MariaDbServer server = MariaDb();
    Attributes attributes{{"SERVER", server.host},
                          {"PORT", server.port},
                          {"DATABASE", options.database.isEmpty() ? server.database : options.database},
                          {"USER", server.user}};
    // These keys differ from the UID and PWD that MariaDbConnectionString uses for the same two
    // settings.
    if (options.withPassword)
        attributes.append({"PASSWORD", options.password.isEmpty() ? server.password : options.password});
    AddDataSource(scope, name, MARIADB_DRIVER, attributes);
}

QString SampleSql()
{
    const QDir dir(QStringLiteral(ORRELIN_SAMPLE_SQL_DIR));
    QString sql;
    // Name order decides the order in which the statements run, so a file may rely on what an
    // earlier one created.
    for (const QString& entry : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
            continue;
        }
        // The line break keeps a file that ends without one, perhaps in a comment, from running
        // into the next file's first statement.
        sql += QString::fromUtf8(file.readAll()) + u'\n';
    }
    return sql;
}

// Removes an existing file of that name first, so the SQL meets an empty database. If the SQL
// fails, the file stays behind with whatever was done up to that point, and the caller gets an
// empty path.
QString MakeSqliteDatabase(const QString& sql, const QString& fileName)
{
    const QString dir = TestEnv::Root() + QStringLiteral("/db");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + (fileName.isEmpty() ? UniqueName("db") + QStringLiteral(".db") : fileName);
    QFile::remove(path);
    // Through the SQLite library in this process rather than the sqlite3 program: a test
    // built with ThreadSanitizer must not start programs (its runtime takes the clone that
    // starts one for a fork of the whole process and then misjudges the run's threads).
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot create " << path.toStdString() << ": " << (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and it has to be closed; closing
        // a null one does nothing.
        sqlite3_close(db);
        return {};
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << "SQLite failed on " << path.toStdString() << ": " << (error ? error : sqlite3_errstr(rc));
    // The message was allocated by SQLite and must be freed by it; null is accepted when there was
    // no error.
    sqlite3_free(error);
    if (sqlite3_close(db) != SQLITE_OK)
        ADD_FAILURE() << "cannot close " << path.toStdString();
    return rc == SQLITE_OK ? path : QString();
}

QString MakeSampleDatabase(const QString& fileName)
{
    return MakeSqliteDatabase(SampleSql(), fileName);
}

QString SqliteConnectionString(const QString& databasePath)
{
    InstallDrivers();
    // Both values go in with one arg call, so a percent sign followed by a digit in the path is
    // not taken for a placeholder.
    return QStringLiteral("Driver=%1;Database=%2;NoCreat=1;StepAPI=1").arg(SQLITE_DRIVER, databasePath);
}

QString PgConnectionString(const QString& database, bool withPassword)
{
    InstallDrivers();
    const PgServer pg = Pg();
    QString text = QStringLiteral("Driver={%1};Servername=%2;Port=%3;Database=%4;Username=%5")
                       .arg(PG_DRIVER, pg.host, pg.port, database.isEmpty() ? pg.database : database, pg.user);
    // The password is left out on request, for tests of a connection that lacks one.
    if (withPassword)
        text += QStringLiteral(";Password=") + pg.password;
    return text;
}

QString MariaDbConnectionString(bool withPassword, const QString& database)
{
    InstallDrivers();
    const MariaDbServer server = MariaDb();
    QString text = QStringLiteral("Driver={%1};SERVER=%2;PORT=%3;DATABASE=%4;UID=%5")
                       .arg(MARIADB_DRIVER, server.host, server.port, database.isEmpty() ? server.database : database,
                            server.user);
    if (withPassword)
        text += QStringLiteral(";PWD=") + server.password;
    return text;
}

// The port alone decides, and a variable that is set but empty counts as unset. The other settings
// are not checked here.
bool PgConfigured()
{
    return !Env("ORRELIN_PG_PORT").isEmpty();
}

bool PgRequired()
{
    return !Env("ORRELIN_PG_REQUIRED").isEmpty();
}

PgServer Pg()
{
    // The values fill the struct by position and have the same type, so the compiler would not
    // notice two of them swapped; keep the order of PgServer's fields.
    return {Env("ORRELIN_PG_HOST"),     Env("ORRELIN_PG_PORT"),     Env("ORRELIN_PG_USER"),
            Env("ORRELIN_PG_PASSWORD"), Env("ORRELIN_PG_DATABASE"), Env("ORRELIN_PG_TEMPLATE")};
}

bool MariaDbConfigured()
{
    return !Env("ORRELIN_MARIADB_PORT").isEmpty();
}

bool MariaDbRequired()
{
    return !Env("ORRELIN_MARIADB_REQUIRED").isEmpty();
}

MariaDbServer MariaDb()
{
    return {Env("ORRELIN_MARIADB_HOST"), Env("ORRELIN_MARIADB_PORT"), Env("ORRELIN_MARIADB_USER"),
            Env("ORRELIN_MARIADB_PASSWORD"), Env("ORRELIN_MARIADB_DATABASE")};
}

// The process id separates test programs running at the same time and the counter separates calls
// within one. fetchAndAddRelaxed returns the old value, hence the + 1: the first call with "Db" in
// process 4711 gives "db_4711_1".
QString UniqueName(const QString& prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3")
        .arg(prefix.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1) + 1);
}

}  // namespace OdbcFixture
