// The field codings of the game's network messages: the values and maxima each writes, what a
// range-coded round trip gives back, what the sender keeps, and readers that never trust a count.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkMessageCoding.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "NG_LobbyTestSupport.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "TW_TestSupport.h"

namespace
{
// The fields written into the range coder and read back by a fresh message of the class.
template <class Message>
Message RoundTrip(const Message& sent, bool* refused = nullptr)
{
    // The message passes through the real range coder, not a list of recorded values, so writer
    // and reader must agree on every maximum and on the order of the fields. Finish comes before
    // the bytes are taken, because a range coder still holds pending state until it is flushed.
    ngRangeCoderOutput output;
    ngChunkWriter writer;
    writer.m_stream = &output;
    sent.Serialise(writer);
    output.Finish();
    ngRangeCoderInput input;
    input.Append(output.GetData(), output.GetSize());
    ngChunkReader reader;
    reader.m_stream = &input;
    Message received;
    received.Deserialise(reader);
    // The refusal flag lives in the reader, which ends with this function, so a caller that wants
    // it must pass a place to copy it to.
    if (refused != nullptr)
        *refused = reader.m_refused;
    return received;
}

// Builds the expected side of a comparison: each pair is a coded value followed by the maximum it
// was coded under. A wrong maximum therefore fails a test just as a wrong value does.
std::vector<ngWireValue> Values(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs)
{
    std::vector<ngWireValue> values;
    for (const auto& [value, maximum] : pairs)
        values.push_back({value, maximum});
    return values;
}

// Checks each coding alone, in both directions. Ids 0 to 766 code as themselves and -1 takes the
// next code, 767, all under the maximum 768.
TEST(aiNetworkCoding, EntitiesAmountsAndImpactPointsCodeAsTheirTables)
{
    struct EntityCase
    {
        int32_t id;
        uint32_t code;
        int32_t back;
    };
    for (const EntityCase& c : {EntityCase{-1, 767, -1}, EntityCase{0, 0, 0}, EntityCase{766, 766, 766}})
    {
        const std::vector<ngWireValue> values = ngtest::Record([&](ngChunkWriter& w) { aiNetworkCoding_WriteEntity(w, c.id); });
        EXPECT_EQ(values, Values({{c.code, 768}})) << c.id;
        ngtest::ValueInput input(values);
        ngChunkReader reader = input.Reader();
        EXPECT_EQ(aiNetworkCoding_ReadEntity(reader), c.back) << c.id;
    }
    struct FloatCase
    {
        const ngQuantiser* quantiser;
        float value;
        uint32_t code;
        float kept;
    };
    // The highest code used is one below m_steps: 262142 of 262143 for amounts over 0 to 10000,
    // 4094 of 4095 for impact points over -1 to 1. Amounts outside the range are clamped, so -3
    // becomes 0. For 0.5 the position is 1.5 / 2 * 4094 = 3070.5, which rounds up to 3071 and
    // reads back as 3071 / 4094 * 2 - 1 = 0.50024426.
    const FloatCase floats[] = {
        {&aiNetworkCoding_AmountQuantiser(), 10000.5f, 262142, 10000.0f},
        {&aiNetworkCoding_AmountQuantiser(), -3.0f, 0, 0.0f},
        {&aiNetworkCoding_AmountQuantiser(), 5000.0f, 131071, 5000.0f},
        {&aiNetworkCoding_ImpactQuantiser(), 1.0f, 4094, 1.0f},
        {&aiNetworkCoding_ImpactQuantiser(), -1.0f, 0, -1.0f},
        {&aiNetworkCoding_ImpactQuantiser(), 0.5f, 3071, 0.50024426f},
    };
    for (const FloatCase& c : floats)
    {
        // A copy that can be changed, since the writer replaces the value it is given with the one
        // its code decodes to.
        float sent = c.value;
        const std::vector<ngWireValue> values =
            ngtest::Record([&](ngChunkWriter& w) { aiNetworkCoding_WriteQuantised(w, sent, *c.quantiser); });
        EXPECT_EQ(values, Values({{c.code, c.quantiser->m_steps}})) << c.value;
        EXPECT_EQ(sent, c.kept) << "the sender holds what the receivers read, " << c.value;
        ngtest::ValueInput input(values);
        ngChunkReader reader = input.Reader();
        EXPECT_EQ(aiNetworkCoding_ReadQuantised(reader, *c.quantiser), c.kept) << c.value;
    }
}

// The damage message's six fields in order, the sender's copy left as the receivers read it.
TEST(aiNetworkCoding, TheDamageMessageWritesItsSixFieldsInOrder)
{
    // Several inputs lie outside what can travel: the amount is above 10000, 0x200 (512) is above
    // the flags' maximum of 511, and the last argument, 12, is above the weapon type's maximum of
    // 10.
    evEvent_DamageEffect record(-1, 766, 10000.5f, 20.0f, maVector3D(1.0f, -1.0f, 0.5f), maVector3D(0.0f, 0.0f, 1.0f), 4,
                                evDamageFlag_Collision | 0x200, 12);
    const NV_DamageEffect sent(record);
    EXPECT_EQ(sent.m_delivery, ngDelivery_Sequenced);
    // Six fields make eight values because the impact point takes three. The flag 0x200 is dropped
    // while the collision flag stays, and the weapon type 12 is written as 10.
    EXPECT_EQ(ngtest::Record(sent), Values({{767, 768},
                                            {766, 768},
                                            {262142, 262143},
                                            {4094, 4095},
                                            {0, 4095},
                                            {3071, 4095},
                                            {evDamageFlag_Collision, 511},
                                            {10, 10}}));
    // The record was given 10000.5; after writing, the message itself holds the clamped amount.
    EXPECT_EQ(sent.m_amount, 10000.0f);
    EXPECT_EQ(sent.m_localSpaceImpactPoint.z, 0.50024426f);
    // What arrives is a cleared record with the six fields.
    evEvent_DamageEffect arrived;
    // This writes the message a second time, now from the values already rounded. The codes must
    // not drift: 0.50024426 has to give 3071 again.
    RoundTrip(sent).ToEvent(arrived);
    EXPECT_EQ(arrived.m_source, -1);
    EXPECT_EQ(arrived.m_target, 766);
    EXPECT_EQ(arrived.m_amount, 10000.0f);
    EXPECT_EQ(arrived.m_localSpaceImpactPoint.x, 1.0f);
    EXPECT_EQ(arrived.m_localSpaceImpactPoint.y, -1.0f);
    EXPECT_EQ(arrived.m_localSpaceImpactPoint.z, 0.50024426f);
    EXPECT_EQ(arrived.m_flags, evDamageFlag_Collision);
    EXPECT_EQ(arrived.m_weaponType, 10);
    // The direction was sent as (0, 0, 1), so a zero here shows that it does not travel and that
    // ToEvent leaves the cleared record's value.
    EXPECT_EQ(arrived.m_direction.z, 0.0f);
    EXPECT_EQ(arrived.m_hitLocations[0], -1);
    EXPECT_EQ(arrived.m_hitLocationDamages[0], 0.0f);
}

// A position near the middle of +-100000 arrives about 0.012 apart from its neighbours, however
// fine the 32-bit code; the dying message carries its fatal damage inside its own order.
TEST(aiNetworkCoding, PositionsAndNestedDamageSurviveTheRangeCoder)
{
    evEvent_AceKillActivated activation;
    // The event's field names differ from the message's: charge arrives as m_timeScale, slowMotion
    // as m_sendTime and value as m_type.
    activation.playerId = 3;
    activation.targetId = 4;
    activation.charge = 0.25f;
    activation.slowMotion = 81.5f;
    activation.value = 1;
    const float position[3] = {123.456f, -99999.0f, 0.0f};
    // The position travels in the event as three floats laid over the start of its values array,
    // hence the copy by bytes.
    std::memcpy(activation.values, position, sizeof(position));
    const NV_AceKillActivated sent(activation);
    const NV_AceKillActivated received = RoundTrip(sent);
    // The value sent was 123.456, so about 0.003 is lost. The sender's own copy has lost the same
    // amount, which is why the next comparisons can be exact.
    EXPECT_NEAR(received.m_position.x, 123.4531f, 1e-4f);
    EXPECT_EQ(received.m_position.x, sent.m_position.x);
    EXPECT_EQ(received.m_position.y, sent.m_position.y);
    EXPECT_EQ(received.m_source, 3);
    EXPECT_EQ(received.m_target, 4);
    EXPECT_EQ(received.m_timeScale, 0.25f);
    EXPECT_EQ(received.m_sendTime, 81.5f);
    EXPECT_EQ(received.m_type, 1u);

    // The negative death type index checks that a signed value survives, and the nested damage has
    // its own source, 5, apart from the dying entity 7.
    evEvent_EntityDying dying(7, 2, -3, evEvent_DamageEffect(5, 7, 42.0f), 9);
    dying.m_time = 12.5f;
    evEvent_EntityDying arrived;
    RoundTrip(NV_EntityDying(dying)).ToEvent(arrived);
    EXPECT_EQ(arrived.m_target, 7);
    EXPECT_EQ(arrived.m_targetTeam, 2);
    EXPECT_EQ(arrived.m_deathTypeIndex, -3);
    EXPECT_EQ(arrived.m_fatalDamage.m_source, 5);
    // The tolerance is one step of the amount quantiser, about 0.038. An amount of 42 lies at
    // 1100.996 steps, so code 1101 brings back about 42.0001.
    EXPECT_NEAR(arrived.m_fatalDamage.m_amount, 42.0f, 10000.0f / 262142.0f);
    // The event was built with 9, so -1 is the receiving record's own default.
    EXPECT_EQ(arrived.m_experience, -1) << "the field that does not travel";
    EXPECT_EQ(arrived.m_time, 12.5f);
}

TEST(aiNetworkCoding, EntityListsAndTexts)
{
    // 64 ids with no -1: 64 entries and no terminator; none (the first -1): the count 0.
    evEvent_RecycleEntities full;
    // Fills every entry with 1 to 64, leaving no room for a -1 to mark the end.
    for (int32_t i = 0; i < aiNetworkEntity_ListLength; ++i)
        full.entityIds[i] = i + 1;
    full.recyclerId = 310;
    const std::vector<ngWireValue> values = ngtest::Record(NV_RecycleEntities(full));
    // Six values come before the count, which puts the count at index 6 and the ids after it.
    ASSERT_EQ(values.size(), 6u + 1u + 64u);
    EXPECT_EQ(values[6], (ngWireValue{64, 64}));
    // Ids in a list are written as full 32-bit words, not with the 768 maximum of a single entity
    // field.
    EXPECT_EQ(values.back(), (ngWireValue{64, 0xFFFFFFFFu}));
    const NV_RecycleEntities all = RoundTrip(NV_RecycleEntities(full));
    EXPECT_EQ(all.m_entities[63], 64);
    evEvent_RecycleEntities none;
    none.entityIds[0] = -1;
    EXPECT_EQ(ngtest::Record(NV_RecycleEntities(none))[6], (ngWireValue{0, 64}));
    NV_RecycleEntities empty = RoundTrip(NV_RecycleEntities(none));
    // With a count of 0 the reader still has to write the -1 that ends the list.
    EXPECT_EQ(empty.m_entities[0], -1);

    // An empty text sends its length 0; a text arrives as its characters, each less 32 below 96.
    evEvent_ScriptMessage script;
    script.targetId = 421;
    std::strcpy(script.eventName, "NetworkHello");
    const std::vector<ngWireValue> text = ngtest::Record(NV_ScriptMessage(script));
    // One value for the target, one for the length, twelve characters, and the length of the empty
    // argument text.
    ASSERT_EQ(text.size(), 1u + 1u + 12u + 1u);
    EXPECT_EQ(text[1], (ngWireValue{12, 0xFFFFFFFFu}));
    EXPECT_EQ(text[2], (ngWireValue{uint32_t('N' - 32), 95}));
    EXPECT_EQ(text.back(), (ngWireValue{0, 0xFFFFFFFFu}));
    const NV_ScriptMessage arrived = RoundTrip(NV_ScriptMessage(script));
    EXPECT_STREQ(arrived.m_event, "NetworkHello");
    EXPECT_STREQ(arrived.m_args, "");
}

// A length at or past the field's capacity: every character is read, capacity - 1 are kept; a
// length the data cannot hold is refused before anything is read by it.
TEST(aiNetworkCoding, ReceivedTextsAreCutToTheirFieldAndCountsPastThePacketRefused)
{
    struct Case
    {
        uint32_t length;
        size_t expectedLength;
    };
    // 63 characters just fit a 64-byte field with its terminator, 64 is the first length that is
    // cut, and 200 is far past it.
    for (const Case& c : {Case{63, 63}, Case{64, 63}, Case{200, 63}})
    {
        std::vector<std::pair<uint32_t, uint32_t>> pairs = {{c.length, 0xFFFFFFFFu}};
        // The characters cycle from a to z, coded 65 to 90, so each stays within the maximum of
        // 95.
        for (uint32_t i = 0; i < c.length; ++i)
            pairs.push_back({uint32_t('a' - 32 + i % 26), 95});
        pairs.push_back({0, 0xFFFFFFFFu}); // the next text, empty
        pairs.push_back({0x5A5A5A5Au, 0xFFFFFFFFu}); // what follows is still where it was
        std::vector<ngWireValue> values;
        for (const auto& [value, maximum] : pairs)
            values.push_back({value, maximum});
        ngtest::ValueInput input(values);
        ngChunkReader reader = input.Reader();
        char event[64];
        char arguments[256];
        ASSERT_TRUE(aiNetworkCoding_ReadText(reader, event, sizeof(event))) << c.length;
        EXPECT_EQ(std::strlen(event), c.expectedLength) << c.length;
        EXPECT_EQ(event[0], 'a');
        ASSERT_TRUE(aiNetworkCoding_ReadText(reader, arguments, sizeof(arguments)));
        EXPECT_STREQ(arguments, "");
        // Reading the marker proves that the surplus characters were consumed. Had the reader
        // stopped after 63 of 200, the next character would have been taken for the length of the
        // second text.
        EXPECT_EQ(aiNetworkCoding_ReadWord(reader), 0x5A5A5A5Au) << c.length;
        EXPECT_FALSE(reader.m_refused);
    }
    // The largest signed length, a length that is -1 when taken as signed, and a modest one that
    // is still more than the data holds.
    for (const uint32_t length : {0x7FFFFFFFu, 0xFFFFFFFFu, 4000u})
    {
        ngtest::ValueInput input({{length, 0xFFFFFFFFu}, {33, 95}});
        ngChunkReader reader = input.Reader();
        char field[256];
        // Filled with x so that the empty string expected below can only come from the reader,
        // which must terminate the field even when it refuses.
        std::memset(field, 'x', sizeof(field));
        EXPECT_FALSE(aiNetworkCoding_ReadText(reader, field, sizeof(field))) << length;
        EXPECT_TRUE(reader.m_refused) << length;
        EXPECT_STREQ(field, "");
    }
    // A full list whose ids are not in the data is refused too.
    ngtest::ValueInput list({{64, 64}, {1, 0xFFFFFFFFu}});
    // The count 64 is within its own maximum, so only a comparison with the data left, a single
    // id, can refuse it.
    ngChunkReader reader = list.Reader();
    int32_t entries[aiNetworkEntity_ListLength];
    EXPECT_FALSE(aiNetworkCoding_ReadEntityList(reader, entries));
    EXPECT_TRUE(reader.m_refused);
}

// An entity id above 766 cannot travel: the writer reports it and the message is not written.
TEST(aiNetworkCoding, AnEntityPastTheNetworkRangeIsReportedAndNotSent)
{
    twScopedEnvironment logging({"test"});
    ngMarshallingRegistrar::Initialise();
    struct Case
    {
        int32_t source;
        int32_t target;
        bool sent;
    };
    // 767 is the first id refused because it is the code that stands for -1. The cases put a bad
    // id in either field, and the last one uses both ends of the valid range, 766 and -1.
    for (const Case& c : {Case{767, 1, false}, Case{1, 9000, false}, Case{-2, 1, false}, Case{766, -1, true}})
    {
        twLogCapture log;
        ngRangeCoderOutput stream;
        // A message that cannot be written gives 0 bytes and must leave nothing behind in the
        // stream.
        const uint32_t bytes =
            ngChunkStream_Write(stream, 0, NV_DamageEffect(evEvent_DamageEffect(c.source, c.target, 10.0f)), {1, 0});
        EXPECT_EQ(bytes != 0, c.sent) << c.source << " " << c.target;
        EXPECT_EQ(stream.IsEmpty(), !c.sent);
        // Picks the id the log should name: the source if it is out of range, otherwise the
        // target. For (1, 9000) that is 9000; for the valid case the line built from -1 must be
        // absent.
        const int32_t bad = c.source > 766 || c.source < -1 ? c.source : c.target;
        const std::string line = "Entity ID (" + std::to_string(bad) +
                                 ") exceeded maximum number of entities (767) during serialisation";
        EXPECT_EQ(log.Text().find(line) != std::string::npos, !c.sent) << log.Text();
    }
}
} // namespace
