#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// The rows a data set holds, each packed in the data layer's row format (see RowCodec), kept
// in large shared blocks so that a row costs its own bytes and one pointer. A row's bytes never
// move while the store holds them; a replaced or removed row's bytes stay until clear(), as a
// data set is read again as a whole far more often than it loses single rows.
class RowStore {
public:
    // Size of the shared blocks; a row larger than a quarter of it (a long memo) gets a block
    // of its own instead of leaving most of a shared one unused.
    static constexpr size_t kBlockSize = 256 * 1024;

    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int count() const { return int(m_rows.size()); }
    // Null for a row inserted empty and not filled yet.
    const char* row(int index) const { return m_rows[size_t(index)]; }

    void append(const std::vector<char>& packed);
    void replace(int index, const std::vector<char>& packed);
    // A row without values yet, at index (count() appends): a new record being entered.
    void insertEmpty(int index);
    void remove(int index);
    // Every row goes and the blocks are freed.
    void clear();

    // Orders the rows, equal ones keeping their order; less compares two packed rows.
    template <typename Less> void sort(Less less) { std::stable_sort(m_rows.begin(), m_rows.end(), less); }

    std::vector<const char*>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<const char*>::const_iterator end() const { return m_rows.end(); }

    // Bytes taken: the blocks and the row index.
    size_t memoryUsage() const { return m_allocated + m_rows.capacity() * sizeof(const char*); }

private:
    const char* store(const std::vector<char>& packed);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_bigRows;
    size_t m_blockUsed = 0;
    size_t m_allocated = 0;
    std::vector<const char*> m_rows;
};
