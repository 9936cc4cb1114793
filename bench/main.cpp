// orrelin_bench: how long a run takes to list a large result, against the bare ODBC loop
// and isql on the same data source, and how much memory the filled list holds.

#include "barefetch.h"
#include "benchdata.h"
#include "benchhost.h"
#include "isqlrun.h"
#include "responsivebench.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char kDsn[] = "OrrelinBench";

struct Size {
    const char* label;
    const char* table;
    int64_t rows;
};

// Resident bytes of the process, after handing free heap memory back.
long long ResidentBytes()
{
    malloc_trim(0);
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
    for (int r = 0; r < list->GetItemCount(); ++r)
        for (int c = 0; c < list->GetHeaderItemCount(); ++c)
            bytes += static_cast<long long>(model->CellUtf8(r, c).size());
    return bytes;
}

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "orrelin_bench: %s\n", qPrintable(what));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orrelin-bench-XXXXXX"));
    if (!folder.isValid())
        Fail(QStringLiteral("cannot make a temporary folder"));
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    // Before the first ODBC call and before Qt looks at the environment.
    BenchData::Configure(folder.path(), QString::fromLatin1(kDsn), database);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A row count on the command line runs that size alone (for profiling).
    std::vector<Size> sizes{{"100k", "rows100k", 100000}, {"1M", "rows1m", 1000000}};
    if (argc > 1) {
        const long long rows = QByteArray(argv[1]).toLongLong();
        if (rows <= 0)
            Fail(QStringLiteral("usage: orrelin_bench [rows]"));
        sizes = {{argv[1], "rowsn", rows}};
    }
    QElapsedTimer making;
    making.start();
    for (const Size& size : sizes) {
        QString error;
        if (!BenchData::MakeTable(database, QString::fromLatin1(size.table), size.rows, &error))
            Fail(QStringLiteral("cannot make the database: %1").arg(error));
    }
    std::printf("database made in %.2f s\n", static_cast<double>(making.elapsed()) / 1000.0);

    CMessageRecorder recorder;  // no box may wait for an answer
    BenchHost host;
    if (!host.Connect(QString::fromLatin1(kDsn)))
        Fail(QStringLiteral("the view cannot connect to %1").arg(QString::fromLatin1(kDsn)));
    COrrelinView* view = host.View();

    double runBare = 0, runIsql = 0, memoryText = 0;
    for (const Size& size : sizes) {
        const QString sql = QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(size.table));

        const BareFetchResult bare = BareFetch(QString::fromLatin1(kDsn), sql);
        if (!bare.error.isEmpty() || bare.rows != size.rows)
            Fail(QStringLiteral("bare loop: %1 (%2 rows)").arg(bare.error).arg(bare.rows));

        view->m_listResults->DeleteAllItems();
        const long long before = ResidentBytes();
        const std::unique_ptr<char[]> statement(DuplicateString(sql));
        QElapsedTimer timer;
        timer.start();
        view->RunQuery(statement.get());
        const double run = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // The list's first layout and paint, once the event loop gets to it.
        QApplication::processEvents();
        const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const long long after = ResidentBytes();
        if (view->m_staticRows->text() != QString::number(size.rows) || !recorder.boxes.isEmpty())
            Fail(QStringLiteral("the run listed %1 rows (boxes: %2)").arg(view->m_staticRows->text())
                     .arg(recorder.boxes.size()));
        const long long text = TextBytes(view->m_listResults);

        QString error;
        const double isql = IsqlSeconds(QString::fromLatin1(kDsn), sql, &error);
        if (isql < 0)
            Fail(error);

        const double memory = static_cast<double>(after - before);
        std::printf("%s rows: bare %.3f s, run %.3f s (%.3f s until painted), isql %.3f s\n", size.label,
                    bare.seconds, run, shown, isql);
        std::printf("%s rows: list holds %.1f MB for %.1f MB of text\n", size.label, memory / 1e6,
                    static_cast<double>(text) / 1e6);
        runBare = shown / bare.seconds;
        runIsql = shown / isql;
        memoryText = memory / static_cast<double>(text);
        std::printf("%s run/bare %.3f\n%s run/isql %.3f\n%s memory/text %.3f\n", size.label, runBare, size.label,
                    runIsql, size.label, memoryText);
    }
    std::printf("run/bare %.3f\nrun/isql %.3f\nmemory/text %.3f\n", runBare, runIsql, memoryText);
    if (!RunResponsiveBenches(view, QString::fromLatin1(kDsn), QString::fromLatin1(sizes.back().table),
                              sizes.back().rows))
        return 1;
    return 0;
}
