/*
 * Drives a server script to start, halt, resume and stop a PostgreSQL server, and signals its main
 * process directly to freeze it. The constructor gets the server's folder from the script's output
 * and the port and login from the env file there. A non-empty folder marks a started server: the
 * destructor and the script commands do nothing without it.
 */
#include "support/privatepgserver.h"

#include "support/runprogram.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kScript = QStringLiteral(ORRELIN_PG_SERVER_SCRIPT);

// The value of "export NAME=value" in the server's env file.
QString EnvValue(const QString& env, const QString& name)
{
    // MultilineOption lets ^ and $ match at each line, so "export ORRELIN_PG_PORT=5433" yields
    // "5433". A name that is not there yields an empty string.
    const QRegularExpression line(QStringLiteral("^export %1=(.*)$").arg(name), QRegularExpression::MultilineOption);
    return line.match(env).captured(1).trimmed();
}

}  // namespace

PrivatePgServer::PrivatePgServer()
{
    const ProgramResult started = RunProgram(kScript, {QStringLiteral("start")});
    if (started.exitCode != 0) {
        ADD_FAILURE() << "the private PostgreSQL server did not start:\n" << started.output.toStdString();
        return;
    }
    // The folder is the last line; the script says nothing else on success.
    const QString dir = started.output.trimmed().split(u'\n').last().trimmed();
    QFile file(dir + QStringLiteral("/env"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "no env file in " << dir.toStdString();
        // The folder is not stored yet, so the destructor would not stop this server; it has to be
        // done here.
        RunProgram(kScript, {QStringLiteral("stop"), dir});
        return;
    }
    const QString env = QTextStream(&file).readAll();
    m_strDir = dir;
    m_strPort = EnvValue(env, QStringLiteral("ORRELIN_PG_PORT"));
    m_strUser = EnvValue(env, QStringLiteral("ORRELIN_PG_USER"));
    m_strPassword = EnvValue(env, QStringLiteral("ORRELIN_PG_PASSWORD"));
    m_strDatabase = EnvValue(env, QStringLiteral("ORRELIN_PG_DATABASE"));
}

PrivatePgServer::~PrivatePgServer()
{
    if (m_strDir.isEmpty())
        return;
    // A process held by SIGSTOP does not act on a shutdown request until it gets SIGCONT, so the
    // thaw comes before the stop.
    if (m_bFrozen)
        Thaw();
    const ProgramResult stopped = RunProgram(kScript, {QStringLiteral("stop"), m_strDir});
    if (stopped.exitCode != 0)
        ADD_FAILURE() << "the private PostgreSQL server did not stop:\n" << stopped.output.toStdString();
}

void PrivatePgServer::AddDataSource(const QString& name, const OdbcFixture::Attributes& extra) const
{
    OdbcFixture::Attributes attributes{{"Servername", "127.0.0.1"}, {"Port", m_strPort}, {"Database", m_strDatabase},
                                       {"Username", m_strUser},     {"Password", m_strPassword}};
    // The extra attributes go after the server's own; a key given in both is not merged here.
    attributes.append(extra);
    OdbcFixture::AddDataSource(OdbcFixture::Scope::User, name, OdbcFixture::PG_DRIVER, attributes);
}

bool PrivatePgServer::Script(const QString& command)
{
    // No new failure is recorded, as the constructor has already reported why there is no server.
    if (m_strDir.isEmpty())
        return false;
    const ProgramResult result = RunProgram(kScript, {command, m_strDir});
    if (result.exitCode != 0)
        ADD_FAILURE() << "pg-server.sh " << command.toStdString() << " failed:\n" << result.output.toStdString();
    return result.exitCode == 0;
}

bool PrivatePgServer::Halt()
{
    return Script(QStringLiteral("halt"));
}

bool PrivatePgServer::Resume()
{
    return Script(QStringLiteral("resume"));
}

bool PrivatePgServer::Signal(int signal)
{
    // The first line of postmaster.pid is the server's main process.
    QFile file(m_strDir + QStringLiteral("/data/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "the private server is not running";
        return false;
    }
    const pid_t pid = static_cast<pid_t>(QString::fromLatin1(file.readLine()).trimmed().toLongLong());
    // Text that is no number converts to 0. For kill, 0 and negative values mean process groups or
    // many processes, the test's own among them, so they are refused.
    if (pid <= 0 || ::kill(pid, signal) != 0) {
        ADD_FAILURE() << "cannot signal the private server's process " << pid;
        return false;
    }
    return true;
}

bool PrivatePgServer::Freeze()
{
    m_bFrozen = Signal(SIGSTOP);
    return m_bFrozen;
}

bool PrivatePgServer::Thaw()
{
    const bool done = Signal(SIGCONT);
    // The flag stays set when SIGCONT could not be sent, so the destructor tries once more.
    m_bFrozen = m_bFrozen && !done;
    return done;
}
