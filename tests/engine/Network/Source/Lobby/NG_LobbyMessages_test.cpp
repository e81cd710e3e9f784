// The lobby's player messages and the game-details update: every field with its maximum on the
// wire, the round trip through a peer connection to the active lobby, the senders each message is
// taken from, and hostile counts refused before anything is sized by them.

#include "NG_LobbyTestSupport.h"
#include "Network/Lobby/NG_LobbyMessages.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace
{
using ngtest::LobbyFixture;
using ngtest::Record;
using ngtest::Refuses;

// The maximum for values that may use all 32 bits: text and id counts, the value count, the join
// key, and the int and float values.
constexpr uint32_t kWireFull = 0xFFFFFFFFu;

// The wire values of an id: count 8, then its bytes low word first.
void AppendId(std::vector<ngWireValue>& values, uint64_t id)
{
    // The count is 8 whatever the id, so an id takes nine values. For 0x1122334455667788 the bytes
    // run from 0x88 to 0x11.
    values.push_back({8, kWireFull});
    for (int i = 0; i < 8; ++i)
        values.push_back({uint32_t(id >> (8 * i)) & 0xFFu, 255});
}

void AppendText(std::vector<ngWireValue>& values, const std::string& text)
{
    values.push_back({uint32_t(text.size()), kWireFull});
    // The cast through uint8_t keeps a char above 127 from being sign-extended into a huge 32-bit
    // value. Empty text adds the count of 0 and nothing else.
    for (char c : text)
        values.push_back({uint8_t(c), 255});
}

// Player builds a filled record and PlayerValues gives the wire values expected for it. The two
// must change together, because PlayerValues writes the flags and the three property values as
// constants and so fits only records made by Player.
class ngLobbyMessagesTest : public LobbyFixture
{
protected:
    // A player of node 1 with every field set.
    ngPlayer Player(ngPlayerIndex index, ngPeerNodeId node)
    {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_active = true;
        player.m_localIndex = 2;
        player.m_uniqueId = 0x1122334455667788ull;
        player.m_peerNodeId = node;
        player.m_ready = true;
        player.m_isPrivate = false;
        player.m_joinKey = 0xCAFEF00Du;
        player.m_name = "Ace";
        // The set has three values, here two ints and a string. The negative one checks that the
        // sign survives being sent as an unsigned 32-bit number.
        player.m_properties.GetValue(0)->SetFromInt(1);
        player.m_properties.GetValue(1)->SetFromInt(-5);
        player.m_properties.GetValue(2)->SetFromString("Red");
        return player;
    }
    std::vector<ngWireValue> PlayerValues(const ngPlayer& p)
    {
        // Positions that other tests index into: 0 to 2 are player index, active flag and local
        // index, 3 is the id count and 4 to 11 its bytes. Then come 12 node, 13 ready, 14 private,
        // 15 join key, 16 the name count and 17 to 19 "Ace". The value count is at 20, the ints at
        // 21 and 22, and the count of "Red" at 23.
        std::vector<ngWireValue> v = {{p.m_playerIndex, 16}, {1, 1}, {uint32_t(p.m_localIndex), 4}};
        AppendId(v, p.m_uniqueId);
        v.insert(v.end(), {{p.m_peerNodeId, 16}, {1, 1}, {0, 1}, {p.m_joinKey, kWireFull}});
        AppendText(v, p.m_name);
        // The value count comes first, then the values in set order. -5 goes out as 0xFFFFFFFB.
        v.insert(v.end(), {{3, kWireFull}, {1, kWireFull}, {uint32_t(-5), kWireFull}});
        AppendText(v, "Red");
        return v;
    }
};
}  // namespace

