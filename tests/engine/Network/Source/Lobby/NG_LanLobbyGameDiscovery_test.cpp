// Local-network game discovery: the request and answer layouts, packing the searchable values,
// the readers' refusals, the host's answering (sizes, magic, full games, the per-cycle caps) and
// the client's list (nonces, refreshes, the 32-game cap, ageing). Datagrams travel between
// sockets on 127.0.0.1 aimed at each other's ports; broadcast is only used inside the network
// namespaces of the cross-machine tests.

#include "NG_LobbyTestSupport.h"
#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace ngdiscoverytest
{
using ngtest::ErrorRecorder;
using ngtest::ScopedCommandLine;

// Drives local-network game discovery with two discovery objects, a host and a client, plus a raw
// socket that forges datagrams neither of them would send. A request goes to the host,
// AnswerRequests packs the game details into an answer, and ReceiveResponse on the client checks
// the answer and updates the list of found games. Both sides are polled, so a datagram has an
// effect when the test makes the next read call. A nonce ties an answer to the client's current
// search, so forged answers must copy it to be accepted. The property definitions made in the
// fixture decide which values travel in an answer and in which order.
uint32_t Loopback()
{
    return htonl(INADDR_LOOPBACK);
}

// Sets up one host, one client and a raw socket on one machine. The tests rely on the order of the
// property definitions: values are reached by index, with map at 0, time at 1, title at 2 and mode
// at 3.
class ngLanDiscoveryTest : public ::testing::Test
{
protected:
    // The order matters: the command line and the system come first, then the property
    // definitions, then the sockets, and the details are filled last because their values are
    // created from the definitions.
    void SetUp() override
    {
        m_commandLine = std::make_unique<ScopedCommandLine>(std::vector<std::string>{"-serve"});
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        ngPropertyManager& manager = *m_system->GetPropertyManager();
        // Passing this descriptor with a definition is what puts the property into discovery
        // answers. The time property is defined without it, so that the tests can tell that its
        // value stays behind.
        ngPropertyMatchMaking searchable;
        searchable.m_name = "searchable";
        const ngPropertyIntValue one(1);
        manager.AddGameDetailsProperty(ngPropertyDefinition("map", ngPropertyKind_Integer, &one, nullptr, &searchable));
        manager.AddGameDetailsProperty(ngPropertyDefinition("time", ngPropertyKind_Float));
        manager.AddGameDetailsProperty(
            ngPropertyDefinition("title", ngPropertyKind_String, nullptr, nullptr, &searchable));
        manager.AddGameDetailsProperty(
            ngPropertyDefinition("mode", ngPropertyKind_String, nullptr, nullptr, &searchable));
        m_host = std::make_unique<ngLanLobbyGameDiscovery>();
        m_client = std::make_unique<ngLanLobbyGameDiscovery>();
        // Port 0 lets the system pick a free port, so the real ports are known once the sockets
        // are open and must be read back with GetLocalPort before anything is aimed at them.
        m_host->SetBindPorts(0, 0);
        m_client->SetBindPorts(0, 0);
        ASSERT_TRUE(m_host->OpenSocket(true));
        ASSERT_TRUE(m_client->OpenSocket(false));
        m_raw = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &m_any);
        ASSERT_NE(m_raw, RUDP_SOCKET_NULL);
        rudpAddress raw = {};
        rudp_socket_get_local_address(m_raw, &raw);
        // The host answers the client; the client's own requests go to the raw socket (unread)
        // unless a test aims them at the host.
        m_host->SetDestination(Loopback(), 0, m_client->GetLocalPort());
        // The second argument is the port requests go to and the third the port answers go to. The
        // client gets the raw socket's port for its requests, so calling SendRequest on it gives
        // it a nonce without the host hearing anything.
        m_client->SetDestination(Loopback(), raw.port, 0);
        // The fixture's details were made before the definitions existed.
        m_details.m_values.Clear();
        manager.CreateGameDetailsValues(m_details.m_values);
        m_details.SetName("Dawn Patrol");
        m_details.m_hostPort = 1305;
        m_details.m_publicSlots = 8;
        m_details.m_publicSlotsFilled = 3;
        m_details.m_values.GetValue(0)->SetFromInt(3);
        m_details.m_values.GetValue(2)->SetFromString("Over the Channel");
    }
    // Goes backwards through the set-up: sockets and discovery objects are released while the
    // system still exists, and the command line is put away last.
    void TearDown() override
    {
        rudp_socket_destroy(m_raw);
        m_host.reset();
        m_client.reset();
        m_system.reset();
        m_commandLine.reset();
    }
    // Sends raw bytes from the raw socket to a local port.
    void SendRaw(const void* data, size_t length, uint16_t port)
    {
        rudpAddress to = {Loopback(), port, 0};
        // The buffer type holds a plain void pointer, so the const of the caller's data has to be
        // cast away here.
        rudpBuffer buffer = {const_cast<void*>(data), length};
        ASSERT_EQ(rudp_socket_send(m_raw, &to, &buffer, 1), int(length));
    }
    // Forges a request with a chosen magic, nonce and size, and sends it to the host. The default
    // size is the well-formed one; a test passes 7 or 9 to get a datagram one byte short or long.
    void SendRequest(uint32_t magic, uint32_t nonce, size_t length = ngLanDiscoveryRequest::Size)
    {
        // Larger than a request, so a length of 9 sends the eight written bytes and one zero
        // instead of reading past the array. The length must not exceed 16.
        uint8_t bytes[16] = {};
        ngLanDiscoveryRequest request{magic, nonce};
        request.Write(bytes);
        SendRaw(bytes, length, m_host->GetLocalPort());
    }
    // An answer from the raw socket (its port is the game's address) to the client.
    void SendAnswer(uint32_t magic, uint32_t nonce, const char* name, uint8_t filled = 1, size_t length = 708)
    {
        ngLobby_GameDetails details;
        details.SetName(name);
        details.m_hostPort = 1301;
        details.m_publicSlots = 4;
        details.m_publicSlotsFilled = filled;
        ngLanDiscoveryResponse response;
        response.Pack(details);
        // Pack is given the details alone, so the magic and nonce are set separately. That is what
        // lets a test forge an answer of another mode or of another search.
        response.m_magic = magic;
        response.m_nonce = nonce;
        // Four spare zero bytes allow a length slightly above the real size without reading past
        // the array.
        uint8_t bytes[ngLanDiscoveryResponse::Size + 4] = {};
        response.Write(bytes);
        SendRaw(bytes, length, m_client->GetLocalPort());
    }
    // Runs the client's reader until nothing more is accepted; the accepted count.
    int32_t Drain()
    {
        int32_t accepted = 0;
        // The loop makes a fixed 64 calls and does not stop at the first refusal. That is more
        // than the largest batch of acceptable answers sent here, which is 32. An accepted answer
        // counts even when the full list does not take it.
        for (int i = 0; i < 64; ++i)
        {
            ngLobby_GameDetails scratch;
            accepted += m_client->ReceiveResponse(scratch) ? 1 : 0;
        }
        return accepted;
    }

    std::unique_ptr<ScopedCommandLine> m_commandLine;
    std::unique_ptr<ngSystem> m_system;
    std::unique_ptr<ngLanLobbyGameDiscovery> m_host;
    std::unique_ptr<ngLanLobbyGameDiscovery> m_client;
    // Any local address with port 0, which leaves the choice of port to the system. SetUp reads
    // the chosen port back from the socket.
    rudpAddress m_any = {RUDP_HOST_ANY, 0, 0};
    rudpSocket m_raw = RUDP_SOCKET_NULL;
    ngLobby_GameDetails m_details;
};

