#pragma once

#include <QString>

// Passwords the user asked to remember, kept by the desktop's secret store (the Secret
// Service running on the session bus, through libsecret; one the bus would only start on
// demand counts as none, so that asking never starts a daemon) and nowhere else: one item per data source
// in the default collection, labelled with the data source's name, its attributes the data
// source and the user name. The store is only read while unlocked: a locked one is never
// asked to unlock (which would prompt); it counts as holding nothing.
//
// Each call talks to the store on a thread of its own while the calling thread's event loop
// runs, so that a store that is slow to answer never freezes the window.
class CSecretStore final {
public:
    CSecretStore() = delete;

    enum class Outcome { Done, Unavailable, Locked, Failed };

    // A Secret Service runs and answers on the session bus.
    static bool IsAvailable();
    // Replaces what the store holds for `dataSource`.
    static Outcome Store(const QString& dataSource, const QString& user, const QString& password);
    // False when the store holds nothing for `dataSource`, is locked or is not there.
    static bool Lookup(const QString& dataSource, QString* user, QString* password);
    // Removes every item it holds for `dataSource`.
    static Outcome Forget(const QString& dataSource);
};
