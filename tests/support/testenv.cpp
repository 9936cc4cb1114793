/*
 * Makes one temporary folder for the process and points the home, XDG and ODBC variables into it.
 * Isolate has to run before code that reads those variables; the other functions work on the root
 * path it stores.
 */
#include "support/testenv.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {
QString g_root;
}

namespace TestEnv {

void Isolate()
{
    // A second call changes nothing, so the root stays the same for the whole process.
    if (!g_root.isEmpty())
        return;
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/orrelin-test-XXXXXX";
    // mkdtemp replaces the X characters inside the array itself, so the result points into tmpl
    // and is copied into g_root.
    char* made = mkdtemp(tmpl.data());
    // Going on would let tests write into the user's real folders.
    if (made == nullptr)
        std::abort();
    g_root = QString::fromLocal8Bit(made);
    const char* dirs[] = {"home", "runtime", "config", "data", "cache", "odbc"};
    for (const char* d : dirs)
        QDir(g_root).mkpath(QString::fromLatin1(d));
    QDir(g_root + "/runtime").rmdir(".");
    QDir().mkpath(g_root + "/runtime");
    // The XDG runtime folder must be accessible to its owner alone.
    QFile::setPermissions(g_root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto set = [](const char* name, const QString& value) { setenv(name, value.toLocal8Bit().constData(), 1); };
    set("HOME", g_root + "/home");
    set("XDG_RUNTIME_DIR", g_root + "/runtime");
    set("XDG_CONFIG_HOME", g_root + "/config");
    set("XDG_DATA_HOME", g_root + "/data");
    set("XDG_CACHE_HOME", g_root + "/cache");
    // An empty private ODBC configuration unless a test writes one. The user's data sources
    // (ODBCINI) and the system's (ODBCSYSINI/odbc.ini) are separate files, as on a real machine.
    set("ODBCSYSINI", g_root + "/odbc");
    set("ODBCINI", g_root + "/home/.odbc.ini");
}

QString Root()
{
    return g_root;
}

void Cleanup()
{
    // Setting ORRELIN_KEEP_TEST_DIRS to a non-empty value leaves the folder for inspection.
    if (!g_root.isEmpty() && qEnvironmentVariableIsEmpty("ORRELIN_KEEP_TEST_DIRS"))
        QDir(g_root).removeRecursively();
}

QStringList FilesHolding(const QByteArray& bytes)
{
    QStringList holding;
    for (const char* folder : {"config", "data", "cache"}) {
        QDirIterator it(g_root + QLatin1Char('/') + QLatin1String(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // The failed open is tested first, so an unreadable file is listed without being read.
            if (!file.open(QIODevice::ReadOnly) || file.readAll().contains(bytes))
                holding << file.fileName();
        }
    }
    return holding;
}

}  // namespace TestEnv
