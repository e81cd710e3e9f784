/*
 * Runs the aircraft flown by a player, local or remote, from component creation through damage,
 * death, respawn and checkpoints to the per-frame update. Helper objects for input, effects,
 * targets and token statistics are created here for the aircraft that need them, so code that uses
 * them tests for null first. Damage restarts the health recharge, dying starts camera countdowns
 * that UpdatePlayer runs down, and respawning stamps the clock for spawn protection. Manoeuvres
 * take the controls from StartManoeuvre until EndManoeuvre, stepped from UpdateAfterLogic. Threat
 * directions are handed out by counts that PickThreatDirection raises and ReleaseThreatDirection
 * lowers.
 */
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Network/AI_NetworkGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/World/AI_EntityStatistics.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerIntensity.h"
#include "AI/Player/AI_PlayerManoeuvres.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Player/AI_SpeedFOVCorrelation.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_Scalar.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float k_epsilon = 1.1920929e-7f;
constexpr uint32_t k_physicsFlagReinitialised = 0x800;
constexpr float k_lowerLethalScale = 0.1f;
constexpr float k_deathCameraTime = 5.0f;
constexpr float k_watchedSwitchTime = 8.0f;

// The game clock the stamps use: the network time, which runs in every game, in microseconds.
uint64_t ClockNow()
{
    // The product is formed in double so that scaling to microseconds adds no further
    // single-precision rounding. A time of zero or below gives 0, which also keeps a negative
    // value out of the unsigned conversion.
    const float seconds = ngTimeManager::GetNetworkTime();
    return seconds > 0.0f ? uint64_t(double(seconds) * 1e6) : 0;
}

// A stamp that is not in the past gives 0 seconds. Without the comparison the unsigned subtraction
// would wrap round to an enormous age.
float SecondsSince(uint64_t stamp)
{
    const uint64_t now = ClockNow();
    return now > stamp ? float(double(now - stamp) * 1e-6) : 0.0f;
}

// Gives -1 without a game state. FindEntity refuses negative ids, so the two can be chained
// without a test in between.
int32_t LocalPlayerId()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerEntityId() : -1;
}

aiEntity* FindEntity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// Passes the raw bytes of a value, and the serializer decides whether they are read or written.
// The size check stops a wider type or a whole record from being passed by accident, which would
// put its in-memory layout into the data.
template <class T>
void Serialise(utlSerializer& serializer, T& value)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 1);
    serializer.Serialise(&value, sizeof(T));
}

// The order w, x, y, z is part of the saved layout. Changing it would make existing data load into
// the wrong components.
void SerialiseQuaternion(utlSerializer& serializer, maQuaternion& q)
{
    Serialise(serializer, q.w);
    Serialise(serializer, q.x);
    Serialise(serializer, q.y);
    Serialise(serializer, q.z);
}

void SerialiseVector(utlSerializer& serializer, maVector3D& v)
{
    Serialise(serializer, v.x);
    Serialise(serializer, v.y);
    Serialise(serializer, v.z);
}

void SerialiseLoop(utlSerializer& serializer, aiPlayerLoopState& state)
{
    SerialiseQuaternion(serializer, state.orientation);
    Serialise(serializer, state.phase);
    Serialise(serializer, state.target);
    SerialiseVector(serializer, state.axis);
}

// Index of the first running sum that reaches r (within epsilon); 0 when none does.
int32_t PickWeighted(const float* weights, int32_t count, float r)
{
    // Walks the running sum, so an entry is picked in proportion to its weight when the weights
    // add up to 1. With weights 0.2, 0.3 and 0.5 and r = 0.4, the sums are 0.2 and then 0.5, and
    // the result is index 1.
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        sum += weights[i];
        if (sum > r || std::fabs(sum - r) <= k_epsilon)
            return i;
    }
    return 0;
}

// Brings a sector number back onto the circle 0 to 11 from either side. The negative case is
// written out because % keeps the sign in C++: -1 becomes 11 - 0 = 11, and -5 becomes 11 - 4 = 7.
int32_t WrapSector(int32_t v)
{
    if (v > 11)
        return v % aiPlayerThreatSectors;
    if (v < 0)
        return 11 - (-1 - v) % aiPlayerThreatSectors;
    return v;
}

// The zoom record's runtime words: the state (0 out, 1 zooming in, 2 in, 3 zooming out) and
// the progress in seconds.
int32_t ZoomState(const aiPlayerCameraZoom& zoom)
{
    return int32_t(zoom.m_runtimeState[0]);
}

// The progress is a float kept as a bit pattern in an integer word, so it is copied as bytes. A
// plain cast would convert the number instead. SetZoom writes it the same way.
float ZoomProgress(const aiPlayerCameraZoom& zoom)
{
    float progress;
    std::memcpy(&progress, &zoom.m_runtimeState[1], sizeof(progress));
    return progress;
}

void SetZoom(aiPlayerCameraZoom& zoom, int32_t state, float progress)
{
    zoom.m_runtimeState[0] = uint32_t(state);
    std::memcpy(&zoom.m_runtimeState[1], &progress, sizeof(progress));
}
} // namespace

aiPlayerAircraftEntity::aiPlayerAircraftEntity()
{
}

// DestroyComponents clears the settings pointer after detaching, so an aircraft that was taken
// down that way does not detach a second time here.
aiPlayerAircraftEntity::~aiPlayerAircraftEntity()
{
    DeleteCompanions();
    if (m_intensitySettings != nullptr)
        m_intensitySettings->Detach();
}

// ---------------------------------------------------------------------------
// Components

void aiPlayerAircraftEntity::CreateCompanions()
{
    // Creates just the helpers that are missing, so a repeated call keeps the existing ones and
    // their state. This aircraft owns them until DeleteCompanions or TransferCompanions.
    if (m_input == nullptr)
        m_input = new aiPlayerInput();
    if (m_effectsHandler == nullptr)
        m_effectsHandler = new aiPlayerEffectsHandler();
    if (m_targetSelector == nullptr)
    {
        // The selector is given the objective cycling settings at construction, so
        // CreateComponents has to look them up before it calls this method.
        m_targetSelector = new aiPlayerTargetSelector(m_objectiveCycling);
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        m_targetSelector->Resize(manager != nullptr ? manager->GetEntityCount() : 0);
    }
    if (m_tokenStatistics == nullptr)
        m_tokenStatistics = new aiValdryTokenStatistics();
}

// Nulling the pointers matters as much as deleting: this runs from DestroyComponents and again
// from the destructor, and CreateCompanions builds a helper only where it finds null.
void aiPlayerAircraftEntity::DeleteCompanions()
{
    delete m_effectsHandler;
    m_effectsHandler = nullptr;
    delete m_input;
    m_input = nullptr;
    delete m_targetSelector;
    m_targetSelector = nullptr;
    delete m_tokenStatistics;
    m_tokenStatistics = nullptr;
}

