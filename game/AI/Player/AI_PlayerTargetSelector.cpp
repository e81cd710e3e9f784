/*
 * Picks and keeps the local player's target. CycleTarget scores the valid entities into a
 * candidate list, lowest score first, and walks it with a cursor; Update advances the clock that
 * makes the list stale, drops dead targets and calls CycleTarget after a spell without one. Entity
 * ids index the exclude and critical lists, so Resize has to run before Exclude or Critical can
 * store a flag. Marker and range questions go through one set of hooks that all selectors share.
 */
#include "AI/Player/AI_PlayerTargets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Mission/AI_Anchor.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Mission/AI_Team.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Metagame/State/ME_GameState.h"
#include "UTL_Serializer.h"

namespace
{
constexpr float k_pi = 3.14159265f;
// Network game modes in which players of one team may target each other.
constexpr int32_t k_freeForAllModes[] = {5, 6};

// Starts with null function pointers, which MarkerKind and MarkerAccepts check for, so the
// selector also works before hooks are installed.
aiPlayerTargetHooks g_hooks;

// Id -1 marks the end of the list for TakeNextEntry, and FLT_MAX makes unused slots sort behind
// the real scores.
const aiTargetCandidate k_emptyCandidate = {-1, FLT_MAX};

aiEntityManager* Manager()
{
    return aiEntityManager::GetInstance();
}

// Turns -1 and other negative ids into null, so an unset target id can be passed straight in.
aiEntity* PlayerTargetSelectorEntityOf(aiEntityId id)
{
    const aiEntityManager* manager = Manager();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

bool IsLive(const aiEntity* entity)
{
    return entity != nullptr && !entity->IsDeadOrDying() && entity->IsActive();
}

int32_t MarkerKind(aiEntityId id)
{
    return g_hooks.markerKind != nullptr ? g_hooks.markerKind(id) : -1;
}

bool MarkerAccepts(aiEntityId id)
{
    return g_hooks.markerAccepts != nullptr && g_hooks.markerAccepts(id);
}

bool IsAirUnit(int32_t unit)
{
    return unit == aiUnitType_Fighter || unit == aiUnitType_FighterBomber || unit == aiUnitType_DiveBomber ||
           unit == aiUnitType_Bomber || unit == aiUnitType_NightFighter;
}

bool IsGroundUnit(int32_t unit)
{
    return unit == aiUnitType_Building || unit == aiUnitType_Car || unit == aiUnitType_FlakGun ||
           unit == aiUnitType_Spotlight || unit == aiUnitType_AATurret || unit == aiUnitType_LittlePeople;
}

// The result multiplies a score where lower is better: a modifier of 0.5 moves a class of units
// forward, 2 moves it back. Units in none of the three groups keep their score.
float UnitModifier(const aiObjectiveCycling& settings, int32_t unit)
{
    if (IsAirUnit(unit))
        return settings.AirModifier;
    if (unit == aiUnitType_Ship)
        return settings.SeaModifier;
    if (IsGroundUnit(unit))
        return settings.GroundModifier;
    return 1.0f;
}

// Without a manager or player the team falls back to neutral, so the friend tests still have a
// value to compare.
int32_t PlayerTeam()
{
    const aiEntityManager* manager = Manager();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    return player != nullptr ? player->team : aiTeam_Neutral;
}

// Alive, active, and not on the player's side outside a network game.
bool IsLiveOpponent(const aiEntity& entity)
{
    if (!IsLive(&entity))
        return false;
    // In a network game the team is not looked at here; for other players IsOtherPlayerTargetable
    // has tested it already.
    return aiNetwork_IsNetworkGame() || !aiTeam_AreFriends(aiTeam(entity.team), aiTeam(PlayerTeam()));
}

// Three gates in turn: flight flag bit 0 must be set, the aircraft must not be the local player's
// own, and the teams must allow it. A player on the hostile team or a free-for-all mode passes the
// team gate, but outside a network game IsLiveOpponent still applies the friend test afterwards.
bool IsOtherPlayerTargetable(const aiEntity& entity)
{
    const auto* physics = static_cast<const aiFlightPhysics*>(aiEntity_GetPhysicsData(entity));
    if (physics == nullptr || (physics->m_flightFlags & 1u) == 0)
        return false;
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(&entity);
    if (aircraft != nullptr && aircraft->IsLocalPlayer())
        return false;
    const meGameState* state = meGameState::GetInstance();
    const int32_t mode = state != nullptr ? state->GetGameMode() : 0;
    const bool freeForAll = std::find(std::begin(k_freeForAllModes), std::end(k_freeForAllModes), mode) !=
                            std::end(k_freeForAllModes);
    const int32_t playerTeam = PlayerTeam();
    if (!(playerTeam == aiTeam_Hostile || freeForAll ||
          !aiTeam_AreFriends(aiTeam(entity.team), aiTeam(playerTeam))))
        return false;
    return IsLiveOpponent(entity);
}

// Writes or reads the raw bytes of the value in place, so T must be a plain type without pointers
// or owned memory.
template <class T>
void SerialiseValue(utlSerializer& serializer, T& value)
{
    serializer.Serialise(&value, sizeof(T));
}

// A byte list with its count; a loaded list keeps its size (new entries 0, extra bytes dropped).
void SerialiseByteList(utlSerializer& serializer, std::vector<uint8_t>& list)
{
    uint32_t count = uint32_t(list.size());
    SerialiseValue(serializer, count);
    if (!serializer.IsLoading())
    {
        if (count != 0)
            serializer.Serialise(list.data(), count);
        return;
    }
    // Caps the stored count by the bytes left, so a count too large for the stream can neither
    // force a huge allocation nor read past the end.
    const uint32_t readable = std::min(count, serializer.GetRemaining());
    std::vector<uint8_t> loaded(readable);
    if (readable != 0)
        serializer.Serialise(loaded.data(), readable);
    // The size has to be taken before assign changes it. With 100 entities now and 80 bytes saved,
    // entries 80 to 99 become 0; with 120 saved, all 120 are read and the last 20 cut, which
    // leaves the stream at the next value.
    const size_t size = list.size();
    list.assign(loaded.begin(), loaded.end());
    list.resize(size, 0);
}
} // namespace

void aiPlayerTargets_SetHooks(const aiPlayerTargetHooks& hooks)
{
    g_hooks = hooks;
}

const aiPlayerTargetHooks& aiPlayerTargets_GetHooks()
{
    return g_hooks;
}

const aiObjectiveCycling& aiPlayerTargets_DefaultCycling()
{
    // A function static lives until the program ends, so selectors may keep its address.
    static const aiObjectiveCycling defaults;
    return defaults;
}

maVector3D aiPlayerTargets_GetAimDirection(bool lookBackActive)
{
    const maMatrix4x4 camera = gfxCamera_GetCameraTransform();
    maVector3D aim = maMatrix4x4_GetAxis(camera, 2);
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    // The crosshair's aim point minus the camera position (axis 3) gives the ray; its length does
    // not matter, since it is normalised below.
    if (!lookBackActive && hud != nullptr && hud->HasCrosshair())
        maVector3D::Subtract(&aim, hud->GetCrosshairAimPoint(), maMatrix4x4_GetAxis(camera, 3));
    else if (!lookBackActive)
        if (const aiEntity* player = Manager() != nullptr ? Manager()->GetPlayerEntity() : nullptr)
            aim = player->GetForwardVector();
    // When the vector is too short to normalise, the aim falls back to +Z, so the scoring still
    // gets a unit direction.
    maVector3D::SafeNormalised(&aim, aim, maVector3D(0.0f, 0.0f, 1.0f));
    return aim;
}

aiPlayerTargetSelector* aiPlayerTargets_GetLocal()
{
    const aiEntityManager* manager = Manager();
    // A dynamic_cast of null gives null, so the one check below covers a missing manager, a
    // missing player and a player of another class.
    auto* player = manager != nullptr ? dynamic_cast<aiPlayerAircraftEntity*>(manager->GetPlayerEntity()) : nullptr;
    return player != nullptr ? player->m_targetSelector : nullptr;
}

// Keeps the pointer and copies nothing, so the settings must outlive the selector or be replaced
// through SetSettings. The reserve covers the full threat list, which AddThreat never lets grow
// past that limit.
aiPlayerTargetSelector::aiPlayerTargetSelector(const aiObjectiveCycling* settings)
    : m_settings(settings != nullptr ? settings : &aiPlayerTargets_DefaultCycling())
{
    m_threats.reserve(aiPlayerTargets_MaxThreats);
}

// A list already built keeps its scores; new weights count from the next rebuild, while a new
// ListLifetime counts from the next CycleTarget.
void aiPlayerTargetSelector::SetSettings(const aiObjectiveCycling* settings)
{
    m_settings = settings != nullptr ? settings : &aiPlayerTargets_DefaultCycling();
}

void aiPlayerTargetSelector::Resize(int32_t entityCount)
{
    // A negative count is treated as 0. Flags of ids that still fit survive the resize, and added
    // ids start out neither excluded nor critical.
    const size_t count = size_t(std::max(entityCount, 0));
    m_exclude.resize(count, 0);
    m_critical.resize(count, 0);
    m_candidates.resize(count, k_emptyCandidate);
}

// Looks at type, state and team only. The exclude list is left to BuildList, so SelectTarget can
// still take an excluded entity.
bool aiPlayerTargetSelector::IsValidTarget(const aiEntity* entity) const
{
    if (entity == nullptr)
        return false;
    switch (entity->currentType)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    case aiEntityType_FlakGun:
    case aiEntityType_Spotlight:
    case aiEntityType_Ship:
        return IsLiveOpponent(*entity);
    case aiEntityType_PlayerAircraft:
        return IsOtherPlayerTargetable(*entity);
    case aiEntityType_Building:
        if (!IsLive(entity))
            return false;
        // Buildings skip the team test: outside a network game a marker decides whether one can be
        // targeted.
        return aiNetwork_IsNetworkGame() || MarkerKind(entity->GetId()) != -1;
    case aiEntityType_Anchor:
    {
        const auto* anchor = dynamic_cast<const aiAnchor*>(entity);
        // The marker element has the last word on an anchor, so with no markerAccepts hook
        // installed every anchor is refused.
        return anchor != nullptr && anchor->m_targetable && IsLive(entity) && MarkerAccepts(entity->GetId());
    }
    default:
        return false;
    }
}

