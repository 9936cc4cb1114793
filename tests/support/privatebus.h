#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

// A session bus daemon of the test's own. It starts with the environment the test process
// has at that moment, so it activates services from the XDG_DATA_HOME set then, and it
// hands that environment to what it activates.
class PrivateBus final {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // `listenAddress` empty: the daemon's own choice of address.
    bool Start(const QString& listenAddress = QString());
    QString Address() const { return m_address; }
    // A connection of the test to this bus, under a name of its own.
    QDBusConnection Connect(const QString& name);
    void Disconnect(const QString& name);
    // Asks the bus daemon itself (never a service) whether `busName` has an owner.
    bool HasOwner(const QString& busName);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