void aiPlayerAircraftEntity::CreateComponents(aiEntityComponents& table)
{
    aiAircraftEntity::CreateComponents(table);

    m_objectiveCycling = aiObjectiveCycling_Find();
    m_cameraZoom = aiPlayerCameraZoom_Find();
    m_speedFOVCorrelation = aiSpeedFOVCorrelation_Find();
    // The range is set once here from the plane's own speed limits. The war-speed maximum
    // multiplies the difficulty's factor by the plane's, and UpdatePlayer later feeds in the
    // current speed.
    if (m_speedFOVCorrelation != nullptr)
        if (const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(*this))
            m_speedFOVCorrelation->SetSpeedRange(
                row->MaxAirSpeed, row->MinAirSpeed,
                meDifficulty_GetCurrent().WarSpeedMaxSpeedMultiplier * row->WarspeedMaxSpeedMultiplier);

    const meGameState* state = meGameState::GetInstance();
    const bool networkGame = aiNetwork_IsNetworkGame();
    // Cutscene aircraft, and remote players in a network game, get no helpers. Their input,
    // effects handler and selector stay null unless TransferCompanions hands some over.
    if (!HasCutscenePrefix() && (!networkGame || IsLocalPlayer()))
        CreateCompanions();

    // The unscaled health is taken once, because maxHealth is overwritten below with the scaled
    // figure. With a health of 100 and a multiplier of 1.5, a second call again gives 150. Reading
    // maxHealth afresh would give 225.
    if (!(m_planeTypeHealth > 0.0f))
        m_planeTypeHealth = maxHealth > 0.0f ? maxHealth : initialHealth;
    float health = m_planeTypeHealth * meDifficulty_GetCurrent().PlayerMaxHealthMultiplier;
    // The two survivor modes scale the health once more by the network setting, on top of the
    // difficulty.
    if (networkGame && state != nullptr &&
        (state->GetGameMode() == aiNetworkGameMode_Survivor || state->GetGameMode() == aiNetworkGameMode_TeamSurvivor))
        if (const aiNetworkGlobals* globals = aiNetwork_GetGlobals())
            health *= globals->PlayerHealthMultiplierSurvivor;
    currentHealth = health;
    maxHealth = health;
    DistributeHealthToHitLocations();
    initialHealth = health;

    ResetFlightModel();
    std::memset(m_threatDirections, 0, sizeof(m_threatDirections));
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const float crashMin = manager != nullptr ? manager->m_crashEffectRange[0] : 0.0f;
    const float crashMax = manager != nullptr ? manager->m_crashEffectRange[1] : 0.0f;
    // Each aircraft draws its own threshold, a share of health lost. SerialiseState compares it
    // with the damage to decide whether the crash look survives a load.
    m_crashThreshold = utlRandom_FloatRange(utlRandom_GetCurrent(), crashMin, crashMax);
    // The intensity settings are taken for the local player alone. On other aircraft the pointer
    // stays null, and that is what switches off their intensity code.
    if (m_intensitySettings == nullptr && IsLocalPlayer())
        m_intensitySettings = aiPlayerIntensityControl_Find();
    if (m_intensitySettings != nullptr)
    {
        m_intensitySettings->Reset();
        m_intensitySettings->Attach();
    }

    // Resizing keeps the marks already present and fills new places with 0, so creating the
    // components again does not by itself forget broken parts.
    if (m_collisionModel != nullptr)
        m_hitLocationMarks.resize(size_t(m_collisionModel->GetHitLocationCount()), 0);
}

void aiPlayerAircraftEntity::DestroyComponents()
{
    if (m_intensitySettings != nullptr)
        m_intensitySettings->Detach();
    m_intensitySettings = nullptr;
    DeleteCompanions();
    m_hitLocationMarks.clear();
    aiAircraftEntity::DestroyComponents();
}

void aiPlayerAircraftEntity::SetPosition(const maVector3D& position, bool settle)
{
    aiAircraftEntity::SetPosition(position, settle);
}

void aiPlayerAircraftEntity::SyncFromCollisionModel(aiPhysics& physics)
{
    aiAircraftEntity::SyncFromCollisionModel(physics);
}

// ---------------------------------------------------------------------------
// Health and damage

float aiPlayerAircraftEntity::GetDamageScale() const
{
    return damageScale * meDifficulty_GetCurrent().DamageByPlayerMultiplier;
}

// Worked out from the unscaled plane health, not from the initialHealth member, so a change of
// difficulty shows at once.
float aiPlayerAircraftEntity::GetInitialHealth() const
{
    return m_planeTypeHealth * meDifficulty_GetCurrent().PlayerMaxHealthMultiplier * GetHealthScale();
}

float aiPlayerAircraftEntity::GetMaxHealth() const
{
    return m_planeTypeHealth * meDifficulty_GetCurrent().PlayerMaxHealthMultiplier * GetHealthScale();
}

// The timer is set when a checkpoint is loaded and counted down in UpdatePlayer. It comes to rest
// slightly below zero, which reads as vulnerable.
bool aiPlayerAircraftEntity::IsInvulnerable() const
{
    return m_invulnerabilityTimer > k_epsilon;
}

// The reduced scale of 0.1 applies when bit 0 of the option flags is set. In a network game the
// kill-zone manager's flag overrides that and restores the full 1.0.
float aiPlayerAircraftEntity::GetLethalDamageScale() const
{
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || (state->GetOptionFlags() & 1u) == 0)
        return 1.0f;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (aiNetwork_IsNetworkGame() && aceKill != nullptr && aceKill->networkFlag)
        return 1.0f;
    return k_lowerLethalScale;
}

// FinaliseRespawn writes the stamp, so the protection window starts when the respawn is finalised
// and ends by the clock alone, with no timer to update.
bool aiPlayerAircraftEntity::IsSpawnProtected() const
{
    return SecondsSince(m_respawnStamp) < aiPlayer_SpawnProtectionTime;
}

// While invulnerable, the event goes to the base class unchanged and the recharge is left alone.
// Otherwise the recharge wait restarts first, then spawn protection may drop the hit, and the
// amount is scaled before the base class applies it.
void aiPlayerAircraftEntity::TakeDamage(const evEvent_DamageEffect& damage)
{
    if (IsInvulnerable())
    {
        aiAircraftEntity::TakeDamage(damage);
        return;
    }
    m_rechargeTimer = 0.0f;
    m_rechargeState = aiPlayerRechargeState_Waiting;

    // The event is const and may be read by others, so the scaling is done on a copy.
    evEvent_DamageEffect changed = damage;
    const aiEntity* source = FindEntity(damage.m_source);
    // Ground sources keep hurting a player who just respawned.
    if (source != nullptr && aiNetwork_IsNetworkGame() && !aiEntityType_IsGroundUnit(source->type))
    {
        // Protection works both ways: a freshly respawned player takes no damage from these
        // sources and deals none to other players. A source that is not a player makes the cast
        // null and is judged by this aircraft's protection alone.
        const auto* sourcePlayer = dynamic_cast<const aiPlayerAircraftEntity*>(source);
        if (IsSpawnProtected() || (sourcePlayer != nullptr && sourcePlayer->IsSpawnProtected()))
            return;
    }
    if (source != nullptr && aiTeam_AreEnemies(aiTeam(source->team), aiTeam(team)))
    {
        // Damage that came over the network keeps the amount it arrived with. The local difficulty
        // scales only enemy hits that were raised on this machine.
        if ((damage.m_flags & evDamageFlag_FromNetwork) == 0)
            changed.m_amount *= meDifficulty_GetCurrent().DamageToPlayerMultiplier;
        // The damage indicator and the suggested target belong to the person at this machine, so
        // hits on other players' aircraft must not touch them.
        if (damage.m_target == LocalPlayerId())
        {
            gfxHUDManager_SetDamageSource(damage.m_source);
            if (m_input != nullptr)
                m_input->SetPendingTarget(damage.m_source);
        }
    }
    aiAircraftEntity::TakeDamage(changed);
    if (m_intensitySettings != nullptr)
        aiPlayerIntensity_OnPlayerAttacked(*m_intensitySettings, *this);
}

