#pragma once
// A fixed number of records taken and given back without allocating: the first
// m_count entries of m_list are in use; a record is given back by swapping it
// with the last one in use.

#include <cstdint>

template <typename T>
struct fiRecordSet
{
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    T* m_records = nullptr;
    T** m_list = nullptr;

    void Startup(int32_t capacity)
    {
        m_capacity = capacity > 0 ? capacity : 0;
        m_count = 0;
        m_records = m_capacity > 0 ? new T[m_capacity] : nullptr;
        m_list = m_capacity > 0 ? new T*[m_capacity] : nullptr;
        for (int32_t i = 0; i < m_capacity; ++i)
            m_list[i] = &m_records[i];
    }

    void Shutdown()
    {
        delete[] m_records;
        delete[] m_list;
        *this = fiRecordSet();
    }

    void Release(int32_t index)
    {
        T* record = m_list[index];
        m_list[index] = m_list[m_count - 1];
        m_list[m_count - 1] = record;
        --m_count;
    }
};
