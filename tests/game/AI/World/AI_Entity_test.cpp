/*
 * Checks what a bare aiEntity answers and what entities built through a manager answer. The first
 * tests construct an entity directly, set its public fields and compare the results of its virtual
 * and naming methods, so they need no game state. The later ones add entities through
 * LifeCycleTest, call Build, and then steer the outcome through game state, smoke effects or ace
 * kill state. Much of it is table driven, with the expected result beside the inputs. The network
 * and naming settings outlive an entity, so their tests put them back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI_EntityLifeCycleTestSupport.h"

namespace
{
// Compares raw bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different
// here.
bool SameMatrix(const maMatrix4x4& a, const maMatrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// An entity whose unit type is chosen by the test.
class UnitEntity : public aiEntity
{
public:
    aiUnitType GetUnitType() const override { return unit; }
    aiUnitType unit = aiUnitType_Unknown;
};
} // namespace

TEST(aiEntityBase, VirtualOperationsAnswerTheirBaseBehaviours)
{
    aiEntity entity;
    entity.damageScale = 0.75f;
    entity.maxHealth = 80.0f;
    entity.initialHealth = 60.0f;
    const evEvent_DamageEffect damage(-1, 0, 5.0f);
    struct Case
    {
        const char* operation;
        // The lambdas capture the entity by reference and run in the loop after the table, so they
        // see the field values set above.
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"GetObjectType", [&] { return std::strcmp(entity.GetObjectType()->GetTypeName(), "aiEntity") == 0; }},
        {"GetDamageScale", [&] { return entity.GetDamageScale() == 0.75f; }},
        {"GetForwardVector",
         [&] {
             const maVector3D f = entity.GetForwardVector();
             return f.x == 0.0f && f.y == 0.0f && f.z == 1.0f;
         }},
        {"GetModelScale", [&] { return entity.GetModelScale() == 1.0f; }},
        {"GetInitialHealth", [&] { return entity.GetInitialHealth() == 60.0f; }},
        {"GetMaxHealth", [&] { return entity.GetMaxHealth() == 80.0f; }},
        {"GetUnitType", [&] { return entity.GetUnitType() == aiUnitType_Unknown; }},
        {"GetConedTargetCount", [&] { return entity.GetConedTargetCount() == 0; }},
        {"GetPrimaryWeaponGroup", [&] { return entity.GetPrimaryWeaponGroup() == nullptr; }},
        {"GetSelectedWeaponGroup", [&] { return entity.GetSelectedWeaponGroup() == nullptr; }},
        {"GetWeaponGroup", [&] { return entity.GetWeaponGroup(0) == nullptr; }},
        {"FindWeaponGroupOfKind", [&] { return entity.FindWeaponGroupOfKind(1) == nullptr; }},
        {"GetWeaponGroupCount", [&] { return entity.GetWeaponGroupCount() == 0; }},
        {"GetWeaponPointCount", [&] { return entity.GetWeaponPointCount(0) == 0; }},
        {"GetWeaponPointTransform",
         [&] { return SameMatrix(entity.GetWeaponPointTransform(0, 0), maMatrix4x4_Identity); }},
        {"IsWeaponPointUsable", [&] { return !entity.IsWeaponPointUsable(0, 0); }},
        {"IsInvulnerable", [&] { return !entity.IsInvulnerable(); }},
        {"GetLethalDamageScale", [&] { return entity.GetLethalDamageScale() == 1.0f; }},
        {"IsOnGround", [&] { return !entity.IsOnGround(); }},
        {"GetModelMatrix", [&] { return SameMatrix(entity.GetModelMatrix(), entity.GetWorldMatrix()); }},
        {"PickDeathType", [&] { return entity.PickDeathType(damage) == 0; }},
        {"IgnoresDamage", [&] { return !entity.IgnoresDamage(damage); }},
        {"FindRespawnPoint", [&] { return entity.FindRespawnPoint() == -1; }},
        {"IsActive without a manager", [&] { return !entity.IsActive(); }},
        {"GetPrototype of no clone", [&] { return entity.GetPrototype() == &entity; }},
        {"GetHealthScale outside network games", [&] { return entity.GetHealthScale() == 1.0f; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.operation;

    // Operations that do nothing leave the entity as it was.
    entity.BindWeaponGroups();
    entity.UpdateWeaponFiring(nullptr);
    entity.AllocateModelInstance();
    entity.DeallocateModelInstance();
    entity.OnCheckpointRestored();
    entity.OnPositionChanged(true);
    entity.OnRespawn(evEvent_EntityRespawn());
    // Health stays at 0 although initialHealth is 60, so the respawn call above does not refill it
    // in the base class.
    EXPECT_EQ(entity.m_stateFlags, 0u);
    EXPECT_EQ(entity.currentHealth, 0.0f);
    EXPECT_EQ(entity.m_prototype, -1);
    EXPECT_EQ(entity.m_occupancyId, aiEntity_NoOccupancy);
    EXPECT_EQ(entity.m_componentSlot, -1);

    // The table above showed this same damage being accepted; the dying flag alone turns the
    // answer round.
    entity.m_stateFlags = aiEntityFlag_Dying;
    EXPECT_TRUE(entity.IgnoresDamage(damage));
}

// IsOnGround follows the virtual GetUnitType, which UnitEntity overrides, so one object can run
// through the whole table. Ships, trains and landmarks count as not on the ground, the same as
// aircraft.
TEST(aiEntityBase, OnGroundByUnitType)
{
    struct Case
    {
        aiUnitType unit;
        bool onGround;
    };
    const Case cases[] = {
        {aiUnitType_Unknown, false},    {aiUnitType_Fighter, false},     {aiUnitType_FighterBomber, false},
        {aiUnitType_DiveBomber, false}, {aiUnitType_Bomber, false},      {aiUnitType_Building, true},
        {aiUnitType_LandMark, false},   {aiUnitType_Car, true},          {aiUnitType_Train, false},
        {aiUnitType_FlakGun, true},     {aiUnitType_Spotlight, true},    {aiUnitType_AATurret, true},
        {aiUnitType_Ship, false},       {aiUnitType_LittlePeople, true}, {aiUnitType_NightFighter, false},
    };
    UnitEntity entity;
    for (const Case& c : cases)
    {
        entity.unit = c.unit;
        EXPECT_EQ(entity.IsOnGround(), c.onGround) << k_aiUnitTypeNames[c.unit];
    }
}

TEST(aiEntityBase, DisplayNameFallsBackToUnknownTargetWithIdsOutsideRetail)
{
    aiEntity entity;
    entity.entityID = 3;
    entity.m_placementID = 7;
    entity.type = aiEntityType_Building;
    // 0 forces the ids into the fallback text and 1 forces them out. The setting belongs to no
    // entity, hence the call with -1 at the end, so that later tests do not inherit the 1.
    aiEntity_ForceRetailNames(0);
    EXPECT_STREQ(entity.GetDisplayName().c_str(), "Unknown Target [eID=3 pID=7]");
    aiEntity_ForceRetailNames(1);
    EXPECT_STREQ(entity.GetDisplayName().c_str(), "Unknown Target");
    entity.entityName = crString("Hangar 4");
    EXPECT_STREQ(entity.GetDisplayName().c_str(), "Hangar 4");
    aiEntity_ForceRetailNames(-1);
}

TEST(aiEntityBase, HealthFractionIsClampedAndZeroWithoutMaximum)
{
    struct Case
    {
        float health;
        float maximum;
        float fraction;
    };
    // 150 of 100 would be 1.5 and is cut to 1, and -5 of 100 is raised to 0. A maximum of 0 or
    // below gives 0 whatever the health: 10 of -4 is not -2.5.
    const Case cases[] = {
        {150.0f, 100.0f, 1.0f}, {-5.0f, 100.0f, 0.0f}, {50.0f, 100.0f, 0.5f},
        {10.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 0.0f},    {10.0f, -4.0f, 0.0f},
    };
    aiEntity entity;
    for (const Case& c : cases)
    {
        entity.currentHealth = c.health;
        entity.maxHealth = c.maximum;
        EXPECT_EQ(entity.GetHealthFraction(), c.fraction) << c.health << " of " << c.maximum;
    }
}

// The prefix is the three characters CS_ at the start of the name. "Cs_" with nothing after it
// still counts, "CS" is one character short, and "pilot_CS_" has it in the wrong place.
TEST(aiEntityBase, CutscenePrefixIgnoresCase)
{
    aiEntity entity;
    for (const char* name : {"CS_pilot", "cs_Bomber", "Cs_"})
    {
        entity.SetName(name);
        EXPECT_TRUE(entity.HasCutscenePrefix()) << name;
    }
    for (const char* name : {"pilot_CS_", "C_S", "CS"})
    {
        entity.SetName(name);
        EXPECT_FALSE(entity.HasCutscenePrefix()) << name;
    }
}

class aiEntityHealthScale : public LifeCycleTest
{
};

TEST_F(aiEntityHealthScale, NetworkModifiersScaleOnlyThePlayersAircraft)
{
    aiEntity* player = AddEntity(aiEntityType_PlayerAircraft);
    aiEntity* other = AddEntity(aiEntityType_ComplexAIAircraft);
    meGameState* state = meGameState::GetInstance();
    state->SetPlayerEntityId(0);
    Build();
    struct Case
    {
        bool network;
        uint32_t modifiers;
        float playerScale;
    };
    // Bit 0x1 halves, 0x2 doubles, 0x4 gives 4 and 0x8 gives 10. Factors do not multiply: 0x6 sets
    // the bits for 2 and 4 and yields 2, not 8. Bit 0x10 has no effect on health, and outside a
    // network game even 0x1 leaves the scale at 1.
    const Case cases[] = {
        {false, 0x1, 1.0f}, {true, 0x0, 1.0f}, {true, 0x1, 0.5f}, {true, 0x2, 2.0f},
        {true, 0x4, 4.0f},  {true, 0x8, 10.0f}, {true, 0x6, 2.0f}, {true, 0x10, 1.0f},
    };
    for (const Case& c : cases)
    {
        state->SetNetworkGame(c.network);
        aiNetwork_ClearModifiers();
        aiNetwork_SetModifiersEnabled(true);
        for (int32_t bit = 0; bit < 32; ++bit)
            aiNetwork_SetModifier(bit, (c.modifiers >> bit & 1u) != 0);
        EXPECT_EQ(player->GetHealthScale(), c.playerScale) << c.network << " " << c.modifiers;
        // The scale carries over into the starting health: with 0x8 the player begins at 1000
        // instead of 100.
        EXPECT_EQ(player->GetInitialHealth(), 100.0f * c.playerScale);
        EXPECT_EQ(other->GetHealthScale(), 1.0f);
    }
    state->SetNetworkGame(false);
    aiNetwork_ClearModifiers();
}

class aiEntitySmoke : public LifeCycleTest
{
};

TEST_F(aiEntitySmoke, LevelsOutsideZeroToSevenOnlyReport)
{
    AddEntity(aiEntityType_ComplexAIAircraft)->m_placementID = 12;
    aiEntityManager& manager = Build();
    gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(0);
    aiEntity& entity = *manager.GetEntity(0);

    entity.ApplySmoke(3);
    EXPECT_EQ(handler->GetSmoke(), 3);
    EXPECT_TRUE(Reports().empty());

    // 8 is the first level above the range. The handler keeps the 3 set before, and the report
    // names the placement ID 12, not the entity's index 0.
    entity.ApplySmoke(8);
    EXPECT_EQ(handler->GetSmoke(), 3);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_TRUE(Reported("<script> aiEntity::Smoke(12, 8) - smokiness out of range (0-7 values only)\n"));

    entity.ApplySmoke(-1);
    EXPECT_EQ(handler->GetSmoke(), 3);
    EXPECT_EQ(Reports().size(), 2u);

    // 0 is a valid level that switches the smoke off, unlike the rejected values, which leave it
    // running.
    entity.ApplySmoke(0);
    EXPECT_FALSE(handler->HasSmoke());
}

class aiEntityIgnoresDamage : public LifeCycleTest
{
};

TEST_F(aiEntityIgnoresDamage, AceKillShieldsHighlightedEntitiesAndThePlayer)
{
    AddEntity(aiEntityType_PlayerAircraft);
    AddEntity(aiEntityType_ComplexAIAircraft);
    AddEntity(aiEntityType_ComplexAIAircraft);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager& manager = Build();
    aiAceKillZoneManager& aceKill = *aiAceKillZoneManager::CreateInstance();
    aceKill.highlighted.push_back(1);

    evEvent_DamageEffect plain(-1, 1, 5.0f);
    evEvent_DamageEffect aceKillHit = plain;
    aceKillHit.m_flags = evDamageFlag_AceKill;
    struct Case
    {
        int32_t state;
        int32_t entity;
        const evEvent_DamageEffect* damage;
        bool ignored;
    };
    // State 2 shields the highlighted entity 1 from plain damage but lets a hit flagged as ace
    // kill through. State 3 shields the player even from a flagged hit. The rows for states 0, 1
    // and 4 expect no shield, and in state 0 entity 1 is exposed although it is highlighted.
    const Case cases[] = {
        {0, 1, &plain, false}, {1, 0, &plain, false},     {2, 1, &plain, true},
        {2, 1, &aceKillHit, false}, {3, 0, &aceKillHit, true}, {4, 2, &plain, false},
    };
    for (const Case& c : cases)
    {
        aceKill.state = c.state;
        EXPECT_EQ(manager.GetEntity(c.entity)->IgnoresDamage(*c.damage), c.ignored)
            << "state " << c.state << " entity " << c.entity;
    }
    aiAceKillZoneManager::DestroyInstance();
}
