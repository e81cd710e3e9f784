/*
 * Turns what happens to the local player's aircraft into controller rumble and camera shake. The
 * listener subscribes plain callbacks to the event manager; these filter by the local player's id
 * and forward to the one registered handler. One-shot effects play straight from the event, while
 * lasting ones hold a rumble number in a slot that the per-frame Update starts, adjusts and stops.
 * The heartbeat takes precedence over a cutscene, and a cutscene over war speed and the ordinary
 * flight effects. The distance-based effects measure from the position stored by the last Update,
 * so that has to run each frame.
 */
#include "AI/Player/AI_PlayerEffects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Events/EV_EventQueue.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"
#include "Input/RMB_RumbleEffect.h"
#include "Input/RMB_Rumbler.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"


namespace
{
// Indexed by the aiPlayerRumble_ enumerators: the constructor looks up entry i for effect i, so
// the order here must follow the enumeration. A misplaced name would play the wrong effect without
// any warning.
constexpr const char* kRumbleNames[aiPlayerRumble_Count] = {
    "Acceleration",   "PrimaryFire",        "SecondaryFire", "OnDamage",     "OnFlakDamage",    "OnFlakNearMiss",
    "OnCollision",    "WarSpeed",           "Dive",          "MinSpeed",     "OnEnemyDeath",    "HeartBeat",
    "RocketRelease",  "TorpedoRelease",     "BombRelease",   "RocketReleaseMulti", "OnExplosion", "EnemyOnTail",
    "AltitudeWarning", "AltitudeWarningExtreme", "BomberFormationNear"};

// Indexed by the aiPlayerShake_ enumerators in the same way, so a new shake needs its name at the
// matching place.
constexpr const char* kShakeNames[aiPlayerShake_Count] = {
    "OnCollision",  "OnFlakDamage",     "OnFlakNearMiss", "OnWarSpeed",    "OnDamage",    "OnEnemyDeath",
    "OnCannonFire", "OnMachinegunFire", "OnRocketFire",   "OnTorpedoFire", "OnBombFire",  "OnDiveAttack"};

// Weapon kinds.
constexpr int32_t kMachineGun = 1;
constexpr int32_t kCannon = 2;
constexpr int32_t kRocket = 3;
constexpr int32_t kBomb = 4;
constexpr int32_t kTorpedo = 5;
constexpr int32_t kFlak = 6;
constexpr int32_t kFlare = 7;
constexpr int32_t kJazz = 9;

// A bit of the damage flags, not a weapon kind; OnDamage tests it before it looks at the weapon.
constexpr uint32_t kCollisionDamage = 1u << 1;

// Held as a pointer so that aiPlayerEffects_SetCutsceneQuery can replace the test; that setter
// turns null back into this default.
bool (*s_cutsceneQuery)() = &aiCutsceneManager::IsAnyRunning;

bool CutscenePlaying()
{
    return s_cutsceneQuery != nullptr && s_cutsceneQuery();
}

// Guns fire continuously, so they get a start and a stop; the other kinds are released once and
// have no lasting effect to end.
bool IsGun(int32_t kind)
{
    return kind == kMachineGun || kind == kCannon || kind == kJazz;
}

float Distance(const maVector3D& a, const maVector3D& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Answers -1 when there is no entity manager. An event may carry -1 as well, so a callback that
// must not match "nobody" with "nobody" has to exclude it.
int32_t PlayerEffectsLocalPlayerId()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetPlayerEntityId() : -1;
}

// The listener's event callbacks: each forwards only while a handler is registered.
void OnDamageEvent(const void* payload)
{
    const auto& damage = *static_cast<const evEvent_DamageEffect*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    if (handler != nullptr && damage.m_target == PlayerEffectsLocalPlayerId())
        handler->OnDamage(damage.m_flags, damage.m_weaponType);
}

void OnDyingEvent(const void* payload)
{
    const auto& dying = *static_cast<const evEvent_EntityDying*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    const int32_t player = PlayerEffectsLocalPlayerId();
    // A kill counts when the local player dealt the fatal damage and is not the one dying, so
    // destroying oneself gives no kill effect. The test against -1 keeps damage without a source
    // from matching a missing player.
    if (handler != nullptr && dying.m_target != player && dying.m_fatalDamage.m_source == player && player != -1)
        handler->OnEnemyKilled();
}

void OnAceKillStarted(const void* payload)
{
    const auto& event = *static_cast<const evEvent_AceKillActivated*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    // Only another player's ace kill starts the heartbeat; the local player's own is passed over
    // here and in OnAceKillEnded.
    if (handler != nullptr && event.playerId != PlayerEffectsLocalPlayerId())
        handler->StartHeartbeat();
}

void OnAceKillEnded(const void* payload)
{
    const auto& event = *static_cast<const evEvent_AceKillStateChange*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    // States 3 to 6 end the heartbeat; a change to a state outside that range leaves it beating.
    if (handler != nullptr && event.playerId != PlayerEffectsLocalPlayerId() && event.state >= 3 && event.state <= 6)
        handler->StopHeartbeat();
}

void OnAreaDamage(const void* payload)
{
    const auto& event = *static_cast<const evEvent_ProjectileRemoved*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    // Every removed projectile arrives here, and only flak goes on as a burst at the place where
    // it was removed.
    if (handler != nullptr && event.weaponKind == kFlak)
        handler->OnFlakBurst(maVector3D(event.position[0], event.position[1], event.position[2]));
}

void OnFiringStartedEvent(const void* payload)
{
    const auto& event = *static_cast<const evEvent_FiringStarted*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    // The local id is -1 without a manager, so the last test keeps an event with id -1 from
    // passing as the player's.
    if (handler != nullptr && event.entityId == PlayerEffectsLocalPlayerId() && event.entityId != -1)
        handler->OnFire(event.weaponKind, event.flags, event.value);
}

void OnFiringStoppedEvent(const void* payload)
{
    const auto& event = *static_cast<const evEvent_FiringStopped*>(payload);
    aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler();
    if (handler != nullptr && event.entityId == PlayerEffectsLocalPlayerId() && event.entityId != -1)
        handler->OnFireStop(event.weaponKind, event.flags, event.entityId);
}
} // namespace

