// Received messages into the kit's request broker with client and server protocols registered
// (the test protocol 100 both ways, the remote-log server, a client of protocol 10), while calls
// of the client are outstanding. The first byte picks the framing (bit 0: a correct length field
// is put in front; otherwise the bytes are the whole message) and the sender (bits 1-2: the
// calls' end point, another one, none). Nothing read may write an out value of a call that did
// not succeed, and every call ends or waits on.

#include <cstdint>
#include <cstdlib>

#include "FZ_KitEndPoint.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Calls/RemoteLogDeviceServer.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Diagnostics/Log.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
void fzBrokerCheck(bool condition)
{
    if (!condition)
        abort();
}

class fzBrokerLines : public Ostrel::LogDevice
{
public:
    void Output(const Ostrel::String&) override { ++lines; }
    uint32_t lines = 0;
};

struct fzBrokerRig
{
    fzBrokerRig()
    {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        Ostrel::Core::AcquireInstance();
        broker = new Ostrel::ProtocolRequestBroker();
        ten.SetProtocolId(10);
        for (Ostrel::Protocol* p : {static_cast<Ostrel::Protocol*>(&client), static_cast<Ostrel::Protocol*>(&ten),
                                    static_cast<Ostrel::Protocol*>(&server)})
            fzBrokerCheck(broker->RegisterProtocol(p));
        log = new Ostrel::RemoteLogDeviceServer(broker);
        log->SetLogDevice(&lines);
        client.SetEndPoint(&calls);
        ten.SetEndPoint(&calls);
    }
    Ostrel::ProtocolRequestBroker* broker;
    Ostrel::EchoProtocolClient client;
    Ostrel::EchoProtocolClient ten;
    Ostrel::EchoProtocolServer server;
    Ostrel::RemoteLogDeviceServer* log;
    fzBrokerLines lines;
    fzKitEndPoint calls{"prudp:/address=127.0.0.1;port=1"};
    fzKitEndPoint other{"prudp:/address=127.0.0.2;port=2"};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 8192)
        return 0;
    static fzBrokerRig* rig = new fzBrokerRig();
    const uint8_t mode = data[0];
    ++data;
    --size;

    // Outstanding calls, their ids the small numbers a fuzzer finds.
    Ostrel::CallContextRegister* calls = Ostrel::Core::GetInstance()->GetCallRegister();
    calls->SetNextId(1);
    Ostrel::ProtocolCallContext echo;
    Ostrel::ProtocolCallContext sum;
    Ostrel::ProtocolCallContext tenCall;
    uint32_t number = 0x5A5A5A5A;
    Ostrel::String text("sentinel");
    uint32_t total = 0xA5A5A5A5;
    fzBrokerCheck(rig->client.CallEcho(&echo, 1, "x", &number, &text));
    fzBrokerCheck(rig->client.CallSum(&sum, {1, 2}, &total));
    fzBrokerCheck(rig->ten.CallEcho(&tenCall, 3, "y", nullptr, nullptr));

    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(size + 4));
    if ((mode & 1) != 0)
    {
        const uint32_t length = uint32_t(size);
        const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
        buffer->WriteAt(header, 4, -1);
    }
    buffer->WriteAt(data, uint32_t(size), -1);
    Ostrel::EndPoint* from = ((mode >> 1) & 3) == 0 ? &rig->calls : ((mode >> 1) & 3) == 1 ? &rig->other : nullptr;
    rig->broker->ProcessMessage(from, buffer);
    buffer->Release();

    // Out values only behind a success.
    for (Ostrel::ProtocolCallContext* c : {&echo, &sum, &tenCall})
        fzBrokerCheck(c->GetState() == Ostrel::CallContext::CallInProgress || c->IsFinished());
    if (echo.GetState() != Ostrel::CallContext::CallSuccess)
        fzBrokerCheck(number == 0x5A5A5A5A && text == "sentinel");
    if (sum.GetState() != Ostrel::CallContext::CallSuccess)
        fzBrokerCheck(total == 0xA5A5A5A5);
    // A failed call never holds a success code.
    for (Ostrel::ProtocolCallContext* c : {&echo, &sum, &tenCall})
        if (c->GetState() == Ostrel::CallContext::CallFailure)
            fzBrokerCheck(!c->GetResult().IsSuccess());
    for (Ostrel::ProtocolCallContext* c : {&echo, &sum, &tenCall})
        if (c->GetState() == Ostrel::CallContext::CallInProgress)
            c->SetFailure(Ostrel::Result(0x80010004u));
    fzBrokerCheck(calls->GetCount() == 0);
    return 0;
}
