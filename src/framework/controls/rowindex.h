#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The result list's row index: one 64-bit entry a row, in fixed pages that the owner gives
// it (from its arena), so that a long index never moves and its finished pages can leave
// memory like the rows' own chunks.
class CRowIndex final {
public:
    static constexpr int kPageShift = 16;
    static constexpr size_t kPageEntries = size_t(1) << kPageShift;
    static constexpr size_t kPageBytes = kPageEntries * sizeof(uint64_t);

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    // Whether another entry needs another page first.
    bool Full() const { return m_nSize == m_pages.size() * kPageEntries; }
    uint64_t operator[](size_t i) const { return m_pages[i >> kPageShift][i & (kPageEntries - 1)]; }
    uint64_t& operator[](size_t i) { return m_pages[i >> kPageShift][i & (kPageEntries - 1)]; }

    // Adds a page of kPageBytes; returns the page that was last before, or null.
    uint64_t* AddPage(uint64_t* page)
    {
        uint64_t* last = m_pages.empty() ? nullptr : m_pages.back();
        m_pages.push_back(page);
        return last;
    }
    // These need room (not Full).
    void PushBack(uint64_t entry) { (*this)[m_nSize++] = entry; }
    void Insert(size_t at, uint64_t entry)
    {
        for (size_t i = m_nSize; i > at; --i)
            (*this)[i] = (*this)[i - 1];
        (*this)[at] = entry;
        ++m_nSize;
    }
    void Erase(size_t at)
    {
        for (size_t i = at; i + 1 < m_nSize; ++i)
            (*this)[i] = (*this)[i + 1];
        --m_nSize;
    }
    // Forgets the pages (their owner frees them).
    void Clear()
    {
        std::vector<uint64_t*>().swap(m_pages);
        m_nSize = 0;
    }
    void Swap(CRowIndex& other) noexcept
    {
        m_pages.swap(other.m_pages);
        std::swap(m_nSize, other.m_nSize);
    }
    // Bytes the entries take (whole system pages).
    size_t BytesUsed() const { return ((m_nSize * sizeof(uint64_t) + 4095) & ~size_t(4095)) + m_pages.capacity() * sizeof(void*); }

private:
    std::vector<uint64_t*> m_pages;
    size_t m_nSize = 0;
};
