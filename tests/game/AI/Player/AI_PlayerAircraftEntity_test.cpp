// The player's aircraft: recharge, spawn protection, checkpoint invulnerability and state,
// manoeuvres, threat directions and forced follow.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Core/CO_TimeManager.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"
#include "Metagame/Simulation/ME_Difficulty.h"

namespace
{
// Each test starts with a difficulty record that recharges 10 health a second and with manoeuvres
// enabled, both placed in the shared game state. A test that installs its own record or turns on
// the network game relies on TearDown to take them out again. Save and Load push the aircraft
// through the same SerialiseState, so tests can compare bytes and state.
class PlayerAircraftTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        gfxHUDManager::CreateInstance();
        gfxCamera_ResetBlends();
        // Static because the game state is handed its address, which must stay valid after SetUp
        // returns. The assignment below resets it to defaults for each test, as the static itself
        // is constructed once.
        static meDifficulty difficulty;
        difficulty = meDifficulty();
        difficulty.PlayerHealthRechargeRate = 10.0f;
        meGameState::GetInstance()->SetDifficultyRecord(&difficulty);
        meGameState::GetInstance()->SetManoeuvresEnabled(true);
    }
    void TearDown() override
    {
        // Drops the pointer to the record before the base fixture tears down. The HUD manager goes
        // last, so it still exists during that teardown.
        meGameState::GetInstance()->SetDifficultyRecord(nullptr);
        meGameState::GetInstance()->SetNetworkGame(false);
        LifeCycleTest::TearDown();
        gfxHUDManager::DestroyInstance();
    }

    // Runs SerialiseState twice: once to measure, once to write into a buffer of exactly that
    // size. The player must not change between the two passes, or the size would no longer fit.
    static std::vector<uint8_t> Save(aiPlayerAircraftEntity& player)
    {
        utlSerialSizer sizer;
        player.SerialiseState(sizer);
        std::vector<uint8_t> bytes(sizer.GetSize());
        utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
        player.SerialiseState(saver);
        EXPECT_FALSE(saver.HasFailed());
        return bytes;
    }
    // The serialiser passed in decides the direction, so this call overwrites the player. It makes
    // no check for failure; tests that expect a rejection build their own loader.
    static void Load(aiPlayerAircraftEntity& player, const std::vector<uint8_t>& bytes)
    {
        utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
        player.SerialiseState(loader);
    }
};

TEST_F(PlayerAircraftTest, HitAtThirtyPercentRechargesToTheNextQuarterAfterFiveSecondsOfPeace)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    ASSERT_FLOAT_EQ(player->GetMaxHealth(), 100.0f);

    // With -1 as the source the full amount is taken: 100 - 70 = 30. The hit also starts the wait
    // for recharging.
    player->TakeDamage(evEvent_DamageEffect(-1, player->GetId(), 70.0f));
    ASSERT_FLOAT_EQ(player->currentHealth, 30.0f);
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Waiting);

    // Five seconds are not yet more than five.
    for (int32_t i = 0; i < 5; ++i)
        player->UpdateHealthRecharge(1.0f);
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Waiting);
    EXPECT_FLOAT_EQ(player->currentHealth, 30.0f);

    // The wait is now 5.5 s, past the limit. The target is the next quarter of maximum health
    // above 30, which is 50. This step only changes the state; health starts rising with the next
    // one.
    player->UpdateHealthRecharge(0.5f);
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Recharging);
    EXPECT_FLOAT_EQ(player->m_rechargeTarget, 50.0f);

    // 10 per second: 1.5 s overshoots the target, which is where health stops.
    player->UpdateHealthRecharge(1.5f);
    // 30 + 1.5 s * 10 = 45, still short of 50.
    EXPECT_FLOAT_EQ(player->currentHealth, 45.0f);
    player->UpdateHealthRecharge(1.5f);
    // 45 + 15 would be 60, so health is set to the target itself, which is why the comparison can
    // be exact.
    EXPECT_EQ(player->currentHealth, 50.0f);
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Idle);
    // Twenty more seconds without a hit do not start a climb to 75: once a quarter is reached the
    // recharge stays idle.
    for (int32_t i = 0; i < 20; ++i)
        player->UpdateHealthRecharge(1.0f);
    EXPECT_EQ(player->currentHealth, 50.0f);

    // A hit while recharging starts the wait again.
    player->m_rechargeState = aiPlayerRechargeState_Recharging;
    player->TakeDamage(evEvent_DamageEffect(-1, player->GetId(), 1.0f));
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Waiting);
    EXPECT_EQ(player->m_rechargeTimer, 0.0f);

    // Without the difficulty's switch nothing recharges.
    static meDifficulty off;
    off = meDifficulty();
    off.PlayerHealthRechargeRate = 0.0f;
    meGameState::GetInstance()->SetDifficultyRecord(&off);
    // The hit above left the state at Waiting with its timer at 0, so 20 s would be ample to start
    // recharging if the rate were not 0.
    for (int32_t i = 0; i < 20; ++i)
        player->UpdateHealthRecharge(1.0f);
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Waiting);
}

