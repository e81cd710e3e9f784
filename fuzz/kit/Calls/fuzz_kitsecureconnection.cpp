// The secure-connection protocol's readers: the service's two-id and registration request
// readers (with and without a record) and the client's answer readers of Register, RequestConnectionData and RequestURLs
// (through ReadResponse, as an answer arrives). The first byte picks the
// reader; the rest is the message body. A reader that refuses delivers nothing.

#include <cstdint>
#include <cstdlib>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"

namespace
{
// Ends the process when a rule is broken, so the fuzzer keeps the input as a crash. Unlike assert,
// it still checks when NDEBUG is defined.
void fzConnectionCheck(bool condition)
{
    if (!condition)
        abort();
}
}  // namespace

// Builds one message from the bytes behind the selector, hands it to exactly one reader and judges
// the outcome. Where a refusal must leave out values alone, they start with marked contents, so a
// reader that writes first and refuses later is caught.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With size 0, data[0] would read past the input and size - 1 would wrap.
    if (size < 1 || size > 8192)
        return 0;
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)s_ready;
    const uint32_t length = uint32_t(size - 1);
    Ostrel::Buffer* buffer = new Ostrel::Buffer(length + 4);
    // Position -1 appends, so the order of the two writes is the message's layout: a 9-byte input
    // gives length 8 in front of 8 body bytes.
    buffer->WriteAt(&length, 4, -1);
    if (length > 0)
        buffer->WriteAt(data + 1, length, -1);
    Ostrel::Message message(buffer);
    // Drops only this function's hold; the readers below still need the bytes, so the message must
    // keep its own.
    buffer->Release();
    switch (data[0] % 6)
    {
    case 5:
    {
        Ostrel::StationURLList urls(1);
        Ostrel::DataHolder holder;
        // A refusal must leave the one entry put in beforehand, and an accepted request must have
        // filled the holder.
        if (!Ostrel::SecureConnectionProtocolServer::ReadRegisterWithDataRequest(message, urls, holder))
            fzConnectionCheck(urls.size() == 1);
        else
            fzConnectionCheck(!holder.IsEmpty());
        break;
    }
    case 0:
    {
        uint32_t connection = 0;
        uint32_t principal = 0;
        // Two 4-byte ids need 8 bytes, so only a shorter body may be refused; bytes left over
        // behind them are no reason to refuse.
        if (!Ostrel::SecureConnectionProtocolServer::ReadConnectionDataRequest(message, connection, principal))
            fzConnectionCheck(length < 8);
        break;
    }
    case 1:
    {
        Ostrel::StationURLList urls(1);
        // The bound stops a claimed count from growing the list past the bytes received: a 10-byte
        // body allows at most 3 URLs, 3 * 2 + 4.
        if (!Ostrel::SecureConnectionProtocolServer::ReadRegisterRequest(message, urls))
            fzConnectionCheck(urls.size() == 1);
        else
            // Every URL takes at least its text's length.
            fzConnectionCheck(urls.size() * 2 + 4 <= length);
        break;
    }
    case 2:
    {
        Ostrel::SecureConnectionProtocolClient client;
        Ostrel::ProtocolCallContext context;
        Ostrel::ConnectionDataList list(2);
        context.AddOutValue(&list);
        // Two entries are there before the read, so a refusal that clears or appends shows in the
        // size.
        if (!client.ReadResponse(message, Ostrel::SecureConnectionProtocol::RequestConnectionData, &context))
            fzConnectionCheck(list.size() == 2);
        else
            // Every record takes at least its text's length and its id.
            fzConnectionCheck(list.size() * 6 <= length);
        break;
    }
    case 3:
    {
        Ostrel::SecureConnectionProtocolClient client;
        Ostrel::ProtocolCallContext context;
        Ostrel::Result result(0x12345678u);
        uint32_t connection = 0xABCDu;
        Ostrel::StationURL url("prudp:/address=10.0.0.9;port=9");
        // The reader gets a pointer to url itself, so the comparison needs a separate copy.
        const Ostrel::StationURL kept = url;
        context.AddOutValue(&result);
        context.AddOutValue(&connection);
        context.AddOutValue(&url);
        if (!client.ReadResponse(message, Ostrel::SecureConnectionProtocol::Register, &context))
            fzConnectionCheck(result.GetReturnCode() == 0x12345678u && connection == 0xABCDu && url == kept);
        break;
    }
    // Only remainder 4 arrives here. An accepted answer needs 5 bytes besides its URLs, so an
    // 11-byte body allows at most 3.
    default:
    {
        Ostrel::SecureConnectionProtocolClient client;
        Ostrel::ProtocolCallContext context;
        bool found = true;
        Ostrel::StationURLList urls(3);
        context.AddOutValue(&found);
        context.AddOutValue(&urls);
        if (!client.ReadResponse(message, Ostrel::SecureConnectionProtocol::RequestURLs, &context))
            fzConnectionCheck(found && urls.size() == 3);
        else
            fzConnectionCheck(urls.size() * 2 + 5 <= length);
        break;
    }
    }
    return 0;
}
