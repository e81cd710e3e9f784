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
#include <vector>

#include "kit/Core/ByteStream.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/String.h"
#include "kit/Transport/StationURL.h"

namespace Ostrel
{
typedef std::vector<String, KitAllocator<String>> TextVector;
typedef std::list<float, KitAllocator<float>> FloatList;

void WriteTextVector(ByteStream& stream, const TextVector& texts);
// Empties the vector first; an unreadable count gives an empty vector.
void ReadTextVector(ByteStream& stream, TextVector& texts);
void WriteFloatList(ByteStream& stream, const FloatList& values);
void ReadFloatList(ByteStream& stream, FloatList& values);

namespace RecordField
{
inline void Write(ByteStream& stream, uint32_t value) { stream.Write(value); }
inline void Write(ByteStream& stream, uint8_t value) { stream.Write(value); }
// A flag whose byte holds another value than 0 or 1 still goes as 1.
void Write(ByteStream& stream, const bool& value);
void Write(ByteStream& stream, float value);
inline void Write(ByteStream& stream, const String& text) { stream.WriteString(text); }
inline void Write(ByteStream& stream, const TextVector& texts) { WriteTextVector(stream, texts); }
inline void Write(ByteStream& stream, const FloatList& values) { WriteFloatList(stream, values); }
inline void Write(ByteStream& stream, const StationURLList& urls) { WriteStationURLList(stream, urls); }

inline void Read(ByteStream& stream, uint32_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, uint8_t& value) { stream.Read(value); }
inline void Read(ByteStream& stream, bool& value) { stream.ReadBool(value); }
void Read(ByteStream& stream, float& value);
inline void Read(ByteStream& stream, String& text) { stream.ReadString(text); }
inline void Read(ByteStream& stream, TextVector& texts) { ReadTextVector(stream, texts); }
inline void Read(ByteStream& stream, FloatList& values) { ReadFloatList(stream, values); }
// Empties the list first.
void Read(ByteStream& stream, StationURLList& urls);
}  // namespace RecordField

// A record's fields in declaration order, in their marshalled form.
template <class Record>
    requires requires(const Record& record) { record.Fields(); }
void WriteRecord(ByteStream& stream, const Record& record)
{
    std::apply([&stream](const auto&... field) { (RecordField::Write(stream, field), ...); }, record.Fields());
}

// Reads every field in order; the caller looks at the stream's flag once the record is read.
template <class Record>
    requires requires(Record& record) { record.Fields(); }
void ReadRecord(ByteStream& stream, Record& record)
{
    std::apply([&stream](auto&... field) { (RecordField::Read(stream, field), ...); }, record.Fields());
}
}  // namespace Ostrel