TEST_F(PlayerAircraftTest, NetworkSpawnProtectionDropsAircraftDamageButNotFlak)
{
    aiPlayerAircraftEntity* player = AddPlayer(aiTeam_Allies);
    aiPlayerAircraftEntity* other = AddPlayer(aiTeam_Hostile);
    aiEntity* flak = AddEntity(aiEntityType_FlakGun);
    flak->team = aiTeam_Hostile;
    Build();
    meGameState::GetInstance()->SetNetworkGame(true);
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());

    struct Case
    {
        float now;
        float playerRespawn;
        float otherRespawn;
        const aiEntity* source;
        bool applied;
    };
    // Times are in seconds. Three seconds after a respawn protects and six does not; where between
    // them it ends is not pinned here. In the last case both aircraft are inside the protected
    // time, so only the kind of source lets the damage through.
    const Case cases[] = {
        {103.0f, 100.0f, 0.0f, other, false}, // this player respawned 3 s ago
        {103.0f, 0.0f, 100.0f, other, false}, // the attacker respawned 3 s ago
        {106.0f, 100.0f, 0.0f, other, true},  // protection over
        {103.0f, 100.0f, 100.0f, flak, true}, // flak is never dropped
    };
    for (const Case& c : cases)
    {
        // Full health before each case, so that a drop can only come from this case's hit.
        player->currentHealth = 100.0f;
        // Respawn stamps are in microseconds while the network clock is set in seconds: 100 s
        // becomes 100000000.
        player->m_respawnStamp = uint64_t(c.playerRespawn * 1e6);
        other->m_respawnStamp = uint64_t(c.otherRespawn * 1e6);
        ngTimeManager::SetNetworkTime(c.now);
        player->TakeDamage(evEvent_DamageEffect(c.source->GetId(), player->GetId(), 10.0f));
        EXPECT_EQ(player->currentHealth < 100.0f, c.applied) << "at " << c.now << " from " << c.source->GetId();
    }
    meGameState::GetInstance()->SetNetworkGame(false);

    // Outside network games there is no protection.
    player->currentHealth = 100.0f;
    // One second after the respawn, well inside the time that protects in a network game.
    player->m_respawnStamp = uint64_t(100.0 * 1e6);
    ngTimeManager::SetNetworkTime(101.0f);
    player->TakeDamage(evEvent_DamageEffect(other->GetId(), player->GetId(), 10.0f));
    EXPECT_LT(player->currentHealth, 100.0f);
}

