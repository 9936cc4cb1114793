#pragma once

#include "framework/controls/cellcodec.h"
#include "framework/controls/rowarena.h"
#include "framework/controls/rowindex.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The result list's storage: every row is one packed record (cell count, cell lengths or
// end offsets, then the cells' UTF-8 bytes) in large arena chunks, so a million rows cost little more
// than their text. The row being built (the last one inserted or edited) lives in a small
// staging area until another row is touched; rows appended through BeginRow..EndRow are
// written straight into the arena instead.
//
// The chunks and the row index come from a CRowArena: past a few megabytes they are pages
// of a file in the cache folder, so a result larger than memory still fits.
//
// Rows added between BeginAppend and EndAppend are not announced one by one: rowCount()
// stays at the announced number and EndAppend tells the view of all of them at once.
class CListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CListModel)
public:
    explicit CListModel(QObject* parent = nullptr);
    ~CListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Columns; `format` is an LVCFMT_* value. Returns the new column's index, -1 on failure.
    int InsertColumn(int index, const QString& heading, int format);
    bool DeleteColumn(int index);
    int ColumnCountAll() const { return static_cast<int>(m_columns.size()); }
    QString ColumnHeading(int index) const;
    int ColumnFormat(int index) const;
    // What the column's stored bytes mean (nullptr: the text shown). The codec outlives
    // the model.
    void SetColumnCodec(int index, const CCellCodec* codec);
    const CCellCodec* ColumnCodec(int index) const;

    // Rows. InsertRow makes an empty row at `index` (clamped to the end); -1 on failure.
    int InsertRow(int index);
    bool RemoveRow(int index);
    void Clear();
    // Empties the model as Clear does, but hands the rows' storage to the caller, to be
    // freed elsewhere (on another thread): a large list takes a while to let go of.
    class Storage;
    [[nodiscard]] Storage TakeRows();
    // All rows, announced or not (during a shared append, those the writer has finished).
    int RowCountAll() const
    {
        return m_bShared ? m_nPublished.load(std::memory_order_acquire) : static_cast<int>(m_rows.size());
    }
    bool SetCell(int row, int column, std::string_view utf8);
    bool SetCell(int row, int column, const QString& text);
    // The cell's stored bytes; valid until the model changes.
    std::string_view CellUtf8(int row, int column) const;
    // The text the list shows for the cell, made from its stored bytes by the column's
    // codec: part of the storage or of `scratch` (CCellCodec::kScratchSize bytes).
    std::string_view CellShown(int row, int column, char* scratch) const;
    QString CellText(int row, int column) const;
    // The cell's kept value, as CellShown places its text.
    CCellCodec::Value CellValue(int row, int column, char* scratch) const;

    void BeginAppend();
    void EndAppend();
    bool IsAppending() const { return m_nAppendDepth > 0; }
    // Announces the rows added so far (the view may then show them).
    void Flush();

    // Writing one row at the end in place, cells left to right, so that a long result is
    // copied once, from the reader's buffer into the storage:
    //     BeginRow(n); for each cell { p = CellSpace(max); write up to max bytes at p;
    //     EndCell(bytes); } EndRow();
    // Nothing else may change the model while a row is open.
    void BeginRow(int cells);
    // Room for `bytes` more bytes of the open row's current cell; valid until EndCell.
    // These two are inline because they run for every cell of a long result.
    char* CellSpace(size_t bytes) { return size_t(m_pRowLimit - m_pRowTail) >= bytes ? m_pRowTail : MoveRow(bytes); }
    void EndCell(size_t bytes)
    {
        m_pRowTail += bytes;
        if (m_nRowCell < m_nRowCells)
            m_rowEnds[m_nRowCell++] = static_cast<uint32_t>(m_pRowTail - m_pRowText);
    }
    // Adds the row (announced at once unless appending); returns its index.
    int EndRow();

    // Rows written through BeginRow..EndRow by one other thread between these two calls,
    // both made on the model's own thread while that writer is not running. Meanwhile the
    // model's thread reads the rows the writer has published and Flush announces them; the
    // writer takes the readers' lock only when the row index or the chunk list grows.
    // Nothing else may change the model.
    void BeginSharedAppend();
    void EndSharedAppend();

    // Thrown by the row writer's calls when the cache folder has too little room left for
    // another chunk (the profile's minimum); the rows before the open one stay.
    using StoreFull = CRowArena::Full;
    // Whether the rows have gone beyond memory into the cache folder.
    bool Spilled() const { return m_arena.Spilled(); }
    // The cache folder's free room the store leaves (read from the profile by BeginSharedAppend).
    uint64_t MinFreeBytes() const { return m_arena.MinFreeBytes(); }

    // Bytes held for rows (arena chunks in use, staging, row index).
    size_t MemoryUsed() const;

