// Responses handed to a client protocol as the broker hands them (after the key byte), while two
// calls of it are outstanding on one end point: the success byte, the error code and the call id
// of the header, then whatever follows. A call ends only as the header says (an unknown call id
// changes nothing), a failure never carries a success code, and out values are written only
// behind a success.

#include <cstdint>
#include <cstdlib>

#include "FZ_KitEndPoint.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
void fzResponseCheck(bool condition)
{
    if (!condition)
        abort();
}

struct fzResponseRig
{
    fzResponseRig()
    {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        Ostrel::Core::AcquireInstance();
        broker = new Ostrel::ProtocolRequestBroker();
        fzResponseCheck(broker->RegisterProtocol(&client));
        client.SetEndPoint(&endPoint);
    }
    Ostrel::ProtocolRequestBroker* broker;
    Ostrel::EchoProtocolClient client;
    fzKitEndPoint endPoint{"prudp:/address=127.0.0.1;port=1"};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static fzResponseRig* rig = new fzResponseRig();
    Ostrel::CallContextRegister* calls = Ostrel::Core::GetInstance()->GetCallRegister();
    calls->SetNextId(1);
    Ostrel::ProtocolCallContext echo;
    Ostrel::ProtocolCallContext sum;
    uint32_t number = 0x5A5A5A5A;
    Ostrel::String text("sentinel");
    uint32_t total = 0xA5A5A5A5;
    fzResponseCheck(rig->client.CallEcho(&echo, 1, "x", &number, &text));
    fzResponseCheck(rig->client.CallSum(&sum, {1, 2}, &total));
    // A finished call gives its id back: noted while both are outstanding.
    const uint32_t echoId = echo.GetCallId();
    const uint32_t sumId = sum.GetCallId();

    // The message as received: its length header, then the bytes after the key.
    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(size + 4));
    const uint32_t length = uint32_t(size);
    const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    buffer->WriteAt(header, 4, -1);
    buffer->WriteAt(data, uint32_t(size), -1);
    {
        Ostrel::Message response(buffer);
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        rig->client.ProcessResponse(response, &rig->endPoint);
    }
    buffer->Release();

    // At most the call the header names has ended.
    uint32_t callId = 0;
    const bool named = size >= 5 && (data[0] != 0 || size >= 9);
    if (named)
    {
        const uint8_t* id = data + (data[0] != 0 ? 1 : 5);
        callId = uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
    }
    if (callId != echoId)
        fzResponseCheck(echo.GetState() == Ostrel::CallContext::CallInProgress);
    if (callId != sumId)
        fzResponseCheck(sum.GetState() == Ostrel::CallContext::CallInProgress);
    if (echo.GetState() != Ostrel::CallContext::CallSuccess)
        fzResponseCheck(number == 0x5A5A5A5A && text == "sentinel");
    if (sum.GetState() != Ostrel::CallContext::CallSuccess)
        fzResponseCheck(total == 0xA5A5A5A5);
    for (Ostrel::ProtocolCallContext* c : {&echo, &sum})
    {
        if (c->GetState() == Ostrel::CallContext::CallFailure)
            fzResponseCheck(!c->GetResult().IsSuccess());
        if (c->GetState() == Ostrel::CallContext::CallInProgress)
            c->SetFailure(Ostrel::Result(0x80010004u));
    }
    fzResponseCheck(calls->GetCount() == 0);
    return 0;
}