TEST_F(PlayerAircraftTest, EnemyDamageIsScaledUnlessItCameFromTheNetwork)
{
    aiPlayerAircraftEntity* player = AddPlayer(aiTeam_Allies);
    aiEntity* enemy = AddEntity(aiEntityType_FlakGun);
    enemy->team = aiTeam_Hostile;
    Build();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    static meDifficulty difficulty;
    difficulty = meDifficulty();
    difficulty.DamageToPlayerMultiplier = 0.5f;
    meGameState::GetInstance()->SetDifficultyRecord(&difficulty);

    player->TakeDamage(evEvent_DamageEffect(enemy->GetId(), player->GetId(), 20.0f));
    // The multiplier of 0.5 turns 20 into 10, so health goes from 100 to 90.
    EXPECT_FLOAT_EQ(player->currentHealth, 90.0f);
    EXPECT_EQ(gfxHUDManager::GetInstance()->GetDamageSource(), enemy->GetId());

    evEvent_DamageEffect fromNetwork(enemy->GetId(), player->GetId(), 20.0f);
    // The flag makes the damage count as it stands: 90 - 20 = 70, where scaling would have left
    // 80.
    fromNetwork.m_flags |= evDamageFlag_FromNetwork;
    player->TakeDamage(fromNetwork);
    EXPECT_FLOAT_EQ(player->currentHealth, 70.0f);
}

TEST_F(PlayerAircraftTest, CheckpointLoadGivesTwoSecondsOfInvulnerability)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    player->currentHealth = 60.0f;
    // A recharge in progress with a target of 75, so that the resets checked after loading have
    // something to clear.
    player->m_rechargeState = aiPlayerRechargeState_Recharging;
    player->m_rechargeTarget = 75.0f;
    if (!player->IsActive())
    {
        ASSERT_TRUE(player->Activate());
    }
    // Loading the player's own bytes keeps health at 60, so what changes below comes from the act
    // of reading.
    Load(*player, Save(*player));

    EXPECT_TRUE(player->IsInvulnerable());
    EXPECT_EQ(player->m_rechargeState, aiPlayerRechargeState_Idle);
    EXPECT_EQ(player->m_rechargeTarget, 0.0f);
    player->TakeDamage(evEvent_DamageEffect(-1, player->GetId(), 30.0f));
    EXPECT_EQ(player->currentHealth, 60.0f);

    // Uses 1.5 s of the two seconds, so the next hit is still ignored.
    player->UpdatePlayer(1.5f);
    EXPECT_TRUE(player->IsInvulnerable());
    player->TakeDamage(evEvent_DamageEffect(-1, player->GetId(), 30.0f));
    EXPECT_EQ(player->currentHealth, 60.0f);

    // Brings the total to exactly 2 s, and that is enough to end the invulnerability. The recharge
    // wait differs: there, exactly five seconds is not yet enough.
    player->UpdatePlayer(0.5f);
    EXPECT_FALSE(player->IsInvulnerable());
    player->TakeDamage(evEvent_DamageEffect(-1, player->GetId(), 30.0f));
    EXPECT_FLOAT_EQ(player->currentHealth, 30.0f);
}

// The player's gear comes up at 0.25 a second once airborne and past the take-off watch; on the
// ground or while watching for the take-off speed it stays down.
TEST_F(PlayerAircraftTest, TheLandingGearRetractsOnlyWhenAirborneAfterTakeOff)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    auto* flight = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*player));
    ASSERT_NE(flight, nullptr);
    struct Case
    {
        bool onGround;
        uint8_t watch;
        float start;
        float step;
        float after;
    };
    // A gear value of 1 is down and 0 is up. One second takes off 0.25, so 1 becomes 0.75, while
    // 0.1 would become -0.15 and is held at 0.
    const Case cases[] = {
        {true, 0, 1.0f, 1.0f, 1.0f},   // on the ground
        {false, 1, 1.0f, 1.0f, 1.0f},  // still lifting off
        {false, 0, 1.0f, 1.0f, 0.75f}, // airborne
        {false, 0, 0.1f, 1.0f, 0.0f},  // stops at up
        {false, 0, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // All cases share one aircraft, so the flag has to be cleared as well as set, or the first
        // case would keep the later ones on the ground.
        if (c.onGround)
            flight->m_flightFlags |= aiFlightFlag_OnGround;
        else
            flight->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);
        player->m_takeOffWatch = c.watch;
        player->SetLandingGearValue(c.start);
        player->RetractLandingGear(c.step);
        EXPECT_FLOAT_EQ(player->GetLandingGearValue(), c.after) << c.onGround << " " << int32_t(c.watch) << " " << c.start;
    }
    // Four seconds of frames bring it from down to up.
    player->SetLandingGearValue(1.0f);
    // 120 frames of 1/30 s at 0.25 a second add up to 1. It relies on the last case having left
    // the aircraft airborne with no take-off watch, and the tolerance covers the rounding of 120
    // small steps.
    for (int32_t frame = 0; frame < 120; ++frame)
        player->RetractLandingGear(1.0f / 30.0f);
    EXPECT_NEAR(player->GetLandingGearValue(), 0.0f, 1e-5f);
}

