// The kit's byte-stream and message readers on hostile bytes: the input names a list of reads
// (tools/kitseeds/KS_StreamOps.h) and the bytes they read, as a plain stream or a received
// message, in either connection encoding. Whatever the bytes, every read stays within the
// buffer, nothing is reserved beyond what remains, a refused read sets the flag, texts come back
// terminated and embedded messages come back with a consistent header.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KS_StreamOps.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"
#include "kit/Core/Data/qBuffer.h"

namespace
{
// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG, and the
// fuzzer sees a failed check as a crash.
void fzCheck(bool condition)
{
    if (!condition)
        abort();
}

// A position equal to the length is allowed: it means that everything was read.
void fzCheckPosition(const Ostrel::ByteStream& stream)
{
    fzCheck(stream.GetPosition() <= stream.GetLength());
}

// Searches only the capacity, so a missing terminator is reported without reading past the array
// as strlen would.
void fzCheckText(const char* text, size_t capacity)
{
    fzCheck(memchr(text, 0, capacity) != nullptr);
}

// Runs one read and checks what it promises. For a received message, stream and message are the
// same object; for a plain stream message is null, and the reads that only a message has do
// nothing.
void fzRead(Ostrel::ByteStream& stream, Ostrel::Message* message, uint8_t op, int depth)
{
    // Both are taken before the read, because the checks below compare its outcome with what was
    // there when it began.
    const uint32_t before = stream.GetPosition();
    const uint32_t remaining = stream.GetRemaining();
    // The remainder lets any input byte name a read.
    switch (op % ksByteOp_Kinds)
    {
    case ksByteOp_U8:
    {
        uint8_t v = 0;
        stream.Read(v);
        break;
    }
    case ksByteOp_U16:
    {
        uint16_t v = 0;
        // The equality works both ways, also after an earlier refused read: with 1 byte remaining
        // the read must fail, with 2 it must succeed.
        fzCheck(stream.Read(v) == (remaining >= 2));
        break;
    }
    case ksByteOp_U32:
    {
        uint32_t v = 0;
        fzCheck(stream.Read(v) == (remaining >= 4));
        break;
    }
    case ksByteOp_U64:
    {
        uint64_t v = 0;
        stream.Read(v);
        break;
    }
    case ksByteOp_Bool:
    {
        bool v = false;
        stream.ReadBool(v);
        break;
    }
    case ksByteOp_Time:
    {
        Ostrel::Time v;
        stream.ReadTime(v);
        break;
    }
    case ksByteOp_Result:
    {
        Ostrel::Result v;
        stream.ReadResult(v);
        break;
    }
    case ksByteOp_String:
    {
        Ostrel::String text("before");
        // An accepted text may still be a null string, so that is asked before its length.
        if (stream.ReadString(text) && !stream.HasError())
            fzCheck(text.IsNull() || text.GetLength() < 2u * 65536u);
        break;
    }
    case ksByteOp_CStringSmall:
    case ksByteOp_CStringLarge:
    {
        const uint32_t capacity = op % ksByteOp_Kinds == ksByteOp_CStringSmall ? 8 : 64;
        char text[64];
        // The filling leaves no stray zero, and the one set at the end of the capacity covers a
        // read that writes nothing. The check therefore fails only if the read overwrites that
        // last byte and puts no zero within the capacity.
        memset(text, 'x', sizeof(text));
        text[capacity - 1] = 0;
        stream.ReadCString(text, capacity);
        fzCheckText(text, capacity);
        break;
    }
    case ksByteOp_Buffer:
    {
        // Starts with a capacity of 4, so a refused read that had already reserved room for a
        // claimed length shows up as a changed capacity.
        Ostrel::Buffer target(4);
        const bool read = stream.ReadBuffer(target);
        fzCheck(target.GetLength() <= remaining);
        fzCheck(read || target.GetLength() == 0);
        fzCheck(read || target.GetCapacity() == 4);
        break;
    }
    case ksByteOp_Count:
    {
        uint32_t count = 0;
        if (stream.ReadCount(count, 4))
        {
            // Widened to 64 bits before multiplying: a count of 0x40000000 times 4 would wrap to 0
            // in 32 bits and pass. Once a count is accepted, each of its 4-byte elements must be
            // readable.
            fzCheck(uint64_t(count) * 4 <= stream.GetRemaining());
            for (uint32_t i = 0; i < count; ++i)
            {
                uint32_t v = 0;
                fzCheck(stream.Read(v));
            }
        }
        break;
    }
    case ksByteOp_QBuffer:
        if (message != nullptr)
        {
            Ostrel::qBuffer target(0, 8);
            const bool read = message->ReadQBuffer(target);
            fzCheck(read || target.GetSize() == 0);
            fzCheck(target.GetSize() <= remaining);
        }
        break;
    case ksByteOp_Embedded:
        if (message != nullptr && depth < 4)
        {
            Ostrel::Message inner;
            if (message->ExtractMessage(inner))
            {
                Ostrel::Buffer* bytes = inner.GetBuffer();
                // Reads the extracted bytes as if they had just arrived, so the header that the
                // extraction left in the buffer has to pass the normal validation.
                Ostrel::Message received(bytes);
                fzCheck(received.IsHeaderValid());
                fzRead(received, &received, ksByteOp_String, depth + 1);
                fzRead(received, &received, ksByteOp_U32, depth + 1);
                fzCheckPosition(received);
            }
            else
                fzCheck(inner.GetPayloadLength() == 0);
        }
        break;
    case ksByteOp_Tail:
        if (message != nullptr)
        {
            // This read takes the whole rest: with 10 bytes remaining the target holds 10 and the
            // message has none left.
            Ostrel::Buffer target;
            message->ReadBuffer(target);
            fzCheck(target.GetLength() == remaining);
            fzCheck(message->GetRemaining() == 0);
        }
        break;
    default:
        break;
    }
    fzCheckPosition(stream);
    // A refused read may leave the position where it was or move it on, but never back.
    fzCheck(stream.GetPosition() >= before);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Ostrel::EventLog::SetLevel(7), true);
    (void)quiet;
    if (size < 2 || size > 1 << 20)
        return 0;
    const uint8_t flags = data[0];
    const size_t opCount = data[1];
    // Keeps the payload size below from wrapping. With 3 reads named, 5 bytes are the least
    // accepted and give an empty payload.
    if (size < 2 + opCount)
        return 0;
    const uint8_t* ops = data + 2;
    const uint8_t* payload = ops + opCount;
    const uint32_t payloadSize = uint32_t(size - 2 - opCount);

