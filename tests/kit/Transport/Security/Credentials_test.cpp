// Credentials: which end point serves a protocol, the stream manager handed over at logout, and
// everything (the password wiped) back to empty on Clear.

#include <gtest/gtest.h>

#include <vector>

#include "kit/Transport/Security/Credentials.h"

namespace
{
using Ostrel::Credentials;
using Ostrel::EndPoint;
using Ostrel::StreamManager;

// Distinct addresses standing for end points and a stream manager: the credentials never use them.
char g_places[4];
EndPoint* const kAuthentication = reinterpret_cast<EndPoint*>(&g_places[0]);
EndPoint* const kSecure = reinterpret_cast<EndPoint*>(&g_places[1]);
EndPoint* const kSpecial = reinterpret_cast<EndPoint*>(&g_places[2]);
StreamManager* const kManager = reinterpret_cast<StreamManager*>(&g_places[3]);

TEST(KitCredentials, TheEndPointOfEachProtocol)
{
    Credentials credentials;
    credentials.SetAuthenticationEndPoint(kAuthentication);
    credentials.SetSecureEndPoint(kSecure);
    credentials.SetSpecialEndPoint(kSpecial);
    struct Case
    {
        std::vector<uint8_t> special;
        uint8_t protocol;
        EndPoint* expected;
    };
    const Case cases[] = {
        {{}, 0, nullptr},
        {{}, 10, kAuthentication},
        {{}, 11, kSecure},
        {{}, 255, kSecure},
        // Ticket granting stays on the authentication end point even when listed as special.
        {{10, 24}, 10, kAuthentication},
        {{10, 24}, 24, kSpecial},
        {{10, 24}, 0, nullptr},
        {{10, 24}, 25, kSecure},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.protocol));
        credentials.SetSpecialProtocols(c.special);
        EXPECT_EQ(credentials.GetEndPoint(c.protocol), c.expected);
    }
    // A listed protocol goes to the special end point even while it is null.
    credentials.SetSpecialEndPoint(nullptr);
    credentials.SetSpecialProtocols({24});
    EXPECT_EQ(credentials.GetEndPoint(24), nullptr);
    credentials.SetSpecialProtocols(credentials.GetSpecialProtocols());
    EXPECT_EQ(credentials.GetSpecialProtocols(), std::vector<uint8_t>({24}));
}

TEST(KitCredentials, LogoutTakesTheStreamManagerAndClearEmptiesEverything)
{
    Credentials credentials(1234, kManager);
    EXPECT_EQ(credentials.GetPrincipalId(), 1234u);
    EXPECT_EQ(credentials.TakeStreamManager(), kManager);
    EXPECT_EQ(credentials.GetStreamManager(), nullptr);
    EXPECT_EQ(credentials.TakeStreamManager(), nullptr);

    Credentials full(1000, kManager);
    full.SetConnectionId(77);
    full.SetUserName("pilot");
    full.SetPassword("hunter2");
    full.SetAuthenticationEndPoint(kAuthentication);
    full.SetSecureEndPoint(kSecure);
    full.SetSpecialEndPoint(kSpecial);
    full.SetSpecialProtocols({24});
    EXPECT_STREQ(full.GetPassword().CStr(), "hunter2");
    // A replaced password leaves no trace of the old one.
    full.SetPassword("other");
    EXPECT_STREQ(full.GetPassword().CStr(), "other");
    full.Clear();
    EXPECT_EQ(full.GetPrincipalId(), 0u);
    EXPECT_EQ(full.GetConnectionId(), 0u);
    EXPECT_TRUE(full.GetUserName().IsEmpty());
    EXPECT_TRUE(full.GetPassword().IsEmpty());
    EXPECT_EQ(full.GetStreamManager(), nullptr);
    EXPECT_TRUE(full.GetSpecialProtocols().empty());
    for (const uint8_t protocol : {uint8_t(0), uint8_t(10), uint8_t(11), uint8_t(24)})
        EXPECT_EQ(full.GetEndPoint(protocol), nullptr) << int(protocol);
}
}  // namespace