private:
    struct Column {
        QString heading;
        int format = 0;
        int slot = 0;   // cell position inside the row records
        const CCellCodec* codec = nullptr;
    };
    struct Chunk {
        char* data = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    static constexpr uint64_t kStaged = ~uint64_t(0);
    static constexpr uint64_t kEmptyRow = ~uint64_t(0) - 1;

    std::unique_lock<std::mutex> SharedLock() const
    {
        return m_bShared ? std::unique_lock<std::mutex>(m_shareMutex) : std::unique_lock<std::mutex>();
    }
    void AddChunk(size_t size, size_t used);
    void NewFillChunk(size_t size);
    void NoteRead() const;
    std::string_view Slot(int row, int slot) const;
    std::string_view RecordSlot(uint64_t location, int slot) const;
    static std::string_view SlotOf(const char* record, int slot);
    const char* RecordAt(uint64_t location) const;
    void StageRow(int row);
    void SetStagedSlot(int slot, std::string_view utf8);
    void CommitStaged();
    uint64_t WriteRecord(const uint32_t* ends, int count, const char* text);
    char* Allocate(size_t bytes, uint64_t& location);
    size_t RecordSize(uint64_t location) const;
    static size_t RecordSizeOf(const char* record);
    void CompactIfWasteful();
    void RenumberSlotsIfEmpty();
    void UpdateSlotOrder();
    char* MoveRow(size_t bytes);
    void PlaceRowText(size_t head);
    void DropOpenRow();
    void PushRow(uint64_t location);
    void GrowRows();
    void PublishRows();

    QList<Column> m_columns;
    int m_nSlots = 0;
    CRowArena m_arena;                      // holds the chunks and the index's pages
    CRowIndex m_rows;                       // per row: chunk << 32 | offset, or kStaged / kEmptyRow
    std::vector<Chunk> m_chunks;
    size_t m_nFill = SIZE_MAX;              // the chunk small records go to
    // The staged row: its cells' bytes back to back in slot order, and each slot's end.
    int m_nStagedRow = -1;
    std::string m_stagedText;
    std::vector<uint32_t> m_stagedEnds;
    size_t m_nWaste = 0;                    // bytes of records no row points to any more
    int m_nAnnounced = 0;                   // rows the views know of
    int m_nAppendDepth = 0;
    bool m_bSlotsInOrder = true;            // column i keeps its cells in slot i
    // The open row (BeginRow..EndRow): written at the end of chunk m_nFill, from
    // m_pRowStart; room for a narrow head, then the text so far.
    char* m_pRowStart = nullptr;
    char* m_pRowText = nullptr;
    char* m_pRowTail = nullptr;
    char* m_pRowLimit = nullptr;
    int m_nRowCells = 0;
    int m_nRowCell = 0;
    std::vector<uint32_t> m_rowEnds;
    bool m_bShared = false;
    std::atomic<int> m_nPublished{0};       // rows readers may see during a shared append
    mutable std::mutex m_shareMutex;
    mutable unsigned m_nReads = 0;          // cells read since the spilled pages were last let go
};

// The rows' storage that TakeRows took out of a model; freed by Free or with the object,
// on whichever thread that happens.
class CListModel::Storage final {
public:
    Storage() = default;
    ~Storage() { Free(); }
    Storage(Storage&& other) noexcept;
    Storage& operator=(Storage&& other) noexcept;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    void Free();

private:
    friend class CListModel;
    CRowArena m_arena;
    CRowIndex m_rows;
    std::vector<Chunk> m_chunks;
};