bool aiPlayerTargetSelector::SelectTarget(aiEntityId entity)
{
    if (!IsValidTarget(PlayerTargetSelectorEntityOf(entity)))
        return false;
    m_currentTarget = entity;
    return true;
}

// Only the team is checked, not whether the entity is alive; Update clears a dead one on its next
// step.
bool aiPlayerTargetSelector::SetFriendlyTarget(aiEntityId entity)
{
    if (entity == -1)
    {
        m_friendlyTarget = -1;
        return true;
    }
    const aiEntity* found = PlayerTargetSelectorEntityOf(entity);
    if (found == nullptr || found->team != aiTeam_Allies)
        return false;
    m_friendlyTarget = entity;
    return true;
}

bool aiPlayerTargetSelector::Exclude(aiEntityId entity, bool flag)
{
    if (entity < 0 || size_t(entity) >= m_exclude.size())
        return false;
    m_exclude[size_t(entity)] = flag ? 1 : 0;
    return true;
}

bool aiPlayerTargetSelector::Critical(aiEntityId entity, bool flag)
{
    if (entity < 0 || size_t(entity) >= m_critical.size())
        return false;
    m_critical[size_t(entity)] = flag ? 1 : 0;
    return true;
}

bool aiPlayerTargetSelector::IsExcluded(aiEntityId entity) const
{
    return entity >= 0 && size_t(entity) < m_exclude.size() && m_exclude[size_t(entity)] != 0;
}

