/*
 * Keeps the run statements in an SQLite file private to the user and searches them. Each operation
 * that needs the database starts with Open, which clears m_strError and, on first use, checks
 * folder and file, connects and creates the table. Add, Remove and Clear each run in one
 * transaction that is rolled back on failure; Add also trims the store to its caps before it
 * commits. Failures are noted through Fail and reach callers as false, an empty result or nullopt,
 * with the reason in LastError(). Ids rise with every insertion, so id order serves as age order
 * throughout.
 */
#include "history/queryhistory.h"

#include "framework/shell/desktopregistration.h"
#include "framework/winapp.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kKeepHistoryEntry = QStringLiteral("KeepHistory");
// Enough of a text for the first line a list shows.
constexpr int kSummaryChars = 400;
// Each round lets go of what the file is over the cap; page overhead may leave a rest.
constexpr int kTrimRounds = 16;
// How long a call waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 2000;

// One prepared statement, finalised on every way out.
class Statement final {
public:
    // A statement that cannot be prepared stays null, so callers test Ok() before they bind or
    // step. Finalising null does nothing.
    Statement(sqlite3* db, const QByteArray& sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    void Bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void BindNull(int index) { sqlite3_bind_null(m_stmt, index); }
    // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, because utf8 is gone when this returns.
    void Bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    int Step() { return sqlite3_step(m_stmt); }
    // Needed before binding again: SQLite refuses new values on a statement that was stepped and
    // not reset. The old bindings stay.
    void Reset() { sqlite3_reset(m_stmt); }
    qint64 Int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString Text(int column) const
    {
        // The text is fetched before its byte count, since the fetch may convert the value to
        // UTF-8 and so change its length. A NULL column gives an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// LIKE's own characters taken literally, with '\' as the escape.
QString LikeAnywhere(const QString& word)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : word) {
        // The word 50%_a becomes %50\%\_a%, which finds just those characters anywhere in a text.
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

// The folder for the file: made (with its missing parents) for the user alone; one that is
// there already must be a folder of the user's.
bool PrivateFolder(const QByteArray& folder, QString* why)
{
    // Each prefix that ends before a slash or at the end is made in turn: /a/b/c gives /a, /a/b
    // and /a/b/c. Starting at 1 skips the root's slash, and a prefix that exists is no error.
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder.at(i) != '/')
            continue;
        const QByteArray part = folder.left(i);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(QFile::decodeName(part), qt_error_string(errno));
            return false;
        }
    }
    // mkdir's EEXIST says nothing about what is there, so the last folder is looked at: a plain
    // file or another user's folder ends here.
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0) {
        *why = QStringLiteral("%1: %2").arg(QFile::decodeName(folder), qt_error_string(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 is not a folder of this user's.").arg(QFile::decodeName(folder));
        return false;
    }
    return true;
}

// Makes the file, or checks the one there: a regular file of the user's, readable by the
// user alone. A link in its place is refused, never followed.
bool PrivateFile(const QByteArray& path, QString* why)
{
    // The mode counts only for a file made here, less the umask; an existing file is opened as it
    // is and checked below.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(QFile::decodeName(path), qt_error_string(errno));
        return false;
    }
    struct stat info {};
    // Asked of the open descriptor and not of the path, so the checks and the fchmod concern the
    // same file.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // The mask covers all bits for group and others and the special bits: 0644 leaves 044 and is
    // narrowed to 0600, while 0600 leaves 0 and is not touched.
    if (ok && (info.st_mode & 07077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    // Saved first, as close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!ok)
        *why = QStringLiteral("%1 cannot be made the user's own: %2").arg(QFile::decodeName(path), qt_error_string(error));
    return ok;
}

}  // namespace

// Touches no file; folder and database are made by the first operation that calls Open.
CQueryHistory::CQueryHistory(QString path, int maxEntries, qint64 maxBytes)
    : m_strPath(std::move(path)), m_nMaxEntries(maxEntries), m_nMaxBytes(maxBytes)
{
}

CQueryHistory::~CQueryHistory()
{
    Close();
}

QString CQueryHistory::DefaultPath()
{
    return QFile::decodeName(DesktopRegistration::DataHome() + "/orrelin/history.db");
}

CQueryHistory& CQueryHistory::ForUser()
{
    static CQueryHistory history(DefaultPath());
    return history;
}

bool CQueryHistory::IsEnabled()
{
    // Without an application object there is no profile to ask, and the history counts as on.
    const CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return true;
    // Case and outer blanks do not matter, so " Off " turns the history off. An empty or unknown
    // value leaves it on.
    const QString value = app->GetProfileString(kSettingsSection, kKeepHistoryEntry).trimmed().toLower();
    return value != u'0' && value != QLatin1String("false") && value != QLatin1String("no")
           && value != QLatin1String("off");
}

void CQueryHistory::Close()
{
    // The pointer is cleared afterwards, so a second Close does nothing and the next Open connects
    // anew. m_strError is left alone.
    if (m_pDb != nullptr)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

// Always returns false, so that callers can write return Fail(...). SQLite's message is that of
// the latest call on the connection, so this must come before any other call on it.
bool CQueryHistory::Fail(const QString& what)
{
    m_strError = m_pDb != nullptr ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_pDb))) : what;
    return false;
}