// ---------------------------------------------------------------------------
// Look-ups

const rmbRumbleEffect* aiPlayerEffects_FindRumble(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    // The platform folder comes first and the general one is the fallback: "Dive" is tried as
    // "global/input/rumbleeffects/win32/Dive", then as "global/input/rumbleeffects/Dive". An
    // object of another type in the first folder does not end the search.
    for (const char* folder : {"global/input/rumbleeffects/win32/", "global/input/rumbleeffects/"})
    {
        const std::string path = std::string(folder) + name;
        dbNamedObject* object = objects->FindObjectByPath(path.c_str());
        if (object != nullptr && object->GetObjectType() != nullptr &&
            object->GetObjectType()->IsA(rmbRumbleEffect::GetStaticObjectType()))
            return static_cast<const rmbRumbleEffect*>(object);
    }
    return nullptr;
}

void aiPlayerEffects_SetCutsceneQuery(bool (*query)())
{
    // Null restores the standard query, so a caller that installed its own can undo it without
    // knowing the default.
    s_cutsceneQuery = query != nullptr ? query : &aiCutsceneManager::IsAnyRunning;
}

// ---------------------------------------------------------------------------
// The handler

aiPlayerEffectsHandler::aiPlayerEffectsHandler()
{
    // -1 marks an empty slot. StopSlot and Drive take 0 and above for a running rumble, so the
    // slots must be emptied before either is called.
    std::fill(std::begin(m_slots), std::end(m_slots), -1);
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
    {
        dbNamedObject* object = objects->FindObjectByPath("global/PlayerEffectsSettings");
        // The path look-up returns a general object, so its type is checked before the cast.
        // Otherwise m_settings stays unset, and the effects that need distances or bands test for
        // that.
        if (object != nullptr && object->GetObjectType() != nullptr &&
            object->GetObjectType()->IsA(aiPlayerEffectsSettings::GetStaticObjectType()))
            m_settings = static_cast<const aiPlayerEffectsSettings*>(object);
        else
            crLog_Warning("aiPlayerEffectsHandler: no \"global/PlayerEffectsSettings\"; the effects that need it are off\n");
    }
    for (int32_t i = 0; i < aiPlayerRumble_Count; ++i)
        m_rumble[i] = aiPlayerEffects_FindRumble(kRumbleNames[i]);
    for (int32_t i = 0; i < aiPlayerShake_Count; ++i)
        m_shakes[i] = gfxCameraShake_Find(kShakeNames[i]);
    // Done after the tables are filled, because from here on the event callbacks can reach this
    // handler.
    if (aiPlayerEffectsListener* listener = aiPlayerEffectsListener::GetInstance())
        listener->SetHandler(this);
    const meGameState* state = meGameState::GetInstance();
    if (state != nullptr && state->IsSoundEnabled())
    {
        dbObjectManager* objects = dbObjectManager::GetInstance();
        m_heartbeatSound =
            objects != nullptr && objects->FindObjectByPath("/global/sound/effects/environmental/heartbeat") != nullptr;
        if (!m_heartbeatSound)
            crLog_Warning("aiPlayerEffectsHandler: ace kill heartbeat database object not found\n");
    }
}