TEST_F(ngLobbyMessagesTest, PlayerRecordsFieldByField)
{
    const ngPlayer player = Player(5, 1);
    ngMessage_NetPlayerJoinAnnouncement announcement;
    announcement.m_record = player;
    EXPECT_EQ(Record(announcement), PlayerValues(player));
    // An empty name writes a count of 0 and no characters.
    ngMessage_PlayerUpdate update;
    update.m_record = player;
    update.m_record.m_name.clear();
    const std::vector<ngWireValue> values = Record(update);
    // Position 16 is the name count. With no characters after it, the value count moves from
    // position 20 to 17.
    EXPECT_EQ(values[16], (ngWireValue{0, kWireFull}));
    EXPECT_EQ(values[17], (ngWireValue{3, kWireFull})) << "the value count follows at once";

    // Read back: every field, the values into the receiver's own set.
    ngtest::ValueInput input(PlayerValues(player));
    ngChunkReader reader = input.Reader();
    ngPlayer read;
    EXPECT_TRUE(ngReadPlayerRecord(reader, read));
    EXPECT_EQ(read.m_playerIndex, 5);
    EXPECT_TRUE(read.m_active);
    EXPECT_EQ(read.m_localIndex, 2);
    EXPECT_EQ(read.m_uniqueId, 0x1122334455667788ull);
    EXPECT_EQ(read.m_peerNodeId, 1);
    EXPECT_TRUE(read.m_ready);
    EXPECT_EQ(read.m_joinKey, 0xCAFEF00Du);
    EXPECT_EQ(read.m_name, "Ace");
    EXPECT_EQ(read.m_properties.GetValue(1)->GetAsInt(), -5);
    EXPECT_EQ(read.m_properties.GetValue(2)->GetAsString(), "Red");

    // A player update built from an index copies that player; outside the table, the reset record.
    const ngPlayerIndex index = m_system->GetPlayerManager()->AddPlayer(1, 99, 2, "Kit");
    EXPECT_EQ(ngMessage_PlayerUpdate(index).m_record.m_name, "Kit");
    // No player has index 12, and the record then carries ngInvalidId instead of the index that
    // was asked for.
    EXPECT_EQ(ngMessage_PlayerUpdate(12).m_record.m_playerIndex, ngInvalidId);
}

TEST_F(ngLobbyMessagesTest, JoinResponsesCarryRecordsOnlyWhenAdmitted)
{
    ngMessage_NetPlayerJoinResponse response;
    EXPECT_EQ(response.m_status, ngJoinStatus_New);
    for (int32_t status : {0, 1, 2})
    {
        // In these three states the response is a single value, whatever its records and slot
        // counts hold.
        response.m_status = status;
        EXPECT_EQ(Record(response), (std::vector<ngWireValue>{{uint32_t(status), 6}})) << status;
    }
    response.m_status = ngJoinStatus_Admitted;
    // Only one record is filled. The others are still written in their reset state, so the reader
    // finds the slot counts at the end without being told how many records are in use.
    response.m_records[2] = Player(3, 2);
    response.m_publicSlots = 6;
    response.m_privateSlots = 2;
    const std::vector<ngWireValue> values = Record(response);
    std::vector<ngWireValue> expected = {{4, 6}};
    for (const ngPlayer& record : response.m_records)
    {
        // The expected records come from the same function that writes single records, so this
        // test checks their order and what surrounds them. The layout inside a record is pinned by
        // PlayerRecordsFieldByField.
        const std::vector<ngWireValue> one = Record([&](ngChunkWriter& w) { ngWritePlayerRecord(w, record); });
        expected.insert(expected.end(), one.begin(), one.end());
    }
    expected.insert(expected.end(), {{6, 255}, {2, 255}});
    EXPECT_EQ(values, expected);

    ngMessage_NetPlayerJoinResponse read;
    EXPECT_FALSE(Refuses(read, values));
    EXPECT_EQ(read.m_status, 4);
    EXPECT_EQ(read.m_records[2].m_name, "Ace");
    EXPECT_EQ(read.m_records[0].m_playerIndex, ngInvalidId);
    EXPECT_EQ(read.m_publicSlots, 6);
    EXPECT_EQ(read.m_privateSlots, 2);
    // A short response reads nothing after its status.
    ngMessage_NetPlayerJoinResponse refused;
    // The 77 is bait: if the reader went on after a status of 1, it would take it as part of a
    // record. Leaving it unread does not count as a refusal.
    EXPECT_FALSE(Refuses(refused, {{1, 6}, {77, 0}}));
    EXPECT_EQ(refused.m_status, 1);
    EXPECT_EQ(refused.m_publicSlots, 0);
}

