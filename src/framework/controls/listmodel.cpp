#include "framework/controls/listmodel.h"

#include "framework/controls/listctrl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr size_t kChunkSize = size_t(4) << 20;
// Records larger than this get a chunk of their own.
constexpr size_t kLargeRecord = kChunkSize / 4;
constexpr int kMaxSlots = 0x7FFF;

// A record's first byte: below kMediumForm it is the cell count of a narrow record, whose
// cells are each at most 255 bytes and are given by one length byte apiece; a medium record
// has a uint16 count and uint16 end offsets, a wide one a uint16 count and uint32 ends.
constexpr uint8_t kMediumForm = 0x80;
constexpr uint8_t kWideForm = 0x81;
constexpr int kMaxNarrowCells = kMediumForm - 1;

// The form that holds `count` cells ending at `ends`, and the bytes of its head.
uint8_t FormOf(const uint32_t* ends, int count)
{
    if (ends[count - 1] > 0xFFFF)
        return kWideForm;
    if (count > kMaxNarrowCells)
        return kMediumForm;
    uint32_t begin = 0;
    for (int s = 0; s < count; ++s) {
        if (ends[s] - begin > 0xFF)
            return kMediumForm;
        begin = ends[s];
    }
    return static_cast<uint8_t>(count);
}

size_t HeadSize(uint8_t form, int count)
{
    if (form < kMediumForm)
        return 1 + static_cast<size_t>(count);
    return 3 + static_cast<size_t>(count) * (form == kWideForm ? 4 : 2);
}

void WriteHead(char* p, uint8_t form, const uint32_t* ends, int count)
{
    p[0] = static_cast<char>(form);
    if (form < kMediumForm) {
        uint32_t begin = 0;
        for (int s = 0; s < count; ++s) {
            p[1 + s] = static_cast<char>(static_cast<uint8_t>(ends[s] - begin));
            begin = ends[s];
        }
        return;
    }
    const auto n = static_cast<uint16_t>(count);
    std::memcpy(p + 1, &n, sizeof n);
    char* out = p + 3;
    if (form == kWideForm) {
        std::memcpy(out, ends, 4 * static_cast<size_t>(count));
        return;
    }
    for (int s = 0; s < count; ++s) {
        const auto e = static_cast<uint16_t>(ends[s]);
        std::memcpy(out + 2 * s, &e, 2);
    }
}

// The record's cell count and the form of its head.
int CountOf(const char* p, uint8_t& form)
{
    form = static_cast<uint8_t>(p[0]);
    if (form < kMediumForm)
        return form;
    uint16_t n;
    std::memcpy(&n, p + 1, sizeof n);
    return n;
}

// The end offset of cell `slot` (< count) of a medium or wide record.
uint32_t EndOf(const char* p, uint8_t form, int slot)
{
    if (form == kWideForm) {
        uint32_t e;
        std::memcpy(&e, p + 3 + 4 * static_cast<size_t>(slot), 4);
        return e;
    }
    uint16_t e;
    std::memcpy(&e, p + 3 + 2 * static_cast<size_t>(slot), 2);
    return e;
}

// Cells read between two lettings-go of the spilled pages a reader brought back: Find or
// Export through a long list keeps only the last few megabytes resident.
constexpr unsigned kReadsPerTrim = 1u << 18;

Qt::Alignment AlignmentOf(int format)
{
    switch (format & 0x0003) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

CListModel::CListModel(QObject* parent) : QAbstractTableModel(parent) {}

CListModel::~CListModel() = default;

int CListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nAnnounced;
}

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nAnnounced || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(m_columns[index.column()].format));
    default:
        return {};
    }
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_nAnnounced)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(m_columns[section].format));
    return {};
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int CListModel::InsertColumn(int index, const QString& heading, int format)
{
    if (index < 0)
        return -1;
    RenumberSlotsIfEmpty();
    if (m_nSlots >= kMaxSlots)
        return -1;
    index = std::min(index, static_cast<int>(m_columns.size()));
    beginInsertColumns(QModelIndex(), index, index);
    m_columns.insert(index, Column{heading, format, m_nSlots++, nullptr});
    RenumberSlotsIfEmpty();
    endInsertColumns();
    return index;
}

bool CListModel::DeleteColumn(int index)
{
    if (index < 0 || index >= m_columns.size())
        return false;
    beginRemoveColumns(QModelIndex(), index, index);
    m_columns.removeAt(index);
    RenumberSlotsIfEmpty();
    endRemoveColumns();
    return true;
}

