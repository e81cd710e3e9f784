// The lobby binding without a service: its registration in slot 9 for its lifetime, the settings
// check and the kit's access key (a key over 127 characters refused, no credential in any log
// line or error text), the connection-error test, the account prototypes it registers and
// removes, notifications routed to the friends and invitation lists until it goes, and the player
// context while logged out (no call started, no clients, principal id 0).

#include <gtest/gtest.h>

#include <string>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/StreamSettings.h"

namespace lobbyBindingTest
{
using namespace Ostrel;

// One set of values fills the production and development entries alike, so a test can read them
// back through either.
SandboxConnectionInfo Settings(const char* host, uint16_t port, const char* key, const char* password)
{
    return SandboxConnectionInfo::SandboxConnectionInfo_AllFrom(host, port, key, password);
}

// One object listens to both lists and counts the two kinds of notice apart. The lists are given
// its plain address, so it has to outlive the binding they are reached through.
struct Page : FriendsPageListener, InvitationsPageListener
{
    void OnFriendListChanged() override { ++friends; }
    void OnInvitationListChanged() override { ++invitations; }
    int friends = 0;
    int invitations = 0;
};

class KitLobbyBinding : public ::testing::Test
{
protected:
    // The access key is global to the process and creating a binding replaces it, so the fixture
    // keeps a copy of the characters rather than a pointer to them.
    void SetUp() override { savedKey = AccessKey::Get().CStr(); }
    // Runs once the bindings local to the test are gone, so later tests start from the key this
    // one found.
    void TearDown() override { AccessKey::Set(savedKey.c_str()); }
    kitTest::KitCore core{false};
    std::string savedKey;
};

TEST_F(KitLobbyBinding, RegisteredForItsLifetimeWithTheSettingsAndTheAccessKey)
{
    // Both lookups must be null first: a binding left over from an earlier test would make the
    // checks below prove nothing.
    EXPECT_EQ(CVLobbyBinding::GetInstance(), nullptr);
    EXPECT_EQ(LobbyBinding::GetInstance(), nullptr);
    {
        // The inner scope ends the binding's lifetime before the last two checks, which look at
        // what its destructor leaves behind.
        CVLobbyBinding binding(Settings("127.0.0.1", 9103, "hangar-key", "Spitfire"));
        EXPECT_EQ(CVLobbyBinding::GetInstance(), &binding);
        EXPECT_EQ(LobbyBinding::GetInstance(), &binding);
        EXPECT_STREQ(AccessKey::Get().CStr(), "hangar-key");
        EXPECT_EQ(binding.GetConnectionSettings().GetProduction().GetHost(), "127.0.0.1");
        EXPECT_EQ(binding.GetConnectionSettings().GetDevelopment().GetPort(), 9103);

        // New settings: the table copied, the access key taken again.
        binding.SetConnectionSettings(Settings("10.0.0.9", 9200, "tower-key", "Hurricane"));
        EXPECT_STREQ(AccessKey::Get().CStr(), "tower-key");
        EXPECT_EQ(binding.GetConnectionSettings().GetProduction().GetPort(), 9200);
        EXPECT_EQ(binding.GetConnectionSettings().GetProduction().GetSecondCredential(), "Hurricane");

        // A key of 128 characters is refused, not cut: the previous key stays.
        kitTest::LogCapture log;
        // 128 is one past the longest key accepted. The temporary string behind c_str() lives
        // until the whole statement ends, so the pointer stays valid through the call.
        binding.SetConnectionSettings(Settings("10.0.0.9", 9200, std::string(128, 'k').c_str(), "Hurricane"));
        EXPECT_STREQ(AccessKey::Get().CStr(), "tower-key");
        bool refused = false;
        // The refusal may be on any captured line, so the flag gathers it across the loop. Four
        // k's are enough to catch a key logged in part.
        for (const std::string& line : log.Lines())
        {
            refused = refused || line.find("access key is refused") != std::string::npos;
            EXPECT_EQ(line.find("kkkk"), std::string::npos) << line;
            EXPECT_EQ(line.find("Hurricane"), std::string::npos) << line;
        }
        EXPECT_TRUE(refused);
        // The other side of the same limit: 127 characters are taken whole and replace
        // "tower-key".
        binding.SetConnectionSettings(Settings("10.0.0.9", 9200, std::string(127, 'k').c_str(), ""));
        EXPECT_EQ(std::string(AccessKey::Get().CStr()), std::string(127, 'k'));
    }
    EXPECT_EQ(CVLobbyBinding::GetInstance(), nullptr);
    EXPECT_EQ(LobbyBinding::GetInstance(), nullptr);
}

// Each case leaves out one of host, port and key. Incomplete settings cost a warning, not the
// binding, which is still built and registered.
TEST_F(KitLobbyBinding, IncompleteSettingsAreWarnedAboutAndKept)
{
    struct Case
    {
        const char* host;
        uint16_t port;
        const char* key;
    };
    for (const Case& c : {Case{"", 9103, "hangar-key"}, Case{"127.0.0.1", 0, "hangar-key"}, Case{"127.0.0.1", 9103, ""}})
    {
        // Capture starts before the binding is built, because the warning is logged during
        // construction. At the end of a pass the binding is destroyed first, then the capture.
        kitTest::LogCapture log;
        CVLobbyBinding binding(Settings(c.host, c.port, c.key, "Spitfire"));
        EXPECT_EQ(CVLobbyBinding::GetInstance(), &binding);
        int warnings = 0;
        for (const std::string& line : log.Lines())
        {
            if (line.find("SandboxConnectionInfo: Invalid credentials for all environment(s).") != std::string::npos)
                ++warnings;
            EXPECT_EQ(line.find("hangar-key"), std::string::npos) << line;
            EXPECT_EQ(line.find("Spitfire"), std::string::npos) << line;
        }
        // One warning covers the settings as a whole; a repeat for each environment would push the
        // count past 1.
        EXPECT_EQ(warnings, 1) << c.host << ":" << c.port;
    }
}

TEST_F(KitLobbyBinding, ErrorsAndAbortWhileLoggedOut)
{
    CVLobbyBinding binding(Settings("127.0.0.1", 9103, "hangar-key", "Spitfire"));
    struct Case
    {
        uint32_t code;
        bool connection;
    };
    // Codes with the same upper half get different answers: 0x80030001 is a connection error and
    // 0x80030002 is not, while 0x80050002 is one and 0x80050001 is not. The whole code decides.
    for (const Case& c : {Case{0x80030001, true}, Case{0x80050002, true}, Case{0x00010001, false},
                          Case{0x80030002, false}, Case{0x80050001, false}, Case{0x80010001, false}})
    {
        EXPECT_EQ(binding.IsConnectionError(Result(c.code)), c.connection) << std::hex << c.code;
        const std::string text = binding.GetErrorString(Result(c.code)).CStr();
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with the prefix.
        EXPECT_EQ(text.rfind("Convene Error ", 0), 0u) << text;
        EXPECT_EQ(text.find("hangar-key"), std::string::npos);
    }
    // Logged out: nothing to drop, the lock taken and left (another thread can take it after).
    binding.AbortConnections();
    EXPECT_FALSE(binding.GetPlayerContext()->IsLoggedIn());
    CriticalSection& lock = Core::GetCoreLock();
    lock.Enter();
    lock.Leave();
}

TEST_F(KitLobbyBinding, AccountPrototypesAndNotificationsLiveWithTheBinding)
{
    AnyDataAdapter* adapter = AnyDataAdapter::GetInstance();
    // Null here shows that the prototypes found later come from the binding.
    EXPECT_EQ(adapter->FindPrototype("AccountInfoPrivateData"), nullptr);
    // Declared ahead of the binding's scope, so the binding is gone before the listener registered
    // through it.
    Page page;
    {
        CVLobbyBinding binding(Settings("127.0.0.1", 9103, "hangar-key", "Spitfire"));
        EXPECT_NE(adapter->FindPrototype("AccountInfoPrivateData"), nullptr);
        EXPECT_NE(adapter->FindPrototype("AccountInfoPublicData"), nullptr);
        binding.GetFriendsList().AddListener(&page);
        binding.GetInvitationList().AddListener(&page);
        NotificationEvent event;
        // Seven types go in and the two counters end at 2 each: four notices, so at least three of
        // the types reach neither list's listener.
        for (uint32_t type : {1002u, 5000u, 3003u, 3006u, 3004u, 2001u, 6001u})
        {
            event.m_type = type;
            binding.GetNotificationManager()->ProcessNotificationEvent(event);
        }
        EXPECT_EQ(page.friends, 2);
        EXPECT_EQ(page.invitations, 2);
    }
    EXPECT_EQ(adapter->FindPrototype("AccountInfoPrivateData"), nullptr);
    EXPECT_EQ(adapter->FindPrototype("AccountInfoPublicData"), nullptr);
}

TEST_F(KitLobbyBinding, PlayerContextWhileLoggedOut)
{
    CVLobbyBinding binding(Settings("127.0.0.1", 9103, "hangar-key", "Spitfire"));
    CVPlayerContext* player = binding.GetPlayerContext();
    EXPECT_FALSE(player->IsLoggedIn());
    EXPECT_FALSE(player->IsConnected());
    // Not being connected is different from having lost a connection: while logged out, both
    // questions answer false.
    EXPECT_FALSE(player->IsConnectionLost());
    EXPECT_EQ(player->GetPrincipalId(), 0u);
    // Before a login, callers have to expect null from the credentials and client getters below.
    EXPECT_EQ(player->GetCredentials(), nullptr);
    EXPECT_EQ(player->GetGameProtocolClient(), nullptr);
    EXPECT_EQ(player->GetMatchMakingClient(), nullptr);
    EXPECT_EQ(player->GetFriendsClient(), nullptr);
    EXPECT_EQ(player->GetCompetitionClient(), nullptr);
    EXPECT_EQ(player->GetNATTraversalClient(), nullptr);
    EXPECT_EQ(player->GetAccountManagementClient(), nullptr);
    CallContext context;
    // The false return is the caller's sign that nothing will complete. The context stays
    // Available and runs no callback, so waiting on it would be waiting for a call that was not
    // started.
    EXPECT_FALSE(player->Logout(&context));
    EXPECT_EQ(context.GetState(), CallContext::Available);
    EXPECT_EQ(context.GetCallbackCount(), 0u);
}
}  // namespace lobbyBindingTest