// ---------------------------------------------------------------------------------------------
// Layouts and readers

TEST_F(ngLanDiscoveryTest, TheMagicFollowsTheSecureMode)
{
    // The fixture's command line has no -securelan, so the plain magic is expected first. The
    // magic is looked up at each call: after the command line changes below, the same function
    // gives the other value.
    EXPECT_EQ(ngLanDiscovery_GetMagic(), ngLanDiscovery_Magic);
    uint8_t bytes[ngLanDiscoveryRequest::Size];
    ngLanDiscoveryRequest{ngLanDiscovery_Magic, 0}.Write(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "ZRWP");
    ngLanDiscoveryRequest{ngLanDiscovery_SecureMagic, 0}.Write(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "QKX7");
    ScopedCommandLine secure({"-serve", "-securelan"});
    EXPECT_EQ(ngLanDiscovery_GetMagic(), ngLanDiscovery_SecureMagic);
}

TEST_F(ngLanDiscoveryTest, RequestsAreEightBigEndianBytes)
{
    uint8_t bytes[8];
    ngLanDiscoveryRequest{0x5A525750u, 0x00001234u}.Write(bytes);
    // The most significant byte goes first: 0x5A525750 becomes the letters Z, R, W, P and 0x1234
    // becomes 0, 0, 0x12, 0x34.
    const uint8_t expected[8] = {'Z', 'R', 'W', 'P', 0, 0, 0x12, 0x34};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    ngLanDiscoveryRequest read;
    EXPECT_TRUE(read.Read(bytes, 8));
    EXPECT_EQ(read.m_nonce, 0x1234u);
    // The size must match exactly. A longer datagram is refused as well, not read up to its eighth
    // byte.
    EXPECT_FALSE(read.Read(bytes, 7));
    EXPECT_FALSE(read.Read(bytes, 9));
}