    // The encoding is a process-wide setting, so it is chosen before any read and put back to 1 at
    // the end; otherwise it would carry over into the next input.
    Ostrel::SystemSetting::SetConnectionEncoding((flags & ksFlag_Latin1) != 0 ? 0 : 1);
    Ostrel::Buffer* buffer = new Ostrel::Buffer(payloadSize);
    fzCheck(buffer != nullptr);
    buffer->WriteAt(payload, payloadSize, -1);
    if ((flags & ksFlag_Message) != 0)
    {
        Ostrel::Message message(buffer);
        // The reads run even when the header is invalid, since they must hold their promises on a
        // refused message too.
        const bool valid = message.IsHeaderValid();
        for (size_t i = 0; i < opCount; ++i)
            fzRead(message, &message, ops[i], 0);
        // A message whose header disagrees is refused: nothing of it was read.
        if (!valid)
            fzCheck(message.GetResult().GetReturnCode() == 0x8001000Fu);
    }
    else
    {
        Ostrel::ByteStream stream(buffer);
        for (size_t i = 0; i < opCount; ++i)
            fzRead(stream, nullptr, ops[i], 0);
    }
    // The reader is gone by now, its block having ended, so this gives up the creator's reference
    // last.
    buffer->Release();
    Ostrel::SystemSetting::SetConnectionEncoding(1);
    return 0;
}
