/*
 * Calls the operations that change an entity by its id and checks the result directly in the
 * entity's component records. Each test adds entities, builds the manager and then reads physics,
 * knowledge or token data, or the message queue, to see what an operation wrote. Bad ids and
 * unsuitable kinds of entity must leave the records as they were, which is checked by comparing
 * bytes or single fields, and a bad id must also be logged. The escort test needs a squad manager
 * too, which it creates and destroys itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Squads/AI_Formation.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityModify.h"
#include "AI_EntityLifeCycleTestSupport.h"

namespace
{
class aiEntityModifyTest : public LifeCycleTest
{
};

// Knowledge record offsets of the complex layout the operations change.
constexpr uint32_t kAttackers = 192;
// This and the next two are neighbouring four-byte fields at 596, 600 and 604, read below as an
// unsigned integer, a float and a signed integer. They must follow the record if its layout
// changes, since the compiler cannot check them.
constexpr uint32_t kFlags = 596;
constexpr uint32_t kDogfight = 600;
constexpr uint32_t kConed = 604;

// Views the bytes at an offset in a record as a T. Nothing checks the type, the offset or a null
// record, so callers assert the record first and pair each offset with its own type.
template <class T>
T& At(void* record, uint32_t offset)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(record) + offset);
}
} // namespace

TEST_F(aiEntityModifyTest, ABadIdIsLoggedAndChangesNothing)
{
    AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntityManager& manager = Build();
    const aiEntity& entity = *manager.GetEntity(0);
    // Byte copies of entity 0's physics and knowledge, taken before the calls. Entity 0 is the
    // only one that exists, so an operation that wrote to it in place of the bad id would show up
    // in the comparison at the end.
    std::vector<uint8_t> physicsBefore(aiComponentSize_aiFlightPhysicsComplex);
    std::memcpy(physicsBefore.data(), aiEntity_GetPhysicsData(entity), physicsBefore.size());
    std::vector<uint8_t> knowledgeBefore(aiComponentSize_aiKnowledgeComplex);
    std::memcpy(knowledgeBefore.data(), aiEntity_GetKnowledgeData(entity), knowledgeBefore.size());

    const evEvent_EntityDying dying(7, 1, 0, evEvent_DamageEffect(-1, 7, 1.0f), -1);
    struct Case
    {
        const char* operation;
        std::function<void(int32_t)> call;
    };
    // Each operation gets arguments that would make a visible change on a valid entity, such as
    // all flag bits set. The lambdas bring the different signatures down to one call that takes an
    // id.
    const Case cases[] = {
        {"Jolt", [](int32_t id) { aiEntityModify::Jolt(id, 1.0f); }},
        {"SetPosition", [](int32_t id) { aiEntityModify::SetPosition(id, maVector3D(1.0f, 1.0f, 1.0f), true); }},
        {"PointAt", [](int32_t id) { aiEntityModify::PointAt(id, maVector3D(5.0f, 0.0f, 0.0f)); }},
        {"SetPhysicsStateBits", [](int32_t id) { aiEntityModify::SetPhysicsStateBits(id, 0xF); }},
        {"BeginDying", [&](int32_t id) { aiEntityModify::BeginDying(id, dying); }},
        {"ClearFlightFlags", [](int32_t id) { aiEntityModify::ClearFlightFlags(id, 0xFFFF); }},
        {"SetFlightFlags", [](int32_t id) { aiEntityModify::SetFlightFlags(id, 0xFFFF); }},
        {"ClearKnowledgeFlags", [](int32_t id) { aiEntityModify::ClearKnowledgeFlags(id, ~0u); }},
        {"SetKnowledgeFlags", [](int32_t id) { aiEntityModify::SetKnowledgeFlags(id, ~0u); }},
        {"RecordAttacker", [](int32_t id) { aiEntityModify::RecordAttacker(id, 3); }},
        {"RemoveAttacker", [](int32_t id) { aiEntityModify::RemoveAttacker(id, 3); }},
        {"SendEscortFormationMove",
         [](int32_t id) { aiEntityModify::SendEscortFormationMove(id, 1, maVector3D(0.0f, 0.0f, 0.0f)); }},
        {"SendEscortSlotMove", [](int32_t id) { aiEntityModify::SendEscortSlotMove(id, 1, 2); }},
        {"SetMinimumSpeedOverride", [](int32_t id) { aiEntityModify::SetMinimumSpeedOverride(id, -1, 0.8f); }},
        {"DropHeldToken", [](int32_t id) { aiEntityModify::DropHeldToken(id, 0, 3); }},
        {"DropTokenHolder", [](int32_t id) { aiEntityModify::DropTokenHolder(id, 0, 3); }},
        {"GainConedTarget", [](int32_t id) { aiEntityModify::GainConedTarget(0, id); }},
        {"LoseConedTarget", [](int32_t id) { aiEntityModify::LoseConedTarget(0, id); }},
        {"SetDogfightValue", [](int32_t id) { aiEntityModify::SetDogfightValue(id, 9.0f); }},
    };
    for (const Case& c : cases)
    {
        // With one entity the valid id is 0. The cases are a negative id, the first id past the
        // end, and one far outside.
        for (int32_t id : {-1, 1, 7000})
        {
            // A new capture for each call, so a message from an earlier operation cannot satisfy
            // the checks. The message must mention both the null pointer and the id.
            twLogCapture log;
            c.call(id);
            const std::string text = log.Text();
            EXPECT_NE(text.find("NULL pointer"), std::string::npos) << c.operation << " " << id;
            EXPECT_NE(text.find(std::to_string(id)), std::string::npos) << c.operation << " " << id;
        }
    }
    EXPECT_EQ(std::memcmp(physicsBefore.data(), aiEntity_GetPhysicsData(entity), physicsBefore.size()), 0);
    EXPECT_EQ(std::memcmp(knowledgeBefore.data(), aiEntity_GetKnowledgeData(entity), knowledgeBefore.size()), 0);
    EXPECT_FALSE(entity.IsDeadOrDying());
    EXPECT_TRUE(DispatchedTypes().empty());

    // Checks the wording in full for one operation. The first id, 0, is valid, so the message has
    // to name the second one, the target 7.
    twLogCapture log;
    aiEntityModify::LoseConedTarget(0, 7);
    EXPECT_NE(log.Text().find("aiEntityModify::LoseConedTarget() called with a target entityID 7 that resulted in a "
                              "NULL pointer"),
              std::string::npos);
}

TEST_F(aiEntityModifyTest, KnowledgeFieldsOfTheComplexRecord)
{
    AddEntity(aiEntityType_ComplexAIAircraft);
    AddEntity(aiEntityType_SimpleAIAircraft);
    aiEntityManager& manager = Build();
    void* knowledge = aiEntity_GetKnowledgeData(*manager.GetEntity(0));
    ASSERT_NE(knowledge, nullptr);
    // Starts from an empty attacker table, so that the first recorded attacker lands in the first
    // record, which is the one read below.
    aiAttackerTable_Clear(&At<aiAttackerRecord>(knowledge, kAttackers));

    aiEntityModify::GainConedTarget(5, 0);
    aiEntityModify::GainConedTarget(6, 0);
    // Two gains and one loss leave a count of 1. The first argument is the other entity of the
    // pair; the counter that changes belongs to the second, entity 0.
    aiEntityModify::LoseConedTarget(5, 0);
    EXPECT_EQ(At<int32_t>(knowledge, kConed), 1);
    EXPECT_EQ(manager.GetEntity(0)->GetConedTargetCount(), 0); // the aircraft class answers it

    aiEntityModify::SetKnowledgeFlags(0, 0x81);
    // Setting 0x81 and then clearing 0x1 leaves 0x80, which shows that clearing removes just the
    // bits given.
    aiEntityModify::ClearKnowledgeFlags(0, 0x1);
    EXPECT_EQ(At<uint32_t>(knowledge, kFlags), 0x80u);
    aiEntityModify::SetDogfightValue(0, 2.5f);
    EXPECT_EQ(At<float>(knowledge, kDogfight), 2.5f);

    aiEntityModify::RecordAttacker(0, 9);
    EXPECT_EQ(At<aiAttackerRecord>(knowledge, kAttackers).id, 9);
    // Removing the attacker puts -1 back as the id, the mark of an empty record.
    aiEntityModify::RemoveAttacker(0, 9);
    EXPECT_EQ(At<aiAttackerRecord>(knowledge, kAttackers).id, -1);

    // The simple record has the attacker table but no coned counter: left alone, logged.
    void* simple = aiEntity_GetKnowledgeData(*manager.GetEntity(1));
    ASSERT_NE(simple, nullptr);
    // The whole simple record is copied, because an operation that used the complex layout's
    // offsets on it could change an unrelated field.
    std::vector<uint8_t> before(aiComponentSize_aiKnowledgeSimple);
    std::memcpy(before.data(), simple, before.size());
    twLogCapture log;
    aiEntityModify::GainConedTarget(5, 1);
    EXPECT_NE(log.Text().find("GainConedTarget(1)"), std::string::npos);
    EXPECT_EQ(std::memcmp(before.data(), simple, before.size()), 0);
    aiEntityModify::LoseConedTarget(5, 1);
    EXPECT_EQ(std::memcmp(before.data(), simple, before.size()), 0);
}

TEST_F(aiEntityModifyTest, FlightPhysicsStateBitsAndTokens)
{
    AddEntity(aiEntityType_ComplexAIAircraft);
    AddEntity(aiEntityType_Building);
    aiEntityManager& manager = Build();
    // The component comes back as an untyped pointer. Treating it as flight physics is right for
    // entity 0, an aircraft, but not for the building at id 1.
    aiFlightPhysics* flight = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*manager.GetEntity(0)));
    ASSERT_NE(flight, nullptr);

    aiEntityModify::SetFlightFlags(0, 0x9);
    // Setting 0x9 and clearing 0x1 leaves 0x8, so the higher bit survives.
    aiEntityModify::ClearFlightFlags(0, 0x1);
    EXPECT_EQ(flight->m_flightFlags, 0x8);
    aiEntityModify::SetMinimumSpeedOverride(0, -1, 0.8f);
    EXPECT_EQ(flight->m_minSpeed, -1.0f);
    aiEntityModify::SetPhysicsStateBits(0, 0x3);
    // State bits add up over calls: 0x3 and then 0x4 give 0x7. The check masks the low three bits
    // because the word may hold other data above them.
    aiEntityModify::SetPhysicsStateBits(0, 0x4);
    EXPECT_EQ(flight->m_common.m_entityWord & 0x7u, 0x7u);

    // The limits are for a strength of 1 and apply to either direction, hence the absolute values.
    // A jolt that did nothing would also stay within them, so the last check requires a nonzero
    // angle.
    aiEntityModify::Jolt(0, 1.0f);
    EXPECT_LE(std::fabs(flight->m_joltOffset.x), 0.01f);
    EXPECT_LE(std::fabs(flight->m_joltOffset.y), 0.03f);
    EXPECT_LE(std::fabs(flight->m_joltAngles.x), 0.4f);
    EXPECT_LE(std::fabs(flight->m_joltAngles.y), 0.2f);
    EXPECT_NE(flight->m_joltAngles.x, 0.0f);

    // A building has no flight physics: left alone.
    aiPhysics* building = Physics(*manager.GetEntity(1));
    const uint32_t word = building->m_entityWord;
    aiEntityModify::SetFlightFlags(1, 0x1);
    EXPECT_EQ(building->m_entityWord, word);

    // Tokens: the defend slots of the Tokens record; only the first maximum holders count.
    aiTokens* tokens = static_cast<aiTokens*>(aiEntity_GetTokensData(*manager.GetEntity(1)));
    ASSERT_NE(tokens, nullptr);
    // Sets the defend maximum to one holder, so index 0 of the holders on this entity counts and
    // index 1 does not.
    aiTokens_InitialiseWith(*tokens, 1, 0, 1);
    tokens->held[aiTokenType_Defend][1] = 4; // defend token held on entity 4
    tokens->onMe[aiTokenType_Defend][0] = 6;
    tokens->onMe[aiTokenType_Defend][1] = 7; // past the maximum
    // Tokens this entity holds on others are found at index 1 too, so the maximum does not limit
    // this search. The entry becomes the empty mark.
    aiEntityModify::DropHeldToken(1, 1, 4);
    EXPECT_EQ(tokens->held[aiTokenType_Defend][1], aiTokens_Empty);
    // Entity 7 sits past the maximum and stays. Entity 6 at index 0 is then found and cleared.
    aiEntityModify::DropTokenHolder(1, 1, 7);
    EXPECT_EQ(tokens->onMe[aiTokenType_Defend][1], 7u);
    aiEntityModify::DropTokenHolder(1, 1, 6);
    EXPECT_EQ(tokens->onMe[aiTokenType_Defend][0], aiTokens_Empty);
    aiEntityModify::DropHeldToken(1, 2, 4);  // no such kind
}

TEST_F(aiEntityModifyTest, PointAtFacesThePointUnlessItIsHere)
{
    AddEntity(aiEntityType_ComplexVehicle);
    aiEntityManager& manager = Build();
    aiEntity& entity = *manager.GetEntity(0);
    aiEntityModify::PointAt(0, maVector3D(10.0f, 0.0f, 0.0f));
    const maVector3D forward = entity.GetForwardVector();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    const maQuaternion before = entity.GetOrientation();
    // The target is the entity's own position, which gives no direction to face, so the
    // orientation must stay as the first call left it.
    aiEntityModify::PointAt(0, entity.GetPosition());
    EXPECT_EQ(entity.GetOrientation().w, before.w);
    EXPECT_EQ(entity.GetOrientation().y, before.y);
}

// The escort orders fly the entity in formation (message 6) on the escorted squad's leader: by
// an offset from its own place in its own squad, or at an escort slot of the escorted squad.
TEST_F(aiEntityModifyTest, EscortOrdersNameTheEscortedSquadsLeader)
{
    for (int32_t i = 0; i < 4; ++i)
        AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    // Removes a manager that may already exist, so that the new one has the three squads indexed
    // below.
    aiSquadManager::DestroyInstance();
    aiSquadManager& squads = *aiSquadManager::CreateInstance(3u);
    aiSquad& escorted = *squads.GetSquadByIndex(0);
    escorted.m_squadId = 40;
    escorted.m_formationType = aiFormationType_V;
    // The first member leads the squad, so entity 0 is the leader whose id the messages below must
    // carry.
    const int32_t escortedIds[] = {0, 1};
    escorted.SetMembers(escortedIds, 2);
    aiSquad& own = *squads.GetSquadByIndex(1);
    own.m_squadId = 41;
    own.m_formationType = aiFormationType_FingerFour;
    // The order sets the places: entity 3 holds place 0 and entity 2 place 1. Listing them out of
    // id order shows that the place counts and not the id.
    const int32_t ownIds[] = {3, 2};
    own.SetMembers(ownIds, 2);
    squads.GetSquadByIndex(2)->m_squadId = 42; // no members: no leader

    // Returns the first queued message and empties the queue, so that the next order lands in slot
    // 0 again. An empty message, with type 0, means that nothing was sent.
    auto first = [&](int32_t id) {
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*manager.GetEntity(id));
        aiEntityMessage message = queue != nullptr ? queue->slots[0] : aiEntityMessage{};
        if (aiEntityMessageQueue* writable = aiMessagingRights_GetMessageQueue(*manager.GetEntity(id)))
            *writable = aiEntityMessageQueue{};
        return message;
    };

    // Entity 2 holds place 1 of its own squad: that slot's offset plus the priority's offset.
    aiEntityModify::SendEscortFormationMove(2, 40, maVector3D(0.0f, 60.0f, -120.0f));
    // Expected offset: the slot of place 1 in the entity's own formation, with its own squad's
    // spacing, plus the offset passed in. For y that is 60 plus the slot's y, and for z it is -120
    // plus the slot's z.
    const maVector3D place = aiFormation_GetSlotOffset(aiFormationType_FingerFour, 1, own.LeaderSpacing(), false);
    aiEntityMessage message = first(2);
    EXPECT_EQ(message.type, 6);
    EXPECT_EQ(message.senderId, 0);
    EXPECT_EQ(message.otherId, -1);
    EXPECT_FLOAT_EQ(message.offset[0], place.x);
    EXPECT_FLOAT_EQ(message.offset[1], 60.0f + place.y);
    EXPECT_FLOAT_EQ(message.offset[2], -120.0f + place.z);
    EXPECT_EQ(message.value0, -1.0f);
    EXPECT_EQ(message.value1, 10.0f);
    EXPECT_EQ(message.value2, 50.0f);
    // The unit type is that of entity 2, which receives the order, not that of the leader it flies
    // on.
    EXPECT_EQ(message.integer0, int32_t(manager.GetEntity(2)->GetUnitType()));

    // An escort slot of squad 40: after its two members, plus entity 2's place in its own squad.
    aiEntityModify::SendEscortSlotMove(2, 40, 1);
    const maVector3D slot = escorted.GetEscortSlotOffset(2, 1);
    message = first(2);
    EXPECT_EQ(message.type, 6);
    EXPECT_EQ(message.senderId, 0);
    EXPECT_FLOAT_EQ(message.offset[0], slot.x);
    EXPECT_FLOAT_EQ(message.offset[2], slot.z);

    // No leader, or no such squad: reported, nothing sent.
    for (int32_t squadId : {42, 77})
    {
        twLogCapture log;
        aiEntityModify::SendEscortFormationMove(2, squadId, maVector3D(0.0f, 0.0f, 0.0f));
        aiEntityModify::SendEscortSlotMove(2, squadId, 0);
        EXPECT_NE(log.Text().find("SendEscort"), std::string::npos) << squadId;
        EXPECT_EQ(first(2).type, 0) << squadId;
    }
    // Destroyed here because the squads refer to entities of this test alone.
    aiSquadManager::DestroyInstance();
}