// Checks the answer byte by byte and then reads it back. Magic and nonce fill bytes 0 to 7, the
// port 8 and 9, the name 10 to 41, the four slot counts 42 to 45, the number of texts 46, and the
// texts start at 47.
TEST_F(ngLanDiscoveryTest, AnswersPackTheSearchableValuesInSetOrder)
{
    m_details.m_privateSlots = 2;
    m_details.m_privateSlotsFilled = 1;
    ngLanDiscoveryResponse response;
    response.Pack(m_details);
    response.m_magic = ngLanDiscovery_Magic;
    response.m_nonce = 77;
    uint8_t bytes[708];
    response.Write(bytes);
    // 1305 is 5 * 256 + 25, so byte 8 holds 5 and byte 9 holds 25.
    EXPECT_EQ(bytes[8], 1305 >> 8);
    EXPECT_EQ(bytes[9], 1305 & 0xFF);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 10), "Dawn Patrol");
    EXPECT_EQ(bytes[42], 8);
    EXPECT_EQ(bytes[43], 3);
    EXPECT_EQ(bytes[44], 2);
    EXPECT_EQ(bytes[45], 1);
    EXPECT_EQ(bytes[46], 3) << "map, title and mode carry a descriptor; time does not";
    // "3", "Over the Channel", and the empty mode as one zero byte.
    const char packed[] = "3\0Over the Channel\0";
    // The array is 20 bytes long: 2 for "3" with its zero, 17 for the title with its zero, and the
    // terminator that the compiler adds to the literal. That last zero stands for the empty mode
    // text, so it has to be part of the comparison.
    EXPECT_EQ(std::memcmp(bytes + 47, packed, sizeof(packed)), 0);
    EXPECT_EQ(bytes[47 + sizeof(packed) - 1], 0) << "the empty text";
    // The texts may use 600 bytes from 47, so their area ends before byte 647. The bytes checked
    // after it must be zero and not whatever the uninitialised array held.
    for (size_t i = 647; i < 707; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    ngLanDiscoveryResponse read;
    ASSERT_TRUE(read.Read(bytes, 708));
    ngLobby_GameDetails details;
    // Both values are set beforehand to tell two cases apart: mode is in the answer, so its old
    // text must be replaced even by an empty one, while time is not in the answer and must keep
    // 5.0.
    details.m_values.GetValue(1)->SetFromFloat(5.0f);
    details.m_values.GetValue(3)->SetFromString("stale");
    ASSERT_TRUE(read.Unpack(details));
    EXPECT_STREQ(details.GetName(), "Dawn Patrol");
    EXPECT_EQ(details.m_hostPort, 1305);
    // The number travelled as the text "3" and is converted back by the value itself.
    EXPECT_EQ(details.m_values.GetValue(0)->GetAsInt(), 3);
    EXPECT_EQ(details.m_values.GetValue(2)->GetAsString(), "Over the Channel");
    EXPECT_EQ(details.m_values.GetValue(3)->GetAsString(), "") << "an empty text unpacks as empty";
    EXPECT_FLOAT_EQ(details.m_values.GetValue(1)->GetAsFloat(), 5.0f) << "values without a descriptor are untouched";
}