// A hit puts the state to Waiting, the delay moves it to Recharging, and reaching the target moves
// it to Idle. From Idle nothing more is regained until another hit starts the cycle again, because
// the timer alone does not leave that state.
void aiPlayerAircraftEntity::UpdateHealthRecharge(float timeStep)
{
    const meDifficulty& difficulty = meDifficulty_GetCurrent();
    if (!difficulty.DoesPlayerHealthRecharge())
        return;
    m_rechargeTimer += timeStep;
    if (m_rechargeState == aiPlayerRechargeState_Waiting && m_rechargeTimer > aiPlayer_RechargeDelay)
    {
        // Health climbs to the next quarter and not to full. At a fraction of 0.6 this is
        // (floor(2.4) + 1) / 4 = 0.75. Exactly 0.75 gives 1.0, and full health gives 1.25, which
        // the minimum below cuts back to 1.
        const float quarter = (std::floor(4.0f * GetHealthFraction()) + 1.0f) / 4.0f;
        m_rechargeTarget = GetMaxHealth() * std::min(1.0f, quarter);
        m_rechargeState = aiPlayerRechargeState_Recharging;
    }
    else if (m_rechargeState == aiPlayerRechargeState_Recharging)
    {
        currentHealth += difficulty.PlayerHealthRechargeRate * timeStep;
        if (currentHealth >= m_rechargeTarget)
        {
            currentHealth = m_rechargeTarget;
            m_rechargeState = aiPlayerRechargeState_Idle;
        }
    }
}

// ---------------------------------------------------------------------------
// Death and respawn

void aiPlayerAircraftEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    // Outside network games this may start the death sequence camera and is then finished. In a
    // network game it also reports the death and starts one of two countdowns, which
    // UpdateNetworkDeathCamera runs down.
    aiAircraftEntity::OnBeginDying(dying);
    const bool local = IsLocalPlayer();
    if (!aiNetwork_IsNetworkGame())
    {
        const aiMission* mission = aiMission::GetInstance();
        if (local && mission != nullptr && mission->playsPlayerDeathSequence)
        {
            // The camera backs away from the aircraft at 25 units a second, level.
            gfxCameraBlend view;
            view.subject = GetId();
            view.factor = -25.0f;
            view.flag = 1;
            gfxCamera_BlendToManipulatorCustom(gfxCamera_PlayerDeathManipulator, view, 0.5f, 4);
        }
        return;
    }
    // Clears a switch left over from an earlier death, so that it cannot move the view during this
    // one.
    m_watchedSwitchPending = 0;
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        meStatistics_OnPlayerAircraftDying(*statistics, GetId(), int32_t(team));
    if (local)
    {
        gfxCameraBlend view;
        view.subject = GetId();
        const aiEntity* killer = FindEntity(dying.m_fatalDamage.m_source);
        // A player who brought about their own death has no killer to show, so that case shares
        // the fixed offset view with an unknown or vanished source.
        if (killer != nullptr && killer != this)
        {
            view.secondSubject = killer->GetId();
            gfxCamera_SetDeathCameraEntities(GetId(), killer->GetId());
            gfxCamera_BlendToManipulator(gfxCamera_KillerManipulator, 1.5f, 4, view);
        }
        else
        {
            // Over the aircraft, from behind, never descending after it.
            view.point = maVector3D(0.0f, 15.0f, -30.0f);
            gfxCamera_BlendToManipulatorCustom(gfxCamera_PointManipulator, view, 1.5f, 4);
        }
        m_deathCameraTimer = k_deathCameraTime;
        m_deathCameraRunning = 1;
    }
    else
    {
        // A watched player died: the local player's view moves on after a while.
        m_watchedSwitchPending = 1;
        // This countdown sits on the aircraft that died, while the view it later moves belongs to
        // the local player.
        m_watchedTimer = k_watchedSwitchTime;
    }
}

// Runs down both countdowns started by OnBeginDying. UpdatePlayer calls it before its test for an
// active aircraft, since a dead aircraft may already be inactive while the camera is still
// waiting.
void aiPlayerAircraftEntity::UpdateNetworkDeathCamera(float timeStep)
{
    if (!aiNetwork_IsNetworkGame() || !(IsDeadOrDying() || !IsActive()))
        return;
    aiPlayerAircraftEntity* local = dynamic_cast<aiPlayerAircraftEntity*>(FindEntity(LocalPlayerId()));
    if (m_watchedSwitchPending != 0)
    {
        m_watchedTimer -= timeStep;
        if (m_watchedTimer <= 0.0f)
        {
            m_watchedSwitchPending = 0;
            m_watchedTimer = -1.0f;
            // The local player's input does the switching, because this aircraft may be a remote
            // one with no input of its own.
            if (local != nullptr && local->m_input != nullptr)
                local->m_input->CycleSpectatedPlayer(1);
        }
    }
    if (m_deathCameraRunning == 0)
        return;
    const gfxCameraBlend& shown = gfxCamera_GetLastBlend();
    // The killer is read back from the camera's last blend. If some other view has been started
    // since, that record no longer describes a killer and null is used.
    const aiEntity* killer = shown.manipulator == gfxCamera_KillerManipulator ? FindEntity(shown.secondSubject) : nullptr;
    m_deathCameraTimer -= timeStep;
    // There is nothing left to watch once the killer is dead, so the wait ends early. A killer who
    // is still dying does not cut it short, but is not chosen for spectating below either.
    if (killer != nullptr && killer->IsDead())
        m_deathCameraTimer = -1.0f;
    if (m_deathCameraTimer > 0.0f)
        return;
    // Clearing the flag before anything else makes the steps below run once for each death,
    // whichever way the method then returns.
    m_deathCameraRunning = 0;
    m_deathCameraTimer = -1.0f;
    SetDyingParameters(1, aiDyingState_Finished, 0.0f, 0.0f);
    const meGameState* state = meGameState::GetInstance();
    const int32_t mode = state != nullptr ? state->GetGameMode() : 0;
    const aiMission* mission = aiMission::GetInstance();
    const bool survivor = mode == aiNetworkGameMode_Survivor || mode == aiNetworkGameMode_TeamSurvivor;
    // Without a respawn the player becomes a spectator, following the killer if still flying and
    // otherwise the next player. With one, the camera moves to the mission's respawn view.
    if (survivor || mission == nullptr || !mission->respawnPossible)
    {
        if (m_input == nullptr)
            return;
        if (killer != nullptr && !killer->IsDeadOrDying())
            m_input->SpectateEntity(killer->GetId());
        else
            m_input->CycleSpectatedPlayer(1);
        return;
    }
    gfxCameraBlend view;
    view.point = mission->respawnView[0];
    view.up = mission->respawnView[1];
    gfxCamera_BlendToManipulator(gfxCamera_PointManipulator, 2.0f, 4, view);
}