bool aiPlayerTargetSelector::IsCritical(aiEntityId entity) const
{
    return entity >= 0 && size_t(entity) < m_critical.size() && m_critical[size_t(entity)] != 0;
}

void aiPlayerTargetSelector::AddThreat(aiEntityId entity, const maVector3D& cameraPosition,
                                       const maVector3D& cameraForward, float cosFieldOfView)
{
    if (m_threats.size() >= size_t(aiPlayerTargets_MaxThreats))
        return;
    const aiEntity* found = PlayerTargetSelectorEntityOf(entity);
    if (found == nullptr)
        return;
    maVector3D toward;
    maVector3D::Subtract(&toward, found->GetPosition(), cameraPosition);
    maVector3D::SafeNormalised(&toward, toward, cameraForward);
    // A larger dot product means closer to the view axis. With the default field of view of about
    // 60 degrees the limit is 0.5: an entity 45 degrees off the axis gives 0.71 and is ignored as
    // visible, one at 90 degrees gives 0 and is listed. An entity at the camera position itself
    // counts as straight ahead.
    if (maVector3D::Dot(cameraForward, toward) > cosFieldOfView)
        return;
    // Another shot from a listed entity restarts its time instead of adding a second entry.
    for (aiTargetThreat& threat : m_threats)
        if (threat.entity == entity)
        {
            threat.timeLeft = aiPlayerTargets_ThreatTime;
            return;
        }
    m_threats.push_back({entity, aiPlayerTargets_ThreatTime});
}