TEST_F(ngLobbyMessagesTest, JoinRequestsCarryFourEntries)
{
    ngMessage_NetPlayerJoinRequest request;
    // Only account 2 is signed in: the others carry local index 4.
    request.m_entries[2].m_localIndex = 2;
    request.m_entries[2].m_wantsPrivate = true;
    request.m_entries[2].m_name = "Bo";
    request.m_entries[2].m_uniqueId = 0xABCDull;
    std::vector<ngWireValue> expected;
    // Entries that are not signed in are written in full. An empty one takes 12 values: index,
    // flag, name count, and nine for the id. "Bo" adds two, so the whole request has 50.
    for (int i = 0; i < 4; ++i)
    {
        const ngJoinEntry& e = request.m_entries[i];
        expected.push_back({uint32_t(e.m_localIndex), 4});
        expected.push_back({e.m_wantsPrivate ? 1u : 0u, 1});
        AppendText(expected, e.m_name);
        AppendId(expected, e.m_uniqueId);
    }
    EXPECT_EQ(Record(request), expected);
    // Local index 4, which marks an entry with no account, is also the maximum, so the range has
    // just enough room for it besides the real indices 0 to 3.
    EXPECT_EQ(expected[0], (ngWireValue{4, 4}));
    ngMessage_NetPlayerJoinRequest read;
    EXPECT_FALSE(Refuses(read, expected));
    EXPECT_EQ(read.m_entries[2].m_name, "Bo");
    EXPECT_EQ(read.m_entries[2].m_uniqueId, 0xABCDull);
    EXPECT_TRUE(read.m_entries[2].m_wantsPrivate);
    EXPECT_EQ(read.m_entries[3].m_localIndex, 4);
}

TEST_F(ngLobbyMessagesTest, TheSmallMessages)
{
    ngMessage_NetPlayerReadyStateChange ready;
    ready.m_playerIndex = 7;
    ready.m_ready = true;
    EXPECT_EQ(Record(ready), (std::vector<ngWireValue>{{7, 16}, {1, 1}}));
    ngMessage_NetPlayerLeaving leaving;
    leaving.m_playerIndex = 3;
    EXPECT_EQ(Record(leaving), (std::vector<ngWireValue>{{3, 16}}));
    ngMessage_NetPlayerLeftAnnouncement left;
    left.m_playerIndex = 4;
    EXPECT_EQ(Record(left), (std::vector<ngWireValue>{{4, 16}}));
    ngMessage_LobbyEnded ended;
    ended.m_endReason = 4;
    EXPECT_EQ(Record(ended), (std::vector<ngWireValue>{{4, 5}}));
    // This message has no payload; its arrival is all the information it gives.
    EXPECT_TRUE(Record(ngMessage_LobbyTransitionToStarting()).empty());
    // The list type is spelled out because the pointers have different classes, and a plain braced
    // list of them has no common type to deduce.
    for (const ngDataChunk* chunk : std::initializer_list<const ngDataChunk*>{&ready, &leaving, &left, &ended})
        EXPECT_EQ(chunk->m_delivery, ngDelivery_Reliable);
}