TEST_F(PlayerAircraftTest, OnlyAnAirborneNonBomberWithoutAManoeuvreCanStartOne)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    auto* flight = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*player));
    ASSERT_NE(flight, nullptr);
    // The starting point in which nothing forbids a manoeuvre. Below, each condition is broken
    // alone and put back, so each refusal has a single cause.
    EXPECT_TRUE(player->CanStartManoeuvre());

    player->m_unitType = aiUnitType_Bomber;
    EXPECT_FALSE(player->CanStartManoeuvre());
    player->m_unitType = aiUnitType_Fighter;

    flight->m_flightFlags |= aiFlightFlag_OnGround;
    EXPECT_FALSE(player->CanStartManoeuvre());
    flight->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);

    meGameState::GetInstance()->SetManoeuvresEnabled(false);
    EXPECT_FALSE(player->CanStartManoeuvre());
    meGameState::GetInstance()->SetManoeuvresEnabled(true);

    // Besides blocking another start, a manoeuvre switches the HUD to letterbox and blends the
    // camera to the manoeuvre manipulator.
    player->StartManoeuvre(aiPlayerManoeuvre_RollLeft);
    EXPECT_FALSE(player->CanStartManoeuvre());
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_ManoeuvreManipulator);
    EXPECT_FLOAT_EQ(gfxCamera_GetLastBlend().factor, 0.2f);
    // A second start changes nothing.
    player->StartManoeuvre(aiPlayerManoeuvre_Immelmann);
    // The Immelmann asked for second neither replaces the roll nor adds its own heat, so the heat
    // is still the roll's 3.
    EXPECT_EQ(player->m_manoeuvre, aiPlayerManoeuvre_RollLeft);
    EXPECT_EQ(player->m_warSpeedHeat, 3.0f);
}