void aiPlayerTargetSelector::AddThreat(aiEntityId entity)
{
    const maMatrix4x4 camera = gfxCamera_GetCameraTransform();
    maVector3D forward = maMatrix4x4_GetAxis(camera, 2);
    maVector3D::SafeNormalised(&forward, forward, maVector3D(0.0f, 0.0f, 1.0f));
    AddThreat(entity, maMatrix4x4_GetAxis(camera, 3), forward, std::cos(g_hooks.cameraFieldOfView));
}

// Empties the slots but keeps the vector's size, so BuildList can fill from slot 0 and what it
// leaves unused still reads as the end of the list.
void aiPlayerTargetSelector::ResetList()
{
    std::fill(m_candidates.begin(), m_candidates.end(), k_emptyCandidate);
    m_listKind = aiTargetListKind_None;
    m_cursor = 0;
}

// Must start from emptied slots, since it overwrites only as many as it fills; CycleTarget calls
// it only while the list kind is None. Each valid entity is filtered, scored, held against the
// caps and stored, then the whole list is sorted.
void aiPlayerTargetSelector::BuildList(int32_t kind, bool objectives, bool preferMarked, bool nearest,
                                       const maVector3D& aim)
{
    const aiEntityManager* manager = Manager();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    const maVector3D from = player != nullptr ? player->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    const bool network = aiNetwork_IsNetworkGame();
    const aiObjectiveCycling& settings = *m_settings;
    uint32_t primaries = 0;
    uint32_t secondaries = 0;
    uint32_t others = 0;
    size_t count = 0;
    const int32_t entities = manager != nullptr ? manager->GetEntityCount() : 0;
    for (int32_t id = 0; id < entities; ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        // An enemies list leaves out the target held when it is built, so the first step goes to a
        // different one, and that target cannot come up again until a rebuild. The objective lists
        // may offer the current target again.
        if (!IsValidTarget(entity) || (kind == aiTargetListKind_Enemies && id == m_currentTarget) || IsExcluded(id))
            continue;
        const int32_t marker = MarkerKind(id);
        if (objectives && marker == -1)
            continue;
        const int32_t unit = entity->GetUnitType();
        maVector3D toward;
        maVector3D::Subtract(&toward, entity->GetPosition(), from);
        const float distance = maVector3D::Length(toward);
        // In network games the range limits everything but bombers and buildings.
        if (network && unit != aiUnitType_Bomber && unit != aiUnitType_Building &&
            distance > g_hooks.networkTargetingRange)
            continue;

        // The nearest mode ranks by distance alone; weights and modifiers play no part.
        float score = distance;
        if (!nearest)
        {
            maVector3D direction;
            maVector3D::SafeNormalised(&direction, toward, aim);
            // Rounding can push the dot product of two unit vectors just past 1, where acos
            // returns NaN, and a NaN score would break the ordering the sort depends on.
            const float angle = std::acos(std::clamp(maVector3D::Dot(aim, direction), -1.0f, 1.0f));
            // The angle counts from 0 straight ahead to 1 directly behind. With an AngleWeight of
            // 2 and a DistanceWeight of 0.001, a target 90 degrees off at distance 1000 scores 0.5
            // * 2 + 1 + 1 = 3. The added 1 keeps close targets dead ahead from scoring near 0,
            // where the multipliers below would hardly tell them apart.
            score = (std::fabs(angle) / k_pi * settings.AngleWeight + 1.0f) + settings.DistanceWeight * distance;
            if (marker == 0)
                score *= settings.PrimaryModifier;
            else if (marker == 1)
                score *= settings.SecondaryModifier;
            // Shrinks a score of 3 to 0.0003, which puts marked entities ahead of unmarked ones.
            // In an objectives list each entry is marked, so the order stays the same.
            if (preferMarked && marker != -1)
                score *= 0.0001f;
            score *= UnitModifier(settings, unit);
        }

        // The caps are spent in id order, before the sort: with a TotalPrimary of 3, the three
        // primaries with the lowest ids get in. Markers of 2 and above share the last two branches
        // with unmarked entities, so outside a network game they enter only an enemies list.
        bool take = false;
        if (marker == 0)
            take = primaries++ < settings.TotalPrimary;
        else if (marker == 1)
            take = secondaries++ < settings.TotalSecondary;
        else if (network)
            take = IsAirUnit(unit);
        else
            take = kind == aiTargetListKind_Enemies && others++ < settings.TotalOther;
        if (!take)
            continue;
        if (count < m_candidates.size())
            m_candidates[count] = {id, score};
        else
            m_candidates.push_back({id, score});
        ++count;
    }
    // A stable sort keeps equal scores in id order, so the same situation cycles the same way.
    // Empty slots move to the end, which makes the first -1 the end of the list.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const aiTargetCandidate& a, const aiTargetCandidate& b) { return a.score < b.score; });
    m_listKind = kind;
    m_cursor = 0;
}