// Clears away what the previous life left, turns the entity back into a player aircraft, finalises
// the respawn, and only then sets the camera, flight stamp, intensity and sound. The check at the
// end reports a respawn that did not take.
void aiPlayerAircraftEntity::OnRespawn(const evEvent_EntityRespawn& respawn)
{
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
    {
        // A model or an active state can survive from the previous life. Both are removed before
        // the respawn so that it starts from an inactive aircraft without a model.
        if (aiModelInstance_Has(*this))
        {
            crLog_Warning("aiPlayerAircraftEntity::OnRespawn(%d) WARN - deallocating existing model instance\n", GetId());
            DeallocateModelInstance();
        }
        if (IsActive())
        {
            crLog_Warning("aiPlayerAircraftEntity::OnRespawn(%d) WARN - deactivating active aircraft\n", GetId());
            manager->DeactivateEntity(GetId());
        }
    }
    // The aircraft may still have the dying type. The type is changed before the physics data is
    // fetched, so that the flag is cleared in the record belonging to the new type.
    ChangeType(aiEntityType_PlayerAircraft);
    if (auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*this)))
        physics->m_physicsFlags &= ~k_physicsFlagReinitialised;

    FinaliseRespawn(respawn);
    if (m_input != nullptr)
        m_input->SetControlSensitivity(1.0f);

    if (aiNetwork_IsNetworkGame() && IsLocalPlayer())
    {
        const maMatrix4x4 world = GetWorldMatrix();
        // The camera starts 50 units to a random side, 25 ahead and 10 up. An aircraft at (0, 100,
        // 0) with its right along x and its nose along z is seen from (50, 110, 25) or (-50, 110,
        // 25).
        const float side = utlRandom_UIntUpTo(utlRandom_GetCurrent(), 1) == 0 ? -50.0f : 50.0f;
        const maVector3D right = maMatrix4x4_GetAxis(world, 0);
        const maVector3D forward = maMatrix4x4_GetAxis(world, 2);
        const maVector3D at = GetPosition();
        gfxCameraBlend view;
        view.subject = GetId();
        view.point = maVector3D(at.x + side * right.x + 25.0f * forward.x, at.y + side * right.y + 25.0f * forward.y + 10.0f,
                                at.z + side * right.z + 25.0f * forward.z);
        // The first blend takes no time and so cuts to the fixed point. The second then glides to
        // the player view in 2.5 seconds, so the two must stay in this order.
        gfxCamera_BlendToManipulator(gfxCamera_FixedManipulator, 0.0f, 6, view);
        gfxCamera_BlendToManipulator(gfxCamera_PlayerManipulator, 2.5f, 6, view);
    }

    ResetFlightModel();
    if (m_intensitySettings != nullptr)
        m_intensitySettings->Reset();
    // The plane's sound handler rebuilds its components for the respawned aircraft.
    aiSound_InitEntitySounds(this);

    const bool modelled = aiModelInstance_Has(*this);
    if (IsDeadOrDying() || !IsActive() || !modelled)
        crLog_Error("aiPlayerAircraftEntity::OnRespawn(%d) ERROR - should have respawned, but instead we are dead:%d "
                    "dying:%d active:%d modelled:%d\n",
                    GetId(), IsDead() ? 1 : 0, IsDying() ? 1 : 0, IsActive() ? 1 : 0, modelled ? 1 : 0);
}

void aiPlayerAircraftEntity::FinaliseRespawn(const evEvent_EntityRespawn& respawn)
{
    m_rechargeState = aiPlayerRechargeState_Idle;
    m_respawnStamp = ClockNow();
    aiAircraftEntity::FinaliseRespawn(respawn);
}

void aiPlayerAircraftEntity::AllocateModelInstance()
{
    // The marks can only be put on once the base class has made the model, hence the order.
    aiAircraftEntity::AllocateModelInstance();
    RestoreBrokenHitLocations();
}

void aiPlayerAircraftEntity::RestoreBrokenHitLocations()
{
    // In an offline game, a player aircraft other than the local one takes over the local player's
    // marks, replacing its own, so it shows the same broken parts.
    if (!aiNetwork_IsNetworkGame() && !IsLocalPlayer())
        if (const auto* local = dynamic_cast<const aiPlayerAircraftEntity*>(FindEntity(LocalPlayerId())))
            m_hitLocationMarks = local->m_hitLocationMarks;
    if (m_collisionModel == nullptr)
        return;
    // The marks may have come from another aircraft, so their number need not match this model.
    // The smaller count keeps both accesses in range.
    const int32_t count = std::min(int32_t(m_hitLocationMarks.size()), m_collisionModel->GetHitLocationCount());
    for (int32_t i = 0; i < count; ++i)
        if (m_hitLocationMarks[size_t(i)] == 1)
            if (cnHitLocation* location = m_collisionModel->GetHitLocation(i))
                location->SetStateFlag(cnHitLocationState_Damaged);
}

// ---------------------------------------------------------------------------
// Checkpoint

void aiPlayerAircraftEntity::SerialisePlayerFields(utlSerializer& s)
{
    // This one list serves for sizing, saving, loading and restoring, so its order is the data
    // layout. A field added here changes them all together. The selector's part is present only
    // when there is a selector, so both sides of a save and load must agree on having one.
    Serialise(s, m_break.phase);
    SerialiseQuaternion(s, m_break.orientation);
    Serialise(s, m_break.direction);
    SerialiseVector(s, m_break.axis);
    Serialise(s, m_break.target);
    Serialise(s, m_roll.phase);
    SerialiseQuaternion(s, m_roll.orientation);
    Serialise(s, m_roll.direction);
    Serialise(s, m_roll.target);
    Serialise(s, m_roll.elapsed);
    SerialiseLoop(s, m_immelmann);
    SerialiseLoop(s, m_splitS);
    Serialise(s, m_warSpeedHeat);
    Serialise(s, m_rechargeTimer);
    Serialise(s, m_rechargeSecondTimer);
    Serialise(s, m_damageLevel.damageLevel);
    Serialise(s, m_damageLevel.smokeLevel);
    Serialise(s, m_damageLevel.engineCoverOff);
    Serialise(s, m_taxiingSnapDisabled);
    Serialise(s, m_manoeuvre);
    Serialise(s, m_reservedByte);
    for (auto& sector : m_threatDirections)
        for (int32_t& counter : sector)
            Serialise(s, counter);
    Serialise(s, m_forcedFollowId);
    Serialise(s, m_forcedFollowStrength);
    Serialise(s, m_forcedFollowThreshold);
    if (m_targetSelector != nullptr)
        m_targetSelector->Serialise(s);
    Serialise(s, m_checkpointDamage);
}