aiPlayerEffectsHandler::~aiPlayerEffectsHandler()
{
    aiPlayerEffectsListener* listener = aiPlayerEffectsListener::GetInstance();
    // Clears the registration only if it is still this handler's, so destroying an old handler
    // does not cut off one registered after it.
    if (listener != nullptr && listener->GetHandler() == this)
        listener->SetHandler(nullptr);
}

void aiPlayerEffectsHandler::SetRumbleEffect(int32_t effect, const rmbRumbleEffect* definition)
{
    if (effect >= 0 && effect < aiPlayerRumble_Count)
        m_rumble[effect] = definition;
}

void aiPlayerEffectsHandler::SetShake(int32_t shake, const gfxCameraShakeSettings* settings)
{
    if (shake >= 0 && shake < aiPlayerShake_Count)
        m_shakes[shake] = settings;
}

const rmbRumbleEffect* aiPlayerEffectsHandler::GetRumbleEffect(int32_t effect) const
{
    return effect >= 0 && effect < aiPlayerRumble_Count ? m_rumble[effect] : nullptr;
}

rmbRumbler* aiPlayerEffectsHandler::Rumbler() const
{
    // A rumbler set on the handler wins over the input manager's active one, which is asked for
    // anew on each call and so may change between frames.
    if (m_rumbler != nullptr)
        return m_rumbler;
    const twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetActiveRumbler() : nullptr;
}

// Returns the number of the started rumble, or -1 when there is no rumbler or no definition, which
// is also the mark of an empty slot. The effect index is not checked here, so callers must pass a
// valid enumerator.
int32_t aiPlayerEffectsHandler::Play(int32_t effect, float intensity) const
{
    rmbRumbler* rumbler = Rumbler();
    if (rumbler == nullptr || m_rumble[effect] == nullptr)
        return -1;
    return rumbler->Play(m_rumble[effect], intensity);
}

void aiPlayerEffectsHandler::Shake(int32_t shake) const
{
    if (m_shakes[shake] != nullptr)
        m_shakes[shake]->Apply();
}

// The slot is emptied even when no rumbler is left to release it. Calling this on an empty slot
// does nothing, which lets Update call it every frame for effects that are off.
void aiPlayerEffectsHandler::StopSlot(int32_t slot)
{
    if (m_slots[slot] >= 0)
        if (rmbRumbler* rumbler = Rumbler())
            rumbler->Release(m_slots[slot]);
    m_slots[slot] = -1;
}

// Keeps a lasting rumble at the given intensity and is meant to be called every frame. An empty
// slot starts the effect, a playing one takes the new intensity, and one whose effect has ended is
// only emptied, so the restart comes with the next call. A failed start leaves -1 and is tried
// again.
void aiPlayerEffectsHandler::Drive(int32_t slot, int32_t effect, float intensity)
{
    rmbRumbler* rumbler = Rumbler();
    if (m_slots[slot] < 0)
    {
        m_slots[slot] = Play(effect, intensity);
        return;
    }
    if (rumbler != nullptr && rumbler->IsPlaying(m_rumble[effect], m_slots[slot]))
        rumbler->SetSlotIntensity(m_slots[slot], intensity);
    else
        StopSlot(slot);
}

// Unlike Drive, this restarts an effect that has ended within the same call, and it leaves a
// playing one untouched, so repeated fire or warning events do not make the rumble begin again.
void aiPlayerEffectsHandler::StartUnlessPlaying(int32_t slot, int32_t effect)
{
    rmbRumbler* rumbler = Rumbler();
    if (m_slots[slot] >= 0 && rumbler != nullptr && rumbler->IsPlaying(m_rumble[effect], m_slots[slot]))
        return;
    m_slots[slot] = Play(effect);
}

