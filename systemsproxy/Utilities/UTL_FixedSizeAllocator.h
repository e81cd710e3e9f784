#pragma once
// A fixed pool of indices 0..capacity-1 kept as a free list: the lowest index is handed out
// first, and an index given back is the next one handed out.

#include <cstdint>
#include <vector>

template <class T, T Invalid>
class utlFixedSizeAllocator
{
public:
    explicit utlFixedSizeAllocator(T capacity = 0) { Reset(capacity); }
    virtual ~utlFixedSizeAllocator()
    {
        m_free.clear();
        m_free.shrink_to_fit();
    }

    // The most recently given back index, or Invalid when none is free.
    virtual T Allocate()
    {
        if (m_free.empty())
            return Invalid;
        T index = m_free.back();
        m_free.pop_back();
        return index;
    }
    virtual void Release(T index) { m_free.push_back(index); }

    // Every index free again.
    void Reset(T capacity)
    {
        m_free.clear();
        for (T index = capacity; index > 0; --index)
            m_free.push_back(index - 1);
    }

    // The free list, bottom first (the checkpoint saves and restores it as it stands).
    std::vector<T>& GetFreeList() { return m_free; }
    const std::vector<T>& GetFreeList() const { return m_free; }

private:
    std::vector<T> m_free;
};
