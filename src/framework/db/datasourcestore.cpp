/*
 * Reads and changes the data sources and driver entries that unixODBC keeps in its ini files. Data
 * source settings are read and written through the installer library's profile calls under a
 * configuration mode that selects the user or the system file, while lists of data sources come
 * from the driver manager. Changes are checked in full first, for names, driver, settings and
 * rights, and only then written. A refused or failed change comes back as a message to show, and
 * an empty string means success.
 */
#include "framework/db/datasourcestore.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

// unixODBC's own answer to where the system files are ($ODBCSYSINI, else its build's folder).
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace {

// Counted in bytes, not characters. It sizes the buffer ReadSection uses for one value and is also
// the length at which CheckValue starts to refuse, so the two must change together.
constexpr int kValueSize = 8192;

// Applied to new names only, through CheckName. Names already in a file go through the looser
// CheckExistingName, so that they can still be changed or removed.
const QString kForbidden = QStringLiteral("[]{}(),;?*=!@\\");

// Tabs, line feeds and NUL fall in the control category. U+2028 and U+2029 have categories of
// their own, so they are tested by name. A line break let through would split an entry of the ini
// file in two.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// ODBC_BOTH_DSN is not used for reading or writing a data source, so a user entry and a system
// entry of the same name are not mixed up.
UWORD ModeOf(CDataSourceStore::Scope scope)
{
    return scope == CDataSourceStore::Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN;
}

// Restores the configuration mode on every way out.
class ConfigModeScope final {
public:
    // The mode is state of the installer library, not an argument of each call. Scopes may nest:
    // Update holds one while Driver opens and closes another, and the inner one puts back the mode
    // the outer one set.
    explicit ConfigModeScope(CDataSourceStore::Scope scope)
    {
        SQLGetConfigMode(&m_old);
        SQLSetConfigMode(ModeOf(scope));
    }
    ~ConfigModeScope() { SQLSetConfigMode(m_old); }
    ConfigModeScope(const ConfigModeScope&) = delete;
    ConfigModeScope& operator=(const ConfigModeScope&) = delete;

private:
    UWORD m_old = ODBC_BOTH_DSN;
};

// The text of the first error record, or an empty string when there is none. Call it straight
// after the failed installer call, because a later one can replace the record.
QString InstallerError()
{
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD length = 0;
    if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_SUCCESS)
        return QString::fromUtf8(message);
    return QString();
}

// A list of NUL-separated names, ended by an empty one.
QStringList SplitList(const QByteArray& buffer)
{
    // For example "UID\0PWD\0\0" gives UID and PWD: each step moves past the name and its NUL, and
    // the second NUL in a row ends the loop. The test against `end` stops it when the buffer is
    // full.
    QStringList names;
    const char* p = buffer.constData();
    const char* end = p + buffer.size();
    while (p < end && *p != '\0') {
        const QByteArray name(p);
        names += QString::fromUtf8(name);
        p += name.size() + 1;
    }
    return names;
}

// The keys of one section of `file` and their values; under the current configuration mode.
CDataSourceStore::Attributes ReadSection(const QString& section, const char* file)
{
    CDataSourceStore::Attributes attributes;
    const QByteArray name = section.toUtf8();
    QByteArray keys(65536, '\0');
    // A null key asks for the names of all keys in the section instead of one value. A missing or
    // empty section ends here with an empty list. Passing one byte less than the size keeps the
    // last NUL in place.
    if (SQLGetPrivateProfileString(name.constData(), nullptr, "", keys.data(), keys.size() - 1, file) <= 0)
        return attributes;
    for (const QString& key : SplitList(keys)) {
        QByteArray value(kValueSize, '\0');
        SQLGetPrivateProfileString(name.constData(), key.toUtf8().constData(), "", value.data(), kValueSize - 1, file);
        attributes.append({key, QString::fromUtf8(value.constData())});
    }
    return attributes;
}

// Used for data source names as well as for setting keys, so "Sales" and "SALES" count as the same
// data source.
bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The result points into `attributes`, so the caller must keep that list in a variable for as long
// as it uses the pointer. Null means the key is absent, which differs from a key with an empty
// value. Of duplicate keys the first one wins.
const QString* ValueOf(const CDataSourceStore::Attributes& attributes, const QString& key)
{
    for (const auto& attribute : attributes) {
        if (SameKey(attribute.first, key))
            return &attribute.second;
    }
    return nullptr;
}