void aiPlayerEffectsHandler::OnDamage(uint32_t damageFlags, int32_t weaponKind)
{
    if (CutscenePlaying())
        return;
    // The collision flag decides first, so flagged damage feels like a collision whatever weapon
    // kind comes with it; exactly one of the three pairs plays.
    if ((damageFlags & kCollisionDamage) != 0)
    {
        Play(aiPlayerRumble_OnCollision);
        Shake(aiPlayerShake_OnCollision);
    }
    else if (weaponKind == kFlak)
    {
        Play(aiPlayerRumble_OnFlakDamage);
        Shake(aiPlayerShake_OnFlakDamage);
    }
    else
    {
        Play(aiPlayerRumble_OnDamage);
        Shake(aiPlayerShake_OnDamage);
    }
}

void aiPlayerEffectsHandler::OnFlakBurst(const maVector3D& position)
{
    // Written as a negated comparison so that a NaN distance is rejected along with zero and
    // negative ones, which also protects the division below.
    if (CutscenePlaying() || m_settings == nullptr || !(m_settings->MaxFlakNearMissDistance > 0.0f))
        return;
    const float d = Distance(position, m_position);
    if (d > m_settings->MaxFlakNearMissDistance)
        return;
    // Fades linearly with distance: with a limit of 100, a burst 25 away plays at 0.75 and one at
    // 100 plays at 0. The shake has no such scaling.
    Play(aiPlayerRumble_OnFlakNearMiss, 1.0f - d / m_settings->MaxFlakNearMissDistance);
    Shake(aiPlayerShake_OnFlakNearMiss);
}

void aiPlayerEffectsHandler::OnExplosion(const maVector3D& position, float radius)
{
    if (CutscenePlaying() || m_settings == nullptr)
        return;
    // The reach grows with the explosion: a factor of 2 and a radius of 50 reach 100, so an
    // explosion 40 away plays at 0.6.
    const float r = m_settings->ExplosionDistanceFactor * radius;
    const float d = Distance(position, m_position);
    if (!(r > 0.0f) || d > r)
        return;
    Play(aiPlayerRumble_OnExplosion, 1.0f - d / r);
}

void aiPlayerEffectsHandler::OnBomberFormation(const maVector3D& position, int32_t bomberCount)
{
    if (CutscenePlaying() || m_settings == nullptr)
        return;
    const float base = m_settings->BomberRumbleDistance;
    // Each bomber after the first widens the reach by a percentage of the base. With a base of
    // 200, 10 percent and 5 bombers it is 200 + 200 x 0.1 x 4 = 280, and a distance of 70 then
    // gives 0.75.
    const float r = base + base * (m_settings->AdditionalBomberPercentage / 100.0f) * float(bomberCount - 1);
    const float d = Distance(position, m_position);
    if (!(r > 0.0f) || d > r)
        return;
    // Nothing plays yet: the strongest of the reports since it was last used is kept, and Update
    // drives the rumble from it and resets it.
    m_bomberProximity = std::max(m_bomberProximity, 1.0f - d / r);
}

void aiPlayerEffectsHandler::OnEnemyKilled()
{
    if (CutscenePlaying())
        return;
    Play(aiPlayerRumble_OnEnemyDeath);
    Shake(aiPlayerShake_OnEnemyDeath);
}

void aiPlayerEffectsHandler::OnFire(int32_t weaponKind, uint32_t groupFlags, int32_t shotCount)
{
    if (CutscenePlaying())
        return;
    if ((groupFlags & aiPlayerEffects_SecondaryGroup) == 0)
    {
        // Only guns are handled in the primary group. The rumble and the active flag last until
        // OnFireStop, and the kind is remembered because Update chooses the camera shake by it.
        if (IsGun(weaponKind))
        {
            StartUnlessPlaying(aiPlayerRumbleSlot_PrimaryFire, aiPlayerRumble_PrimaryFire);
            m_primaryFireActive = true;
            m_primaryKind = weaponKind;
        }
        return;
    }
    switch (weaponKind)
    {
    case kRocket:
        // A count below 2 uses the single release, so 0 does too.
        Play(shotCount < 2 ? aiPlayerRumble_RocketRelease : aiPlayerRumble_RocketReleaseMulti);
        Shake(aiPlayerShake_OnRocketFire);
        break;
    case kBomb:
        Play(aiPlayerRumble_BombRelease);
        Shake(aiPlayerShake_OnBombFire);
        break;
    case kTorpedo:
        Play(aiPlayerRumble_TorpedoRelease);
        Shake(aiPlayerShake_OnTorpedoFire);
        break;
    // Flares have no effect of their own; the case keeps them out of the warning below.
    case kFlare:
        break;
    default:
        crLog_Warning("Unknown secondary weapon [%d] firing, ignoring\n", int(weaponKind));
        break;
    }
}

