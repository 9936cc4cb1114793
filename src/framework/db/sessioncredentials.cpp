/*
 * Keeps the credentials in one process-wide Store, a hash keyed by the case-folded data-source
 * name, and hands out copies of them. The static methods take the store's mutex first and then
 * work on the hash, so its entries are not touched by two of them at once. Texts are filled with
 * zeros before their entry is dropped.
 */
#include "framework/db/sessioncredentials.h"

#include <QHash>

#include <mutex>

namespace {

// fill() detaches a shared QString first, so zeroing reaches the stored text only while no other
// QString shares its buffer.
void Wipe(QString& text)
{
    text.fill(u'\0');
    text.clear();
}

struct Credentials {
    QString user;
    QString password;
};

class Store final {
public:
    ~Store() { Clear(); }
    void Clear()
    {
        for (Credentials& c : m_entries) {
            Wipe(c.user);
            Wipe(c.password);
        }
        m_entries.clear();
    }
    // Takes no lock: the caller already holds m_mutex, which is not recursive and must not be
    // locked again here.
    void Forget(const QString& key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        Wipe(it->user);
        Wipe(it->password);
        m_entries.erase(it);
    }
    QHash<QString, Credentials> m_entries;
    std::mutex m_mutex;
};

Store& TheStore()
{
    static Store store;
    return store;
}

// "Sales" and "SALES" both give "sales" and so share one entry.
QString KeyOf(const QString& dataSource)
{
    return dataSource.toCaseFolded();
}

}  // namespace

void CSessionCredentials::Remember(const QString& dataSource, const QString& user, const QString& password)
{
    if (dataSource.isEmpty())
        return;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.m_mutex);
    // insert() alone would replace an older entry without zeroing its texts.
    store.Forget(KeyOf(dataSource));
    // Copies of their own, so that wiping them never touches a caller's text.
    Credentials c;
    c.user = QString(user.constData(), user.size());
    c.password = QString(password.constData(), password.size());
    store.m_entries.insert(KeyOf(dataSource), c);
}

bool CSessionCredentials::Find(const QString& dataSource, QString* user, QString* password)
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.m_mutex);
    const auto it = store.m_entries.constFind(KeyOf(dataSource));
    if (dataSource.isEmpty() || it == store.m_entries.constEnd())
        return false;
    // Either pointer may be null when the caller wants just the other value.
    if (user != nullptr)
        *user = QString(it->user.constData(), it->user.size());
    if (password != nullptr)
        *password = QString(it->password.constData(), it->password.size());
    return true;
}

void CSessionCredentials::Forget(const QString& dataSource)
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.m_mutex);
    store.Forget(KeyOf(dataSource));
}

void CSessionCredentials::ForgetAll()
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.m_mutex);
    store.Clear();
}
