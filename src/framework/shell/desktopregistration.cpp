#include "framework/shell/desktopregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopRegistration {

namespace {

// Its sizeof counts the closing zero, hence the - 1 wherever the length is needed: 13 bytes for 12
// characters.
constexpr char kExecPrefix[] = "Exec=orrelin";
constexpr int kToolTimeoutMs = 20000;

// The quoting both Exec forms share: inside double quotes, '"', '`', '$' and '\' take
// a backslash.
QString QuoteArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// The string value's own escapes, which the reader undoes before it unquotes.
QString EscapeString(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c; break;
        }
    }
    return value;
}

bool IsUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The program's words on an Exec line, before the string value's escapes.
QString ExecCommand(const QByteArray& program, bool percentIsSpecial)
{
    if (IsUtf8(program) && !(percentIsSpecial && program.contains('%')))
        return QuoteArgument(QString::fromUtf8(program));
    // printf makes the path's bytes again from octal; the "x" keeps a newline at its end,
    // which the command substitution would drop.
    QString format;
    for (const char c : program) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '/' || u == '.'
            || u == '_' || u == '-')
            format += QLatin1Char(c);
        else
            format += QStringLiteral("\\%1").arg(uint(u), 3, 8, QLatin1Char(u'0'));
    }
    const QString script = QStringLiteral("p=$(printf '%1x'); exec \"${p%x}\" \"$@\"").arg(format);
    return QStringLiteral("/bin/sh -c ") + QuoteArgument(script) + QStringLiteral(" orrelin");
}

QString DisplayName(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool Fail(QString* why, const QByteArray& path, int error)
{
    if (why != nullptr)
        *why = QStringLiteral("%1: %2").arg(DisplayName(path), qt_error_string(error));
    return false;
}

// `why` names the file the folder was made for.
bool MakeFolders(const QByteArray& folder, const QByteArray& target, QString* why)
{
    auto fail = [&](const QByteArray& part, int error) {
        if (why != nullptr)
            *why = QStringLiteral("%1: the folder %2 cannot be made: %3")
                       .arg(DisplayName(target), DisplayName(part), qt_error_string(error));
        return false;
    };
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder.at(i) != '/')
            continue;
        const QByteArray part = folder.left(i);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return fail(part, errno);
    }
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        return fail(folder, errno);
    if (!S_ISDIR(info.st_mode))
        return fail(folder, ENOTDIR);
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

void RunTool(const QString& tool, const QByteArray& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    struct stat info {};
    if (program.isEmpty() || ::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QString argument = QFile::decodeName(folder);
    if (QFile::encodeName(argument) != folder) {
        // A name an argument cannot carry: the tool works in the folder, on ".".
        process.setChildProcessModifier([folder] {
            if (::chdir(folder.constData()) != 0)
                ::_exit(127);
        });
        argument = QStringLiteral(".");
    }
    process.start(program, {argument});
    if (process.waitForStarted() && !process.waitForFinished(kToolTimeoutMs))
        process.kill();
    process.waitForFinished();
}

}  // namespace

QByteArray DataHome()
{
    const QByteArray fromEnvironment = qgetenv("XDG_DATA_HOME");
    // Latin-1 carries every byte through as one character, so the cleaning keeps them.
    if (fromEnvironment.startsWith('/'))
        return QDir::cleanPath(QString::fromLatin1(fromEnvironment)).toLatin1();
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/'))
        home = QFile::encodeName(QDir::homePath());
    return QDir::cleanPath(QString::fromLatin1(home)).toLatin1() + "/.local/share";
}

QByteArray MimePackagePath()
{
    return DataHome() + "/mime/packages/orrelin.xml";
}

QByteArray DesktopEntryPath()
{
    return DataHome() + "/applications/orrelin.desktop";
}

QByteArray IconPath()
{
    return DataHome() + "/icons/hicolor/48x48/apps/orrelin.png";
}

QByteArray ActivationFilePath(const QString& busName)
{
    return DataHome() + "/dbus-1/services/" + busName.toUtf8() + ".service";
}

QByteArray ProgramPath()
{
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), size_t(path.size()));
    if (n > 0 && n < path.size())
        return path.left(n);
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

QString QuoteForDesktopEntry(const QByteArray& program)
{
    // No field codes in the program's name: "%" is doubled.
    return EscapeString(ExecCommand(program, true)).replace(u'%', QStringLiteral("%%"));
}