void aiPlayerAircraftEntity::SerialiseState(utlSerializer& serializer)
{
    aiAircraftEntity::SerialiseState(serializer);
    // Saving writes the player fields, then the number of marks, then the marks. Loading has to
    // follow the same order.
    if (!serializer.IsLoading())
    {
        SerialisePlayerFields(serializer);
        uint32_t count = uint32_t(m_hitLocationMarks.size());
        serializer.Serialise(&count, sizeof(count));
        for (int32_t& mark : m_hitLocationMarks)
            Serialise(serializer, mark);
        return;
    }

    // Kept so that a state that does not fit this aircraft can be turned away whole.
    utlSerialSizer sizer;
    // The fields come before the mark count in the data, so by the time a mismatch shows they have
    // been overwritten. Sizing and saving them first gives SerialiseState something to put back.
    SerialisePlayerFields(sizer);
    std::vector<uint8_t> kept(sizer.GetSize());
    utlSerialSaver saver(kept.data(), uint32_t(kept.size()));
    SerialisePlayerFields(saver);

    SerialisePlayerFields(serializer);
    uint32_t count = 0;
    serializer.Serialise(&count, sizeof(count));
    // Without a collision model the expected count is 0. This also keeps the loop over hit
    // locations further down from running on a null model.
    const int32_t modelCount = m_collisionModel != nullptr ? m_collisionModel->GetHitLocationCount() : 0;
    if (count != uint32_t(modelCount))
    {
        crLog_Error("aiPlayerAircraftEntity::SerialiseState(%d) - the checkpoint holds %u hit-location marks, the "
                    "model has %d: state rejected\n",
                    GetId(), count, modelCount);
        utlSerialLoader restore(kept.data(), uint32_t(kept.size()));
        SerialisePlayerFields(restore);
        // Step over the marks when the data holds them, so that what follows still reads.
        const uint64_t bytes = uint64_t(count) * sizeof(int32_t);
        if (bytes <= serializer.GetRemaining())
        {
            std::vector<uint8_t> skipped(static_cast<size_t>(bytes));
            if (!skipped.empty())
                serializer.Serialise(skipped.data(), uint32_t(bytes));
        }
        return;
    }
    // The vector is sized first because the loop reads into elements that must already exist.
    m_hitLocationMarks.assign(count, 0);
    for (int32_t& mark : m_hitLocationMarks)
        Serialise(serializer, mark);

    // The crash look is only kept while the damage still warrants it.
    if (m_checkpointDamage != 0 && !(1.0f - GetHealthFraction() > m_crashThreshold))
        m_checkpointDamage = 0;
    // A local player restored to full health must not keep broken parts, so both the model's flags
    // and the marks are cleared. Marks left behind would break the parts again at the next model
    // allocation.
    if (GetHealthFraction() == 1.0f && IsLocalPlayer())
    {
        for (int32_t i = 0; i < modelCount; ++i)
            if (cnHitLocation* location = m_collisionModel->GetHitLocation(i))
                location->ClearStateFlag(cnHitLocationState_Damaged);
        std::fill(m_hitLocationMarks.begin(), m_hitLocationMarks.end(), 0);
    }
    // A recharge in progress belonged to the state before the load, so it is cancelled. The short
    // invulnerability gives the player time to take over.
    m_rechargeTarget = 0.0f;
    m_rechargeState = aiPlayerRechargeState_Idle;
    m_invulnerabilityTimer = aiPlayer_CheckpointInvulnerability;
}

// ---------------------------------------------------------------------------
// Per-frame update

void aiPlayerAircraftEntity::UpdatePlayer(float timeStep)
{
    // Comes before the active test because the death camera has to run for aircraft that are no
    // longer active.
    UpdateNetworkDeathCamera(timeStep);
    if (!IsActive())
    {
        // An inactive aircraft skips the rest of the update, so its effects have to be stopped
        // here or they would simply run on.
        if (m_effectsHandler != nullptr)
            m_effectsHandler->StopAll();
        return;
    }
    UpdateCameraZoom(timeStep);
    if (m_input != nullptr)
        m_input->Update(timeStep);

    const uint64_t now = ClockNow();
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        statistics->AddToStatistic(GetId(), meStatistic_FlightTime, timeStep);
    m_lastFrameStamp = now;

    const auto* physics = static_cast<const aiFlightPhysics*>(aiEntity_GetPhysicsData(*this));
    // The flight model's war-speed state is not in the shared record head; its overheat flag is.
    const int32_t warSpeedState = 0;
    // Speed view, intensity, recharge, heat and gear are for a living aircraft. The effects
    // handler below is still updated while the aircraft is dying.
    if (!IsDeadOrDying())
    {
        if (m_speedFOVCorrelation != nullptr && physics != nullptr)
            m_speedFOVCorrelation->Update(physics->m_common.m_trajectory.m_speed);
        UpdateIntensity(timeStep);
        UpdateHealthRecharge(timeStep);
        UpdateWarSpeedHeat(timeStep, warSpeedState, physics != nullptr && physics->m_warspeedOverheated != 0);
        RetractLandingGear(timeStep);
    }
    if (m_effectsHandler != nullptr)
        m_effectsHandler->Update(*this, warSpeedState == 1, timeStep);
    // Counting stops after the first step below zero, so the timer does not drift ever further
    // down.
    if (m_invulnerabilityTimer >= 0.0f)
        m_invulnerabilityTimer -= timeStep;
}

void aiPlayerAircraftEntity::RetractLandingGear(float timeStep)
{
    // Airborne and no longer watching for the take-off speed: the gear comes up at 0.25 a second.
    const auto* physics = static_cast<const aiFlightPhysics*>(aiEntity_GetPhysicsData(*this));
    if (physics == nullptr || (physics->m_flightFlags & aiFlightFlag_OnGround) != 0 || m_takeOffWatch != 0)
        return;
    const float gear = GetLandingGearValue();
    if (gear > 0.0f)
        SetLandingGearValue(aiPlayerAircraft_RetractGear(gear, timeStep));
}

// The largest step cannot take the gear below fully retracted: 0.01 with a step of 0.1 would give
// -0.015 and returns 0. From 1 the whole way takes four seconds.
float aiPlayerAircraft_RetractGear(float gear, float timeStep)
{
    return gear > 0.0f ? std::max(0.0f, gear - 0.25f * timeStep) : gear;
}

