#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 20000;
constexpr int kColumns = 3;

// Short cells, and every 997th row a cell of 1.5 MB, so that the writer adds chunks and
// carries open rows over to new ones while the reader reads.
std::string CellOf(int row, int column)
{
    if (column == 1 && row % 997 == 0)
        return std::string(1536 * 1024, static_cast<char>('a' + row % 26));
    return "r" + std::to_string(row) + "c" + std::to_string(column);
}

// Appends row `row` of CellOf's cells in its first `columns` columns, as a run's worker does.
void WriteRow(CListModel& model, int row, int columns)
{
    model.BeginRow(columns);
    for (int c = 0; c < columns; ++c) {
        const std::string text = CellOf(row, c);
        std::memcpy(model.CellSpace(text.size()), text.data(), text.size());
        model.EndCell(text.size());
    }
    model.EndRow();
}

// Rows appended by another thread while this one announces and reads them, as during a run:
// every row announced reads back complete and exact, and all of them arrive. Built with
// ThreadSanitizer (`make tsan`) it also shows the two threads share the storage only as
// the model's lock orders it.
TEST(ListSharedAppend, RowsWrittenByAnotherThreadReadBackExactlyWhileTheyArrive)
{
    CListCtrl list;
    for (int c = 0; c < kColumns; ++c)
        list.InsertColumn(c, QStringLiteral("C%1").arg(c), LVCFMT_LEFT, 40);
    CListModel& model = *list.Model();

    model.BeginSharedAppend();
    std::atomic<int> announced{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int r = 0; r < kRows; ++r) {
            // Half way, wait until the reader has seen the first half: the rest is
            // written while it reads.
            if (r == kRows / 2) {
                while (announced.load() < kRows / 2)
                    std::this_thread::yield();
            }
            WriteRow(model, r, kColumns);
        }
        done.store(true);
    });

    int wrongWhileArriving = 0;
    while (!done.load()) {
        model.Flush();
        const int shown = model.rowCount();
        announced.store(shown);
        if (shown > 0) {
            const int r = shown - 1;  // the newest row, the one written last
            for (int c = 0; c < kColumns; ++c)
                wrongWhileArriving += model.CellUtf8(r, c) == CellOf(r, c) ? 0 : 1;
        }
        std::this_thread::yield();
    }
    writer.join();
    model.EndSharedAppend();

    EXPECT_EQ(wrongWhileArriving, 0);
    ASSERT_EQ(model.rowCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            ASSERT_EQ(model.CellUtf8(r, c), CellOf(r, c)) << "row " << r << " column " << c;
    }
}

// The row index grows (and moves) while the model's thread reads rows through it: the
// writer must move it under the readers' lock. The two threads are made to take turns
// every 512 rows through relaxed counters only, which order nothing for ThreadSanitizer:
// the lock is all that orders the reads before each move, and a move without it is a race
// it reports (and AddressSanitizer may see a read of the freed index).
TEST(ListSharedAppend, TheRowIndexGrowsUnderTheReadersLockWhileRowsAreRead)
{
    constexpr int kManyRows = 200000;
    CListCtrl list;
    list.InsertColumn(0, QStringLiteral("C0"), LVCFMT_LEFT, 40);
    CListModel& model = *list.Model();

    model.BeginSharedAppend();
    std::atomic<int> reads{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int r = 0; r < kManyRows; ++r) {
            if (r % 512 == 0 && r > 0) {
                const int seen = reads.load(std::memory_order_relaxed);
                while (reads.load(std::memory_order_relaxed) < seen + 2)
                    std::this_thread::yield();
            }
            WriteRow(model, r, 1);
        }
        done.store(true, std::memory_order_release);
    });

    int wrong = 0;
    while (!done.load(std::memory_order_acquire)) {
        // Row 0 through the index as it is now, without announcing more rows.
        if (model.RowCountAll() > 0)
            wrong += model.CellUtf8(0, 0) == CellOf(0, 0) ? 0 : 1;
        reads.fetch_add(1, std::memory_order_relaxed);
    }
    writer.join();
    model.EndSharedAppend();

    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(model.rowCount(), kManyRows);
    for (int r = 0; r < kManyRows; r += 997)
        ASSERT_EQ(model.CellUtf8(r, 0), CellOf(r, 0)) << "row " << r;
}

// Past its first megabytes the list lives in mapped chunks of a file in the cache folder,
// which the writer lets go of as it finishes them while the model's thread reads rows old
// and new: every row reads back exactly, during the append and after it.
TEST(ListSharedAppend, RowsWrittenIntoTheCacheFileReadBackWhileTheWriterLetsGoOfItsChunks)
{
    constexpr int kManyRows = 400000;
    CListCtrl list;
    for (int c = 0; c < 2; ++c)
        list.InsertColumn(c, QStringLiteral("C%1").arg(c), LVCFMT_LEFT, 40);
    CListModel& model = *list.Model();

    model.BeginSharedAppend();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int r = 0; r < kManyRows; ++r) {
            model.BeginRow(2);
            for (int c = 0; c < 2; ++c) {
                const std::string text = CellOf(r, c) + std::string(40, 'p');
                std::memcpy(model.CellSpace(text.size()), text.data(), text.size());
                model.EndCell(text.size());
            }
            model.EndRow();
        }
        done.store(true);
    });
    int wrong = 0;
    unsigned pick = 1;
    while (!done.load()) {
        model.Flush();
        const int shown = model.rowCount();
        if (shown > 0) {
            pick = pick * 1103515245u + 12345u;
            for (const int r : {shown - 1, static_cast<int>(pick % static_cast<unsigned>(shown))})
                wrong += model.CellUtf8(r, 1) == CellOf(r, 1) + std::string(40, 'p') ? 0 : 1;
        }
    }
    writer.join();
    model.EndSharedAppend();

    EXPECT_TRUE(model.Spilled());
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(model.rowCount(), kManyRows);
    for (int r = 0; r < kManyRows; r += 331)
        ASSERT_EQ(model.CellUtf8(r, 0), CellOf(r, 0) + std::string(40, 'p')) << "row " << r;
}

// A run takes the last result's rows out of the list at once and frees them on its worker:
// the list is empty for its views straight away and fills again while the old storage is
// being freed on the other thread.
TEST(ListSharedAppend, RowsTakenOutAreFreedOnAnotherThreadWhileTheListFillsAgain)
{
    CListCtrl list;
    for (int c = 0; c < kColumns; ++c)
        list.InsertColumn(c, QStringLiteral("C%1").arg(c), LVCFMT_LEFT, 40);
    CListModel& model = *list.Model();
    const auto fill = [&model](int rows) {
        model.BeginAppend();
        for (int r = 0; r < rows; ++r)
            WriteRow(model, r, kColumns);
        model.EndAppend();
    };
    fill(kRows);
    ASSERT_EQ(model.rowCount(), kRows);
    const size_t used = model.MemoryUsed();

    CListModel::Storage taken = model.TakeRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_LT(model.MemoryUsed(), used / 100);
    std::thread freeing([&taken] { taken.Free(); });
    fill(kRows / 2);
    freeing.join();

    ASSERT_EQ(model.rowCount(), kRows / 2);
    for (int r = 0; r < kRows / 2; r += 7) {
        for (int c = 0; c < kColumns; ++c)
            ASSERT_EQ(model.CellUtf8(r, c), CellOf(r, c)) << "row " << r << " column " << c;
    }
}

}  // namespace