void aiPlayerEffectsHandler::OnFireStop(int32_t weaponKind, uint32_t groupFlags, int32_t entityId)
{
    if (CutscenePlaying() || !IsGun(weaponKind))
        return;
    // The two flag tests are independent: a gun of the secondary group leaves the primary rumble
    // alone but can still report overheating, and the other flag suppresses only that report.
    if ((groupFlags & aiPlayerEffects_SecondaryGroup) == 0)
    {
        m_primaryFireActive = false;
        StopSlot(aiPlayerRumbleSlot_PrimaryFire);
    }
    if ((groupFlags & aiPlayerEffects_NoOverheatEvent) == 0)
    {
        ++m_gunsOverheat;
        if (aiMission* mission = aiMission::GetInstance())
            mission->OnGunsOverheat(entityId);
    }
}

void aiPlayerEffectsHandler::AltitudeWarning(bool on)
{
    // Switching off comes before the cutscene test, so a warning can be ended during a cutscene
    // although none can start then. The extreme warning follows the same order.
    if (!on)
    {
        StopSlot(aiPlayerRumbleSlot_AltitudeWarning);
        return;
    }
    if (!CutscenePlaying())
        StartUnlessPlaying(aiPlayerRumbleSlot_AltitudeWarning, aiPlayerRumble_AltitudeWarning);
}

void aiPlayerEffectsHandler::AltitudeWarningExtreme(bool on)
{
    if (!on)
    {
        StopSlot(aiPlayerRumbleSlot_AltitudeWarningExtreme);
        return;
    }
    if (!CutscenePlaying())
        StartUnlessPlaying(aiPlayerRumbleSlot_AltitudeWarningExtreme, aiPlayerRumble_AltitudeWarningExtreme);
}

void aiPlayerEffectsHandler::StartHeartbeat()
{
    // A repeated start must not reset the timer, or the beat would stumble.
    if (m_heartbeatActive)
        return;
    m_heartbeatActive = true;
    // With the timer at zero the first Update beats at once instead of waiting a full interval.
    m_heartbeatTimer = 0.0f;
    m_heartbeatSample.playing = false;
    m_heartbeatSample.volume = 1.0f;
    // Update returns early while the heart beats and no longer tends the slots, so the rumbles
    // already running have to be silenced here.
    StopAll();
}

void aiPlayerEffectsHandler::StopHeartbeat()
{
    if (!m_heartbeatActive)
        return;
    m_heartbeatActive = false;
    m_heartbeatSample.playing = false;
    // The heartbeat rumble holds no slot; StopAll releases it by its effect.
    StopAll();
}

void aiPlayerEffectsHandler::StopAll()
{
    for (int32_t slot : {aiPlayerRumbleSlot_MinSpeed, aiPlayerRumbleSlot_Dive, aiPlayerRumbleSlot_WarSpeed,
                         aiPlayerRumbleSlot_PrimaryFire, aiPlayerRumbleSlot_Acceleration,
                         aiPlayerRumbleSlot_AltitudeWarning, aiPlayerRumbleSlot_AltitudeWarningExtreme})
        StopSlot(slot);
    rmbRumbler* rumbler = Rumbler();
    if (rumbler == nullptr)
        return;
    // These are released by effect and not by number, because one-shot callers such as OnDamage
    // discard the number that Play returns.
    for (int32_t effect :
         {aiPlayerRumble_RocketRelease, aiPlayerRumble_RocketReleaseMulti, aiPlayerRumble_TorpedoRelease,
          aiPlayerRumble_BombRelease, aiPlayerRumble_OnDamage, aiPlayerRumble_OnFlakDamage, aiPlayerRumble_OnFlakNearMiss,
          aiPlayerRumble_OnCollision, aiPlayerRumble_OnEnemyDeath, aiPlayerRumble_HeartBeat, aiPlayerRumble_EnemyOnTail,
          aiPlayerRumble_OnExplosion, aiPlayerRumble_BomberFormationNear})
        if (m_rumble[effect] != nullptr)
            rumbler->ReleaseEffect(m_rumble[effect]);
}