// Every key and value of the list, checked; "" when all may be written.
QString CheckAttributes(const CDataSourceStore::Attributes& attributes)
{
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const auto& [key, value] = attributes.at(i);
        QString problem = CDataSourceStore::CheckKey(key);
        // The driver line is written from the separate `driver` argument of Create and Update, and
        // a setting of that name would overwrite it.
        if (problem.isEmpty() && SameKey(key, QStringLiteral("Driver")))
            problem = QStringLiteral("The driver is chosen from the list of drivers, not given as a setting.");
        if (problem.isEmpty())
            problem = CDataSourceStore::CheckValue(key, value);
        // Only earlier entries are compared, which finds each pair once: with UID at 0 and uid at
        // 1, the second is reported.
        for (qsizetype j = 0; problem.isEmpty() && j < i; ++j) {
            if (SameKey(attributes.at(j).first, key))
                problem = QStringLiteral("The setting \"%1\" is given twice.").arg(key);
        }
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

bool ListedIn(CDataSourceStore::Scope scope, const QString& name)
{
    const QStringList names = CDataSourceStore::DataSources(scope);
    return std::any_of(names.begin(), names.end(), [&](const QString& listed) { return SameKey(listed, name); });
}

// A name already in a file may hold what a new one may not, but never what would make
// its section header another's.
QString CheckExistingName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'[') || name.contains(u']') || HasControlCharacter(name))
        return QStringLiteral("The data source name \"%1\" cannot be written safely.").arg(name);
    return QString();
}

// A null `value` asks for the key to be deleted, while a pointer to an empty string passes that
// empty string on. The file is given by its bare name, so the caller must hold a ConfigModeScope
// for the wanted scope.
bool WriteKey(const QByteArray& dsn, const QString& key, const QString* value)
{
    const QByteArray k = key.toUtf8();
    if (value == nullptr)
        return SQLWritePrivateProfileString(dsn.constData(), k.constData(), nullptr, "odbc.ini");
    return SQLWritePrivateProfileString(dsn.constData(), k.constData(), value->toUtf8().constData(), "odbc.ini");
}

}  // namespace

QString CDataSourceStore::FilePath(Scope scope)
{
    if (scope == Scope::User) {
        const QString ini = qEnvironmentVariable("ODBCINI");
        // An empty ODBCINI is treated like an unset one.
        return !ini.isEmpty() ? ini : QDir::homePath() + QStringLiteral("/.odbc.ini");
    }
    char folder[4096] = {};
    return QString::fromLocal8Bit(odbcinst_system_file_path(folder)) + QStringLiteral("/odbc.ini");
}

bool CDataSourceStore::IsWritable(Scope scope)
{
    const QFileInfo file(FilePath(scope));
    if (file.exists())
        return file.isWritable();
    // A file that does not exist yet has to be created, so the right to write in its folder
    // decides.
    return QFileInfo(file.absolutePath()).isWritable();
}

QString CDataSourceStore::SystemRightsMessage(const QString& name)
{
    return QStringLiteral("\"%1\" is a system data source: changing it needs the system's rights "
                          "(the administrator's), since %2 cannot be written by you.")
        .arg(name, FilePath(Scope::System));
}

QStringList CDataSourceStore::InstalledDrivers()
{
    QByteArray buffer(16384, '\0');
    WORD length = 0;
    // The size passed, 16383, fits a WORD and leaves a NUL at the end of the buffer. On failure
    // the list is empty, and Create then refuses whatever driver it is given.
    if (!SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 1), &length))
        return {};
    return SplitList(buffer);
}

CDataSourceStore::Attributes CDataSourceStore::DriverEntry(const QString& driver)
{
    if (driver.isEmpty())
        return {};
    return ReadSection(driver, "odbcinst.ini");
}

QString CDataSourceStore::DriverLibrary(const QString& driver)
{
    // A driver given as a path is already the library. Any other name is looked up in
    // odbcinst.ini, and the result is empty when it has no entry or no Driver line there.
    if (driver.contains(u'/'))
        return driver;
    const Attributes entry = DriverEntry(driver);
    const QString* library = ValueOf(entry, QStringLiteral("Driver"));
    return library != nullptr ? *library : QString();
}