QString CListModel::ColumnHeading(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns[index].heading : QString();
}

int CListModel::ColumnFormat(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns[index].format : LVCFMT_LEFT;
}

void CListModel::RenumberSlotsIfEmpty()
{
    // Without rows no record refers to a slot, so the columns can take slots 0..n-1 again.
    if (m_rows.empty()) {
        for (int i = 0; i < m_columns.size(); ++i)
            m_columns[i].slot = i;
        m_nSlots = static_cast<int>(m_columns.size());
    }
    UpdateSlotOrder();
}

void CListModel::UpdateSlotOrder()
{
    m_bSlotsInOrder = true;
    for (int i = 0; i < m_columns.size(); ++i)
        m_bSlotsInOrder = m_bSlotsInOrder && std::as_const(m_columns)[i].slot == i;
}

int CListModel::InsertRow(int index)
{
    if (index < 0)
        return -1;
    const int total = RowCountAll();
    if (total == INT32_MAX)
        return -1;
    index = std::min(index, total);
    if (IsAppending() && index >= m_nAnnounced) {
        // Among the rows not yet announced: the views learn of it later.
        CommitStaged();
        if (m_rows.Full())
            GrowRows();
        m_rows.Insert(static_cast<size_t>(index), kEmptyRow);
        return index;
    }
    Flush();
    CommitStaged();
    if (m_rows.Full())
        GrowRows();
    beginInsertRows(QModelIndex(), index, index);
    m_rows.Insert(static_cast<size_t>(index), kEmptyRow);
    ++m_nAnnounced;
    endInsertRows();
    return index;
}

bool CListModel::RemoveRow(int index)
{
    if (index < 0 || index >= RowCountAll())
        return false;
    CommitStaged();
    const bool announced = index < m_nAnnounced;
    if (announced)
        beginRemoveRows(QModelIndex(), index, index);
    if (m_rows[index] != kEmptyRow)
        m_nWaste += RecordSize(m_rows[index]);
    m_rows.Erase(static_cast<size_t>(index));
    if (announced) {
        --m_nAnnounced;
        endRemoveRows();
    }
    if (m_rows.empty())
        Clear();
    return true;
}

void CListModel::Clear()
{
    const Storage taken = TakeRows();  // freed here
}

CListModel::Storage CListModel::TakeRows()
{
    Storage taken;
    beginResetModel();
    taken.m_rows.Swap(m_rows);
    taken.m_chunks.swap(m_chunks);
    taken.m_arena.Swap(m_arena);
    m_arena.SetMinFreeBytes(taken.m_arena.MinFreeBytes());
    m_nFill = SIZE_MAX;
    m_stagedText = std::string();
    m_stagedEnds = std::vector<uint32_t>();
    m_nStagedRow = -1;
    DropOpenRow();
    m_nWaste = 0;
    m_nAnnounced = 0;
    RenumberSlotsIfEmpty();
    endResetModel();
    return taken;
}

CListModel::Storage::Storage(Storage&& other) noexcept
{
    m_arena.Swap(other.m_arena);
    m_rows.Swap(other.m_rows);
    m_chunks.swap(other.m_chunks);
}

CListModel::Storage& CListModel::Storage::operator=(Storage&& other) noexcept
{
    if (this != &other) {
        Free();
        m_arena.Swap(other.m_arena);
        m_rows.Swap(other.m_rows);
        m_chunks.swap(other.m_chunks);
    }
    return *this;
}

void CListModel::Storage::Free()
{
    m_rows.Clear();
    std::vector<Chunk>().swap(m_chunks);
    m_arena.Free();
}

