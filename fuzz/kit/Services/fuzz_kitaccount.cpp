// Replies of the account-management protocol 25: the first byte picks the method of a reply, the
// rest is read as the reply's out values, once with no addresses and once into an account's own
// records. Reads stay within the bytes and never throw; a reply that does not read whole leaves
// the account as it was, and the account's holders keep only their own kind of record.

#include <cstdint>
#include <cstdlib>

#include <sanitizer/lsan_interface.h>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/AccountManagementProtocol.h"
#include "FZ_KitMessage.h"

namespace
{
// A reply's body: the bytes after the method.
Ostrel::Message* fzAccountReply(const uint8_t* data, size_t size)
{
    return fzKitBody(data + 1, size - 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        // A kind already known keeps its prototype: the refused one is the caller's to delete.
        for (Ostrel::Data* prototype : {static_cast<Ostrel::Data*>(new Ostrel::AccountInfoPublicData()),
                                        static_cast<Ostrel::Data*>(new Ostrel::AccountInfoPrivateData())})
            if (!Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(prototype))
                delete prototype;
            else
                __lsan_ignore_object(prototype);  // lives as long as the process, like the adapter
        return true;
    }();
    (void)made;
    static Ostrel::AccountManagementProtocolClient client;
    const uint16_t method = uint16_t(data[0] % 32);

    Ostrel::Message* reply = fzAccountReply(data, size);
    client.ReadResponse(*reply, method, nullptr);
    if (reply->GetPosition() > reply->GetLength())
        abort();
    delete reply;

    // Into an account's records: all or nothing, and only the right kinds held.
    Ostrel::AccountInfo info;
    info.SetRealName("held");
    Ostrel::ProtocolCallContext context;
    context.AddOutValue(&info.accountData);
    context.AddOutValue(&info.publicData);
    context.AddOutValue(&info.privateData);
    reply = fzAccountReply(data, size);
    const bool read = client.ReadResponse(*reply, 22, &context);
    if (reply->GetPosition() > reply->GetLength())
        abort();
    delete reply;
    if (!info.publicData.Get()->IsAKindOf("PublicData") || !info.privateData.Get()->IsAKindOf("PrivateData"))
        abort();
    if (!read && !(info.GetRealName() == "held"))
        abort();
    return 0;
}