TEST_F(PlayerAircraftTest, ManoeuvresHeatTheEngineWhichDoesNotCoolMeanwhile)
{
    // Manoeuvres step with the player's local time step.
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
    // The constants must be initialised before the time manager publishes the step into them; the
    // end of the test takes both down in reverse order.
    coTimeManager::CreateInstance()->PublishConstants(0.1f);
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    struct Case
    {
        int32_t kind;
        float heat;
    };
    const Case cases[] = {{aiPlayerManoeuvre_BreakLeft, 3.0f},  {aiPlayerManoeuvre_BreakRight, 3.0f},
                          {aiPlayerManoeuvre_RollLeft, 3.0f},   {aiPlayerManoeuvre_RollRight, 3.0f},
                          {aiPlayerManoeuvre_Immelmann, 5.0f}, {aiPlayerManoeuvre_SplitS, 5.0f}};
    for (const Case& c : cases)
    {
        // Starts each kind from cold, so the heat read afterwards is what that kind alone adds: 3
        // for breaks and rolls, 5 for the Immelmann and split-S.
        player->m_warSpeedHeat = 0.0f;
        // From the second case on, this also shows that EndManoeuvre left the aircraft free to
        // start again.
        ASSERT_TRUE(player->CanStartManoeuvre()) << c.kind;
        player->StartManoeuvre(c.kind);
        EXPECT_EQ(player->m_warSpeedHeat, c.heat) << c.kind;
        // Half a second without war speed would normally cool the engine; while a manoeuvre runs
        // the heat must not move.
        player->UpdateWarSpeedHeat(0.5f, 0, false);
        EXPECT_EQ(player->m_warSpeedHeat, c.heat) << c.kind;
        // A step keeps it running (nothing moves the aircraft here); its end stops it.
        player->UpdateManoeuvre();
        EXPECT_EQ(player->m_manoeuvre, c.kind);
        player->EndManoeuvre();
        EXPECT_EQ(player->m_manoeuvre, aiPlayerManoeuvre_None) << c.kind;
        EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
        player->UpdateWarSpeedHeat(0.5f, 0, false);
        // Cooling is the time step divided by heat + 1, so a hotter engine cools more slowly: 3 -
        // 0.5 / 4 = 2.875, but 5 - 0.5 / 6 is about 4.917.
        EXPECT_FLOAT_EQ(player->m_warSpeedHeat, c.heat - 0.5f / (c.heat + 1.0f)) << c.kind;
    }
    // Cooling stops at 0; war speed with overheating heats.
    player->m_warSpeedHeat = 0.1f;
    // The formula would take off 10 / 1.1, about 9.1, from a heat of 0.1, so the result is held at
    // 0.
    player->UpdateWarSpeedHeat(10.0f, 0, false);
    EXPECT_EQ(player->m_warSpeedHeat, 0.0f);
    player->UpdateWarSpeedHeat(0.5f, 1, true);
    // Heating is one unit a second, so half a second from 0 gives 0.5.
    EXPECT_EQ(player->m_warSpeedHeat, 0.5f);
    coTimeManager::DestroyInstance();
    dfConstants_Shutdown();
}

TEST_F(PlayerAircraftTest, ThreatDirectionsSpreadAttackers)
{
    // A bare aircraft is enough, without AddPlayer or Build, because this test works on the table
    // of attacker counts by sector and kind.
    aiPlayerAircraftEntity player;
    float sectors[aiPlayerThreatSectors];
    float kinds[aiPlayerThreatKinds];
    // With no attackers the weights are even: 1/12 for each sector and 1/3 for each kind.
    player.GetThreatWeights(sectors, kinds);
    for (float weight : sectors)
        EXPECT_FLOAT_EQ(weight, 1.0f / 12.0f);
    for (float weight : kinds)
        EXPECT_FLOAT_EQ(weight, 1.0f / 3.0f);

    // One attacker in sector 0, kind 1: its sector and kind weigh nothing now, the sector
    // opposite (6, not reached by the spread) weighs most.
    player.m_threatDirections[0][1] = 1;
    player.GetThreatWeights(sectors, kinds);
    EXPECT_EQ(sectors[0], 0.0f);
    for (int32_t s = 1; s < aiPlayerThreatSectors; ++s)
        EXPECT_LE(sectors[s], sectors[6]) << s;
    EXPECT_EQ(kinds[1], 0.0f);
    // Kind 1 has dropped to nothing, so the two unused kinds share the whole weight equally.
    EXPECT_FLOAT_EQ(kinds[0], 0.5f);
    float sum = 0.0f;
    for (float weight : sectors)
        sum += weight;
    // Weights are scaled to add up to 1 even after some sectors have been lowered.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);

    utlRandom random;
    // A fixed seed gives the same picks on every run.
    utlRandom_Seed(&random, 7);
    for (int32_t i = 0; i < 50; ++i)
    {
        const aiPlayerThreatDirection picked = player.PickThreatDirection(&random);
        ASSERT_GE(picked.sector, 0);
        ASSERT_LT(picked.sector, aiPlayerThreatSectors);
        ASSERT_GE(picked.kind, 0);
        ASSERT_LT(picked.kind, aiPlayerThreatKinds);
        // Picking also counts the new attacker in the table, so the chosen cell holds at least 1
        // straight away.
        EXPECT_GE(player.m_threatDirections[picked.sector][picked.kind], 1);
        // Only the first pick is sure to avoid sector 0 and kind 1. Each pick alters the counts,
        // so the weights no longer rule them out later.
        if (i == 0)
        {
            EXPECT_NE(picked.sector, 0);
            EXPECT_NE(picked.kind, 1);
        }
    }
    int32_t total = 0;
    for (const auto& sector : player.m_threatDirections)
        for (int32_t counter : sector)
            total += counter;
    // One attacker entered by hand plus 50 picks: each pick adds exactly one.
    EXPECT_EQ(total, 51);

    player.ReleaseThreatDirection(0, 1);
    EXPECT_EQ(player.m_threatDirections[0][1] >= 0, true);
    // Sector 12 is one past the last and kind -1 lies before the first. Nothing is checked
    // afterwards; the calls only have to return.
    player.ReleaseThreatDirection(12, 0);
    player.ReleaseThreatDirection(0, -1);
}