bool CListModel::SetCell(int row, int column, std::string_view utf8)
{
    if (row < 0 || row >= RowCountAll() || column < 0 || column >= m_columns.size())
        return false;
    const int slot = std::as_const(m_columns)[column].slot;
    if (row != m_nStagedRow)
        StageRow(row);
    SetStagedSlot(slot, utf8);
    if (row < m_nAnnounced) {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
    return true;
}

bool CListModel::SetCell(int row, int column, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return SetCell(row, column, std::string_view(utf8.constData(), utf8.size()));
}

std::string_view CListModel::CellUtf8(int row, int column) const
{
    const auto lock = SharedLock();
    if (row < 0 || row >= RowCountAll() || column < 0 || column >= m_columns.size())
        return {};
    NoteRead();
    return Slot(row, m_columns[column].slot);
}

std::string_view CListModel::CellShown(int row, int column, char* scratch) const
{
    const std::string_view stored = CellUtf8(row, column);
    const CCellCodec* codec = ColumnCodec(column);
    return codec == nullptr ? stored : codec->Shown(stored, scratch);
}

QString CListModel::CellText(int row, int column) const
{
    char scratch[CCellCodec::kScratchSize];
    const std::string_view bytes = CellShown(row, column, scratch);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void CListModel::NoteRead() const
{
    // While a worker writes, it lets go of what it has written; readers bring back little.
    if (!m_bShared && ++m_nReads >= kReadsPerTrim) {
        m_nReads = 0;
        m_arena.Trim();
    }
}

CCellCodec::Value CListModel::CellValue(int row, int column, char* scratch) const
{
    const std::string_view stored = CellUtf8(row, column);
    if (const CCellCodec* codec = ColumnCodec(column))
        return codec->Kept(stored, scratch);
    return {CCellCodec::Type::Text, stored};
}

void CListModel::SetColumnCodec(int index, const CCellCodec* codec)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].codec = codec;
    if (m_nAnnounced > 0)
        emit dataChanged(this->index(0, index), this->index(m_nAnnounced - 1, index), {Qt::DisplayRole});
}

const CCellCodec* CListModel::ColumnCodec(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns[index].codec : nullptr;
}

void CListModel::BeginAppend()
{
    ++m_nAppendDepth;
}

void CListModel::EndAppend()
{
    if (m_nAppendDepth > 0 && --m_nAppendDepth == 0) {
        DropOpenRow();  // left open by a failure while it was read
        Flush();
    }
}

void CListModel::BeginSharedAppend()
{
    BeginAppend();
    CommitStaged();
    PublishRows();
    m_arena.SetMinFreeBytes(CRowArena::MinFreeBytesFromProfile());
    m_bShared = true;
}

void CListModel::EndSharedAppend()
{
    if (!m_bShared)
        return;
    m_bShared = false;
    EndAppend();
}

void CListModel::AddChunk(size_t size, size_t used)
{
    // Should the list not grow, the mapping stays with the arena until it is freed.
    char* data = m_arena.Map(size, true);
    const auto lock = SharedLock();
    m_chunks.push_back(Chunk{data, size, used});
}

// A new chunk for small records; the one before is finished and may leave memory.
void CListModel::NewFillChunk(size_t size)
{
    const size_t last = m_nFill;
    AddChunk(size, 0);
    m_nFill = m_chunks.size() - 1;
    if (last < m_nFill)
        m_arena.Done(m_chunks[last].data, m_chunks[last].size);
}

void CListModel::DropOpenRow()
{
    m_pRowStart = m_pRowText = m_pRowTail = m_pRowLimit = nullptr;
    m_nRowCells = m_nRowCell = 0;
}

void CListModel::Flush()
{
    const int total = RowCountAll();  // the rows a writer has finished so far
    if (m_nAnnounced >= total)
        return;
    beginInsertRows(QModelIndex(), m_nAnnounced, total - 1);
    m_nAnnounced = total;
    endInsertRows();
}

size_t CListModel::MemoryUsed() const
{
    size_t bytes = m_rows.BytesUsed();
    for (const Chunk& c : m_chunks)
        bytes += c.used;
    bytes += m_stagedText.capacity() + (m_stagedEnds.capacity() + m_rowEnds.capacity()) * sizeof(uint32_t);
    return bytes;
}

void CListModel::BeginRow(int cells)
{
    if (m_pRowStart != nullptr)
        throw std::logic_error("CListModel: a row is already open");
    if (m_nStagedRow >= 0)
        CommitStaged();
    cells = std::clamp(cells, 0, static_cast<int>(m_columns.size()));
    if (m_rowEnds.size() < static_cast<size_t>(cells))
        m_rowEnds.resize(static_cast<size_t>(cells));
    // Room for a narrow head, the usual form; EndRow moves the text if it needs another.
    const size_t head = 1 + static_cast<size_t>(cells);
    if (m_nFill >= m_chunks.size() || m_chunks[m_nFill].size - m_chunks[m_nFill].used < head)
        NewFillChunk(kChunkSize);
    // The record is only claimed (the chunk's `used` moved past it) by EndRow.
    Chunk& c = m_chunks[m_nFill];
    m_pRowStart = c.data + c.used;
    m_pRowText = m_pRowStart + head;
    m_pRowTail = m_pRowText;
    m_pRowLimit = c.data + c.size;
    m_nRowCells = cells;
    m_nRowCell = 0;
}

