// GLib's headers come before Qt's, whose `signals` keyword would clash with theirs.
#include <libsecret/secret.h>

#include "framework/db/secretstore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>

#include <functional>
#include <thread>

namespace {

// SECRET_SCHEMA_NONE makes libsecret match the schema name along with the attributes, so changing
// the name or an attribute key would leave items stored earlier unfound. The entry with the null
// name ends the attribute list.
const SecretSchema kSchema = {
    "org.orrelin.DataSourcePassword",
    SECRET_SCHEMA_NONE,
    {
        {"data-source", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Runs `work` on a thread of its own; the calling thread's event loop runs meanwhile.
void OffThread(const std::function<void()>& work)
{
    // Without an application object there is no event loop to keep running, so the work is simply
    // done on the calling thread.
    if (QCoreApplication::instance() == nullptr) {
        work();
        return;
    }
    QEventLoop loop;
    // A plain bool is enough: it is set by the call queued to `loop`, which runs on the waiting
    // thread, and not by the worker itself.
    bool done = false;
    std::thread worker([&] {
        work();
        // Queued, so a worker that finishes before exec has started loses nothing: the call waits
        // in the queue and ends the loop once it runs. A direct quit at that moment would have no
        // effect, and exec would then wait without end.
        QMetaObject::invokeMethod(&loop, [&] {
            done = true;
            loop.quit();
        }, Qt::QueuedConnection);
    });
    // Once the application has been told to quit, exec returns at once: then just wait.
    while (!done && loop.exec() == 0) {
    }
    // The worker uses `work`, `loop` and `done` by reference, so it has to be over before this
    // function returns. The join also means that callers can read what `work` wrote to their own
    // locals.
    worker.join();
    QCoreApplication::sendPostedEvents(&loop);  // the quit posted last goes with the loop
}

// One connection to the store for one call; null when there is none.
class Service final {
public:
    Service()
    {
        // Only the desktop session's own bus: no bus is ever launched for the asking.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
            return;
        if (!Running())
            return;
        GError* error = nullptr;
        // Opening gives this object a service proxy of its own, not the one libsecret shares
        // through secret_service_get, and the destructor releases it. The session, which secrets
        // are passed through, is set up here at once.
        m_pService = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr,
                                              &error);
        if (error != nullptr)
            g_error_free(error);
    }
    ~Service()
    {
        if (m_pService != nullptr)
            g_object_unref(m_pService);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    SecretService* get() const { return m_pService; }

private:
    // A store that runs already: one that the bus could start on demand is left alone, so
    // that asking never starts a daemon of its own (with its own idea of the user's files).
    static bool Running()
    {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (bus == nullptr) {
            if (error != nullptr)
                g_error_free(error);
            return false;
        }
        // The question goes to the bus itself, and NameHasOwner only reports whether the name is
        // taken, so asking does not start the service. The call gives up after 5000 ms; with no
        // reply `owned` stays false and the store counts as absent.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, &error);
        bool owned = false;
        if (reply != nullptr) {
            gboolean value = FALSE;
            g_variant_get(reply, "(b)", &value);
            owned = value != FALSE;
            g_variant_unref(reply);
        }
        if (error != nullptr)
            g_error_free(error);
        g_object_unref(bus);
        return owned;
    }

    SecretService* m_pService = nullptr;
};

// The attribute table for a libsecret call. The table has no free functions and holds bare
// pointers into m_dataSource and m_user, so it is valid only while this object lives; a copy would
// point into the other object's buffers, hence no copying. With a null `user` the "user" key is
// left out entirely, and a search then matches the data source's items for whatever user.
class Attributes final {
public:
    explicit Attributes(const QString& dataSource, const QString* user = nullptr)
        : m_dataSource(dataSource.toUtf8()), m_user(user != nullptr ? user->toUtf8() : QByteArray())
    {
        m_pTable = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(m_pTable, const_cast<char*>("data-source"), m_dataSource.data());
        if (user != nullptr)
            g_hash_table_insert(m_pTable, const_cast<char*>("user"), m_user.data());
    }
    ~Attributes() { g_hash_table_unref(m_pTable); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return m_pTable; }

private:
    QByteArray m_dataSource;
    QByteArray m_user;
    GHashTable* m_pTable = nullptr;
};

// The items of `dataSource`, locked ones included (their secrets not loaded).
GList* Search(SecretService* service, const QString& dataSource, int flags)
{
    const Attributes attributes(dataSource);
    GError* error = nullptr;
    // On an error the result is null, which is also GLib's empty list, so the callers' loops just
    // run zero times.
    GList* items = secret_service_search_sync(service, &kSchema, attributes.get(),
                                              static_cast<SecretSearchFlags>(flags), nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return items;
}

// Drops the list's reference to each item as well as the list, so an item taken from it must not
// be used afterwards. Null is fine and does nothing.
void FreeItems(GList* items)
{
    g_list_free_full(items, g_object_unref);
}

}  // namespace

bool CSecretStore::IsAvailable()
{
    bool available = false;
    OffThread([&] {
        const Service service;
        available = service.get() != nullptr;
    });
    return available;
}

CSecretStore::Outcome CSecretStore::Store(const QString& dataSource, const QString& user, const QString& password)
{
    // The worker sets this as it gets further, and each early return leaves the last value
    // standing: still Unavailable when no service could be opened.
    Outcome outcome = Outcome::Unavailable;
    OffThread([&] {
        const Service service;
        if (service.get() == nullptr)
            return;
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error != nullptr)
            g_error_free(error);
        if (collection == nullptr) {
            outcome = Outcome::Failed;  // no default collection: making one would prompt
            return;
        }
        if (secret_collection_get_locked(collection)) {
            g_object_unref(collection);
            outcome = Outcome::Locked;
            return;
        }
        // The old items go first: one per data source, whatever user it had.
        GList* old = Search(service.get(), dataSource, SECRET_SEARCH_ALL);
        for (GList* it = old; it != nullptr; it = it->next) {
            auto* item = static_cast<SecretItem*>(it->data);
            // The search is not confined to the default collection, so an item can be locked
            // although that collection is not. The result of a deletion is not looked at; the
            // outcome depends on the store call below.
            if (!secret_item_get_locked(item))
                secret_item_delete_sync(item, nullptr, nullptr);
        }
        FreeItems(old);

        const Attributes attributes(dataSource, &user);
        QByteArray secret = password.toUtf8();
        SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
        // secret_value_new has taken its own copy, so the UTF-8 buffer can be overwritten already.
        secret.fill('\0');
        const QByteArray label = QStringLiteral("Orrelin: %1").arg(dataSource).toUtf8();
        // The path belongs to the collection proxy, which is why the collection is released only
        // after the store call.
        const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
        // Storing replaces only an item with the same attributes, the user among them. If "Sales"
        // was kept for "anna" and now comes with "ben", this adds a second item, which is why the
        // deletions above are needed to keep one per data source.
        const gboolean stored = secret_service_store_sync(service.get(), &kSchema, attributes.get(), path,
                                                          label.constData(), value, nullptr, &error);
        if (error != nullptr)
            g_error_free(error);
        secret_value_unref(value);
        g_object_unref(collection);
        outcome = stored ? Outcome::Done : Outcome::Failed;
    });
    return outcome;
}

// The first unlocked item whose secret was loaded wins. `user` and `password` may each be null,
// and both are left untouched when the result is false.
bool CSecretStore::Lookup(const QString& dataSource, QString* user, QString* password)
{
    bool found = false;
    OffThread([&] {
        const Service service;
        if (service.get() == nullptr)
            return;
        // Never SECRET_SEARCH_UNLOCK: a locked item stays locked, and nothing prompts.
        GList* items = Search(service.get(), dataSource, SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
        for (GList* it = items; it != nullptr && !found; it = it->next) {
            auto* item = static_cast<SecretItem*>(it->data);
            if (secret_item_get_locked(item))
                continue;
            SecretValue* value = secret_item_get_secret(item);
            // An item can come without its secret even though loading was asked for; the next one
            // is tried then.
            if (value == nullptr)
                continue;
            gsize length = 0;
            const gchar* secret = secret_value_get(value, &length);
            // The text is copied out here because `secret` points into `value`, which is released
            // below; `name` likewise points into the attribute table. That is also why `found`
            // ends the loop through its condition and not by a break before the releases.
            if (password != nullptr)
                *password = QString::fromUtf8(secret, static_cast<qsizetype>(length));
            GHashTable* attributes = secret_item_get_attributes(item);
            const auto* name = static_cast<const char*>(g_hash_table_lookup(attributes, "user"));
            if (user != nullptr)
                *user = name != nullptr ? QString::fromUtf8(name) : QString();
            g_hash_table_unref(attributes);
            secret_value_unref(value);
            found = true;
        }
        FreeItems(items);
    });
    return found;
}

CSecretStore::Outcome CSecretStore::Forget(const QString& dataSource)
{
    Outcome outcome = Outcome::Unavailable;
    OffThread([&] {
        const Service service;
        if (service.get() == nullptr)
            return;
        // Finding nothing to remove counts as Done. One item that stays does not stop the loop:
        // with one locked and two removable items, the two go and the outcome is Locked. If
        // several stay, the last one decides between Locked and Failed.
        outcome = Outcome::Done;
        GList* items = Search(service.get(), dataSource, SECRET_SEARCH_ALL);
        for (GList* it = items; it != nullptr; it = it->next) {
            auto* item = static_cast<SecretItem*>(it->data);
            if (secret_item_get_locked(item))
                outcome = Outcome::Locked;  // removing it would prompt for the unlock
            else if (!secret_item_delete_sync(item, nullptr, nullptr))
                outcome = Outcome::Failed;
        }
        FreeItems(items);
    });
    return outcome;
}