// The factor is strength * (angle - threshold) / threshold, kept between 0 and twice the strength.
// With 1.5 and 10 degrees, 20 gives 1.5 * 10 / 10 = 1.5, 30 gives 3, and 90 stays at 3. The
// function is static, so no fixture is needed.
TEST(PlayerAircraftForcedFollow, FactorRisesFromTheThresholdToTwiceTheStrengthAtThreeTimesIt)
{
    struct Case
    {
        float angle;
        float factor;
    };
    // Strength 1.5, threshold 10 degrees.
    const Case cases[] = {{0.0f, 0.0f}, {9.9f, 0.0f}, {10.0f, 0.0f}, {20.0f, 1.5f}, {30.0f, 3.0f}, {90.0f, 3.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(aiPlayerAircraftEntity::GetForcedFollowFactor(c.angle, 1.5f, 10.0f), c.factor) << c.angle;
}

TEST_F(PlayerAircraftTest, ForcedFollowOfNoEntityIsResetAndZeroStrengthClears)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    // Setting the follow stores the id without looking it up. The next update finds no such entity
    // and resets the id to -1.
    player->SetForcedFollow(4242, 1.0f, 10.0f);
    EXPECT_EQ(player->m_forcedFollowId, 4242);
    player->UpdateForcedFollow(1.0f / 30.0f);
    EXPECT_EQ(player->m_forcedFollowId, -1);

    player->SetForcedFollow(0, 1.0f, 10.0f);
    // A strength of 0 means no follow at all: the id is cleared, and the threshold becomes 0
    // although 10 was passed.
    player->SetForcedFollow(0, 0.0f, 10.0f);
    EXPECT_EQ(player->m_forcedFollowId, -1);
    EXPECT_EQ(player->m_forcedFollowStrength, 0.0f);
    EXPECT_EQ(player->m_forcedFollowThreshold, 0.0f);
}

TEST_F(PlayerAircraftTest, CheckpointStateRoundTripsInItsOrder)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    // Nearly every field gets a value of its own, so that one written at the wrong place or in the
    // wrong order shows up in the offsets below.
    player->m_break.phase = 11;
    player->m_break.orientation = maQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
    player->m_roll.elapsed = 12.0f;
    player->m_immelmann.axis = maVector3D(1.0f, 2.0f, 3.0f);
    player->m_splitS.target = 13.0f;
    player->m_warSpeedHeat = 4.5f;
    player->m_rechargeTimer = 2.25f;
    player->m_rechargeSecondTimer = 7.0f;
    player->m_damageLevel.damageLevel = 3;
    player->m_taxiingSnapDisabled = 1;
    player->m_manoeuvre = aiPlayerManoeuvre_SplitS;
    player->m_threatDirections[11][2] = 9;
    player->SetForcedFollow(1, 0.75f, 20.0f);
    player->m_rechargeTarget = 80.0f;

    const std::vector<uint8_t> bytes = Save(*player);
    // The player's share, after the aircraft's: break 40, roll 32, Immelmann and split-S 36
    // each, then heat, recharge timer and the second float.
    // The target selector: the exclude and critical lists with their counts, then the target.
    const size_t tracker = player->m_targetSelector != nullptr
                               ? 4 + player->m_targetSelector->GetExcludeList().size() + 4 +
                                     player->m_targetSelector->GetCriticalList().size() + 4
                               : 0;
    // Bytes in saved order: the four manoeuvre states (40 + 32 + 36 + 36 = 144), three floats, 15
    // bytes of damage level, flags and manoeuvre, the threat table (12 * 3 * 4 = 144), the forced
    // follow, the selector, one byte, then the mark count and the marks. Adding a saved field
    // means changing this sum and the offsets after it.
    const size_t playerShare =
        144 + 12 + 9 + 1 + 4 + 1 + 144 + 12 + tracker + 1 + 4 + 4 * player->m_hitLocationMarks.size();
    // Without this check the unsigned subtraction below would wrap. The share is found from the
    // end because the aircraft's own part comes first.
    ASSERT_GE(bytes.size(), playerShare);
    const size_t start = bytes.size() - playerShare;
    // Copies the bytes out instead of casting a pointer, since offsets such as 319 are not aligned
    // for a float.
    auto floatAt = [&](size_t offset) {
        float value;
        std::memcpy(&value, bytes.data() + start + offset, 4);
        return value;
    };
    auto intAt = [&](size_t offset) {
        int32_t value;
        std::memcpy(&value, bytes.data() + start + offset, 4);
        return value;
    };
    EXPECT_EQ(intAt(0), 11);
    EXPECT_EQ(floatAt(4), 0.5f);
    // The roll starts at 40, after the break, and its elapsed time is the last of its 32 bytes.
    EXPECT_EQ(floatAt(40 + 28), 12.0f);
    // The Immelmann starts at 72 and its axis 24 bytes in; 4 more reach y, which is 2. The split-S
    // follows at 108.
    EXPECT_EQ(floatAt(72 + 24 + 4), 2.0f);
    EXPECT_EQ(floatAt(108 + 20), 13.0f);
    EXPECT_EQ(floatAt(144), 4.5f);
    EXPECT_EQ(floatAt(148), 2.25f);
    EXPECT_EQ(floatAt(152), 7.0f);
    EXPECT_EQ(intAt(156), 3);
    EXPECT_EQ(intAt(166), aiPlayerManoeuvre_SplitS);
    // Counters are stored sector by sector, three kinds each. Sector 11, kind 2 is number 35, at
    // 171 + 140 = 311, so the table ends at 315 where the forced follow begins.
    EXPECT_EQ(intAt(171 + 4 * (11 * 3 + 2)), 9);
    EXPECT_EQ(intAt(315), 1);
    EXPECT_EQ(floatAt(319), 0.75f);

    // Read back into the same aircraft after clobbering it.
    player->m_warSpeedHeat = 0.0f;
    player->m_manoeuvre = aiPlayerManoeuvre_None;
    player->m_threatDirections[11][2] = 0;
    player->SetForcedFollow(-1, 0.0f, 0.0f);
    player->m_break = aiPlayerBreakState();
    Load(*player, bytes);
    EXPECT_EQ(player->m_break.phase, 11);
    EXPECT_EQ(player->m_break.orientation.z, 0.5f);
    EXPECT_EQ(player->m_warSpeedHeat, 4.5f);
    EXPECT_EQ(player->m_manoeuvre, aiPlayerManoeuvre_SplitS);
    EXPECT_EQ(player->m_threatDirections[11][2], 9);
    EXPECT_EQ(player->m_forcedFollowId, 1);
    EXPECT_EQ(player->m_forcedFollowThreshold, 20.0f);
    // Not saved: the recharge target and state are reset on reading.
    EXPECT_EQ(player->m_rechargeTarget, 0.0f);
    // The recharge target was 80 at the first save and is 0 now, so equal bytes also prove that it
    // is not stored. The comparison covers the fields not checked one by one as well.
    EXPECT_EQ(Save(*player), bytes);
}

