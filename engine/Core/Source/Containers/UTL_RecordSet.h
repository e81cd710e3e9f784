#pragma once
// A fixed number of records taken and given back without allocating: the first
// m_count entries of m_list are in use, the rest are free. A record is taken from
// m_list[m_count]; an indexed user gives one back by swapping it with the last one
// in use (Release), a user that never walks the records in use pushes it back onto
// the free part (GiveBack). One set uses one of the two ways.

#include <cstdint>

template <typename T>
struct utlRecordSet
{
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    T* m_records = nullptr;
    T** m_list = nullptr;
    bool m_ownsRecords = false;

    // Makes capacity records of its own.
    void Startup(int32_t capacity)
    {
        Shutdown();
        const int32_t count = capacity > 0 ? capacity : 0;
        StartupOver(count > 0 ? new T[count] : nullptr, count);
        m_ownsRecords = true;
    }

    // Serves the caller's records, which outlive the set; the first taken is records[0].
    void StartupOver(T* records, int32_t capacity)
    {
        Shutdown();
        m_capacity = capacity > 0 && records != nullptr ? capacity : 0;
        m_records = records;
        m_list = m_capacity > 0 ? new T*[m_capacity] : nullptr;
        Reset();
    }

    // Gives every record back, in the order of a fresh start.
    void Reset()
    {
        m_count = 0;
        for (int32_t i = 0; i < m_capacity; ++i)
            m_list[i] = &m_records[i];
    }

    void Shutdown()
    {
        if (m_ownsRecords)
            delete[] m_records;
        delete[] m_list;
        *this = utlRecordSet();
    }

    bool IsFull() const { return m_count >= m_capacity; }
    int32_t GetFreeCount() const { return m_capacity - m_count; }

    // The next free record, or null when all are in use.
    T* Take() { return m_count < m_capacity ? m_list[m_count++] : nullptr; }

    void Release(int32_t index)
    {
        T* record = m_list[index];
        m_list[index] = m_list[m_count - 1];
        m_list[m_count - 1] = record;
        --m_count;
    }

    // Puts a record back on top of the free ones: the next Take returns it.
    void GiveBack(T* record) { m_list[--m_count] = record; }
};
