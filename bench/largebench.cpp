/*
 * Shows how a run scales by comparing a small and a large table of the same shape, each against
 * the bare ODBC loop as its floor. The rounds alternate between the two sizes and keep a time only
 * if the expected number of rows was listed. After the last round the view still holds the large
 * list, and Find is timed on that, so the order of these steps matters. The memory reading comes
 * last and uses processes of its own, which this process's heap does not affect.
 */
#include "largebench.h"

#include "benchdata.h"
#include "findbench.h"
#include "freshmemory.h"
#include "responsivebench.h"

#include "query/correlinview.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The upper middle value, or 0 when there is none.
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

bool LargeBench(COrrelinDoc* doc, COrrelinView* view, CMessageRecorder& recorder, const QString& dsn,
                const QString& database, const QString& smallTable, int64_t smallRows, int64_t largeRows)
{
    const QString largeTable = QStringLiteral("rowslarge");
    QElapsedTimer making;
    // Only for the progress line; the time to make the table enters no ratio.
    making.start();
    QString error;
    if (!BenchData::MakeTable(database, largeTable, largeRows, &error)) {
        std::fprintf(stderr, "orrelin_bench: cannot make the large table: %s\n", qPrintable(error));
        return false;
    }
    // At most four significant digits and no trailing zeros: 2,500,000 rows become "2.5M" and
    // 10,000,000 become "10M".
    const QString label = QStringLiteral("%1M").arg(static_cast<double>(largeRows) / 1e6, 0, 'g', 4);
    std::printf("%s rows: table made in %.1f s\n", qPrintable(label), static_cast<double>(making.elapsed()) / 1000.0);
    std::fflush(stdout);

    const QString smallSql = QStringLiteral("SELECT * FROM %1").arg(smallTable);
    const QString largeSql = QStringLiteral("SELECT * FROM %1").arg(largeTable);
    std::vector<double> smallFloors, smallRuns, largeFloors, largeRuns;
    for (int round = 0; round < kRounds; ++round) {
        // A timed small run replaces a small list: it runs twice, the first time to let go
        // of the large list.
        int64_t fetched = 0;
        // Also counts the rows in the table; the view's run is tried only if that count is the
        // expected one.
        const double smallFloor = FloorSeconds(dsn, smallSql, &fetched);
        double smallRun = fetched == smallRows ? ViewRunSeconds(view, smallSql, smallRows) : -1;
        // This overwrites the time of the first run, which serves only as a check that it worked.
        smallRun = smallRun > 0 ? ViewRunSeconds(view, smallSql, smallRows) : -1;
        // A failure is passed on as -1: if the small side failed, the large floor is not even
        // started, and the check below ends the benchmark.
        const double largeFloor = smallRun > 0 ? FloorSeconds(dsn, largeSql, &fetched) : -1;
        const double largeRun = fetched == largeRows ? ViewRunSeconds(view, largeSql, largeRows) : -1;
        if (smallFloor < 0 || smallRun < 0 || largeFloor < 0 || largeRun < 0) {
            std::fprintf(stderr, "orrelin_bench: a large-result round listed the wrong rows\n");
            return false;
        }
        smallFloors.push_back(smallFloor);
        smallRuns.push_back(smallRun);
        largeFloors.push_back(largeFloor);
        largeRuns.push_back(largeRun);
    }
    // The large list is the view's now.
    const double find = FindSeconds(doc, view->m_listResults, recorder, kRounds);
    // Each child connects to the same data source and runs the statement itself, so the list held
    // here is not counted.
    const FreshMemory memory = MeasureFreshMemory(dsn, largeSql, kRounds);
    if (memory.resident < 0) {
        std::fprintf(stderr, "orrelin_bench: the large result's memory reading failed\n");
        return false;
    }
    const double run = Median(largeRuns);
    // Time per row, large over small. With 20 s for 10,000,000 rows and 0.1 s for 50,000, both
    // take 2 microseconds a row and the ratio is 1; above 1, a row costs more in the large result.
    const double perRow = (run / static_cast<double>(largeRows)) /
                          (Median(smallRuns) / static_cast<double>(smallRows));
    std::printf("%s rows: floor %.2f s, run %.2f s; %lld rows: floor %.3f s, run %.3f s (medians of %d)\n",
                qPrintable(label), Median(largeFloors), run, static_cast<long long>(smallRows), Median(smallFloors),
                Median(smallRuns), kRounds);
    std::printf("%s rows: find %.2f s; resident after the run in a fresh process %.1f MB for %.1f MB of text "
                "(%.1f MB of it pages of the list's file)\n",
                qPrintable(label), find, static_cast<double>(memory.resident) / 1e6,
                static_cast<double>(memory.text) / 1e6, static_cast<double>(memory.file) / 1e6);
    // The figures again as name and value lines. The last one sets a full Find against the run
    // that filled the list.
    std::printf("large run/floor %.3f\nlarge per-row/small per-row %.3f\nlarge resident-MB %.1f\nlarge find/run %.3f\n",
                run / Median(largeFloors), perRow, static_cast<double>(memory.resident) / 1e6, find / run);
    std::fflush(stdout);
    return true;
}
