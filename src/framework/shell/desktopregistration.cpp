/*
 * Writes the program's desktop files from templates in its resources and refreshes the databases
 * built from them. WriteFromResource puts the program's path into the Exec lines, quoted by the
 * function the caller passes, since the two file formats differ in how they treat a percent sign.
 * RefreshDatabases must come after the writing, because the tools read what lies under DataHome;
 * it reports no result.
 */
#include "framework/shell/desktopregistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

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

void RunTool(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing tool or folder is passed over in silence, so the refresh is only an attempt.
    if (program.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    // A tool that overruns the time limit is killed. The wait after it lets the process end before
    // the QProcess is destroyed.
    if (process.waitForStarted() && !process.waitForFinished(kToolTimeoutMs))
        process.kill();
    process.waitForFinished();
}

}  // namespace

QString DataHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_DATA_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString MimePackagePath()
{
    return DataHome() + QStringLiteral("/mime/packages/orrelin.xml");
}

QString DesktopEntryPath()
{
    return DataHome() + QStringLiteral("/applications/orrelin.desktop");
}

QString ActivationFilePath(const QString& busName)
{
    return DataHome() + QStringLiteral("/dbus-1/services/") + busName + QStringLiteral(".service");
}

QString QuoteForDesktopEntry(const QString& program)
{
    // No field codes in the program's name: "%" is doubled.
    return EscapeString(QuoteArgument(program)).replace(u'%', QStringLiteral("%%"));
}

QString QuoteForBusService(const QString& program)
{
    // The order matters, as the reader undoes the string escapes first. The path /opt/a$b is
    // quoted as "/opt/a\$b", and escaping then doubles the backslash: "/opt/a\\$b".
    return EscapeString(QuoteArgument(program));
}

bool WriteFromResource(const QString& resource, const QString& target, const QString& program,
                       QString (*quote)(const QString&))
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString exec = QStringLiteral("Exec=") + quote(program);
    QString text = QString::fromUtf8(source.readAll());
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        // A blank or the end of the line must follow the prefix, so a longer name such as
        // Exec=orrelin-tool is left alone. Arguments after the blank are kept.
        if (line.startsWith(QLatin1String(kExecPrefix))
            && (line.size() == int(sizeof kExecPrefix) - 1 || line.at(int(sizeof kExecPrefix) - 1) == u' '))
            line.replace(0, int(sizeof kExecPrefix) - 1, exec);
    }
    text = lines.join(u'\n');

    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // The target is replaced only by commit, so a failure before that leaves the previous file as
    // it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // Flushing brings out an error in buffered data, such as a full disk, while the write can
    // still be cancelled.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void RefreshDatabases()
{
    RunTool(QStringLiteral("update-mime-database"), DataHome() + QStringLiteral("/mime"));
    RunTool(QStringLiteral("update-desktop-database"), DataHome() + QStringLiteral("/applications"));
}

}  // namespace DesktopRegistration
