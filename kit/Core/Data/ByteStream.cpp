#include "kit/Core/Data/ByteStream.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringConversion.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"
#include "kit/Core/Data/qBuffer.h"

namespace Ostrel
{
namespace
{
bool ConnectionCarriesLatin1()
{
    return KitSettings::ConnectionEncoding.GetValue() == 0;
}

// A zero-filled scratch block of the kit memory manager.
class ByteStreamScratch
{
public:
    explicit ByteStreamScratch(uint32_t size)
        : m_block(static_cast<char*>(MemoryManager::Allocate(MemoryManager::GetDefault(), size, "ByteStream", 0)))
    {
        if (m_block != nullptr)
            memset(m_block, 0, size);
    }
    ~ByteStreamScratch() { KitFree(m_block); }
    ByteStreamScratch(const ByteStreamScratch&) = delete;
    ByteStreamScratch& operator=(const ByteStreamScratch&) = delete;
    char* Get() const { return m_block; }

private:
    char* m_block;
};
}  // namespace

ByteStream::ByteStream() : m_buffer(new ("ByteStream", 0) Buffer(DefaultCapacity)) {}

ByteStream::ByteStream(Buffer* buffer) : m_buffer(buffer)
{
    if (m_buffer != nullptr)
        m_buffer->AddRef();
}

ByteStream::~ByteStream()
{
    if (m_buffer != nullptr)
        m_buffer->Release();
}

bool ByteStream::SetLength(uint32_t n)
{
    if (m_buffer == nullptr || n > m_buffer->GetCapacity())
        return false;
    m_buffer->SetLength(n);
    return true;
}

bool ByteStream::Seek(uint32_t n)
{
    if (n > GetLength())
        return false;
    m_position = n;
    return true;
}

void ByteStream::Clear()
{
    if (m_buffer != nullptr)
        m_buffer->Clear();
    m_error = false;
    m_position = 0;
}

void ByteStream::Rewind()
{
    m_error = false;
    m_position = 0;
}

bool ByteStream::CheckAvailable(uint32_t count)
{
    if (GetRemaining() >= count)
        return true;
    if (EventLog::GetLevel() <= EventLog::Error)
    {
        StringStream text;
        text << "ByteStream limit is exceeded by request of " << count << " bytes. Length:" << GetLength()
             << " Position: " << m_position;
        EventLog::Log(EventLog::Error, "%s", text.CStr());
    }
    m_error = true;
    return false;
}

bool ByteStream::GrowAndWrite(const void* source, uint32_t elementSize, uint32_t count)
{
    const uint64_t n = uint64_t(elementSize) * count;
    if (n == 0)
        return true;
    if (m_buffer == nullptr || n > 0xFFFFFFFFull || !m_buffer->WriteAt(source, uint32_t(n), -1))
    {
        m_error = true;
        return false;
    }
    return true;
}

bool ByteStream::ReadWhatRemains(void* destination, uint32_t elementSize, uint32_t count)
{
    const uint64_t requested = uint64_t(elementSize) * count;
    const uint32_t n = requested > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(requested);
    const bool complete = CheckAvailable(n);
    const uint32_t taken = complete ? n : GetRemaining();
    if (taken > 0)
    {
        memcpy(destination, m_buffer->GetContent() + m_position, taken);
        m_position += taken;
    }
    return complete;
}

void ByteStream::Skip(uint32_t count)
{
    const uint32_t remaining = GetRemaining();
    m_position += count < remaining ? count : remaining;
}

bool ByteStream::WriteBool(bool value)
{
    return Write(uint8_t(value ? 1 : 0));
}

bool ByteStream::ReadBool(bool& value)
{
    uint8_t byte = value ? 1 : 0;
    const bool complete = Read(byte);
    value = byte != 0;
    return complete;
}

bool ByteStream::WriteTime(const Time& time)
{
    return Write(time.GetValue());
}

bool ByteStream::ReadTime(Time& time)
{
    uint64_t value = time.GetValue();
    const bool complete = Read(value);
    time = Time(value);
    return complete;
}

bool ByteStream::WriteString(const String& text)
{
    if (text.IsNull())
        return Write(uint16_t(0));
    const uint32_t length = text.GetLength();
    if (length > MaxStringLength)
    {
        m_error = true;
        return false;
    }
    const uint32_t n = length + 1;
    if (!ConnectionCarriesLatin1())
        return Write(uint16_t(n)) && WriteBytes(text.CStr(), 1, n);
    // The Latin-1 form keeps the UTF-8 length: the converted text, its zero and zeros up to n.
    ByteStreamScratch scratch(n);
    if (scratch.Get() == nullptr)
    {
        m_error = true;
        return false;
    }
    Utf8ToLatin1(text.CStr(), scratch.Get(), n);
    return Write(uint16_t(n)) && WriteBytes(scratch.Get(), 1, n);
}

bool ByteStream::ReadString(String& text)
{
    if (!CheckAvailable(2))
        return true;
    uint16_t n = 0;
    Read(n);
    if (n == 0)
        return true;
    if (!CheckAvailable(n))
        return false;
    if (ConnectionCarriesLatin1())
    {
        ByteStreamScratch scratch(uint32_t(n) + 1);
        if (scratch.Get() == nullptr)
        {
            Skip(n);
            m_error = true;
            return false;
        }
        ReadBytes(scratch.Get(), 1, n);
        const uint32_t needed = GetNeededLatin1ToUtf8Size(scratch.Get());
        text.Reserve(needed);
        if (text.GetBuffer() == nullptr)
        {
            m_error = true;
            return false;
        }
        Latin1ToUtf8(scratch.Get(), text.GetBuffer(), needed);
        return true;
    }
    // A destination with room enough keeps its storage.
    if (text.GetCapacity() < uint32_t(n) + 1)
        text.Reserve(uint32_t(n) + 1);
    if (text.GetBuffer() == nullptr)
    {
        Skip(n);
        m_error = true;
        return false;
    }
    ReadBytes(text.GetBuffer(), 1, n);
    text.GetBuffer()[n] = 0;
    return true;
}

bool ByteStream::WriteCString(const char* characters, uint32_t capacity, uint32_t length)
{
    // The 16-bit length counts the zero, so 65534 characters at most.
    const int64_t limit = int64_t(capacity < 65535 ? capacity : 65535) - 1;
    if (int64_t(length) > limit)
    {
        m_error = true;
        return false;
    }
    const uint8_t zero = 0;
    return Write(uint16_t(length + 1)) && WriteBytes(characters, 1, length) && WriteBytes(&zero, 1, 1);
}

bool ByteStream::WriteCString(const char* text)
{
    const uint32_t length = text != nullptr ? uint32_t(strnlen(text, 65536)) : 0;
    return WriteCString(text != nullptr ? text : "", length + 1, length);
}

bool ByteStream::ReadCString(char* destination, uint32_t capacity)
{
    uint16_t length = 0;
    if (!Read(length) || length == 0)
        return false;
    if (!CheckAvailable(length))
        return false;
    if (capacity == 0)
    {
        Skip(length);
        m_error = true;
        return false;
    }
    if (length <= capacity)
    {
        ReadBytes(destination, 1, length);
        destination[length - 1] = 0;
        return true;
    }
    ReadBytes(destination, 1, capacity);
    Skip(length - capacity);
    destination[capacity - 1] = 0;
    m_error = true;
    return false;
}

bool ByteStream::WriteResult(const Result& result)
{
    return Write(result.GetReturnCode());
}

bool ByteStream::ReadResult(Result& result)
{
    uint32_t code = result.GetReturnCode();
    const bool complete = Read(code);
    result = Result(code);
    return complete;
}

bool ByteStream::WriteBuffer(const Buffer& buffer)
{
    const uint32_t length = buffer.GetLength();
    return Write(length) && WriteBytes(buffer.GetContent(), 1, length);
}

bool ByteStream::WriteQBuffer(const qBuffer& buffer)
{
    const uint32_t size = buffer.GetSize();
    if (size > MaxQBufferSize)
    {
        if (EventLog::GetLevel() <= EventLog::Error)
            EventLog::Log(EventLog::Error, "%s", "The size of a qBuffer exceeds 16 bits.");
        m_error = true;
        return false;
    }
    return Write(uint16_t(size)) && WriteBytes(buffer.GetData(), 1, size);
}

bool ByteStream::ReadQBuffer(qBuffer& target)
{
    uint16_t n = 0;
    if (!Read(n) || !CheckAvailable(n))
        return false;
    if (!target.Append(m_buffer->GetContent() + m_position, n))
    {
        m_error = true;
        return false;
    }
    m_position += n;
    return true;
}

bool ByteStream::ReadBuffer(Buffer& target)
{
    uint32_t n = 0;
    if (!Read(n) || !CheckAvailable(n))
        return false;
    if (n > 0)
    {
        if (!target.WriteAt(m_buffer->GetContent() + m_position, n, -1))
        {
            m_error = true;
            return false;
        }
        m_position += n;
    }
    return true;
}

bool ByteStream::AppendBuffer(const Buffer& buffer)
{
    return WriteBytes(buffer.GetContent(), 1, buffer.GetLength());
}

bool ByteStream::ReadRemaining(Buffer& target)
{
    const uint32_t n = GetRemaining();
    if (n > 0 && !target.WriteAt(m_buffer->GetContent() + m_position, n, -1))
        return false;
    m_position += n;
    return true;
}

bool ByteStream::ReadRemaining(ByteStream& target)
{
    const uint32_t n = GetRemaining();
    if (n > 0 && !target.WriteBytes(m_buffer->GetContent() + m_position, 1, n))
        return false;
    m_position += n;
    return true;
}

bool ByteStream::ReadCount(uint32_t& count, uint32_t elementSize)
{
    uint32_t n = 0;
    if (!Read(n))
        return false;
    const uint64_t needed = uint64_t(n) * elementSize;
    if (!CheckAvailable(needed > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(needed)))
        return false;
    count = n;
    return true;
}

bool ByteStream::operator==(const ByteStream& other) const
{
    if (m_buffer == nullptr || other.m_buffer == nullptr)
        return m_buffer == other.m_buffer;
    return m_buffer->GetCapacity() == other.m_buffer->GetCapacity() && m_buffer->IsEqual(*other.m_buffer);
}
}  // namespace Ostrel
