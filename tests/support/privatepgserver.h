#pragma once

#include "support/odbcfixture.h"

#include <QString>

// A PostgreSQL server of the test's own (scripts/pg-server.sh in a folder of its own), for
// tests that stop, freeze or restart the server under the program: the shared server of
// the test run serves other tests at the same time and must stay up. Its database holds
// tests/fixtures/pg-setup.sql. Removed, server and folder, on destruction.
class PrivatePgServer final {
public:
    PrivatePgServer();
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer&) = delete;
    PrivatePgServer& operator=(const PrivatePgServer&) = delete;

    // False when it did not start (a test failure is recorded).
    bool IsRunning() const { return !m_strDir.isEmpty(); }
    QString Port() const { return m_strPort; }

    // A user data source on this server, with its password and `extra` attributes.
    void AddDataSource(const QString& name, const OdbcFixture::Attributes& extra = {}) const;

    // Stops the server at once, as a crash would: every session breaks, new ones are refused.
    bool Halt();
    // Starts it again on the same port.
    bool Resume();
    // Holds the server's main process still: connections are accepted by the system but
    // never answered. Thaw lets it go on.
    bool Freeze();
    bool Thaw();

private:
    bool Script(const QString& command);
    bool Signal(int signal);

    QString m_strDir;
    QString m_strPort;
    QString m_strUser;
    QString m_strPassword;
    QString m_strDatabase;
    bool m_bFrozen = false;
};
