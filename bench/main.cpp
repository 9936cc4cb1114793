// orrelin_bench: how long a run takes to list a large result, against the bare ODBC loop
// and isql on the same data source, how much memory the filled list holds, and how long
// exporting the listed result as CSV takes against the run, and how long Find takes to go
// through the whole list for a text that is not there; and the query box's SQL colouring;
// first, how long the history's search takes over 10,000 entries ("orrelin_bench history"
// measures only that).

#include "barefetch.h"
#include "benchdata.h"
#include "benchhost.h"
#include "cancelbench.h"
#include "exactexport.h"
#include "findbench.h"
#include "freshmemory.h"
#include "historybench.h"
#include "highlightbench.h"
#include "isqlrun.h"
#include "largebench.h"
#include "listmemory.h"
#include "responsivebench.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "document/correlindoc.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char kDsn[] = "OrrelinBench";
constexpr int kMemoryReadings = 3;

struct Size {
    const char* label;
    const char* table;
    int64_t rows;
};

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "orrelin_bench: %s\n", qPrintable(what));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (IsFreshMemoryRun(argc, argv))
        return FreshMemoryMain(argc, argv);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orrelin-bench-XXXXXX"));
    if (!folder.isValid())
        Fail(QStringLiteral("cannot make a temporary folder"));
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    // Before the first ODBC call and before Qt looks at the environment.
    BenchData::Configure(folder.path(), QString::fromLatin1(kDsn), database);
    // "highlight" runs the query box's colouring bench alone, on the display when one is
    // named (the real window system's painting), else offscreen.
    const bool highlightOnly = argc > 1 && QByteArray(argv[1]) == "highlight";
    if (!highlightOnly || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (highlightOnly)
        return HighlightBench() ? 0 : 1;

    // The history's search, per key typed into the History dialog (limit 20 ms).
    {
        const HistoryBenchResult history = MeasureHistorySearch(folder.filePath(QStringLiteral("history/history.db")));
        if (!history.error.isEmpty())
            Fail(QStringLiteral("history: %1").arg(history.error));
        std::printf("history search over 10,000 entries: %.2f ms, with the dialog's list %.2f ms\n",
                    history.searchMs, history.dialogMs);
        std::printf("history search/limit %.3f\nhistory dialog/limit %.3f\n", history.searchMs / 20.0,
                    history.dialogMs / 20.0);
        std::printf("history: a run kept in the full history in %.2f ms\n", history.addMs);
        if (argc > 1 && QByteArray(argv[1]) == "history")
            return 0;
    }

    // "cancel" on the command line measures the cancel alone.
    const bool cancelOnly = argc > 1 && QByteArray(argv[1]) == "cancel";
    // A row count on the command line runs that size alone (for profiling).
    std::vector<Size> sizes{{"100k", "rows100k", 100000}, {"1M", "rows1m", 1000000}};
    if (cancelOnly) {
        sizes.clear();
    } else if (argc > 1) {
        const long long rows = QByteArray(argv[1]).toLongLong();
        if (rows <= 0)
            Fail(QStringLiteral("usage: orrelin_bench [rows]"));
        sizes = {{argv[1], "rowsn", rows}};
    }
    QElapsedTimer making;
    making.start();
    QString madeError;
    if (cancelOnly && !BenchData::MakeTable(database, QStringLiteral("unused"), 1, &madeError))
        Fail(QStringLiteral("cannot make the database: %1").arg(madeError));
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

    double runBare = 0, runIsql = 0, memoryText = 0, exportRun = 0, findRun = 0;
    for (const Size& size : sizes) {
        const QString sql = QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(size.table));

        const BareFetchResult bare = BareFetch(QString::fromLatin1(kDsn), sql);
        if (!bare.error.isEmpty() || bare.rows != size.rows)
            Fail(QStringLiteral("bare loop: %1 (%2 rows)").arg(bare.error).arg(bare.rows));

        view->m_listResults->DeleteAllItems();
        const std::unique_ptr<char[]> statement(DuplicateString(sql));
        QElapsedTimer timer;
        timer.start();
        view->RunQuery(statement.get());
        const double run = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // The list's first layout and paint, once the event loop gets to it.
        QApplication::processEvents();
        const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (view->m_staticRows->text() != QString::number(size.rows) || !recorder.boxes.isEmpty())
            Fail(QStringLiteral("the run listed %1 rows (boxes: %2)").arg(view->m_staticRows->text())
                     .arg(recorder.boxes.size()));
        const long long text = TextBytes(view->m_listResults);

        QString error;
        const double isql = IsqlSeconds(QString::fromLatin1(kDsn), sql, &error);
        if (isql < 0)
            Fail(error);

        const double find = FindSeconds(host.Document(), view->m_listResults, recorder, 5);

        // Memory in a process of its own, from its first run.
        const FreshMemory fresh = MeasureFreshMemory(QString::fromLatin1(kDsn), sql, kMemoryReadings);
        if (fresh.resident < 0 || fresh.text != text)
            Fail(QStringLiteral("the memory reading's run failed"));
        const double memory = static_cast<double>(fresh.resident);
        std::printf("%s rows: bare %.3f s, run %.3f s (%.3f s until painted), isql %.3f s\n", size.label,
                    bare.seconds, run, shown, isql);
        std::printf("%s rows: list holds %.1f MB for %.1f MB of text\n", size.label, memory / 1e6,
                    static_cast<double>(text) / 1e6);
        const QString csv = folder.filePath(QStringLiteral("export.csv"));
        QElapsedTimer exporting;
        exporting.start();
        if (!view->ExportResults(csv) || !recorder.boxes.isEmpty())
            Fail(QStringLiteral("the export to %1 failed").arg(csv));
        const double exported = static_cast<double>(exporting.nsecsElapsed()) / 1e9;
        const double csvBytes = static_cast<double>(QFileInfo(csv).size());
        QFile::remove(csv);
        std::printf("%s rows: find %.3f s through the list\n", size.label, find);
        runBare = shown / bare.seconds;
        findRun = find / run;
        runIsql = shown / isql;
        memoryText = memory / static_cast<double>(text);
        exportRun = exported / shown;
        std::printf("%s run/bare %.3f\n%s run/isql %.3f\n%s memory/text %.3f\n", size.label, runBare, size.label,
                    runIsql, size.label, memoryText);
        std::printf("%s rows: export %.3f s for %.1f MB of CSV\n%s export/run %.3f\n", size.label, exported,
                    csvBytes / 1e6, size.label, exportRun);
    }
    if (!cancelOnly) {
        std::printf("run/bare %.3f\nrun/isql %.3f\nmemory/text %.3f\nexport/run %.3f\n", runBare, runIsql, memoryText,
                    exportRun);
        std::printf("find/run %.3f\n", findRun);
    }
    if (!cancelOnly) {
        // Exact values: decimals and floating values of every digit, empty texts beside NULLs,
        // exported and read back with Python's csv module against a bare fetch.
        {
            const Size& size = sizes.back();
            const QString sql = QStringLiteral("SELECT id, CAST(amount AS NUMERIC) AS amount, amount / 3.0 AS third, "
                                               "CASE WHEN id % 7 = 0 THEN '' ELSE code END AS code, note, qty FROM %1")
                                    .arg(QString::fromLatin1(size.table));
            const std::unique_ptr<char[]> statement(DuplicateString(sql));
            QElapsedTimer timer;
            timer.start();
            view->RunQuery(statement.get());
            QApplication::processEvents();
            const double run = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            if (view->m_staticRows->text() != QString::number(size.rows) || !recorder.boxes.isEmpty())
                Fail(QStringLiteral("the exact-values run listed %1 rows").arg(view->m_staticRows->text()));
            const QString csv = folder.filePath(QStringLiteral("exact.csv"));
            timer.restart();
            if (!view->ExportResults(csv) || !recorder.boxes.isEmpty())
                Fail(QStringLiteral("the export to %1 failed").arg(csv));
            const double exported = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            const QString driver = folder.filePath(QStringLiteral("driver.jsonl"));
            QString error;
            if (!WriteDriverValues(QString::fromLatin1(kDsn), sql, driver, &error))
                Fail(error);
            std::printf("%s rows, exact values: run %.3f s, export %.3f s for %.1f MB of CSV\n", size.label, run, exported,
                        static_cast<double>(QFileInfo(csv).size()) / 1e6);
            if (!ReadBackEquals(csv, driver))
                Fail(QStringLiteral("the exported values differ from the driver's"));
            std::printf("exact export/run %.3f\n", exported / run);
            QFile::remove(csv);
            QFile::remove(driver);
        }
    }
    if (!cancelOnly && !RunResponsiveBenches(view, QString::fromLatin1(kDsn), QString::fromLatin1(sizes.back().table),
                                             sizes.back().rows))
        return 1;
    if (!RunCancelBenches(view, kDsn))
        return 1;
    // A result larger than the list's memory, against the 1,000,000-row table (default sizes
    // only; ORRELIN_BENCH_LARGE_ROWS=0 leaves it out).
    const int64_t large = qEnvironmentVariableIsSet("ORRELIN_BENCH_LARGE_ROWS")
                              ? qEnvironmentVariable("ORRELIN_BENCH_LARGE_ROWS").toLongLong()
                              : int64_t(50000000);
    if (argc == 1 && large > 0) {
        if (!view->Connect(QString::fromLatin1(kDsn)))
            Fail(QStringLiteral("the view cannot connect to %1 again").arg(QString::fromLatin1(kDsn)));
        if (!LargeBench(host.Document(), view, recorder, QString::fromLatin1(kDsn), database,
                        QString::fromLatin1(sizes.back().table), sizes.back().rows, large))
            return 1;
    }
    return HighlightBench() ? 0 : 1;
}