// The fill chunk has no room left for the open row: carry what is written to a new one.
char* CListModel::MoveRow(size_t bytes)
{
    if (m_pRowStart == nullptr)
        throw std::logic_error("CListModel: no row is open");
    const size_t written = static_cast<size_t>(m_pRowTail - m_pRowStart);
    const size_t needed = written + bytes;
    if (needed > UINT32_MAX || m_chunks.size() >= UINT32_MAX)
        throw std::bad_alloc();
    const size_t size = std::max(kChunkSize, (needed + 4095) & ~size_t(4095));
    const size_t last = m_nFill;
    AddChunk(size, 0);
    m_nFill = m_chunks.size() - 1;
    Chunk& c = m_chunks.back();
    std::memcpy(c.data, m_pRowStart, written);
    if (last < m_nFill)
        m_arena.Done(m_chunks[last].data, m_chunks[last].size);
    m_pRowText = c.data + (m_pRowText - m_pRowStart);
    m_pRowTail = c.data + written;
    m_pRowStart = c.data;
    m_pRowLimit = c.data + c.size;
    return m_pRowTail;
}

// Moves the open row's text to right after a head of `head` bytes.
void CListModel::PlaceRowText(size_t head)
{
    const size_t reserved = static_cast<size_t>(m_pRowText - m_pRowStart);
    if (head == reserved)
        return;
    if (head > reserved && static_cast<size_t>(m_pRowLimit - m_pRowTail) < head - reserved)
        MoveRow(head - reserved);
    const size_t bytes = static_cast<size_t>(m_pRowTail - m_pRowText);
    std::memmove(m_pRowStart + head, m_pRowText, bytes);
    m_pRowText = m_pRowStart + head;
    m_pRowTail = m_pRowText + bytes;
}

// Adds a row to the index. Readers index it under the lock but never look at its size
// during a shared append, so only growing the index needs the lock.
void CListModel::PushRow(uint64_t location)
{
    if (m_rows.Full())
        GrowRows();
    m_rows.PushBack(location);
}

// Another page of the index; the one before is full and may leave memory.
void CListModel::GrowRows()
{
    auto* page = reinterpret_cast<uint64_t*>(m_arena.Map(CRowIndex::kPageBytes, false));
    uint64_t* last = nullptr;
    {
        const auto lock = SharedLock();
        last = m_rows.AddPage(page);
    }
    if (last != nullptr)
        m_arena.Done(reinterpret_cast<const char*>(last), CRowIndex::kPageBytes);
}

int CListModel::EndRow()
{
    if (m_pRowStart == nullptr)
        throw std::logic_error("CListModel: no row is open");
    // Trailing empty cells are left out of the record, as for any other row.
    int count = m_nRowCell;
    while (count > 0 && m_rowEnds[count - 1] == (count > 1 ? m_rowEnds[count - 2] : 0))
        --count;
    uint64_t location = kEmptyRow;
    char* recordEnd = m_pRowStart;
    if (count > 0) {
        const uint32_t bytes = m_rowEnds[count - 1];
        // The usual narrow head is written while its form is checked: it lies before the
        // text, which moves only when trailing cells were left out.
        bool narrow = count <= kMaxNarrowCells;
        uint32_t begin = 0;
        for (int s = 0; narrow && s < count; ++s) {
            const uint32_t length = m_rowEnds[s] - begin;
            narrow = length <= 0xFF;
            m_pRowStart[1 + s] = static_cast<char>(length);
            begin = m_rowEnds[s];
        }
        if (narrow) {
            m_pRowStart[0] = static_cast<char>(count);
            PlaceRowText(1 + static_cast<size_t>(count));
        } else {
            const uint8_t form = FormOf(m_rowEnds.data(), count);
            PlaceRowText(HeadSize(form, count));
            WriteHead(m_pRowStart, form, m_rowEnds.data(), count);
        }
        const Chunk& c = m_chunks[m_nFill];
        location = (uint64_t(m_nFill) << 32) | static_cast<uint64_t>(m_pRowStart - c.data);
        recordEnd = m_pRowText + bytes;
    }
    const char* text = m_pRowText;
    DropOpenRow();
    // Only this thread adds rows: it reads the index without the readers' lock.
    if (m_rows.size() >= size_t(INT32_MAX))
        return -1;
    if (!m_bSlotsInOrder && count > 0) {
        // Columns were moved while rows existed: file the cells by their columns' slots.
        // The staged copy is complete before the record's bytes can be reused.
        PushRow(kStaged);
        m_nStagedRow = static_cast<int>(m_rows.size()) - 1;
        m_stagedText.clear();
        m_stagedEnds.clear();
        for (int col = 0; col < count; ++col) {
            const uint32_t begin = col == 0 ? 0 : m_rowEnds[col - 1];
            SetStagedSlot(std::as_const(m_columns)[col].slot,
                          std::string_view(text + begin, m_rowEnds[col] - begin));
        }
        CommitStaged();
    } else {
        PushRow(location);
        m_chunks[m_nFill].used = static_cast<size_t>(recordEnd - m_chunks[m_nFill].data);
    }
    PublishRows();
    if (!IsAppending())
        Flush();
    return static_cast<int>(m_rows.size()) - 1;
}