TEST_F(ngLobbyMessagesTest, GameDetailsUpdatesFieldByField)
{
    ngMessage_GameDetailsUpdate update;
    ngLobby_GameDetails& d = update.m_details;
    d.m_publicSlots = 8;
    d.m_publicSlotsFilled = 3;
    d.m_privateSlots = 2;
    d.m_privateSlotsFilled = 1;
    d.m_inUse = 1;
    // The address and the name are given values here so that either one, if it were written, would
    // break the comparison with the expected values. On the reading side the address is still 0.
    d.m_hostAddress = 0x12345678;
    d.SetName("not sent");
    d.m_values.GetValue(0)->SetFromInt(2);
    d.m_values.GetValue(1)->SetFromFloat(-0.5f);
    const std::vector<ngWireValue> values = Record(update);
    // Public slots and those filled, private slots and those filled, the in-use flag, then the
    // value count of 3 and the values. The float travels as its bits, and the third value was left
    // empty.
    const std::vector<ngWireValue> expected = {{8, 255},       {3, 255},
                                               {2, 255},       {1, 255},
                                               {1, 1},         {3, kWireFull},
                                               {2, kWireFull},     {std::bit_cast<uint32_t>(-0.5f), kWireFull},
                                               {0, kWireFull}};
    EXPECT_EQ(values, expected) << "an empty string writes a count of 0";
    ngMessage_GameDetailsUpdate read;
    EXPECT_FALSE(Refuses(read, values));
    EXPECT_EQ(read.m_details.m_publicSlotsFilled, 3);
    EXPECT_EQ(read.m_details.m_inUse, 1);
    EXPECT_EQ(read.m_details.m_hostAddress, 0u);
    EXPECT_FLOAT_EQ(read.m_details.m_values.GetValue(1)->GetAsFloat(), -0.5f);
}

TEST_F(ngLobbyMessagesTest, MessagesReachTheActiveLobbyWithTheSendersNode)
{
    ClientMesh();
    ngMessage_NetPlayerJoinResponse response;
    response.m_status = 2;
    ngMessage_NetPlayerJoinAnnouncement announcement;
    announcement.m_record = Player(6, 3);
    ngMessage_NetPlayerLeftAnnouncement left;
    left.m_playerIndex = 6;
    ngMessage_NetPlayerReadyStateChange ready;
    ready.m_playerIndex = 6;
    ready.m_ready = true;
    ngMessage_LobbyEnded ended;
    ended.m_endReason = 2;
    ngMessage_GameDetailsUpdate details;
    details.m_details.m_values.GetValue(2)->SetFromString("Dusk");
    ngMessage_PlayerUpdate update;
    update.m_record = Player(9, 1);
    // The rows share one lobby and run in order. The announcement that adds player 6 must come
    // before the left message that removes it, or the check on that player after the loop would
    // have nothing to find. The number in each call text is the sender's node, except for game
    // details, which expects 16.
    const struct
    {
        const ngDataChunk* chunk;
        ngPeerConnectionId connection;
        const char* call;
    } cases[] = {
        {&response, 0, "join response 0"},      {&announcement, 0, "join announcement 0"},
        {&ready, 0, "ready 0"},                 {&left, 0, "left 0"},
        {&ended, 0, "ended 0"},                 {&details, 0, "game details 16"},
        {&update, 1, "player update 1"},        {&ngMessage_LobbyTransitionToStarting::s_prototype, 0, "starting 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Emptied for each row so that the comparison below sees the calls of one message only.
        // What the lobby stored, such as the reason and the ready flag, is kept and checked after
        // the loop.
        m_lobby->m_calls.clear();
        const ngReceiveReport report = Loop(*c.chunk, c.connection);
        EXPECT_EQ(report.m_result, ngReceive_Complete);
        EXPECT_EQ(m_lobby->m_calls, (std::vector<std::string>{c.call}));
    }
    EXPECT_EQ(m_lobby->m_reason, 2);
    EXPECT_TRUE(m_lobby->m_ready);
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(2)->GetAsString(), "Dusk");
    // The join announcement was stored and then removed by the left announcement.
    EXPECT_EQ(m_system->GetPlayerManager()->GetPlayer(6)->m_active, false);
    // The player update was stored with its values.
    ASSERT_NE(m_system->GetPlayerManager()->GetPlayer(9), nullptr);
    EXPECT_EQ(m_system->GetPlayerManager()->GetPlayer(9)->m_properties.GetValue(2)->GetAsString(), "Red");

    // The starting message arrives once per player of the node it is sent to.
    m_lobby->m_calls.clear();
    // Nothing merges the repeats: each arrival leads to its own call on the lobby.
    for (int player = 0; player < 2; ++player)
        Loop(ngMessage_LobbyTransitionToStarting(), 0);
    EXPECT_EQ(m_lobby->m_calls, (std::vector<std::string>{"starting 0", "starting 0"}));
}

