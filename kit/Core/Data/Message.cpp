#include "kit/Core/Data/Message.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/qBuffer.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kMessageBadStream = 0x8001000F;
}

Message::Message()
{
    Reset();
    m_result = Result(Result::Success);
    m_position = HeaderSize;
}

Message::Message(Buffer* received) : ByteStream(received), m_result(Result::Success)
{
    m_position = HeaderSize;
    if (!IsHeaderValid())
    {
        m_error = true;
        m_position = GetLength();
    }
}

void Message::Reset()
{
    Clear();
    m_time = Time();
    const uint8_t header[HeaderSize] = {0, 0, 0, 0};
    WriteBytes(header, 1, HeaderSize);
    m_position = HeaderSize;
}

void Message::UpdateHeader()
{
    const uint32_t length = GetLength();
    if (m_buffer == nullptr || length < HeaderSize)
        return;
    const uint32_t count = length - HeaderSize;
    const uint8_t header[HeaderSize] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    m_buffer->WriteAt(header, HeaderSize, 0);
}

Buffer* Message::GetBuffer()
{
    UpdateHeader();
    return m_buffer;
}

uint32_t Message::GetPayloadLength() const
{
    const uint32_t length = GetLength();
    return length > HeaderSize ? length - HeaderSize : 0;
}

bool Message::IsHeaderValid() const
{
    const uint32_t length = GetLength();
    if (length < HeaderSize)
        return false;
    const uint8_t* header = m_buffer->GetContent();
    const uint32_t count = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                           uint32_t(header[3]) << 24;
    return uint64_t(count) + HeaderSize == length;
}

Result Message::GetResult()
{
    if (m_error)
        m_result = Result(kMessageBadStream);
    return m_result;
}

void Message::SetSuccess()
{
    m_result = Result(Result::Success);
    m_position = HeaderSize;
}

bool Message::AppendPayload(const Message& other)
{
    const uint32_t length = other.GetLength();
    if (length <= HeaderSize)
        return true;
    return WriteBytes(other.m_buffer->GetContent() + HeaderSize, 1, length - HeaderSize);
}

bool Message::AppendMessage(Message& other)
{
    other.UpdateHeader();
    if (other.m_buffer == nullptr)
        return false;
    return AppendBuffer(*other.m_buffer);
}

bool Message::ExtractMessage(Message& target)
{
    uint32_t n = 0;
    if (!Read(n) || !CheckAvailable(n))
        return false;
    if (!target.WriteBytes(m_buffer->GetContent() + m_position, 1, n))
        return false;
    m_position += n;
    return true;
}

bool Message::WriteBuffer(const Buffer& buffer)
{
    UpdateHeader();
    return AppendBuffer(buffer);
}

bool Message::ReadBuffer(Buffer& target)
{
    UpdateHeader();
    target.Clear();
    return ReadRemaining(target);
}

bool Message::ReadQBuffer(qBuffer& target)
{
    UpdateHeader();
    return ByteStream::ReadQBuffer(target);
}
}  // namespace Ostrel