TEST_F(ngLanDiscoveryTest, TextsThatDoNotFitAreLeftOutAndLogged)
{
    // Each text costs its length plus a terminating zero, so 255 characters take 256 bytes of the
    // 600 available.
    m_details.m_values.GetValue(2)->SetFromString(std::string(255, 'a'));
    m_details.m_values.GetValue(3)->SetFromString(std::string(255, 'b'));
    ngLanDiscoveryResponse response;
    twLogCapture capture;
    response.Pack(m_details);
    // "3" (2 bytes), 256, then 256 more would make 514: it fits. Make it not fit:
    EXPECT_EQ(capture.Text().find("Failed to add"), std::string::npos);
    ngPropertyManager& manager = *m_system->GetPropertyManager();
    ngPropertyMatchMaking searchable;
    manager.AddGameDetailsProperty(ngPropertyDefinition("extra", ngPropertyKind_String, nullptr, nullptr, &searchable));
    // Made after the new definition, so that it has a fifth value at index 4. The fixture's
    // m_details was filled earlier, when there were four.
    ngLobby_GameDetails big;
    big.m_hostPort = 1;
    big.m_values.GetValue(2)->SetFromString(std::string(255, 'a'));
    big.m_values.GetValue(3)->SetFromString(std::string(255, 'b'));
    // This text needs 201 bytes, but 2 + 256 + 256 = 514 are already used and 715 would exceed
    // 600. It is left out and logged, while the texts before it stay.
    big.m_values.GetValue(4)->SetFromString(std::string(200, 'c'));
    response.Pack(big);
    EXPECT_NE(capture.Text().find("Failed to add Game Details Property \"extra\" to LAN discovery response"),
              std::string::npos);
    uint8_t bytes[708];
    response.Write(bytes);
    // The count covers the texts really written. If it included the one left out, the reader would
    // look for a fourth text that is not there.
    EXPECT_EQ(bytes[46], 3);
}

