#pragma once

#include "history/historyentry.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

// The statements the user has run, newest first, in an SQLite database of the program's
// own. The file is the user's alone (mode 0600, in a folder of mode 0700 when this makes
// it): statements may hold passwords. It keeps at most `maxEntries` entries and
// `maxBytes` bytes, letting the oldest go; texts are kept whole. The database is opened on
// first use; a store that cannot open it keeps nothing and says why in LastError().
class CQueryHistory final {
public:
    static constexpr int kMaxEntries = 10000;
    static constexpr qint64 kMaxBytes = qint64(50) << 20;

    explicit CQueryHistory(QString path, int maxEntries = kMaxEntries, qint64 maxBytes = kMaxBytes);
    ~CQueryHistory();
    CQueryHistory(const CQueryHistory&) = delete;
    CQueryHistory& operator=(const CQueryHistory&) = delete;

    // $XDG_DATA_HOME/orrelin/history.db (~/.local/share when the variable is not set).
    static QString DefaultPath();
    // The user's history, at DefaultPath() as it was on first use.
    static CQueryHistory& ForUser();
    // Whether runs are kept: the profile's "Settings" entry "KeepHistory" is not "0" (nor
    // "false", "no" or "off").
    static bool IsEnabled();

    const QString& Path() const { return m_strPath; }
    // Keeps `entry` (its id is ignored) and lets the oldest entries go beyond the caps. A
    // text too large for the cap on its own is not kept. False when nothing was kept.
    bool Add(const HistoryEntry& entry);
    // The entries whose text holds every blank-separated word of `words`, case ignored,
    // newest first (all of them for no words). Each row's text is only the text's start,
    // enough for its first line: Text() gives the whole.
    QList<HistoryEntry> Search(const QString& words);
    std::optional<QString> Text(qint64 id);
    bool Remove(const QList<qint64>& ids);
    bool Clear();
    int Count();
    // Closes the database; the next use opens it again.
    void Close();
    QString LastError() const { return m_strError; }

private:
    bool Open();
    bool Fail(const QString& what);
    bool Exec(const char* sql);
    bool Trim(qint64 newestId);
    qint64 UsedBytes();

    QString m_strPath;
    int m_nMaxEntries;
    qint64 m_nMaxBytes;
    sqlite3* m_pDb = nullptr;
    QString m_strError;
};