void aiPlayerEffectsHandler::Update(const aiEntity& aircraft, bool warSpeed, float timeStep)
{
    aiPlayerEffectsFrame frame;
    frame.position = aircraft.GetPosition();
    frame.warSpeed = warSpeed;
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, aircraft.GetOrientation());
    // Maps the nose direction to 0 for straight up, 0.5 for level and 1 for straight down. The
    // clamp absorbs rounding that takes the axis slightly past unit length.
    frame.climbDive = 0.5f - 0.5f * std::clamp(forward.y, -1.0f, 1.0f);
    const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(aircraft));
    const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(aircraft);
    // The speed is placed between the plane's limits: with 50 and 150, a speed of 100 gives 0.5.
    // Requiring a real range avoids a division by zero; without one the frame keeps its default
    // fraction.
    if (physics != nullptr && row != nullptr && row->MaxAirSpeed > row->MinAirSpeed)
        frame.speedFraction = std::clamp((physics->m_trajectory.m_speed - row->MinAirSpeed) /
                                             (row->MaxAirSpeed - row->MinAirSpeed),
                                         0.0f, 1.0f);
    frame.primaryWeaponKind = m_primaryKind;
    Update(frame, timeStep);
}

void aiPlayerEffectsHandler::Update(const aiPlayerEffectsFrame& frame, float timeStep)
{
    // Stored before any early return, so that burst and explosion distances stay current during
    // heartbeats and cutscenes.
    m_position = frame.position;
    if (m_heartbeatActive)
    {
        m_heartbeatTimer -= timeStep;
        if (m_heartbeatTimer <= 0.0f)
        {
            // Without settings the interval is 0, so the heart beats on every update.
            m_heartbeatTimer = m_settings != nullptr ? m_settings->HeartBeatRepeatTime : 0.0f;
            Play(aiPlayerRumble_HeartBeat);
            m_heartbeatSample.playing = true;
            ++m_heartbeatSample.starts;
        }
        return;
    }
    if (CutscenePlaying())
        return;

    // War speed replaces the effects below. Its rumble starts once on entry, guarded by the flag,
    // while the shake is applied again on each update.
    if (frame.warSpeed)
    {
        StopSlot(aiPlayerRumbleSlot_MinSpeed);
        StopSlot(aiPlayerRumbleSlot_Dive);
        if (!m_warSpeedActive)
        {
            m_slots[aiPlayerRumbleSlot_WarSpeed] = Play(aiPlayerRumble_WarSpeed);
            m_warSpeedActive = true;
        }
        Shake(aiPlayerShake_OnWarSpeed);
        return;
    }
    StopSlot(aiPlayerRumbleSlot_WarSpeed);
    m_warSpeedActive = false;

    const aiPlayerEffectsSettings* settings = m_settings;
    // Dive: nothing without a band.
    float e = 0.0f;
    // The value less 0.5 is how far the nose is below level. With a start of 0.1 and a maximum of
    // 0.3, a climbDive of 0.7 gives (0.2 - 0.1) / 0.2 = 0.5. Equal bounds would divide by zero and
    // so switch the effect off; a negative result stops it.
    if (settings != nullptr && settings->ClimbDiveAngleMaxRumble != settings->ClimbDiveAngleStartRumble)
        e = std::min((frame.climbDive - 0.5f - settings->ClimbDiveAngleStartRumble) /
                         (settings->ClimbDiveAngleMaxRumble - settings->ClimbDiveAngleStartRumble),
                     1.0f);
    if (e > 0.0f)
    {
        Drive(aiPlayerRumbleSlot_Dive, aiPlayerRumble_Dive, e);
        Shake(aiPlayerShake_OnDiveAttack);
    }
    else
        StopSlot(aiPlayerRumbleSlot_Dive);

    const float g = std::clamp(frame.speedFraction, 0.0f, 1.0f);
    float m = 0.0f;
    // Grows as the speed falls through the lower half of the range. With a start of 0.1 and a
    // maximum of 0.4, a fraction of 0.25 gives 0.15 / 0.3 = 0.5, and from 0.4 upwards nothing
    // plays.
    if (settings != nullptr && settings->SpeedMaxRumble != settings->SpeedStartRumble)
        m = std::min((0.5f - g - settings->SpeedStartRumble) / (settings->SpeedMaxRumble - settings->SpeedStartRumble),
                     1.0f);
    if (m > 0.0f)
        Drive(aiPlayerRumbleSlot_MinSpeed, aiPlayerRumble_MinSpeed, m);
    else
        StopSlot(aiPlayerRumbleSlot_MinSpeed);

    // The speed fraction itself is the intensity, so this rumble can run together with the
    // low-speed one.
    if (g > 0.0f)
        Drive(aiPlayerRumbleSlot_Acceleration, aiPlayerRumble_Acceleration, g);
    else
        StopSlot(aiPlayerRumbleSlot_Acceleration);

    // OnFire has started the rumble already; only the camera shake has to be applied again on
    // every update while the guns fire.
    if (m_primaryFireActive)
    {
        if (frame.primaryWeaponKind == kMachineGun)
            Shake(aiPlayerShake_OnMachinegunFire);
        else if (frame.primaryWeaponKind == kCannon || frame.primaryWeaponKind == kJazz)
            Shake(aiPlayerShake_OnCannonFire);
        else
            crLog_Warning("Unknown weapon type [%d]\n", int(frame.primaryWeaponKind));
    }

    if (m_bomberProximity > 0.0f)
    {
        Drive(aiPlayerRumbleSlot_BomberFormationNear, aiPlayerRumble_BomberFormationNear, m_bomberProximity);
        // Used up here, so the rumble lasts only while new reports keep arriving between updates;
        // without one the next update stops it.
        m_bomberProximity = 0.0f;
    }
    else
        StopSlot(aiPlayerRumbleSlot_BomberFormationNear);
}

