// The remote-log server's request reader: one kit string after the method id. A line read is
// at most the kit string limit, and its escaped form holds no control character.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/Calls/RemoteLogDeviceServer.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace
{
void fzRemoteLogCheck(bool condition)
{
    if (!condition)
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000)
        return 0;
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)s_ready;
    // The reader sees the message from its first value: the length field is put in front.
    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(size + 4));
    const uint32_t length = uint32_t(size);
    const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    buffer->WriteAt(header, 4, -1);
    buffer->WriteAt(data, uint32_t(size), -1);
    Ostrel::Message request(buffer);
    Ostrel::String line;
    const bool read = Ostrel::RemoteLogDeviceServer::ReadLogRequest(request, line);
    if (read)
    {
        fzRemoteLogCheck(line.GetLength() <= Ostrel::ByteStream::MaxStringLength);
        const Ostrel::String escaped = Ostrel::RemoteLogDeviceServer::EscapeLine(line);
        for (const char* c = escaped.CStr(); c != nullptr && *c != '\0'; ++c)
            fzRemoteLogCheck(static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) != 0x7F);
    }
    else
        fzRemoteLogCheck(line.IsNull() || line.GetLength() == 0);
    buffer->Release();
    return 0;
}
