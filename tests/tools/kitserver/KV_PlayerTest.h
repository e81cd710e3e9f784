#pragma once

// What the tests of players against twkitserver on 127.0.0.1 share: the accounts fixture, a
// bounded wait for a call, and a fixture holding one kit instance bound to loopback whose players
// log in through a lobby binding made from the server's port.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamSettings.h"

namespace kvPlayerTest
{
inline const char* const kAccessKey = "hangar-key";

inline std::string AccountsFixture()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

// Waits for the call (bounded); its final state.
inline uint32_t Finish(Ostrel::CallContext& context)
{
    EXPECT_TRUE(context.Wait(30000));
    return context.GetState();
}

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
        savedKey = Ostrel::AccessKey::Get().CStr();
        Ostrel::Core::AcquireInstance();
        Ostrel::Network::Acquire();
    }
    void TearDown() override
    {
        Ostrel::Network::ReleaseInstance();
        Ostrel::Core::ReleaseInstance();
        Ostrel::AccessKey::Set(savedKey.c_str());
        Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
    }
    static Ostrel::SandboxConnectionInfo Settings(uint16_t port)
    {
        return Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", port, kAccessKey, "");
    }
    static uint32_t LogIn(Ostrel::CVPlayerContext& player, const char* name, const char* password)
    {
        player.GetAccountInfo().GetName() = name;
        player.GetAccountInfo().SetPassword(password);
        Ostrel::CallContext login;
        if (!player.Login(&login))
            return Ostrel::CallContext::Available;
        return Finish(login);
    }
    std::string savedKey;
};
}  // namespace kvPlayerTest
