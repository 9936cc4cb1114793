#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Where the result list's chunks live. The first few megabytes are ordinary memory; beyond
// that the chunks are shared mappings of an unlinked file in the user's cache folder, so the
// kernel can write a large result's pages back and the program keeps resident only the
// chunks it is working on. Without a usable cache folder everything stays in memory.
//
// Growing the file checks the folder's free room first: a chunk that would leave less than
// the minimum is refused with Full, and the rows so far stay as they are.
class CRowArena final {
public:
    class Full final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr uint64_t kDefaultMinFreeBytes = uint64_t(1024) << 20;

    CRowArena() = default;
    ~CRowArena() { Free(); }
    CRowArena(CRowArena&& other) noexcept;
    CRowArena& operator=(CRowArena&& other) noexcept;
    CRowArena(const CRowArena&) = delete;
    CRowArena& operator=(const CRowArena&) = delete;

    // `bytes` (whole pages) of zeroed memory, valid until Free. `populate` makes them resident
    // at once, for a chunk about to be filled. Throws Full, or std::bad_alloc.
    char* Map(size_t bytes, bool populate);
    // The writer is done with these bytes (all of one Map): a spilled chunk's pages may leave
    // memory, to be read back from the file when looked at again.
    void Done(const char* data, size_t bytes);
    // Lets every spilled chunk's resident pages go (nothing may be writing to them).
    void Trim() const;
    void Free();
    void Swap(CRowArena& other) noexcept;

    bool Spilled() const { return m_fd >= 0; }
    void SetMinFreeBytes(uint64_t bytes) { m_nMinFree = bytes; }
    uint64_t MinFreeBytes() const { return m_nMinFree; }

    // The profile's "Settings" / "MinFreeCacheMB", in bytes (1 GB unless set).
    static uint64_t MinFreeBytesFromProfile();
    // $XDG_CACHE_HOME/orrelin (or ~/.cache/orrelin), made if missing, mode 0700 and ours;
    // empty if there is none such.
    static QString Folder();
    // Removes the files that processes no longer running left in the cache folder; returns
    // how many went.
    static int SweepLeftovers();

private:
    struct Mapping {
        char* data;
        size_t size;
        bool spilled;
    };
    bool OpenFile();
    char* MapFile(size_t bytes, bool populate);

    std::vector<Mapping> m_maps;
    size_t m_nInMemory = 0;          // bytes of ordinary memory handed out
    int m_fd = -1;
    bool m_bNoFile = false;          // the file could not be made or grown: memory only
    uint64_t m_nFileSize = 0;
    uint64_t m_nMinFree = kDefaultMinFreeBytes;
};
