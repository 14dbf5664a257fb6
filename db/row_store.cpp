/*
 * Copies packed rows into owned storage and keeps only a pointer to each; insertEmpty, remove and
 * clear work on that pointer index. Small rows are placed one after another in the current shared
 * block, and a new block starts when a row does not fit. Large rows get an allocation of exactly
 * their size.
 */
#include "db/row_store.h"

#include <cstring>

void RowStore::append(const std::vector<char>& packed)
{
    m_rows.push_back(store(packed));
}

void RowStore::replace(int index, const std::vector<char>& packed)
{
    m_rows[size_t(index)] = store(packed);
}

void RowStore::insertEmpty(int index)
{
    m_rows.insert(m_rows.begin() + index, nullptr);
}

void RowStore::remove(int index)
{
    m_rows.erase(m_rows.begin() + index);
}

void RowStore::clear()
{
    m_rows.clear();
    m_blocks.clear();
    m_bigRows.clear();
    m_blockUsed = 0;
    m_allocated = 0;
}

const char* RowStore::store(const std::vector<char>& packed)
{
    const size_t n = packed.size();
    // For example, with 256 KiB blocks a 70000-byte row exceeds the 65536-byte quarter and gets
    // its own allocation.
    if (n > kBlockSize / 4) {
        m_bigRows.push_back(std::make_unique<char[]>(n));
        m_allocated += n;
        std::memcpy(m_bigRows.back().get(), packed.data(), n);
        return m_bigRows.back().get();
    }
    if (m_blocks.empty() || m_blockUsed + n > kBlockSize) {
        m_blocks.push_back(std::make_unique<char[]>(kBlockSize));
        m_allocated += kBlockSize;
        m_blockUsed = 0;
    }
    char* p = m_blocks.back().get() + m_blockUsed;
    std::memcpy(p, packed.data(), n);
    m_blockUsed += n;
    return p;
}