void aiPlayerAircraftEntity::UpdateWarSpeedHeat(float timeStep, int32_t warSpeedState, bool overheated)
{
    if (warSpeedState == 1)
    {
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
            statistics->AddToStatistic(GetId(), meStatistic_WarSpeedTime, timeStep);
        if (overheated)
            m_warSpeedHeat += timeStep;
        return;
    }
    // Heat drains only between manoeuvres, and more slowly the hotter it is. At a heat of 3, a
    // step of 0.1 removes 0.1 / 4 = 0.025. At 1 it removes 0.05.
    if (m_manoeuvre == aiPlayerManoeuvre_None && m_warSpeedHeat > 0.0f)
        m_warSpeedHeat = std::max(0.0f, m_warSpeedHeat - timeStep / (m_warSpeedHeat + 1.0f));
}

void aiPlayerAircraftEntity::UpdateIntensity(float timeStep)
{
    if (m_intensitySettings == nullptr)
        return;
    // The settings produce a target from the situation, and Step then moves the kept intensity
    // from its present value with regard to that target, so the old value has to be passed in.
    m_intensityTarget = aiPlayerIntensity_UpdateForPlayer(*m_intensitySettings, *this, timeStep);
    m_intensity = m_intensitySettings->Step(m_intensity, m_intensityTarget);
}

// With PressAndHold set, a press zooms in and the release zooms out. Without it, presses alternate
// between the two and releases are ignored. The method just changes the direction, while
// UpdateCameraZoom moves the progress.
void aiPlayerAircraftEntity::OnZoomInput(bool pressed)
{
    if (m_cameraZoom == nullptr)
        return;
    const int32_t state = ZoomState(*m_cameraZoom);
    const float progress = ZoomProgress(*m_cameraZoom);
    if (pressed)
    {
        if (state == 0 || state == 3)
            SetZoom(*m_cameraZoom, 1, progress);
        else if (!m_cameraZoom->PressAndHold)
            SetZoom(*m_cameraZoom, 3, progress);
    }
    else if (m_cameraZoom->PressAndHold && state != 0)
        SetZoom(*m_cameraZoom, 3, progress);
}

void aiPlayerAircraftEntity::UpdateCameraZoom(float timeStep)
{
    if (m_cameraZoom == nullptr)
        return;
    const int32_t state = ZoomState(*m_cameraZoom);
    const float time = m_cameraZoom->TransitionTime;
    float progress = ZoomProgress(*m_cameraZoom);
    if (state == 1)
    {
        progress += timeStep;
        // The progress is clamped on arrival. With a transition of 0.5, a progress of 0.45 and a
        // step of 0.1 reach 0.55, which is stored as 0.5 with state 2. A later zoom out then takes
        // exactly the transition time.
        SetZoom(*m_cameraZoom, progress >= time ? 2 : 1, std::min(progress, time));
    }
    else if (state == 3)
    {
        progress -= timeStep;
        SetZoom(*m_cameraZoom, progress <= 0.0f ? 0 : 3, std::max(progress, 0.0f));
    }
}

void aiPlayerAircraftEntity::ClearCameraZoom()
{
    if (m_cameraZoom != nullptr)
        SetZoom(*m_cameraZoom, 0, 0.0f);
}

void aiPlayerAircraftEntity::SelectNextSecondaryWeapon(int32_t step)
{
    // Steps add up until they are used, so one forward and one back cancel out.
    m_secondaryWeaponSteps += step;
}

float aiPlayerAircraftEntity::GetZoomFraction() const
{
    // The test on the transition time keeps the division below away from zero.
    if (m_cameraZoom == nullptr || !(m_cameraZoom->TransitionTime > 0.0f))
        return 0.0f;
    return ZoomProgress(*m_cameraZoom) / m_cameraZoom->TransitionTime;
}

void aiPlayerAircraftEntity::SetMaxSpeed(float)
{
    crLog_ToChannelFile("script", "aiPlayerAircraftEntity::SetMaxSpeed() has no effect with AI-style player physics\n");
}

void aiPlayerAircraftEntity::RestoreDefaultCamera(float time, int32_t blendMode)
{
    // Both branches set the shake and the hand-held mode as well as the view, so each undoes what
    // the other left behind.
    gfxCameraBlend view;
    view.subject = GetId();
    // The cockpit view holds still; the follow view shakes and drifts.
    if (m_alternateDefaultCamera != 0)
    {
        view.handHeldMode = "None";
        gfxCamera_DisablePeriodicShakeSettings();
        gfxCamera_GetHandyCamManipulator()->SetModeByName("None");
        gfxCamera_BlendToManipulator(gfxCamera_AlternatePlayerManipulator, time, blendMode, view);
    }
    else
    {
        gfxCamera_EnablePeriodicShakeSettings();
        gfxCamera_GetHandyCamManipulator()->SetModeByName("Default");
        gfxCamera_BlendToManipulator(gfxCamera_PlayerManipulator, time, blendMode, view);
    }
}

void aiPlayerAircraftEntity::ResetFlightModel()
{
    m_lastFrameStamp = ClockNow();
}

// Hands over ownership of the helpers and makes the other aircraft the local player's. Afterwards
// this aircraft has none, and its own code falls back on the null tests.
void aiPlayerAircraftEntity::TransferCompanions(aiPlayerAircraftEntity& to)
{
    // Handing over to itself would delete the helpers in the next step and leave the aircraft
    // without any.
    if (&to == this)
        return;
    // Companions the other aircraft may hold already would be lost.
    to.DeleteCompanions();
    to.m_input = m_input;
    to.m_effectsHandler = m_effectsHandler;
    to.m_tokenStatistics = m_tokenStatistics;
    to.m_targetSelector = m_targetSelector;
    // The pointers must be cleared here. Otherwise this aircraft's destructor would delete objects
    // that the other one now owns.
    m_input = nullptr;
    m_effectsHandler = nullptr;
    m_tokenStatistics = nullptr;
    m_targetSelector = nullptr;
    if (meGameState* state = meGameState::GetInstance())
        state->SetPlayerEntityId(to.GetId());
}

// ---------------------------------------------------------------------------
// Forced follow and scripted control

void aiPlayerAircraftEntity::SetForcedFollow(int32_t entityId, float strength, float thresholdDegrees)
{
    // A strength that is not above 0 cancels the follow, whatever entity is given.
    if (strength > 0.0f)
    {
        m_forcedFollowId = entityId;
        m_forcedFollowStrength = strength;
        m_forcedFollowThreshold = thresholdDegrees;
        return;
    }
    m_forcedFollowId = -1;
    m_forcedFollowStrength = 0.0f;
    m_forcedFollowThreshold = 0.0f;
}

// Gives nothing inside the threshold, then rises evenly to twice the strength at three times the
// threshold. With a strength of 0.5 and a threshold of 10, 10 degrees gives 0, 20 gives 0.5, and
// 30 or more gives 1.
float aiPlayerAircraftEntity::GetForcedFollowFactor(float angleDegrees, float strength, float thresholdDegrees)
{
    if (angleDegrees < thresholdDegrees)
        return 0.0f;
    // A zero threshold steers with full strength at once.
    const float ramp = thresholdDegrees > 0.0f ? (angleDegrees - thresholdDegrees) / (2.0f * thresholdDegrees) : 1.0f;
    return 2.0f * strength * std::min(1.0f, ramp);
}