TEST_F(PlayerAircraftTest, CheckpointWhoseMarkCountDiffersFromTheModelIsRejected)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    player->m_warSpeedHeat = 1.0f;
    std::vector<uint8_t> bytes = Save(*player);
    const int32_t modelCount =
        player->GetCollisionModel() != nullptr ? player->GetCollisionModel()->GetHitLocationCount() : 0;
    // There is one mark for each hit location of the model, and none without a model. The offsets
    // below depend on it.
    ASSERT_EQ(player->m_hitLocationMarks.size(), size_t(modelCount));

    // The same state with a heat of 6 and three marks more than the model has.
    player->m_warSpeedHeat = 6.0f;
    bytes = Save(*player);
    uint32_t count;
    // The marks are the last thing saved, 4 bytes each, with their count just in front of them.
    std::memcpy(&count, bytes.data() + bytes.size() - 4 * size_t(modelCount) - 4, 4);
    ASSERT_EQ(count, uint32_t(modelCount));
    count += 3;
    std::memcpy(bytes.data() + bytes.size() - 4 * size_t(modelCount) - 4, &count, 4);
    // Twelve bytes are the three extra marks, so the data really holds as many as its count claims
    // and only the mismatch with the model can reject it.
    bytes.insert(bytes.end(), 12, 1);

    // Differs from the saved 6, so a load that applied the state before rejecting it would be
    // noticed.
    player->m_warSpeedHeat = 1.0f;
    const std::vector<int32_t> marks = player->m_hitLocationMarks;
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    player->SerialiseState(loader);
    EXPECT_EQ(player->m_warSpeedHeat, 1.0f);
    EXPECT_EQ(player->m_hitLocationMarks, marks);
    // A rejected load must not grant the protection that a successful one starts.
    EXPECT_FALSE(player->IsInvulnerable());
    // The rejected marks were stepped over.
    EXPECT_EQ(loader.GetRemaining(), 0u);

    // A count larger than the data is rejected without reading past it.
    count = 0x40000000u;
    // The 12 bytes added above moved the end, so the count now lies that much further back. At 4
    // bytes a mark, 0x40000000 marks make 2^32 bytes, which is 0 in 32 bit arithmetic.
    std::memcpy(bytes.data() + bytes.size() - 12 - 4 * size_t(modelCount) - 4, &count, 4);
    utlSerialLoader huge(bytes.data(), uint32_t(bytes.size()));
    player->SerialiseState(huge);
    EXPECT_EQ(player->m_warSpeedHeat, 1.0f);
    // The rejection happens without putting the loader in its failed state.
    EXPECT_FALSE(huge.HasFailed());
}