// Lets readers see the rows added so far (their index entries and records are complete).
void CListModel::PublishRows()
{
    m_nPublished.store(static_cast<int>(m_rows.size()), std::memory_order_release);
}

std::string_view CListModel::Slot(int row, int slot) const
{
    const uint64_t location = m_rows[row];
    if (location == kStaged) {
        if (slot >= static_cast<int>(m_stagedEnds.size()))
            return {};
        const uint32_t begin = slot == 0 ? 0 : m_stagedEnds[slot - 1];
        return std::string_view(m_stagedText.data() + begin, m_stagedEnds[slot] - begin);
    }
    if (location == kEmptyRow)
        return {};
    return RecordSlot(location, slot);
}

// A record: its head (see FormOf), then the cells' bytes back to back.
const char* CListModel::RecordAt(uint64_t location) const
{
    return m_chunks[location >> 32].data + (location & 0xFFFFFFFFu);
}

std::string_view CListModel::RecordSlot(uint64_t location, int slot) const
{
    return SlotOf(RecordAt(location), slot);
}

std::string_view CListModel::SlotOf(const char* p, int slot)
{
    uint8_t form;
    const int count = CountOf(p, form);
    if (slot >= count)
        return {};
    const char* text = p + HeadSize(form, count);
    if (form < kMediumForm) {
        const auto* lengths = reinterpret_cast<const uint8_t*>(p + 1);
        size_t begin = 0;
        for (int s = 0; s < slot; ++s)
            begin += lengths[s];
        return std::string_view(text + begin, lengths[slot]);
    }
    const uint32_t begin = slot == 0 ? 0 : EndOf(p, form, slot - 1);
    return std::string_view(text + begin, EndOf(p, form, slot) - begin);
}

size_t CListModel::RecordSize(uint64_t location) const
{
    if (location == kStaged || location == kEmptyRow)
        return 0;
    return RecordSizeOf(RecordAt(location));
}

size_t CListModel::RecordSizeOf(const char* p)
{
    uint8_t form;
    const int count = CountOf(p, form);
    size_t bytes = 0;
    if (form < kMediumForm) {
        const auto* lengths = reinterpret_cast<const uint8_t*>(p + 1);
        for (int s = 0; s < count; ++s)
            bytes += lengths[s];
    } else if (count > 0) {
        bytes = EndOf(p, form, count - 1);
    }
    return HeadSize(form, count) + bytes;
}

void CListModel::StageRow(int row)
{
    CommitStaged();
    const uint64_t location = m_rows[row];
    m_stagedText.clear();
    m_stagedEnds.clear();
    if (location != kEmptyRow) {
        const char* p = RecordAt(location);
        uint8_t form;
        const int count = CountOf(p, form);
        m_stagedEnds.resize(count);
        uint32_t end = 0;
        for (int s = 0; s < count; ++s) {
            end = form < kMediumForm ? end + static_cast<uint8_t>(p[1 + s]) : EndOf(p, form, s);
            m_stagedEnds[s] = end;
        }
        const char* text = p + HeadSize(form, count);
        m_stagedText.assign(text, count == 0 ? 0 : m_stagedEnds[count - 1]);
        m_nWaste += RecordSize(location);
    }
    m_nStagedRow = row;
    m_rows[row] = kStaged;
}