void aiPlayerAircraftEntity::UpdateForcedFollow(float)
{
    if (m_forcedFollowId == -1)
        return;
    const aiEntity* target = FindEntity(m_forcedFollowId);
    // When the followed entity no longer exists the follow is ended, so a later entity under the
    // same id is not chased.
    if (target == nullptr)
    {
        m_forcedFollowId = -1;
        return;
    }
    auto* logic = aiPlayerLogic_OfRecord(aiEntity_GetLogicData(*this));
    if (aiEntity_GetPhysicsData(*this) == nullptr || IsOnGround() || logic == nullptr)
        return;

    const int32_t flightControls = mePlayerProfile_GetFlightControls();
    // In control mode 2 the sense of up and down is taken from the camera instead of the aircraft.
    const maMatrix4x4 view = flightControls == 2 ? gfxCamera_GetCameraTransform() : GetWorldMatrix();
    const maVector3D from = GetPosition();
    const maVector3D to = target->GetPosition();
    maVector3D direction;
    maVector3D::Subtract(&direction, to, from);
    // If both positions coincide there is no direction. The zero fallback avoids a division by
    // zero and gives a dot product of 0, so an angle of 90 degrees.
    maVector3D::SafeNormalised(&direction, direction, maVector3D(0.0f, 0.0f, 0.0f));
    maVector3D forward;
    maQuaternion_RotateVector(&forward, GetOrientation(), maVector3D(0.0f, 0.0f, 1.0f));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // not-a-number. The clamp prevents that.
    const float angle =
        maRadiansToDegrees(std::fabs(std::acos(std::clamp(maVector3D::Dot(direction, forward), -1.0f, 1.0f))));
    const float factor = GetForcedFollowFactor(angle, m_forcedFollowStrength, m_forcedFollowThreshold);
    // Written as a negation so that a factor that is not a number also leaves the steering alone.
    if (!(factor > 0.0f))
        return;
    // The arcade setting steers through the computer pilots' steering, which the player's logic
    // record does not offer here.
    if (flightControls == 1)
        return;

    // The sign is +1 when the view's forward and up axes point to the same side of the horizon and
    // -1 otherwise, so the vertical offset changes sense with the attitude. Level or climbing
    // upright gives +1, and diving upright gives -1.
    const float s = (maMatrix4x4_GetAxis(view, 2).y >= 0.0f) == (maMatrix4x4_GetAxis(view, 1).y >= 0.0f) ? 1.0f : -1.0f;
    maVector3D horizontal(forward.x, 0.0f, forward.z);
    // With the nose straight up or down no horizontal part remains, so a fixed axis stands in to
    // keep the cross product below usable.
    maVector3D::SafeNormalised(&horizontal, horizontal, maVector3D(1.0f, 0.0f, 0.0f));
    maVector3D right;
    maVector3D::Cross(&right, horizontal, maVector3D(0.0f, 1.0f, 0.0f));
    // The offset is added to what the logic record already holds, so the pull comes on top of the
    // existing steering and does not replace it.
    logic->steeringOffsets[0] += s * factor * std::fabs(direction.y - forward.y);
    const float side = direction.x * right.x + direction.z * right.z >= 0.0f ? 1.0f : -1.0f;
    logic->steeringOffsets[1] += side * factor * std::fabs((direction.x - forward.x) + (direction.y - forward.y));
}

void aiPlayerAircraftEntity::UpdateAfterLogic(float localTimeStep)
{
    // An aircraft going down is no longer steered by its manoeuvre or by the ground logic.
    if (type == aiEntityType_DyingAircraft)
        return;
    if (m_manoeuvre != aiPlayerManoeuvre_None)
        UpdateManoeuvre();
    // The ground and take-off state, before the flight step.
    if (m_input != nullptr)
        m_input->UpdateGroundState(localTimeStep, static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*this)));
}

// ---------------------------------------------------------------------------
// Manoeuvres

bool aiPlayerAircraftEntity::CanStartManoeuvre() const
{
    // Holds the full set of conditions. StartManoeuvre repeats only the test for a running
    // manoeuvre, so a caller that skips this check can start one on the ground or while dying.
    const meGameState* state = meGameState::GetInstance();
    return (state == nullptr || state->AreManoeuvresEnabled()) && m_manoeuvre == aiPlayerManoeuvre_None &&
           aiEntity_GetPhysicsData(*this) != nullptr && !IsDeadOrDying() && !IsOnGround() &&
           GetUnitType() != aiUnitType_Bomber;
}

void aiPlayerAircraftEntity::StartManoeuvre(int32_t kind)
{
    // The range test and the choice of heat at the end both rely on the order of the enumerators,
    // with the breaks first and the Immelmann and split-S last.
    if (m_manoeuvre != aiPlayerManoeuvre_None || kind < aiPlayerManoeuvre_BreakLeft || kind > aiPlayerManoeuvre_SplitS)
        return;
    m_manoeuvre = kind;
    // Input is switched off for the whole manoeuvre and the letterbox comes on. EndManoeuvre
    // reverses both, so a manoeuvre must finish through it.
    if (m_input != nullptr)
        m_input->EnableControl(PlayerInputType_All, false, false);
    gfxHUDManager_SetLetterboxMode(true);

    gfxCameraBlend view;
    view.subject = GetId();
    view.point = GetPosition();
    view.up = maMatrix4x4_GetAxis(GetWorldMatrix(), 1);
    view.factor = 0.2f;
    gfxCamera_BlendToManipulatorCustom(gfxCamera_ManoeuvreManipulator, view, 1.0f, 6);

    const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*this));
    // The start orientation comes from the physics record when there is one, since the steps are
    // later fed from that same record.
    const maQuaternion orientation = physics != nullptr ? physics->m_trajectory.m_orientation : GetOrientation();
    switch (kind)
    {
    case aiPlayerManoeuvre_BreakLeft:
    case aiPlayerManoeuvre_BreakRight:
        aiPlayerManoeuvre_InitBreak(m_break, orientation, kind == aiPlayerManoeuvre_BreakLeft ? 0 : 1);
        break;
    case aiPlayerManoeuvre_RollLeft:
    case aiPlayerManoeuvre_RollRight:
        aiPlayerManoeuvre_InitRoll(m_roll, orientation, kind == aiPlayerManoeuvre_RollLeft ? 0 : 1);
        break;
    case aiPlayerManoeuvre_Immelmann:
        aiPlayerManoeuvre_InitLoop(m_immelmann, orientation);
        break;
    default:
        aiPlayerManoeuvre_InitLoop(m_splitS, orientation);
        break;
    }
    // The two loops cost 5 and the breaks and rolls 3. The heat can drain again only once the
    // manoeuvre is over.
    m_warSpeedHeat += kind >= aiPlayerManoeuvre_Immelmann ? 5.0f : 3.0f;
}