// ---------------------------------------------------------------------------
// The listener

aiPlayerEffectsListener::aiPlayerEffectsListener() : aiRecordedManager("aiPlayerEffectsListener")
{
    // The callbacks are free functions that look up the handler at each event, so the listener can
    // stay subscribed while handlers come and go.
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->AddDamageEffectListener(&OnDamageEvent);
        events->AddEntityDyingListener(&OnDyingEvent);
        events->AddAceKillActivatedListener(&OnAceKillStarted);
        events->AddAceKillStateChangeListener(&OnAceKillEnded);
        events->AddProjectileRemovedListener(&OnAreaDamage);
        events->AddFiringStartedListener(&OnFiringStartedEvent);
        events->AddFiringStoppedListener(&OnFiringStoppedEvent);
    }
}

aiPlayerEffectsListener::~aiPlayerEffectsListener()
{
    // Mirrors the constructor: a callback added there needs its removal here, with the same
    // function pointer.
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->RemoveDamageEffectListener(&OnDamageEvent);
        events->RemoveEntityDyingListener(&OnDyingEvent);
        events->RemoveAceKillActivatedListener(&OnAceKillStarted);
        events->RemoveAceKillStateChangeListener(&OnAceKillEnded);
        events->RemoveProjectileRemovedListener(&OnAreaDamage);
        events->RemoveFiringStartedListener(&OnFiringStartedEvent);
        events->RemoveFiringStoppedListener(&OnFiringStoppedEvent);
    }
}

// Null without a listener or a registered handler, which turns the functions below into no-ops, so
// game code can call them at any time.
aiPlayerEffectsHandler* aiPlayerEffects_GetHandler()
{
    const aiPlayerEffectsListener* listener = aiPlayerEffectsListener::GetInstance();
    return listener != nullptr ? listener->GetHandler() : nullptr;
}

void aiPlayerEffects_OnExplosion(const maVector3D& position, float radius)
{
    if (aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler())
        handler->OnExplosion(position, radius);
}

void aiPlayerEffects_OnBomberFormation(const maVector3D& position, int32_t bomberCount)
{
    if (aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler())
        handler->OnBomberFormation(position, bomberCount);
}

void aiPlayerEffects_AltitudeWarning(bool on, bool extreme)
{
    if (aiPlayerEffectsHandler* handler = aiPlayerEffects_GetHandler())
    {
        // The two warnings have separate slots and neither call touches the other, so a caller
        // that moves from one to the other must switch the first off itself.
        if (extreme)
            handler->AltitudeWarningExtreme(on);
        else
            handler->AltitudeWarning(on);
    }
}
