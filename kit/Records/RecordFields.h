#pragma once
// The field operations of the service records: every record names its fields, in declaration
// order, through Fields() (a tuple of references), and these write, read and compare them. 32-bit
// values and floats go as 4 little-endian bytes, flags as one byte (0 or 1; any non-zero byte reads
// true), texts as kit strings, lists as a 32-bit count and the elements. A list's count is checked
// against the bytes left before anything is reserved; a read that runs out sets the stream's flag
// and the fields after it are still attempted.

#include <cstdint>
#include <list>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/DateTime.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Data/qBuffer.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
typedef std::vector<String, KitAllocator<String>> TextVector;
typedef std::list<float, KitAllocator<float>> FloatList;


namespace RecordField
{
inline void Write(ByteStream& stream, uint8_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, int8_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, uint16_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, int16_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, uint32_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, int32_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, uint64_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, int64_t value) { stream.Write(value); }
// A flag whose byte holds another value than 0 or 1 still goes as 1.
void Write(ByteStream& stream, const bool& value);
void Write(ByteStream& stream, float value);
inline void Write(ByteStream& stream, const String& text) { stream.WriteString(text); }
// A station URL goes as its text form.
inline void Write(ByteStream& stream, const StationURL& url) { WriteStationURL(stream, url); }
// The length form: a 32-bit count, then the bytes.
inline void Write(ByteStream& stream, const Buffer& bytes) { stream.ByteStream::WriteBuffer(bytes); }
// A 16-bit count, then the bytes; a longer content is logged, sets the flag and writes nothing.
inline void Write(ByteStream& stream, const qBuffer& bytes) { stream.WriteQBuffer(bytes); }
inline void Write(ByteStream& stream, const Result& result) { stream.WriteResult(result); }
// A date goes as its packed 64-bit value.
inline void Write(ByteStream& stream, const DateTime& date) { stream.Write(date.GetValue()); }

inline void Read(ByteStream& stream, uint8_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, int8_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, uint16_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, int16_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, uint32_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, int32_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, uint64_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, int64_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, bool& value) { stream.ReadBool(value); }
void Read(ByteStream& stream, float& value);
inline void Read(ByteStream& stream, String& text) { stream.ReadString(text); }
// A date cut short keeps the bytes that did arrive in its low bytes, like the other values.
inline void Read(ByteStream& stream, DateTime& date)
{
    uint64_t value = date.GetValue();
    stream.Read(value);
    date = DateTime(value);
}
inline void Read(ByteStream& stream, StationURL& url) { ReadStationURL(stream, url); }
// Replaces the bytes; a count beyond the bytes left sets the flag and leaves them empty.
void Read(ByteStream& stream, Buffer& bytes);
// Replaces the bytes, like the length form.
void Read(ByteStream& stream, qBuffer& bytes);
inline void Read(ByteStream& stream, Result& result) { stream.ReadResult(result); }

// The fewest bytes one element of a list can take: a list count beyond what the bytes left can
// hold is refused before anything is appended. Nested records count as one byte at least.
template <class T>
constexpr uint32_t SmallestSize()
{
    if constexpr (std::is_arithmetic_v<T>)
        return uint32_t(sizeof(T));
    else if constexpr (std::is_same_v<T, String> || std::is_same_v<T, StationURL> || std::is_same_v<T, qBuffer>)
        return 2;
    else if constexpr (std::is_same_v<T, Buffer> || std::is_same_v<T, Result>)
        return 4;
    else if constexpr (std::is_same_v<T, DateTime>)
        return 8;
    else
        return 1;
}

// Nested records: their fields inline, in order, no length and no type.
template <class Record>
    requires requires(const Record& record) { record.Fields(); }
void Write(ByteStream& stream, const Record& record);
template <class Record>
    requires requires(Record& record) { record.Fields(); }
void Read(ByteStream& stream, Record& record);

// Lists of any field type: a 32-bit element count, then the elements in order.
template <class List>
concept FieldList = requires(List& list, const typename List::value_type& element) {
    list.begin();
    list.clear();
    list.push_back(element);
};

template <class List>
    requires FieldList<List>
void Write(ByteStream& stream, const List& list)
{
    stream.Write(uint32_t(list.size()));
    for (const auto& element : list)
        Write(stream, element);
}

// Empties the list, then appends the elements; the first element that does not read whole ends
// the list without being kept (the stream's flag is set then).
template <class List>
    requires FieldList<List>
void Read(ByteStream& stream, List& list)
{
    typedef typename List::value_type Element;
    list.clear();
    uint32_t count = 0;
    if (!stream.ReadCount(count, SmallestSize<Element>()))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Element element{};
        Read(stream, element);
        if (stream.HasError())
            return;
        list.push_back(element);
    }
}
}  // namespace RecordField

// A record's fields in declaration order, in their marshalled form.
template <class Record>
    requires requires(const Record& record) { record.Fields(); }
void WriteRecord(ByteStream& stream, const Record& record)
{
    std::apply([&stream](const auto&... field) { (RecordField::Write(stream, field), ...); }, record.Fields());
}

// Reads every field in order; the caller looks at the stream's flag once the record is read. A
// read cut short keeps the fields read so far, the rest keep their values.
template <class Record>
    requires requires(Record& record) { record.Fields(); }
void ReadRecord(ByteStream& stream, Record& record)
{
    std::apply([&stream](auto&... field) { (RecordField::Read(stream, field), ...); }, record.Fields());
}

namespace RecordField
{
template <class Record>
    requires requires(const Record& record) { record.Fields(); }
void Write(ByteStream& stream, const Record& record)
{
    WriteRecord(stream, record);
}

template <class Record>
    requires requires(Record& record) { record.Fields(); }
void Read(ByteStream& stream, Record& record)
{
    ReadRecord(stream, record);
}
}  // namespace RecordField
}  // namespace Ostrel