TEST_F(ngLanDiscoveryTest, HostileAnswersAreRefusedWithTheDetailsUntouched)
{
    ngLanDiscoveryResponse response;
    response.Pack(m_details);
    uint8_t bytes[708];
    response.Write(bytes);
    const struct
    {
        const char* name;
        // The lambdas capture nothing, so they convert to a plain function pointer and the table
        // needs no other wrapper.
        void (*spoil)(uint8_t* bytes);
    } cases[] = {
        {"port 0", [](uint8_t* b) { b[8] = b[9] = 0; }},
        {"a second text that never ends", [](uint8_t* b) {
             // Two texts are announced. The zero at byte 48 ends the first after one character,
             // and the second runs from 49 to 646 without an end.
             b[46] = 2;
             std::memset(b + 47, 'x', 600);
             b[48] = 0;
         }},
        {"a text running past 600 bytes", [](uint8_t* b) {
             // The bytes from 647 on are still zero, so a search through the whole datagram would
             // find an end there. The refusal shows that the search stops at the 600 bytes of the
             // text area.
             b[46] = 1;
             std::memset(b + 47, 'x', 600);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint8_t spoiled[708];
        std::memcpy(spoiled, bytes, sizeof(spoiled));
        c.spoil(spoiled);
        ngLanDiscoveryResponse read;
        // Read checks the size, which is still right, and so succeeds. The contents are judged
        // later, in Unpack.
        ASSERT_TRUE(read.Read(spoiled, 708));
        ngLobby_GameDetails details;
        details.SetName("kept");
        twLogCapture capture;
        EXPECT_FALSE(read.Unpack(details));
        // The spoiled answers still carry a valid name. That the old one survives shows that
        // Unpack checks the whole answer before it writes to the details.
        EXPECT_STREQ(details.GetName(), "kept");
        EXPECT_EQ(details.m_hostPort, 0);
        EXPECT_NE(capture.Text().find("ngLanDiscoveryResponse::Unpack: refusing"), std::string::npos);
    }
    // A name that fills its field is cut to 31 characters.
    uint8_t named[708];
    std::memcpy(named, bytes, sizeof(named));
    // Fills all 32 bytes of the name field, bytes 10 to 41, leaving no terminator. The reader has
    // to supply one itself, which costs the last character.
    std::memset(named + 10, 'N', 32);
    ngLanDiscoveryResponse read;
    ASSERT_TRUE(read.Read(named, 708));
    ngLobby_GameDetails details;
    ASSERT_TRUE(read.Unpack(details));
    EXPECT_EQ(std::string(details.GetName()), std::string(31, 'N'));
    EXPECT_FALSE(read.Read(named, 707));
    EXPECT_FALSE(read.Read(named, 709));
}

// ---------------------------------------------------------------------------------------------
// The host's answers

TEST_F(ngLanDiscoveryTest, TheHostAnswersOnlyWellFormedRequestsWhileItHasFreeSlots)
{
    // Each row after the first changes one condition of a good request, so a missing answer has a
    // single cause.
    const struct
    {
        const char* name;
        size_t length;
        bool otherMagic;
        bool full;
        bool disabled;
        int32_t answers;
    } cases[] = {
        {"a request", 8, false, false, false, 1},
        {"7 bytes", 7, false, false, false, 0},
        {"9 bytes", 9, false, false, false, 0},
        {"the other mode's magic", 8, true, false, false, 0},
        {"a full game", 8, false, true, false, 0},
        {"answers disabled", 8, false, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A full game has as many public slots filled as it has, here 8 of 8. The other rows go
        // back to 3, since m_details is shared by all rows.
        m_details.m_publicSlotsFilled = c.full ? m_details.m_publicSlots : 3;
        if (c.disabled)
            m_host->DisableAnswers();
        else
            m_host->EnableAnswers();
        // This request ends up unread in the raw socket. It is made for the nonce, which the
        // forged request below then carries, so that the client accepts the host's answer.
        m_client->SendRequest(true);
        SendRequest(c.otherMagic ? ngLanDiscovery_SecureMagic : ngLanDiscovery_Magic, m_client->GetNonce(), c.length);
        EXPECT_EQ(m_host->AnswerRequests(m_details), c.answers);
        EXPECT_EQ(Drain(), c.answers);
    }
}

TEST_F(ngLanDiscoveryTest, ARequestFloodIsAnsweredOncePerNonceAndCappedPerCycle)
{
    m_client->SendRequest(true);
    for (int i = 0; i < 40; ++i)
        SendRequest(ngLanDiscovery_Magic, m_client->GetNonce());
    EXPECT_EQ(m_host->AnswerRequests(m_details), 1) << "40 copies of one nonce";
    // Different nonces get past the rule of one answer per nonce, so here the cap for one cycle is
    // what stops the host.
    for (uint32_t nonce = 0; nonce < 40; ++nonce)
        SendRequest(ngLanDiscovery_Magic, 1000 + nonce);
    EXPECT_EQ(m_host->AnswerRequests(m_details), ngLanLobbyGameDiscovery::MaxAnswersPerCycle);
    // The requests past the cap were read and dropped: the next cycle finds none.
    EXPECT_EQ(m_host->AnswerRequests(m_details), 0);
    // The client lists the one game once.
    EXPECT_EQ(Drain(), 1);
    // The host's other answers reached the client as well, but they carry nonces from 1000 up and
    // belong to none of its searches.
    EXPECT_EQ(m_client->GetFoundGameCount(), 1);
}

TEST_F(ngLanDiscoveryTest, HostileDatagramsAreCountedAndHoldNoGoodOneBack)
{
    // The host: a short request, another mode's magic and an answer-sized datagram (too big for
    // the request reader) before a good request, all in one cycle.
    m_client->SendRequest(true);
    const uint32_t nonce = m_client->GetNonce();
    SendRequest(ngLanDiscovery_Magic, nonce, 7);
    SendRequest(0x12345678u, nonce);
    const std::vector<uint8_t> big(ngLanDiscoveryResponse::Size, 0x5A);
    // An answer-sized datagram does not fit the request reader, so it is counted as unreadable and
    // not as refused.
    SendRaw(big.data(), big.size(), m_host->GetLocalPort());
    SendRequest(ngLanDiscovery_Magic, nonce);
    // One call must get past all three bad datagrams to the good request. If it gave up at the
    // first one, junk could delay an answer by a cycle each time.
    EXPECT_EQ(m_host->AnswerRequests(m_details), 1);
    EXPECT_EQ(m_host->GetCounts().requestsRefused, 2u);
    EXPECT_EQ(m_host->GetCounts().unreadable, 1u);
    // The client: twenty bad answers before the host's; one read lists the game.
    const std::vector<uint8_t> huge(900, 0x5A);
    // Each round sends two answers to be refused (wrong magic, wrong size), one for another search
    // and one too big to read. Five rounds give the counts 10, 5 and 5 checked below.
    for (int i = 0; i < 5; ++i)
    {
        SendAnswer(ngLanDiscovery_SecureMagic, nonce, "Secure host");
        SendAnswer(ngLanDiscovery_Magic, nonce, "Short", 1, 707);
        SendAnswer(ngLanDiscovery_Magic, nonce + 1, "Other search");
        SendRaw(huge.data(), huge.size(), m_client->GetLocalPort());
    }
    SendAnswer(ngLanDiscovery_Magic, nonce, "Mine");
    ngLobby_GameDetails scratch;
    EXPECT_TRUE(m_client->ReceiveResponse(scratch));
    // The host's answer came before the bad ones: listed already; "Mine" next.
    EXPECT_TRUE(m_client->ReceiveResponse(scratch));
    EXPECT_EQ(m_client->GetFoundGameCount(), 2);
    // Nothing acceptable is left, so false here means that the queue has been emptied.
    EXPECT_FALSE(m_client->ReceiveResponse(scratch));
    const ngLanDiscoveryCounts& counts = m_client->GetCounts();
    EXPECT_EQ(counts.answersRefused, 10u);
    EXPECT_EQ(counts.answersOfOtherSearches, 5u);
    EXPECT_EQ(counts.unreadable, 5u);
    // Closing logs what was refused, once.
    twLogCapture capture;
    m_client->CloseSocket();
    EXPECT_NE(capture.Text().find("DISCOVERY: ignored 0 malformed or foreign requests, 10 malformed or foreign "
                                  "answers, 5 answers to other searches, 5 unreadable datagrams"),
              std::string::npos)
        << capture.Text();
    twLogCapture again;
    m_client->CloseSocket();
    EXPECT_EQ(again.Text().find("DISCOVERY: ignored"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The client's list

TEST_F(ngLanDiscoveryTest, TheClientListsAHostOnceAndRefreshesIt)
{
    // Aims the client's requests at the host instead of the raw socket, so this test covers the
    // whole exchange without forged datagrams.
    m_client->SetDestination(Loopback(), m_host->GetLocalPort(), 0);
    m_client->SendRequest(true);
    ASSERT_EQ(m_host->AnswerRequests(m_details), 1);
    EXPECT_EQ(Drain(), 1);
    ASSERT_EQ(m_client->GetFoundGameCount(), 1);
    const ngLobby_GameDetails* game = m_client->GetFoundGame(0);
    EXPECT_STREQ(game->GetName(), "Dawn Patrol");
    EXPECT_EQ(game->m_hostAddress, Loopback()) << "the address is the datagram's source";
    EXPECT_EQ(game->m_hostPort, 1305);
    EXPECT_EQ(game->m_values.GetValue(2)->GetAsString(), "Over the Channel");
    EXPECT_STREQ(m_client->GetFoundGameNames()[0], "Dawn Patrol");
    // The same host again with one more player: one entry, refreshed.
    m_details.m_publicSlotsFilled = 4;
    // Passing false asks again without starting a new search: the listed game stays, and the new
    // answer updates its entry.
    m_client->SendRequest(false);
    ASSERT_EQ(m_host->AnswerRequests(m_details), 1);
    EXPECT_EQ(Drain(), 1);
    EXPECT_EQ(m_client->GetFoundGameCount(), 1);
    EXPECT_EQ(m_client->GetFoundGame(0)->m_publicSlotsFilled, 4);
}

TEST_F(ngLanDiscoveryTest, AnswersOfOtherSearchesSizesOrModesAreNotListed)
{
    m_client->SendRequest(true);
    const uint32_t nonce = m_client->GetNonce();
    SendAnswer(ngLanDiscovery_Magic, nonce + 1, "Other search");
    SendAnswer(ngLanDiscovery_Magic, nonce, "Short", 1, 707);
    twLogCapture capture;
    SendAnswer(ngLanDiscovery_SecureMagic, nonce, "Secure host");
    SendAnswer(ngLanDiscovery_Magic, nonce, "Mine");
    EXPECT_EQ(Drain(), 1);
    ASSERT_EQ(m_client->GetFoundGameCount(), 1);
    EXPECT_STREQ(m_client->GetFoundGame(0)->GetName(), "Mine");
    char expected[96];
    // The log prints the address in host byte order, so the expected text uses INADDR_LOOPBACK
    // directly and not the swapped value from Loopback.
    std::snprintf(expected, sizeof(expected), "DISCOVERY: received invalid response from %08x, wrong magic of %08x",
                  unsigned(INADDR_LOOPBACK), unsigned(ngLanDiscovery_SecureMagic));
    EXPECT_NE(capture.Text().find(expected), std::string::npos) << capture.Text();
}

TEST_F(ngLanDiscoveryTest, TwoBrowsingClientsKeepOnlyAnswersToTheirOwnNonce)
{
    ngLanLobbyGameDiscovery second;
    second.SetBindPorts(0, 0);
    ASSERT_TRUE(second.OpenSocket(false));
    m_client->SendRequest(true);
    second.SendRequest(true);
    // Two clients may happen to draw the same nonce, and then each would rightly accept both
    // answers. The loop draws again until the nonces differ.
    while (second.GetNonce() == m_client->GetNonce())
        second.SendRequest(true);
    // Both answers reach both clients (as a broadcast would).
    for (uint16_t port : {m_client->GetLocalPort(), second.GetLocalPort()})
        for (uint32_t nonce : {m_client->GetNonce(), second.GetNonce()})
        {
            ngLobby_GameDetails details;
            details.SetName(nonce == m_client->GetNonce() ? "For one" : "For two");
            details.m_hostPort = 1301;
            details.m_publicSlots = 2;
            ngLanDiscoveryResponse response;
            response.Pack(details);
            response.m_magic = ngLanDiscovery_Magic;
            response.m_nonce = nonce;
            uint8_t bytes[708];
            response.Write(bytes);
            SendRaw(bytes, sizeof(bytes), port);
        }
    Drain();
    // Two datagrams are waiting for this client, so eight reads are more than enough to take the
    // acceptable one and to notice a wrongly accepted one.
    for (int i = 0; i < 8; ++i)
    {
        ngLobby_GameDetails scratch;
        second.ReceiveResponse(scratch);
    }
    ASSERT_EQ(m_client->GetFoundGameCount(), 1);
    EXPECT_STREQ(m_client->GetFoundGame(0)->GetName(), "For one");
    ASSERT_EQ(second.GetFoundGameCount(), 1);
    EXPECT_STREQ(second.GetFoundGame(0)->GetName(), "For two");
}

TEST_F(ngLanDiscoveryTest, ThirtyTwoListedGamesFreezeTheListUntilAgeingFreesEntries)
{
    m_client->SendRequest(true);
    const uint32_t nonce = m_client->GetNonce();
    // All these answers come from one socket and name the same game port, so the different names
    // are what makes them 32 games.
    for (int i = 0; i < 32; ++i)
        SendAnswer(ngLanDiscovery_Magic, nonce, ("Game " + std::to_string(i)).c_str());
    EXPECT_EQ(Drain(), 32);
    ASSERT_EQ(m_client->GetFoundGameCount(), 32);
    // A new game and a refresh of a listed one change nothing.
    SendAnswer(ngLanDiscovery_Magic, nonce, "Game 32");
    SendAnswer(ngLanDiscovery_Magic, nonce, "Game 0", 3);
    EXPECT_EQ(Drain(), 2) << "accepted, but not listed";
    EXPECT_EQ(m_client->GetFoundGameCount(), 32);
    // The refresh said 3 players, but the entry still shows 1: a full list takes no updates
    // either.
    EXPECT_EQ(m_client->GetFoundGame(0)->m_publicSlotsFilled, 1);
    // Ageing: listed games survive one cycle without an answer and go at the second.
    EXPECT_FALSE(m_client->AgeFoundGames());
    EXPECT_EQ(m_client->GetFoundGameCount(), 32);
    SendAnswer(ngLanDiscovery_Magic, nonce, "Game 5");
    EXPECT_EQ(Drain(), 1);
    // The first ageing brought the entry to 0. An accepted answer would normally lift it again,
    // but the full list ignores it, so the next ageing removes this game along with the others.
    EXPECT_EQ(m_client->GetAge(5), 0) << "the list was full: no refresh";
    // The result tells whether a game was removed: false for the first ageing above, true for this
    // one.
    EXPECT_TRUE(m_client->AgeFoundGames());
    EXPECT_EQ(m_client->GetFoundGameCount(), 0);
    // Unused name entries point to an empty text, so callers can read all of them whatever the
    // count is.
    for (int i = 0; i < ngLanDiscovery_MaxFoundGames; ++i)
        EXPECT_STREQ(m_client->GetFoundGameNames()[i], "") << i;
}

TEST_F(ngLanDiscoveryTest, AgeingRemovesOnlyGamesThatStoppedAnsweringAndKeepsTheOrder)
{
    m_client->SendRequest(true);
    const uint32_t nonce = m_client->GetNonce();
    for (const char* name : {"A", "B", "C", "D"})
        SendAnswer(ngLanDiscovery_Magic, nonce, name);
    Drain();
    ASSERT_EQ(m_client->GetFoundGameCount(), 4);
    m_client->AgeFoundGames();  // all at 0 now
    // The list has room this time, so these two answers count as signs of life. A and C stay at 0
    // and go at the next ageing.
    for (const char* name : {"B", "D"})
        SendAnswer(ngLanDiscovery_Magic, nonce, name);
    Drain();
    EXPECT_TRUE(m_client->AgeFoundGames());
    ASSERT_EQ(m_client->GetFoundGameCount(), 2);
    EXPECT_STREQ(m_client->GetFoundGame(0)->GetName(), "B");
    EXPECT_STREQ(m_client->GetFoundGame(1)->GetName(), "D");
    EXPECT_STREQ(m_client->GetFoundGameNames()[1], "D") << "name pointers keep pointing at their records";
    EXPECT_STREQ(m_client->GetFoundGameNames()[2], "");
    // Removing the first entry moves the later ones down, so D is found at index 0 afterwards.
    m_client->RemoveFoundGame(0);
    ASSERT_EQ(m_client->GetFoundGameCount(), 1);
    EXPECT_STREQ(m_client->GetFoundGame(0)->GetName(), "D");
}

TEST(ngLanDiscoveryStandalone, IsSameGameComparesAddressPortReservedAndName)
{
    ngLobby_GameDetails a;
    a.m_hostAddress = 1;
    a.m_hostPort = 2;
    a.SetName("X");
    a.m_publicSlots = 4;
    ngLobby_GameDetails b;
    // Starts from an exact copy, so that each check below depends on the one field changed before
    // it.
    b.CopyFrom(a);
    b.m_publicSlots = 9;
    EXPECT_TRUE(ngLanLobbyGameDiscovery::IsSameGame(a, b)) << "slot counts are not compared";
    b.m_reserved = 1;
    EXPECT_FALSE(ngLanLobbyGameDiscovery::IsSameGame(a, b));
    // Puts the reserved field back, so that the name alone accounts for the last difference.
    b.m_reserved = 0;
    b.SetName("Y");
    EXPECT_FALSE(ngLanLobbyGameDiscovery::IsSameGame(a, b));
}
}  // namespace ngdiscoverytest