QString QuoteForBusService(const QByteArray& program)
{
    return EscapeString(ExecCommand(program, false));
}

bool WriteFile(const QByteArray& target, const QByteArray& bytes, QString* why)
{
    const qsizetype slash = target.lastIndexOf('/');
    if (slash <= 0 || slash == target.size() - 1)
        return Fail(why, target, EINVAL);
    const QByteArray folder = target.left(slash);
    if (!MakeFolders(folder, target, why))
        return false;
    QByteArray temporary = folder + "/." + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(why, target, errno);
    const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = !written ? writeError : errno;
        ::unlink(temporary.constData());
        return Fail(why, target, error);
    }
    // The rename replaces whatever has the name, a link included, and never what a link
    // points to.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return Fail(why, target, error);
    }
    return true;
}

namespace {

bool ReadResource(const QString& resource, QByteArray* text, QString* why)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        if (why != nullptr)
            *why = QStringLiteral("%1: %2").arg(resource, source.errorString());
        return false;
    }
    *text = source.readAll();
    return true;
}

QByteArray WithExec(const QByteArray& text, const QByteArray& program, QString (*quote)(const QByteArray&))
{
    if (quote == nullptr)
        return text;
    const QByteArray exec = "Exec=" + quote(program).toUtf8();
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith(kExecPrefix)
            && (line.size() == int(sizeof kExecPrefix) - 1 || line.at(int(sizeof kExecPrefix) - 1) == ' '))
            line.replace(0, int(sizeof kExecPrefix) - 1, exec);
    }
    return lines.join('\n');
}

// The copy the desktop reads of the file at `relative` in the system's data folders
// ($XDG_DATA_DIRS): the first folder's that has one. Empty when none has.
QByteArray SystemCopy(const QByteArray& relative)
{
    QByteArray folders = qgetenv("XDG_DATA_DIRS");
    if (folders.isEmpty())
        folders = "/usr/local/share:/usr/share";
    for (const QByteArray& folder : folders.split(':')) {
        if (!folder.startsWith('/'))
            continue;
        QFile file(QFile::decodeName(folder + '/' + relative));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return QByteArray();
}

// Whether the system's copy of a file that starts the program starts this one: written for its
// path, or, in a desktop entry (which the desktop looks up on PATH, as the bus does not), naming the
// program as the resource does while PATH finds this very program by that name.
bool SystemCopyStarts(const QByteArray& relative, const QByteArray& resourceText, const QByteArray& program,
                      QString (*quote)(const QByteArray&))
{
    const QByteArray installed = SystemCopy(relative);
    if (installed.isEmpty())
        return false;
    if (installed == WithExec(resourceText, program, quote))
        return true;
    if (quote != &QuoteForDesktopEntry || installed != resourceText)
        return false;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("orrelin"));
    return !found.isEmpty() && QFile::encodeName(QFileInfo(found).canonicalFilePath()) == program;
}

// An installation's own registration of this program: the system has the file as the program
// would write it, and, for the files that name no program, its desktop entry starts this one.
bool InstalledForProgram(const QByteArray& relative, const QByteArray& resourceText, const QByteArray& program,
                         QString (*quote)(const QByteArray&))
{
    if (quote != nullptr)
        return SystemCopyStarts(relative, resourceText, program, quote);
    QByteArray entry;
    return SystemCopy(relative) == resourceText
           && ReadResource(QStringLiteral(":/desktop/orrelin.desktop"), &entry, nullptr)
           && SystemCopyStarts("applications/orrelin.desktop", entry, program, &QuoteForDesktopEntry);
}

}  // namespace

bool WriteFromResource(const QString& resource, const QByteArray& target, const QByteArray& program,
                       QString (*quote)(const QByteArray&), QString* why)
{
    QByteArray text;
    if (!ReadResource(resource, &text, why))
        return false;
    // An installed program is registered by its installation; a copy of the user's would only
    // hide the system's from the desktop.
    const QByteArray home = DataHome() + '/';
    if (target.startsWith(home) && InstalledForProgram(target.mid(home.size()), text, program, quote))
        return Remove(target) || Fail(why, target, errno);
    return WriteFile(target, WithExec(text, program, quote), why);
}

bool Remove(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

void RefreshDatabases()
{
    RunTool(QStringLiteral("update-mime-database"), DataHome() + "/mime");
    RunTool(QStringLiteral("update-desktop-database"), DataHome() + "/applications");
}

}  // namespace DesktopRegistration
