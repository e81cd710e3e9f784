// The test server's request readers: the first byte picks the protocol (bit 1: the account
// service 25, for the guest when bit 2 is set, else for a user; otherwise bit 0 and the bits from 3
// up pick one of matchmaking 21, its extension 50, friends 20, competitions 26 or the game
// protocol 60, whose game methods go to the matchmaking store), the rest is one request (method
// id, then the in values). Every request, whole or not, is answered or refused without reading
// past its bytes; the store stays consistent across requests (gatherings registered by one input
// are searched by the next, and ended there; game 1, ranked, is registered from the start: the
// ranked ends' rows go to the row record, which stays within its bounds).

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <sodium.h>

#include "KV_AccountManagement.h"
#include "KV_Authentication.h"
#include "KV_Friends.h"
#include "KV_MatchMaking.h"
#include "KV_RowRecord.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/RecordFields.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "FZ_KitMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        fzKitGatheringKinds({new Ostrel::GameSession(), new Ostrel::EmbrinGame()});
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
    // A request's body: the bytes after the selector.
    const std::unique_ptr<Ostrel::Message> received(fzKitBody(data + 1, size - 1));
    Ostrel::Message& request = *received;
    Ostrel::Message body;
    bool respond = false;
    if ((data[0] & 2) != 0)
    {
        // Accounts in memory: the guest and one user; the answers' hash at its cheapest.
        static kitServer::KvAuthentication accounts;
        static kitServer::KvAccountManagement service(accounts, nullptr);
        static const uint32_t user = [] {
            // A kind registered already refuses its second prototype, which goes; the registered
            // ones live with the process (held here too: the adapter may let go of its list first).
            static Ostrel::Data* prototypes[2] = {new Ostrel::AccountInfoPublicData(), new Ostrel::AccountInfoPrivateData()};
            for (Ostrel::Data*& prototype : prototypes)
                if (!Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(prototype))
                {
                    delete prototype;
                    prototype = nullptr;
                }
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
    {
        // Friends, competitions and the game protocol over friendships in memory, two players known.
        static kitServer::KvFriendships friendships;
        static bool opened = [] {
            friendships.principalOf = [](const Ostrel::String& name) { return name == "Rex" ? 1001u : 0u; };
            friendships.nameOf = [](uint32_t principal) { return Ostrel::String(principal == 1001 ? "Rex" : ""); };
            std::string why;
            return friendships.Open("", &why);
        }();
        (void)opened;
        static kitServer::KvFriends friends(20, friendships);
        static kitServer::KvFriends competitions(26, friendships);
        static kitServer::KvFriends game(60, friendships);
        static kitServer::KvRowRecord rows;
        static bool games = [] {
            // The game methods over the matchmaking store (one player, no connection).
            matchMaking.SetFriendships(&friendships);
            matchMaking.SetRowRecord(&rows);
            game.games = [](Ostrel::EndPoint* caller, uint32_t method, Ostrel::Message& in, Ostrel::Message& out) {
                return matchMaking.ServeGame(caller, method, in, out);
            };
            game.participantsOf = [](uint32_t gathering) { return matchMaking.ParticipantsOf(gathering); };
            // Game 1 is there from the start, a ranked one of the fuzzed caller's: its ends (game
            // protocol 12 and 25 with id 1) reach the row record.
            Ostrel::EmbrinGame* ranked = new Ostrel::EmbrinGame();
            ranked->m_ranked = true;
            Ostrel::GatheringHolder holder(ranked);
            Ostrel::Message registration;
            Ostrel::WriteGatheringHolder(registration, holder);
            Ostrel::RecordField::Write(registration, false);
            Ostrel::RecordField::Write(registration, Ostrel::StationURLList());
            Ostrel::Message registered(registration.GetBuffer());
            Ostrel::Message answer;
            if (matchMaking.ServeGame(nullptr, Ostrel::EmbrinProtocol::RegisterGame, registered, answer) != 0)
                abort();
            return true;
        }();
        (void)games;
        Ostrel::ServerProtocol* servers[5] = {&matchMaking, &extension, &friends, &competitions, &game};
        servers[((data[0] >> 3) * 2 + (data[0] & 1)) % 5]->DispatchMethod(request, body, respond);
        if (rows.GetGameCount() > kitServer::KvRowRecord::MaxGames)
            abort();
    }
    if (request.GetPosition() > request.GetLength())
        abort();
    return 0;
}