TEST_F(ngLobbyMessagesTest, TheHostTakesRequestsLeavingAndEndsFromClients)
{
    HostMesh();
    ngMessage_NetPlayerJoinRequest request;
    request.m_entries[0].m_localIndex = 0;
    request.m_entries[0].m_name = "Newbie";
    ngMessage_NetPlayerLeaving leaving;
    leaving.m_playerIndex = 2;
    ngMessage_LobbyEnded ended;
    ended.m_endReason = 1;
    ngMessage_NetPlayerReadyStateChange ready;
    ready.m_playerIndex = 2;
    // On the host, connection 0 is node 1 and connection 1 is node 2, so the calls below name 2 as
    // the sender.
    for (const ngDataChunk* chunk : std::initializer_list<const ngDataChunk*>{&request, &leaving, &ended, &ready})
        Loop(*chunk, 1);
    EXPECT_EQ(m_lobby->m_calls,
              (std::vector<std::string>{"join request 2", "leaving 2", "ended 2", "ready 2"}));
    EXPECT_EQ(m_lobby->m_entries[0].m_name, "Newbie");
    // Entry 1 was never filled in and arrives with local index 4, so the lobby can tell it from a
    // real account.
    EXPECT_EQ(m_lobby->m_entries[1].m_localIndex, 4);
}

TEST_F(ngLobbyMessagesTest, HostOnlyMessagesFromAnyoneElseAreRefused)
{
    ClientMesh();
    ngMessage_NetPlayerJoinResponse response;
    // Status 4 is the admitted answer, the one that carries records and slot counts, so accepting
    // it from the wrong sender would do the most harm.
    response.m_status = 4;
    ngMessage_NetPlayerJoinAnnouncement announcement;
    announcement.m_record = Player(6, 1);
    ngMessage_NetPlayerLeftAnnouncement left;
    ngMessage_NetPlayerReadyStateChange ready;
    ngMessage_LobbyEnded ended;
    ended.m_endReason = 4;
    ngMessage_GameDetailsUpdate details;
    // The lobby's own value is 1, so a 3 that slipped through would show in the check after the
    // loop.
    details.m_details.m_values.GetValue(0)->SetFromInt(3);
    ngMessage_LobbyTransitionToStarting starting;
    // Client 1 (connection 1) is not the host.
    for (ngDataChunk* chunk : std::initializer_list<ngDataChunk*>{&response, &announcement, &left, &ready, &ended,
                                                                  &details, &starting})
    {
        SCOPED_TRACE(chunk->GetType()->GetName());
        // OnReceive is called directly, without a trip over the wire, so the refusal has to come
        // from the message's own check of its sender. ngMessage_PlayerUpdate is not in this list
        // because clients may send it for their own players.
        EXPECT_FALSE(chunk->OnReceive(1));
        EXPECT_TRUE(m_lobby->m_calls.empty());
    }
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(0)->GetAsInt(), 1);
    // A null here shows that the refused announcement never stored its player.
    EXPECT_EQ(m_system->GetPlayerManager()->GetPlayer(6), nullptr);
    // A connection the peer list does not hold: dropped.
    EXPECT_FALSE(ngMessage_NetPlayerLeaving().OnReceive(15));
    EXPECT_FALSE(ngMessage_NetPlayerJoinRequest().OnReceive(200));
    EXPECT_TRUE(m_lobby->m_calls.empty());
}

