/*
 * Runs a dbus-daemon as a child process and opens named Qt connections to it. Start has to succeed
 * before Connect or HasOwner, because both use the address that the daemon prints on its standard
 * output. Connect lists the names it hands out, and the destructor closes those still listed
 * before it stops the daemon.
 */
#include "support/privatebus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
}

bool PrivateBus::Start(const QString& listenAddress)
{
    // Keeps the daemon's stderr warnings out of stdout, where the first line is taken as the
    // address.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (!listenAddress.isEmpty())
        arguments.append(QStringLiteral("--address=") + listenAddress);
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon.waitForStarted(10000))
        return false;
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            return false;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection PrivateBus::Connect(const QString& name)
{
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

void PrivateBus::Disconnect(const QString& name)
{
    m_connections.removeAll(name);
    QDBusConnection::disconnectFromBus(name);
}

bool PrivateBus::HasOwner(const QString& busName)
{
    // Qt keeps connections by name, so a fresh name gives a new connection to this bus on each
    // call.
    static int s_nObservers = 0;
    const QString name = QStringLiteral("bus-observer-%1").arg(++s_nObservers);
    bool owned = false;
    {
        // The inner scope drops this reference first; disconnectFromBus closes a connection only
        // once no QDBusConnection object holds it.
        QDBusConnection observer = QDBusConnection::connectToBus(m_address, name);
        const QDBusReply<bool> reply = observer.interface()->isServiceRegistered(busName);
        owned = reply.isValid() && reply.value();
    }
    QDBusConnection::disconnectFromBus(name);
    return owned;
}
