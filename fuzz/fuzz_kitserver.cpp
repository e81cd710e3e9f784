// The test server's request readers: the first byte picks the protocol (bit 1: the account
// service 25, for the guest when bit 2 is set, else for a user; otherwise bit 0: matchmaking 21 or
// its extension 50), the rest is one request (method id, then the in values). Every request, whole or
// not, is answered or refused without reading past its bytes; the store stays consistent across
// requests (gatherings registered by one input are searched by the next).

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sodium.h>

#include "KV_AccountManagement.h"
#include "KV_Authentication.h"
#include "KV_MatchMaking.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/EventLog.h"
#include "kit/Core/Message.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Services/AnyGatheringAdapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        Ostrel::AnyGatheringAdapter& adapter = Ostrel::AnyGatheringAdapter::GetStatic();
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Ostrel::Gathering());
        adapter.RegisterPrototype(new Ostrel::DynamicGathering());
        adapter.RegisterPrototype(new Ostrel::GameSession());
        return true;
    }();
    (void)made;
    static kitServer::KvMatchMaking matchMaking(21);
    static kitServer::KvMatchMaking extension(50);
    static bool shared = [] {
        extension.ShareStoreOf(&matchMaking);
        return true;
    }();
    (void)shared;
    const uint32_t count = uint32_t(size - 1);
    Ostrel::Buffer* bytes = new Ostrel::Buffer(count + 4);
    const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    bytes->WriteAt(header, 4, -1);
    bytes->WriteAt(data + 1, count, -1);
    Ostrel::Message request(bytes);
    bytes->Release();
    Ostrel::Message body;
    bool respond = false;
    if ((data[0] & 2) != 0)
    {
        // Accounts in memory: the guest and one user; the answers' hash at its cheapest.
        static kitServer::KvAuthentication accounts;
        static kitServer::KvAccountManagement service(accounts, nullptr);
        static const uint32_t user = [] {
            Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new Ostrel::AccountInfoPublicData());
            Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new Ostrel::AccountInfoPrivateData());
            kitServer::KvAccountManagement::Settings settings;
            settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;
            settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
            std::string why;
            if (!service.Start(settings, &why))
                abort();
            Ostrel::Key initial;
            Ostrel::KerberosEncryption::DeriveInitialHash(initial, "fuzz");
            const uint32_t principal = accounts.NextPrincipal();
            accounts.PutAccount(principal, "pilot", initial);
            return principal;
        }();
        static int session = 0;
        service.Serve((data[0] & 4) != 0 ? service.GetGuestPrincipal() : user, &session, request, body, respond);
    }
    else
        ((data[0] & 1) != 0 ? extension : matchMaking).DispatchMethod(request, body, respond);
    if (request.GetPosition() > request.GetLength())
        abort();
    return 0;
}