TEST_F(ngLobbyMessagesTest, PlayerRecordsAreTakenFromTheirOwnerOrTheHost)
{
    ClientMesh();
    ngMessage_PlayerUpdate update;
    update.m_record = Player(4, 3);
    // Node 1 speaking for node 3's player: refused.
    EXPECT_FALSE(update.OnReceive(1));
    EXPECT_EQ(m_system->GetPlayerManager()->GetPlayer(4), nullptr);
    // The host forwards node 3's record: taken.
    EXPECT_TRUE(update.OnReceive(0));
    ASSERT_NE(m_system->GetPlayerManager()->GetPlayer(4), nullptr);
    // Node 1 for its own player: taken.
    update.m_record = Player(5, 1);
    EXPECT_TRUE(update.OnReceive(1));
    // Node 1 claiming node 3's player slot as its own: refused, the player stays node 3's.
    update.m_record = Player(4, 1);
    // The record names node 1, which matches the sender, so comparing those two is not enough.
    // Slot 4 already belongs to node 3, and the stored owner decides.
    EXPECT_FALSE(update.OnReceive(1));
    EXPECT_EQ(m_system->GetPlayerManager()->GetPlayer(4)->m_peerNodeId, 3);

    // On the host, a client's record of another node is refused.
    TearDown();
    SetUp();
    HostMesh();
    update.m_record = Player(3, 2);
    // On a client, connection 0 leads to the host, which may forward any node's record. Here it
    // leads to a client, so the same connection id gives no such right.
    EXPECT_FALSE(update.OnReceive(0)) << "connection 0 is node 1";
    EXPECT_TRUE(update.OnReceive(1));
}

TEST_F(ngLobbyMessagesTest, HostileCountsAreRefusedBeforeAnythingIsSized)
{
    // Each case starts from a valid record and changes one value, so the refusal can only come
    // from that value.
    auto record = [&](auto edit) {
        std::vector<ngWireValue> values = PlayerValues(Player(1, 1));
        edit(values);
        return values;
    };
    // The edited positions are the id count at 3, the name count at 16, the value count at 20 and
    // the text count of the third value at 23. The value count must equal the receiver's three, so
    // both 2 and 4 are refused.
    const struct
    {
        const char* name;
        std::vector<ngWireValue> values;
    } cases[] = {
        {"id count past 8", record([](auto& v) { v[3].value = 9; })},
        {"id count of 4 billion", record([](auto& v) { v[3].value = 0xFFFFFFFFu; })},
        {"name past the packet", record([](auto& v) { v[16].value = 100000; })},
        {"name over the limit", record([](auto& v) { v[16].value = 256; })},
        {"more values than the set", record([](auto& v) { v[20].value = 4; })},
        {"fewer values than the set", record([](auto& v) { v[20].value = 2; })},
        {"value text of 4 billion", record([](auto& v) { v[23].value = 0xFFFFFFFFu; })},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngMessage_NetPlayerJoinAnnouncement announcement;
        EXPECT_TRUE(Refuses(announcement, c.values, 300));
        ngMessage_PlayerUpdate update;
        EXPECT_TRUE(Refuses(update, c.values, 300));
        // The leading status of 4 is needed: with a lower one such as 1 the reader stops before
        // the records and the bad count would never be read.
        std::vector<ngWireValue> response = {{4, 6}};
        response.insert(response.end(), c.values.begin(), c.values.end());
        ngMessage_NetPlayerJoinResponse join;
        EXPECT_TRUE(Refuses(join, response, 300));
    }
    // A join request's name and id.
    std::vector<ngWireValue> request = {{0, 4}, {0, 1}, {0xFFFFFFF0u, kWireFull}};
    ngMessage_NetPlayerJoinRequest join;
    EXPECT_TRUE(Refuses(join, request, 300));
    // The name is empty this time, so reading gets as far as the id, whose count of 12 is more
    // than the 8 bytes an id has.
    request = {{0, 4}, {0, 1}, {0, kWireFull}, {12, kWireFull}};
    EXPECT_TRUE(Refuses(join, request, 300));
    // A game-details update whose value count is unlike the receiver's set.
    for (uint32_t count : {0u, 2u, 4u, 0xFFFFFFFFu})
    {
        ngMessage_GameDetailsUpdate update;
        EXPECT_TRUE(Refuses(update, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {count, 0}}, 300)) << count;
    }
    ngMessage_GameDetailsUpdate update;
    // The value count of 3 is right and the first two values read normally. The third is text
    // claiming 0x10000000 characters, about 268 million, with none following.
    EXPECT_TRUE(Refuses(update, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 0}, {1, 0}, {0, 0}, {0x10000000, 0}}, 300));
}

