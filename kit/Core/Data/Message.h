#pragma once
// The length-prefixed message that carries remote calls: a ByteStream whose first 4 bytes are a
// 32-bit count of the bytes that follow. Writes append to the payload; the header is refreshed
// whenever the buffer is taken (GetBuffer), so a message never leaves with a stale header. A
// received message keeps the header it came with; one whose header disagrees with its length is
// refused: its flag is set and nothing of it can be read.

#include <cstdint>

#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Result.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
class qBuffer;

class Message : public ByteStream
{
public:
    static constexpr uint32_t HeaderSize = 4;

    // An empty message: the header alone, the position at 4, the result success.
    Message();
    // A received buffer (one more reference), read from offset 4.
    explicit Message(Buffer* received);
    ~Message() = default;

    void Reset();
    void UpdateHeader();
    // The buffer after refreshing the header.
    Buffer* GetBuffer();
    uint32_t GetPayloadLength() const;
    bool IsHeaderValid() const;

    // 0x8001000F once the flag is set.
    Result GetResult();
    void SetResult(const Result& result) { m_result = result; }
    void SetSuccess();
    Time GetTime() const { return m_time; }
    void SetTime(Time time) { m_time = time; }
    // The remote-call layer's three words.
    uint32_t GetWord(uint32_t index) const { return index < 3 ? m_words[index] : 0; }
    void SetWord(uint32_t index, uint32_t value)
    {
        if (index < 3)
            m_words[index] = value;
    }

    // The other's payload after this one's.
    bool AppendPayload(const Message& other);
    // The other's whole buffer, header included (the embedded form).
    bool AppendMessage(Message& other);
    // Reads an embedded message (a 32-bit count, then that many bytes) into the target's
    // payload; copies nothing and sets the flag when the bytes are not all there.
    bool ExtractMessage(Message& target);

    // The tail form of a Buffer: its bytes alone, the last value of the message.
    bool WriteBuffer(const Buffer& buffer);
    // Clears the target and takes every byte that remains.
    bool ReadBuffer(Buffer& target);
    // The stream's form, read after refreshing the header.
    bool ReadQBuffer(qBuffer& target);

private:
    Result m_result;
    Time m_time;
    uint32_t m_words[3] = {0, 0, 0};
};
}  // namespace Ostrel