// Takes the entry under the cursor, then moves on, skipping entries that died since the list was
// built. With three entries and the cursor at 2, it takes entry 2 and wraps to 0; if that one is
// dead it tries 0, then 1, and stops as the cursor is back at 2. The last one tried then stays
// current, dead or not, until Update checks it.
void aiPlayerTargetSelector::TakeNextEntry()
{
    const int32_t size = int32_t(m_candidates.size());
    const int32_t start = m_cursor;
    for (;;)
    {
        if (m_cursor < 0 || m_cursor >= size || m_candidates[size_t(m_cursor)].entity == -1)
        {
            m_currentTarget = -1;
            return;
        }
        m_currentTarget = m_candidates[size_t(m_cursor)].entity;
        ++m_cursor;
        if (m_cursor >= size || m_candidates[size_t(m_cursor)].entity == -1)
            m_cursor = 0;
        if (IsLive(PlayerTargetSelectorEntityOf(m_currentTarget)) || m_cursor == start)
            return;
    }
}

void aiPlayerTargetSelector::CycleTarget(bool objectives, bool preferMarked, bool nearest, const maVector3D& aim)
{
    const int32_t kind = !objectives ? aiTargetListKind_Enemies
                                     : (nearest ? aiTargetListKind_NearestObjective : aiTargetListKind_Objectives);
    // A nearest request rebuilds on each call, so it takes the closest entity instead of stepping
    // on to the second. A list in its initial None state also differs from the wanted kind and
    // lands here.
    if (m_gameTime - m_listBuildTime > m_settings->ListLifetime || kind != m_listKind || nearest)
    {
        ResetList();
        m_listBuildTime = m_gameTime;
    }
    if (m_listKind == aiTargetListKind_None)
    {
        BuildList(kind, objectives, preferMarked, nearest, aim);
        // With nothing to offer, the current target stays as it is, and the kind goes back to None
        // so that the next call builds again.
        if (m_candidates.empty() || m_candidates.front().entity == -1)
        {
            m_listKind = aiTargetListKind_None;
            return;
        }
    }
    TakeNextEntry();
}

void aiPlayerTargetSelector::CycleTarget(bool objectives, bool preferMarked, bool nearest, bool lookBackActive)
{
    CycleTarget(objectives, preferMarked, nearest, aiPlayerTargets_GetAimDirection(lookBackActive));
}

void aiPlayerTargetSelector::Update(float timeStep, bool lookBackActive)
{
    // The clock moves first, since CycleTarget below measures the list's age by it.
    m_gameTime += timeStep;
    // Only life and activity are checked again, not the full target rules, so a target that
    // changes team meanwhile is kept.
    if (m_currentTarget != -1 && !IsLive(PlayerTargetSelectorEntityOf(m_currentTarget)))
        m_currentTarget = -1;
    if (m_friendlyTarget != -1 && !IsLive(PlayerTargetSelectorEntityOf(m_friendlyTarget)))
        m_friendlyTarget = -1;
    // Runs after the drop above, so the step that loses a target already counts towards the wait.
    // At 60 steps a second the 0.25 s come to about 15 steps.
    if (m_currentTarget == -1)
    {
        m_noTargetTimer += timeStep;
        if (m_noTargetTimer >= aiPlayerTargets_NoTargetInterval)
        {
            m_noTargetTimer = 0.0f;
            CycleTarget(true, !aiNetwork_IsNetworkGame(), false, lookBackActive);
        }
    }
    for (aiTargetThreat& threat : m_threats)
        threat.timeLeft -= timeStep;
    // Removal follows the ageing, so a threat goes in the very step in which its time reaches 0.
    std::erase_if(m_threats, [](const aiTargetThreat& threat) { return threat.timeLeft <= 0.0f; });
}

aiEntity* aiPlayerTargetSelector::GetCurrentTarget() const
{
    return PlayerTargetSelectorEntityOf(m_currentTarget);
}

// Saving and loading share this one order, so a changed order makes older data unreadable. Resize
// must come before a load, because the lists keep the size they have at that moment. The friendly
// target, the threats, the candidates and the clock are not stored.
void aiPlayerTargetSelector::Serialise(utlSerializer& serializer)
{
    SerialiseByteList(serializer, m_exclude);
    SerialiseByteList(serializer, m_critical);
    SerialiseValue(serializer, m_currentTarget);
}
