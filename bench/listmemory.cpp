/*
 * Reads the process's resident memory from Linux's /proc and adds up the text a list shows, so
 * that the one can be set against the other.
 */
#include "listmemory.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/controls/rowarena.h"

#include <QByteArray>
#include <QFile>

long long ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives this figure in kB, so "VmRSS: 2048 kB" becomes 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

long long TextBytes(const CListCtrl* list)
{
    long long bytes = 0;
    const CListModel* model = list->Model();
    char scratch[CCellCodec::kScratchSize];
    // The text the list shows, whatever form its values are kept in.
    for (int r = 0; r < list->GetItemCount(); ++r)
        for (int c = 0; c < list->GetHeaderItemCount(); ++c)
            bytes += static_cast<long long>(model->CellShown(r, c, scratch).size());
    return bytes;
}

long long CacheFileResidentBytes()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    const QByteArray folder = QFile::encodeName(CRowArena::Folder()) + '/';
    // An empty folder name leaves just "/", which would match every mapped file, so it counts as
    // nothing.
    if (folder.size() < 2 || !smaps.open(QIODevice::ReadOnly))
        return 0;
    long long kb = 0;
    bool inFolder = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // A mapping's header line starts with its address range; the path is the sixth word. A
        // mapping without a path has fewer words and so ends the counting.
        if (!words.isEmpty() && words[0].contains('-') && !words[0].endsWith(':'))
            inFolder = words.size() >= 6 && words[5].startsWith(folder);
        else if (inFolder && words.value(0) == "Rss:")
            kb += words.value(1).toLongLong();
    }
    return kb * 1024;
}