TEST_F(ngLobbyMessagesTest, ARefusedMessageInAPacketChangesNothingAndDropsTheRest)
{
    ClientMesh();
    // A game-details update from the host whose title claims far more characters than the packet
    // holds, followed by a lobby end: neither reaches the lobby.
    ngMessage_GameDetailsUpdate details;
    details.m_details.m_values.GetValue(0)->SetFromInt(3);
    details.m_details.m_values.GetValue(2)->SetFromString("abc");
    ngRangeCoderOutput out;
    ngRouteMasks masks;
    masks.m_destination = 1u << 2;
    // Write the frame by hand with a hostile text count.
    const uint16_t count = ngMarshallingRegistrar::Get()->GetTypeCount();
    ngChunkWriter writer;
    writer.m_stream = &out;
    const uint16_t id = *details.GetTypeId();
    // The frame is the type id, the payload, the destination mask, a second mask of 0, and the
    // type id again. These calls must keep to the order and maxima the reader uses, or the packet
    // would be refused for some other reason than the text count.
    writer.WriteValue(id, count);
    for (uint32_t v : {0u, 0u, 0u, 0u})
        writer.WriteValue(v, 255);
    writer.WriteValue(1, 1);
    writer.WriteValue(3, kWireFull);
    // The first value is 3 while the lobby holds 1, so applying even part of this message would be
    // visible in the last check.
    writer.WriteValue(3, kWireFull);
    writer.WriteValue(std::bit_cast<uint32_t>(1.0f), kWireFull);
    // The text claims 16,777,215 characters, but only eight follow.
    writer.WriteValue(0x00FFFFFFu, kWireFull);
    for (int i = 0; i < 8; ++i)
        writer.WriteValue('x', 255);
    writer.WriteValue(masks.m_destination, 0xFFFF);
    writer.WriteValue(0, 0xFFFF);
    writer.WriteValue(id, count);
    ngMessage_LobbyEnded ended;
    ended.m_endReason = 1;
    // This message is well formed and comes from the host, so it would be handled if reading went
    // on past the refused one. Once a chunk is refused, the start of the next one can no longer be
    // found.
    ngChunkStream_Write(out, 0, ended, masks);
    // The stream is finished before its bytes are copied, so that the copy holds the complete
    // packet.
    ngChunkStream_Finish(out);
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    const ngReceiveReport report = m_peers->GetConnection(0)->Receive(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(report.m_result, ngReceive_Refused);
    EXPECT_EQ(report.m_handled, 0);
    EXPECT_TRUE(m_lobby->m_calls.empty());
    // The first value was readable before the bad count was met, and the lobby still has its own.
    // A message must be read to its end before any of it is applied.
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(0)->GetAsInt(), 1);
}