QStringList CDataSourceStore::DataSources(Scope scope)
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The ODBC version must be set before the environment can be used for SQLDataSources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    // The first fetch chooses the user or the system list, and SQL_FETCH_NEXT then continues in
    // that same list.
    SQLUSMALLINT direction = scope == Scope::User ? SQL_FETCH_FIRST_USER : SQL_FETCH_FIRST_SYSTEM;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH * 8 + 1] = {};
        SQLCHAR description[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
        // The end of the list and an error both stop the loop, and the names collected so far are
        // returned. A description cut to fit its buffer still counts as success, so its name is
        // kept.
        if (!SQL_SUCCEEDED(rc))
            break;
        names += QString::fromUtf8(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

bool CDataSourceStore::Find(const QString& name, Scope* scope)
{
    // User data sources are searched first, so a name present in both scopes is reported as a user
    // one. `scope` is left untouched when nothing is found.
    for (Scope s : {Scope::User, Scope::System}) {
        for (const QString& existing : DataSources(s)) {
            if (SameKey(existing, name)) {
                if (scope != nullptr)
                    *scope = s;
                return true;
            }
        }
    }
    return false;
}

// Empty both when the data source does not exist and when it has no Driver line.
QString CDataSourceStore::Driver(Scope scope, const QString& name)
{
    const ConfigModeScope mode(scope);
    const Attributes all = ReadSection(name, "odbc.ini");
    const QString* driver = ValueOf(all, QStringLiteral("Driver"));
    return driver != nullptr ? *driver : QString();
}

CDataSourceStore::Attributes CDataSourceStore::Read(Scope scope, const QString& name)
{
    const ConfigModeScope mode(scope);
    Attributes all = ReadSection(name, "odbc.ini");
    // Driver is taken out because CheckAttributes refuses it: a list read here can be edited and
    // handed back to Update. Driver() gives the value on its own.
    all.removeIf([](const auto& attribute) { return SameKey(attribute.first, QStringLiteral("Driver")); });
    return all;
}

QString CDataSourceStore::CheckName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name for the data source.");
    // The size counts UTF-16 units. With a limit of 32 units of at most 3 UTF-8 bytes each, a name
    // takes up to 96 bytes, well within the buffer DataSources reads into.
    if (name.size() > SQL_MAX_DSN_LENGTH)
        return QStringLiteral("A data source name can have at most %1 characters.").arg(SQL_MAX_DSN_LENGTH);
    if (HasControlCharacter(name))
        return QStringLiteral("A data source name cannot contain control characters.");
    for (const QChar c : name) {
        if (kForbidden.contains(c))
            return QStringLiteral("A data source name cannot contain any of the characters %1").arg(kForbidden);
    }
    // Refused instead of trimmed, so the stored name is never different from the one typed.
    if (name != name.trimmed())
        return QStringLiteral("A data source name cannot begin or end with a blank.");
    return QString();
}

QString CDataSourceStore::CheckKey(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("A setting needs a name.");
    for (const QChar c : key) {
        // Plain ASCII ranges on purpose: QChar's own letter test would also accept accented
        // letters.
        const bool fits = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
                          || c == u'_' || c == u'-' || c == u'.';
        if (!fits)
            return QStringLiteral("The setting name \"%1\" can hold only letters, digits, '_', '-' and '.'.")
                .arg(key);
    }
    return QString();
}

QString CDataSourceStore::CheckValue(const QString& key, const QString& value)
{
    if (HasControlCharacter(value))
        return QStringLiteral("The value of \"%1\" cannot hold a line break or another control character.").arg(key);
    if (value != value.trimmed())
        return QStringLiteral("The value of \"%1\" cannot begin or end with a blank.").arg(key);
    // Measured after conversion to UTF-8: 4096 times "ä" is 8192 bytes and is refused, though it
    // is only 4096 characters.
    if (value.toUtf8().size() >= kValueSize)
        return QStringLiteral("The value of \"%1\" is too long.").arg(key);
    return QString();
}

QString CDataSourceStore::Create(Scope scope, const QString& name, const QString& driver,
                                 const Attributes& attributes)
{
    QString problem = CheckName(name);
    // Compared exactly, including case, unlike setting keys and data source names.
    if (problem.isEmpty() && !InstalledDrivers().contains(driver))
        problem = QStringLiteral("Choose one of the installed drivers.");
    if (problem.isEmpty())
        problem = CheckAttributes(attributes);
    // Writing a data source replaces one of the same name: never do that.
    if (problem.isEmpty() && Find(name, nullptr))
        problem = QStringLiteral("A data source named \"%1\" already exists.").arg(name);
    // For a user data source the rights are not tested here, and a file that cannot be written
    // shows up as a failure of SQLWriteDSNToIni.
    if (problem.isEmpty() && scope == Scope::System && !IsWritable(scope))
        problem = SystemRightsMessage(name);
    if (!problem.isEmpty())
        return problem;

    const QByteArray dsn = name.toUtf8();
    {
        // The inner block ends the mode before the final check below, which asks the driver
        // manager.
        const ConfigModeScope mode(scope);
        // This makes the section with its driver, so it has to come before the settings are added
        // to it.
        if (!SQLWriteDSNToIni(dsn.constData(), driver.toUtf8().constData()))
            return QStringLiteral("The data source could not be created. %1").arg(InstallerError()).trimmed();
        for (const auto& [key, value] : attributes) {
            if (!WriteKey(dsn, key, &value)) {
                // The error text is fetched before the removal, which is an installer call too and
                // could replace it. The removal then takes back the half-written data source.
                const QString error = InstallerError();
                SQLRemoveDSNFromIni(dsn.constData());
                return QStringLiteral("The setting \"%1\" could not be written. %2").arg(key, error).trimmed();
            }
        }
    }
    // Success of the write calls is not taken as proof: the new name must also appear in the list
    // of its scope.
    if (!ListedIn(scope, name))
        return QStringLiteral("The data source \"%1\" was written but the driver manager does not list it.").arg(name);
    return QString();
}

// Writes only the differences between `before`, the settings as the caller read them, and `after`.
// Keys missing from both lists are not touched. An empty `driver` leaves the driver line alone.
// The first failure ends the work, and what was written up to then stays.
QString CDataSourceStore::Update(Scope scope, const QString& name, const QString& driver, const Attributes& before,
                                 const Attributes& after)
{
    QString problem = CheckExistingName(name);
    if (problem.isEmpty() && !ListedIn(scope, name))
        problem = QStringLiteral("There is no data source named \"%1\" any more.").arg(name);
    // A driver that is no longer installed is accepted if it is the one already stored, so the
    // other settings can still be changed.
    if (problem.isEmpty() && !driver.isEmpty() && !InstalledDrivers().contains(driver)
        && driver != Driver(scope, name))
        problem = QStringLiteral("Choose one of the installed drivers.");
    if (problem.isEmpty())
        problem = CheckAttributes(after);
    if (problem.isEmpty() && !IsWritable(scope))
        problem = scope == Scope::System ? SystemRightsMessage(name)
                                         : QStringLiteral("%1 cannot be written.").arg(FilePath(scope));
    if (!problem.isEmpty())
        return problem;

    const QByteArray dsn = name.toUtf8();
    const ConfigModeScope mode(scope);
    // Reads the installer's error when called, so it must directly follow the failed WriteKey.
    auto failed = [](const QString& key) {
        return QStringLiteral("The setting \"%1\" could not be written. %2").arg(key, InstallerError()).trimmed();
    };
    if (!driver.isEmpty() && driver != Driver(scope, name)) {
        const QString value = driver;
        if (!WriteKey(dsn, QStringLiteral("Driver"), &value))
            return failed(QStringLiteral("Driver"));
    }
    // With UID=a and PORT=1 before, and uid=a and HOST=h after, this loop deletes PORT only, since
    // uid matches UID. The next loop writes HOST only, because the value of uid has not changed.
    for (const auto& [key, value] : before) {
        if (ValueOf(after, key) == nullptr && !WriteKey(dsn, key, nullptr))
            return failed(key);
    }
    for (const auto& [key, value] : after) {
        const QString* old = ValueOf(before, key);
        if ((old == nullptr || *old != value) && !WriteKey(dsn, key, &value))
            return failed(key);
    }
    return QString();
}

QString CDataSourceStore::Remove(Scope scope, const QString& name)
{
    QString problem = CheckExistingName(name);
    if (!problem.isEmpty())
        return problem;
    // Checked before the rights, so a data source that has meanwhile disappeared is reported as
    // such and not as a lack of rights.
    if (!ListedIn(scope, name))
        return QStringLiteral("There is no data source named \"%1\" any more.").arg(name);
    if (!IsWritable(scope))
        return scope == Scope::System ? SystemRightsMessage(name)
                                      : QStringLiteral("%1 cannot be written.").arg(FilePath(scope));
    const QByteArray dsn = name.toUtf8();
    // Without the mode set, the removal could act on the file of the other scope when both hold
    // this name.
    const ConfigModeScope mode(scope);
    if (!SQLRemoveDSNFromIni(dsn.constData()))
        return QStringLiteral("The data source could not be removed. %1").arg(InstallerError()).trimmed();
    return QString();
}