void aiPlayerAircraftEntity::UpdateManoeuvre()
{
    // Feeds the published flight state to the step function of the running manoeuvre, which fills
    // in the controls in the player's place. A result of 1 ends it. Without physics or controls
    // nothing advances and the manoeuvre stays pending.
    if (m_manoeuvre == aiPlayerManoeuvre_None)
        return;
    // Player and dying aircraft records both start with the flight record.
    auto* physics = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*this));
    auto* controls = static_cast<aiFlightControls*>(aiEntity_GetControlsData(*this));
    if (physics == nullptr || controls == nullptr)
        return;
    // The local time step at this position is used by the rolls. The other manoeuvres are stepped
    // from the flight state alone.
    const float step = coTimeManager_GetLocalTimeStepAt(GetId(), GetPosition(), 0);
    const aiManoeuvreFlight flight = aiManoeuvreFlight_Published(*physics);
    int32_t finished = 0;
    switch (m_manoeuvre)
    {
    case aiPlayerManoeuvre_BreakLeft:
    case aiPlayerManoeuvre_BreakRight:
        finished = aiPlayerManoeuvre_StepBreak(m_break, flight, *controls);
        break;
    case aiPlayerManoeuvre_RollLeft:
    case aiPlayerManoeuvre_RollRight:
        finished = aiPlayerManoeuvre_StepRoll(m_roll, flight, *controls, step);
        break;
    case aiPlayerManoeuvre_Immelmann:
        finished = aiPlayerManoeuvre_StepImmelmann(m_immelmann, flight, *controls);
        break;
    default:
        finished = aiPlayerManoeuvre_StepSplitS(m_splitS, flight, *controls);
        break;
    }
    if (finished == 1)
        EndManoeuvre();
}

void aiPlayerAircraftEntity::EndManoeuvre()
{
    // Does nothing when no manoeuvre is running, so calling it again is harmless and will not
    // switch controls back on that something else has disabled.
    if (m_manoeuvre == aiPlayerManoeuvre_None)
        return;
    m_manoeuvre = aiPlayerManoeuvre_None;
    if (m_input != nullptr)
        m_input->EnableControl(PlayerInputType_All, true, false);
    gfxHUDManager_SetLetterboxMode(false);
    // The cast to the player's flight record is valid for this type only. An aircraft that began
    // dying in mid-manoeuvre has another kind of record and skips the reset.
    if (type == aiEntityType_PlayerAircraft)
        if (auto* physics = static_cast<aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(*this)))
            aiPlayerManoeuvre_ResetIntegration(*physics);
    if (IsLocalPlayer())
        RestoreDefaultCamera(0.25f, 6);
}

// ---------------------------------------------------------------------------
// Threat directions

void aiPlayerAircraftEntity::GetThreatWeights(float sectorWeights[aiPlayerThreatSectors],
                                              float kindWeights[aiPlayerThreatKinds]) const
{
    // The raw totals are kept apart because sectorWeights is changed while the spreading loop
    // still needs the original counts.
    float n[aiPlayerThreatSectors];
    float kinds[aiPlayerThreatKinds] = {};
    for (int32_t s = 0; s < aiPlayerThreatSectors; ++s)
    {
        n[s] = 0.0f;
        for (int32_t k = 0; k < aiPlayerThreatKinds; ++k)
        {
            n[s] += float(m_threatDirections[s][k]);
            kinds[k] += float(m_threatDirections[s][k]);
        }
        sectorWeights[s] = n[s];
    }
    // Spreads each sector's total over its neighbours, fading with distance. A single threat in
    // sector 0 leaves 1 + 3 = 4 there, adds 2.5 to sectors 1 and 11, and goes down to 1 in sector
    // 4 and 0.5 in sector 7.
    for (int32_t i = 0; i < aiPlayerThreatSectors; ++i)
        for (int32_t d = -5; d <= 4; ++d)
            sectorWeights[WrapSector(i + d)] += float(6 - std::abs(d)) * 0.5f * n[i];

    float largest = sectorWeights[0];
    for (int32_t s = 1; s < aiPlayerThreatSectors; ++s)
        largest = std::max(largest, sectorWeights[s]);
    float sum = 0.0f;
    for (int32_t s = 0; s < aiPlayerThreatSectors; ++s)
    {
        // Turns crowding into its opposite: the most crowded sector gets 0 and emptier ones get
        // more. Dividing by the sum then makes the weights add up to 1.
        sectorWeights[s] = largest - sectorWeights[s];
        sum += sectorWeights[s];
    }
    for (int32_t s = 0; s < aiPlayerThreatSectors; ++s)
        sectorWeights[s] = sum > 0.0f ? sectorWeights[s] / sum : 1.0f / float(aiPlayerThreatSectors);

    // The kinds are weighted the same way but without spreading. Counts of 2, 1 and 0 become 0, 1
    // and 2, and after division 0, 1/3 and 2/3.
    const float most = std::max({0.0f, kinds[0], kinds[1], kinds[2]});
    float kindSum = 0.0f;
    for (int32_t k = 0; k < aiPlayerThreatKinds; ++k)
    {
        kindWeights[k] = most - kinds[k];
        kindSum += kindWeights[k];
    }
    for (int32_t k = 0; k < aiPlayerThreatKinds; ++k)
        kindWeights[k] = kindSum > 0.0f ? kindWeights[k] / kindSum : 1.0f / float(aiPlayerThreatKinds);
}

// Draws a sector and a kind independently, favouring those used least, and counts the choice so
// that the next pick leans elsewhere. The caller returns the pair through ReleaseThreatDirection.
// The chosen generator advances by two draws.
aiPlayerThreatDirection aiPlayerAircraftEntity::PickThreatDirection(utlRandom* random)
{
    if (random == nullptr)
        random = utlRandom_GetCurrent();
    float sectors[aiPlayerThreatSectors];
    float kinds[aiPlayerThreatKinds];
    GetThreatWeights(sectors, kinds);
    // Draws below 1: the largest draws round to 1.0f.
    const float r1 = std::min(utlRandom_Float(random), 0.99999994f);
    const float r2 = std::min(utlRandom_Float(random), 0.99999994f);
    aiPlayerThreatDirection picked;
    picked.sector = PickWeighted(sectors, aiPlayerThreatSectors, r1);
    picked.kind = PickWeighted(kinds, aiPlayerThreatKinds, r2);
    ++m_threatDirections[picked.sector][picked.kind];
    return picked;
}

void aiPlayerAircraftEntity::ReleaseThreatDirection(int32_t sector, int32_t kind)
{
    // Out-of-range directions come from the calling kernel's data: refused, not written.
    if (sector < 0 || sector >= aiPlayerThreatSectors || kind < 0 || kind >= aiPlayerThreatKinds)
    {
        crLog_Warning("aiPlayerAircraftEntity::ReleaseThreatDirection(%d, %d) - no such direction\n", sector, kind);
        return;
    }
    // Takes back one count raised by PickThreatDirection, so it belongs to one earlier pick of the
    // same sector and kind. A pick that is never released keeps making its sector less likely.
    --m_threatDirections[sector][kind];
}