TEST_F(PlayerAircraftTest, CompanionsMoveToTheNewlyControlledAircraft)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    aiPlayerAircraftEntity* other = AddPlayer();
    Build();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    // The transfer can only be observed if the player has an input component, so the test is
    // skipped without one.
    if (player->m_input == nullptr)
        GTEST_SKIP() << "the fixture's manager made no components";
    aiPlayerInput* input = player->m_input;
    player->TransferCompanions(*other);
    // The same object is handed over, not a new one, and the old aircraft's pointer is cleared so
    // that the two never share it. Control moves too: the game state's player id becomes the other
    // aircraft's.
    EXPECT_EQ(other->m_input, input);
    EXPECT_EQ(player->m_input, nullptr);
    EXPECT_EQ(player->m_effectsHandler, nullptr);
    EXPECT_EQ(meGameState::GetInstance()->GetPlayerEntityId(), other->GetId());
}

TEST_F(PlayerAircraftTest, SetMaxSpeedChangesNothing)
{
    aiPlayerAircraftEntity* player = AddPlayer();
    Build();
    auto* physics = Physics(*player);
    ASSERT_NE(physics, nullptr);
    // Well above the maximum of 10 set next, so any clamping of the current speed would show.
    physics->m_trajectory.m_speed = 120.0f;
    player->SetMaxSpeed(10.0f);
    EXPECT_EQ(physics->m_trajectory.m_speed, 120.0f);
}
} // namespace
