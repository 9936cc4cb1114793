#include "listmemory.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"

#include <QByteArray>
#include <QFile>

long long ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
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