void CListModel::SetStagedSlot(int slot, std::string_view utf8)
{
    const auto count = static_cast<int>(m_stagedEnds.size());
    const auto size = static_cast<uint32_t>(utf8.size());
    if (slot >= count) {
        // The usual case: cells set left to right, each appended.
        const auto end = static_cast<uint32_t>(m_stagedText.size());
        m_stagedEnds.resize(slot, end);
        m_stagedText.append(utf8.data(), utf8.size());
        m_stagedEnds.push_back(end + size);
        return;
    }
    const uint32_t begin = slot == 0 ? 0 : m_stagedEnds[slot - 1];
    const uint32_t old = m_stagedEnds[slot] - begin;
    m_stagedText.replace(begin, old, utf8.data(), utf8.size());
    for (int s = slot; s < count; ++s)
        m_stagedEnds[s] = m_stagedEnds[s] - old + size;
}

void CListModel::CommitStaged()
{
    if (m_nStagedRow < 0)
        return;
    auto count = static_cast<int>(m_stagedEnds.size());
    while (count > 0 && m_stagedEnds[count - 1] == (count > 1 ? m_stagedEnds[count - 2] : 0))
        --count;
    m_rows[m_nStagedRow] = count == 0 ? kEmptyRow : WriteRecord(m_stagedEnds.data(), count, m_stagedText.data());
    m_stagedText.clear();
    m_stagedEnds.clear();
    m_nStagedRow = -1;
    CompactIfWasteful();
}

uint64_t CListModel::WriteRecord(const uint32_t* ends, int count, const char* text)
{
    const uint32_t bytes = ends[count - 1];
    const uint8_t form = FormOf(ends, count);
    const size_t head = HeadSize(form, count);
    uint64_t location;
    char* p = Allocate(head + bytes, location);
    WriteHead(p, form, ends, count);
    std::memcpy(p + head, text, bytes);
    return location;
}

char* CListModel::Allocate(size_t bytes, uint64_t& location)
{
    if (bytes > UINT32_MAX || m_chunks.size() >= UINT32_MAX)
        throw std::bad_alloc();
    if (bytes > kLargeRecord) {
        // A chunk of its own; the chunk being filled stays the one small records go to.
        const size_t size = (bytes + 4095) & ~size_t(4095);
        AddChunk(size, bytes);
        location = uint64_t(m_chunks.size() - 1) << 32;
        return m_chunks.back().data;
    }
    if (m_nFill >= m_chunks.size() || m_chunks[m_nFill].size - m_chunks[m_nFill].used < bytes)
        NewFillChunk(kChunkSize);
    Chunk& c = m_chunks[m_nFill];
    location = (uint64_t(m_nFill) << 32) | c.used;
    char* p = c.data + c.used;
    c.used += bytes;
    return p;
}

void CListModel::CompactIfWasteful()
{
    if (m_nWaste < (size_t(8) << 20))
        return;
    size_t used = 0;
    for (const Chunk& c : m_chunks)
        used += c.used;
    if (m_nWaste * 2 < used)
        return;
    // Copy every live record into fresh chunks of a fresh arena; on failure everything
    // stays as it was.
    CRowArena old;
    old.SetMinFreeBytes(m_arena.MinFreeBytes());
    old.Swap(m_arena);
    std::vector<Chunk> oldChunks;
    oldChunks.swap(m_chunks);
    const size_t oldFill = m_nFill;
    m_nFill = SIZE_MAX;
    CRowIndex moved;
    try {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            uint64_t r = m_rows[i];
            if (r != kStaged && r != kEmptyRow) {
                const char* from = oldChunks[r >> 32].data + (r & 0xFFFFFFFFu);
                const size_t size = RecordSizeOf(from);
                uint64_t location;
                std::memcpy(Allocate(size, location), from, size);
                r = location;
            }
            if (moved.Full())
                moved.AddPage(reinterpret_cast<uint64_t*>(m_arena.Map(CRowIndex::kPageBytes, false)));
            moved.PushBack(r);
        }
    } catch (const std::exception&) {
        m_arena.Swap(old);  // `old` now holds the fresh one, freed with it
        m_chunks.swap(oldChunks);
        m_nFill = oldFill;
        return;
    }
    m_rows.Swap(moved);  // the old index's pages go with the old arena
    m_nWaste = 0;
}
