// SPDX-License-Identifier: MIT
#ifndef UNITARRAY_H
#define UNITARRAY_H

#include "memorypolicy.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

// An array of plain items that start out uninitialised: the large tables of a load are
// written in full right after allocation, and zero-filling hundreds of megabytes first
// would cost as much as the writing itself. Allocation failure throws std::bad_alloc.
template<typename T> class UnitArray
{
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

public:
    UnitArray() = default;
    explicit UnitArray(std::size_t size) { resize(size); }

    T *data() { return m_data.get(); }
    const T *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](std::size_t i) { return m_data.get()[i]; }
    const T &operator[](std::size_t i) const { return m_data.get()[i]; }
    T *begin() { return data(); }
    T *end() { return data() + m_size; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + m_size; }

    // Keeps the first min(size(), size) items; new items are uninitialised.
    void resize(std::size_t size)
    {
        if (size == m_size)
            return;
        if (size == 0) {
            reset();
            return;
        }
        if (size > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void *grown = std::realloc(m_data.get(), size * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data.release();
        m_data.reset(static_cast<T *>(grown));
        if (size > m_size)
            preferHugePages(m_data.get(), size * sizeof(T));
        m_size = size;
    }

    void reset()
    {
        m_data.reset();
        m_size = 0;
    }

    // Gives this table's memory, where it holds them, to `size` items of another type,
    // which are uninitialised: pages the process already has are written again instead of
    // fresh ones faulted in. Else the memory is freed and a new table made. Leaves this one
    // empty.
    template<typename U> UnitArray<U> reusedAs(std::size_t size)
    {
        static_assert(alignof(U) <= alignof(std::max_align_t), "malloc aligns the block");
        const std::size_t room = m_size * sizeof(T) / sizeof(U);
        if (size == 0 || size > room) {
            reset();
            return UnitArray<U>(size);
        }
        UnitArray<U> reused;
        reused.m_data.reset(reinterpret_cast<U *>(m_data.release()));
        reused.m_size = room;
        m_size = 0;
        reused.resize(size);
        return reused;
    }

private:
    template<typename U> friend class UnitArray;

    struct Free
    {
        void operator()(T *items) const { std::free(items); }
    };
    std::unique_ptr<T, Free> m_data;
    std::size_t m_size = 0;
};

#endif // UNITARRAY_H