bool CQueryHistory::Exec(const char* sql)
{
    return sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(QString::fromLatin1(sql));
}

bool CQueryHistory::Open()
{
    // Cleared even when the database is already open, so LastError() speaks of the latest
    // operation only.
    m_strError.clear();
    if (m_pDb != nullptr)
        return true;
    const QByteArray path = QFile::encodeName(m_strPath);
    const qsizetype slash = path.lastIndexOf('/');
    QString why;
    // A path without a folder part, or directly under the root, skips the folder check. m_pDb is
    // still null here, so Fail reports the reason alone.
    if ((slash > 0 && !PrivateFolder(path.left(slash), &why)) || !PrivateFile(path, &why))
        return Fail(why);
    // SQLite may not create the file itself, as no create flag is passed; PrivateFile has made it
    // with its narrow mode. A failed open can still leave a handle, which Fail reads for the
    // message before Close releases it.
    if (sqlite3_open_v2(path.constData(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        Fail(m_strPath);
        Close();
        return false;
    }
    // Set before the statements below, which may themselves meet another program's lock.
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    // Pages let go of are handed back (incremental vacuum), so the cap holds for the file;
    // set before the first table, as it must be. The log keeps commits quick and lets two
    // programs share the file.
    const bool ready = Exec("PRAGMA auto_vacuum = INCREMENTAL") && Exec("PRAGMA journal_mode = WAL")
                       && Exec("PRAGMA synchronous = NORMAL")
                       // Searched on every key typed: read in place rather than page by page.
                       && Exec("PRAGMA mmap_size = 268435456")
                       && Exec("CREATE TABLE IF NOT EXISTS entries ("
                               " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " ran_at INTEGER NOT NULL,"
                               " data_source TEXT NOT NULL,"
                               " duration_ms INTEGER NOT NULL,"
                               " outcome INTEGER NOT NULL,"
                               " count INTEGER,"
                               " text TEXT NOT NULL,"
                               " folded TEXT NOT NULL,"  // the text case-folded, for the search
                               " bytes INTEGER NOT NULL)");  // what the entry holds
    // A connection that is only half set up is not kept; the next operation starts over.
    if (!ready) {
        const QString error = m_strError;
        Close();
        m_strError = error;
        return false;
    }
    return true;
}

qint64 CQueryHistory::UsedBytes()
{
    Statement pages(m_pDb, "PRAGMA page_count");
    Statement size(m_pDb, "PRAGMA page_size");
    if (!pages.Ok() || !size.Ok() || pages.Step() != SQLITE_ROW || size.Step() != SQLITE_ROW)
        return -1;
    // The file's size in pages, free ones included: 12,800 pages of 4,096 bytes are 52,428,800
    // bytes, the default cap. Trim therefore vacuums before it measures.
    return pages.Int64(0) * size.Int64(0);
}

// Runs inside Add's transaction, so a failure here also takes back the insertion.
bool CQueryHistory::Trim(qint64 newestId)
{
    {
        Statement beyond(m_pDb, "DELETE FROM entries WHERE id <= "
                                "(SELECT id FROM entries ORDER BY id DESC LIMIT 1 OFFSET ?1)");
        if (!beyond.Ok())
            return Fail(QStringLiteral("Trim"));
        // The subquery finds the newest entry beyond the cap. With a cap of 3 and ids 1 to 5 it
        // skips 5, 4 and 3 and gives 2, so 1 and 2 go. With no more entries than the cap it gives
        // NULL, and nothing is deleted.
        beyond.Bind(1, qint64(m_nMaxEntries));
        if (beyond.Step() != SQLITE_DONE)
            return Fail(QStringLiteral("Trim"));
    }
    for (int round = 0; round < kTrimRounds; ++round) {
        if (!Exec("PRAGMA incremental_vacuum"))
            return false;
        const qint64 used = UsedBytes();
        if (used < 0)
            return Fail(QStringLiteral("Size"));
        if (used <= m_nMaxBytes)
            return true;
        // The oldest entries that together hold what the file is over, the newest never.
        Statement oldest(m_pDb, "DELETE FROM entries WHERE id IN (SELECT id FROM ("
                                " SELECT id, SUM(bytes) OVER (ORDER BY id ROWS UNBOUNDED PRECEDING) - bytes AS before"
                                " FROM entries WHERE id < ?1) WHERE before < ?2)");
        if (!oldest.Ok())
            return Fail(QStringLiteral("Trim"));
        // `before` is what all older entries hold together. With 40, 30 and 50 bytes in ids 1 to 3
        // and 60 over the cap, it is 0, 40 and 70, so 1 and 2 go and 3 stays.
        oldest.Bind(1, newestId);
        oldest.Bind(2, used - m_nMaxBytes);
        if (oldest.Step() != SQLITE_DONE)
            return Fail(QStringLiteral("Trim"));
        if (sqlite3_changes(m_pDb) == 0)
            return true;  // the newest alone is left
    }
    return true;
}

bool CQueryHistory::Add(const HistoryEntry& entry)
{
    if (!Open())
        return false;
    // Stored folded because SQLite's LIKE ignores case for ASCII letters only; Search folds its
    // words in the same way.
    const QString folded = entry.text.toCaseFolded();
    // What Trim later adds up: "SELECT 1" from a source "Sales" counts 8 + 8 + 5 = 21 bytes.
    const qint64 bytes = entry.text.toUtf8().size() + folded.toUtf8().size() + entry.dataSource.toUtf8().size();
    if (bytes > m_nMaxBytes) {
        m_strError = QStringLiteral("The statement is too large for the history.");
        return false;
    }
    // Takes the write lock at once, so any wait for another program happens here and not between
    // the insertion and the trimming.
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool kept = false;
    {
        Statement insert(m_pDb, "INSERT INTO entries (ran_at, data_source, duration_ms, outcome, count, text, folded,"
                                " bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (insert.Ok()) {
            // An entry without a valid time gets the present one, as the column takes no NULL.
            insert.Bind(1, entry.ranAt.isValid() ? entry.ranAt.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch());
            insert.Bind(2, entry.dataSource);
            insert.Bind(3, std::max<qint64>(entry.durationMs, 0));
            insert.Bind(4, qint64(entry.outcome.kind));
            // No count is stored as NULL, which Search turns back into -1.
            if (entry.outcome.count < 0)
                insert.BindNull(5);
            else
                insert.Bind(5, entry.outcome.count);
            insert.Bind(6, entry.text);
            insert.Bind(7, folded);
            insert.Bind(8, bytes);
            kept = insert.Step() == SQLITE_DONE;
        }
        if (!kept)
            Fail(QStringLiteral("Add"));
    }
    if (kept)
        kept = Trim(sqlite3_last_insert_rowid(m_pDb));
    if (kept)
        kept = Exec("COMMIT");
    if (!kept) {
        // The reason is saved across the rollback, which is run directly because Exec could
        // replace it with an error of its own.
        const QString error = m_strError;
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        m_strError = error;
    }
    return kept;
}

QList<HistoryEntry> CQueryHistory::Search(const QString& words)
{
    QList<HistoryEntry> found;
    if (!Open())
        return found;
    // Blanks of any kind and number separate the words. Each becomes one LIKE joined by AND, so
    // words match in any order and also inside longer words.
    const QStringList parts = words.toCaseFolded().simplified().split(u' ', Qt::SkipEmptyParts);
    QByteArray sql = "SELECT id, ran_at, data_source, duration_ms, outcome, count, substr(text, 1, "
                     + QByteArray::number(kSummaryChars) + ") FROM entries";
    // Only numbered placeholders enter the SQL; the words themselves are bound below. Two words
    // give folded LIKE ?1 and folded LIKE ?2.
    for (qsizetype i = 0; i < parts.size(); ++i)
        sql += (i == 0 ? " WHERE" : " AND") + QByteArray(" folded LIKE ?") + QByteArray::number(i + 1)
               + " ESCAPE '\\'";
    sql += " ORDER BY id DESC";
    Statement query(m_pDb, sql);
    if (!query.Ok()) {
        Fail(QStringLiteral("Search"));
        return found;
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        query.Bind(int(i + 1), LikeAnywhere(parts.at(i)));
    int rc = SQLITE_ROW;
    while ((rc = query.Step()) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.id = query.Int64(0);
        // In UTC: the local time of 10,000 entries is the shower's to work out, at once.
        entry.ranAt = QDateTime::fromMSecsSinceEpoch(query.Int64(1), Qt::UTC);
        entry.dataSource = query.Text(2);
        entry.durationMs = query.Int64(3);
        const qint64 kind = query.Int64(4);
        // Checked before the cast: a number outside the enum is shown as Failed.
        entry.outcome.kind = kind >= HistoryOutcome::Rows && kind <= HistoryOutcome::Cancelled
                                 ? HistoryOutcome::Kind(kind)
                                 : HistoryOutcome::Failed;
        entry.outcome.count = query.IsNull(5) ? -1 : query.Int64(5);
        entry.text = query.Text(6);
        found.append(std::move(entry));
    }
    // The rows read before an error are still returned, so callers need LastError() to know that
    // the list is cut short.
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("Search"));
    return found;
}

std::optional<QString> CQueryHistory::Text(qint64 id)
{
    if (!Open())
        return std::nullopt;
    Statement query(m_pDb, "SELECT text FROM entries WHERE id = ?1");
    if (!query.Ok()) {
        Fail(QStringLiteral("Text"));
        return std::nullopt;
    }
    query.Bind(1, id);
    // An id that is no longer stored gives nullopt and leaves LastError() empty, which sets it
    // apart from a database that did not open. A stored empty text would be an empty string.
    if (query.Step() != SQLITE_ROW)
        return std::nullopt;
    return query.Text(0);
}

bool CQueryHistory::Remove(const QList<qint64>& ids)
{
    if (!Open() || !Exec("BEGIN IMMEDIATE"))
        return false;
    bool removed = true;
    {
        Statement remove(m_pDb, "DELETE FROM entries WHERE id = ?1");
        removed = remove.Ok();
        // Stops at the first failure, and the rollback restores what was deleted before it. An id
        // that is already gone is no failure, since deleting no row also ends in SQLITE_DONE.
        for (qsizetype i = 0; removed && i < ids.size(); ++i) {
            remove.Bind(1, ids.at(i));
            removed = remove.Step() == SQLITE_DONE;
            remove.Reset();
        }
    }
    // The freed pages are handed back within the same transaction, so the file shrinks with the
    // commit.
    if (removed)
        removed = Exec("PRAGMA incremental_vacuum") && Exec("COMMIT");
    else
        Fail(QStringLiteral("Delete"));
    if (!removed)
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return removed;
}

bool CQueryHistory::Clear()
{
    if (!Open() || !Exec("BEGIN IMMEDIATE"))
        return false;
    // Exec has noted the reason by the time one of these fails, and the direct rollback leaves it
    // in place.
    if (Exec("DELETE FROM entries") && Exec("PRAGMA incremental_vacuum") && Exec("COMMIT"))
        return true;
    sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Counts the whole store, whatever is being searched for. 0 also stands for a store that could not
// be read.
int CQueryHistory::Count()
{
    if (!Open())
        return 0;
    Statement query(m_pDb, "SELECT count(*) FROM entries");
    return query.Ok() && query.Step() == SQLITE_ROW ? int(query.Int64(0)) : 0;
}
