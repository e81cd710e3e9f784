#pragma once
// A holder of at most one polymorphic record of a hierarchy rooted at T (Data, Gathering). It
// owns the record: replacing or releasing it deletes the previous one. On the wire a holder is
// what the hierarchy's adapter writes: the record's type name, a 32-bit count N, then N bytes of
// a message (its own 32-bit length N - 4, then the record's fields).

#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Data/AnyObjectAdapter.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
template <class T, class Key = String>
class AnyObjectHolder : public RootObject
{
public:
    typedef AnyObjectAdapter<T, Key> Adapter;

    AnyObjectHolder() = default;
    // Takes the record.
    explicit AnyObjectHolder(T* record) : m_record(record) {}
    virtual ~AnyObjectHolder() { delete m_record; }
    AnyObjectHolder(const AnyObjectHolder&) = delete;
    AnyObjectHolder& operator=(const AnyObjectHolder&) = delete;
    // Moving takes the record over and leaves the source empty.
    AnyObjectHolder(AnyObjectHolder&& other) noexcept : m_record(other.Release()) {}
    AnyObjectHolder& operator=(AnyObjectHolder&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    T* Get() const { return m_record; }
    T* operator->() const { return m_record; }
    bool IsEmpty() const { return m_record == nullptr; }
    // Takes the record and deletes the one held before (unless it is the same).
    void Reset(T* record = nullptr)
    {
        if (record == m_record)
            return;
        delete m_record;
        m_record = record;
    }
    // Gives the record up to the caller.
    T* Release()
    {
        T* record = m_record;
        m_record = nullptr;
        return record;
    }

    // False (the stream's flag set) for an empty holder: there is nothing to name.
    bool Write(ByteStream& stream, Adapter& adapter) const
    {
        if (m_record == nullptr)
        {
            stream.SetError();
            return false;
        }
        return adapter.Write(stream, *m_record);
    }
    // Replaces the held record with the one read. A record cut short, or a holder whose counts
    // disagree with each other or with the bytes left, sets the stream's flag; the record made
    // (with the fields read so far) is kept. A type with no prototype leaves the holder empty.
    bool Read(ByteStream& stream, Adapter& adapter)
    {
        T* record = nullptr;
        const bool read = adapter.Read(stream, record);
        Reset(record);
        if (!read)
            stream.SetError();
        return read;
    }

private:
    T* m_record = nullptr;
};

// Holders of data records go through the process-wide data adapter.
typedef AnyObjectHolder<Data, String> DataHolder;

inline bool WriteDataHolder(ByteStream& stream, const DataHolder& holder)
{
    return holder.Write(stream, *AnyDataAdapter::GetInstance());
}

inline bool ReadDataHolder(ByteStream& stream, DataHolder& holder)
{
    return holder.Read(stream, *AnyDataAdapter::GetInstance());
}
}  // namespace Ostrel
