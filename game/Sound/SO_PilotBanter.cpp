/*
 * Turns game events into short pilot calls. The constructor loads the settings record, builds a
 * shuffle bag for each filled category of the generic voice sets and registers three free
 * callbacks, which cast an event's payload and forward it to the manager. The reactions choose a
 * speaker, some after a team check or a random draw, then go through SetOf and ChooseSet to a
 * voice set and through PlayCategory to the speech manager. m_lastPick and the bags in m_shuffle
 * carry over from call to call, so one entity may speak with different sets. The three Speak
 * methods stay silent while a cutscene runs.
 */
#include "Sound/SO_PilotBanter.h"

#include <utility>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Mission/AI_Team.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// ---- Shuffle bag ----

soPilotBanterShuffleBag::soPilotBanterShuffleBag(int32_t lineCount)
{
    for (int32_t i = 0; i < lineCount; ++i)
        lines.push_back(i);
    // Up to three lines compete for a pick and the rest form the history. 10 lines give 3
    // candidates and 7 in history; 3 lines give 2 and 1; 2 lines give 1 and 1, so they alternate;
    // a single line has no history and repeats.
    candidates = lineCount >= 4 ? 3 : (lineCount >= 2 ? lineCount - 1 : 1);
    history = lineCount - candidates;
}

int32_t soPilotBanterShuffleBag::Pick(utlRandom* random)
{
    const int32_t r = int32_t(utlRandom_UIntUpTo(random, uint32_t(candidates - 1)));
    const int32_t at = history + r;
    const int32_t line = lines[size_t(at)];
    // With a single line the history is 0, and the modulo below would divide by zero.
    if (history > 0)
    {
        std::swap(lines[size_t(at)], lines[size_t(ring)]);
        ring = (ring + 1) % history;
    }
    return line;
}

// ---- Manager ----

namespace
{
constexpr int32_t k_pbTorpedoKind = 5;

// The payload arrives untyped, so each callback must be registered for the event whose struct it
// casts to; the constructor pairs them. An event that arrives while no manager exists is dropped.
void PbOnDamage(const void* payload)
{
    const auto& damage = *static_cast<const evEvent_DamageEffect*>(payload);
    if (soPilotBanter* banter = soPilotBanter::GetInstance())
        banter->OnDamage(damage.m_source, damage.m_target);
}

void PbOnDying(const void* payload)
{
    const auto& dying = *static_cast<const evEvent_EntityDying*>(payload);
    if (soPilotBanter* banter = soPilotBanter::GetInstance())
        banter->OnEntityDying(dying.m_target, dying.m_fatalDamage.m_source);
}

void PbOnProjectileFired(const void* payload)
{
    const auto& fired = *static_cast<const evEvent_ProjectileFired*>(payload);
    if (soPilotBanter* banter = soPilotBanter::GetInstance())
        banter->OnProjectileFired(fired.projectileIndex, fired.weaponKind);
}

// Screens out negative ids, because -1 stands for "no entity" here, as in m_playerIndex when a
// mission has no player.
const aiEntity* PbEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

// The player's aircraft has a type of its own and does not count, so it gets a generic set only
// when the caller forces one.
bool PbIsAIAircraft(const aiEntity* entity)
{
    return entity != nullptr &&
           (entity->type == aiEntityType_SimpleAIAircraft || entity->type == aiEntityType_ComplexAIAircraft);
}

bool PbIsGroundOrSea(const aiEntity* entity)
{
    // A null entity is treated as aiEntityType_None and falls through to the default, so callers
    // may pass an unresolved lookup.
    switch (entity != nullptr ? entity->type : aiEntityType_None)
    {
    case aiEntityType_LandMark:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    case aiEntityType_FlakGun:
    case aiEntityType_Ship:
        return true;
    default:
        return false;
    }
}

// Nationalities other than 0 and 1, including the -1 for unknown, have no list. ChooseSet returns
// on that null before it indexes m_lastPick with the nationality.
const dbVector<soPilotBanterVoiceOvers*>* PbList(const soPilotBanterSettings& settings, int32_t nationality)
{
    if (nationality == 0)
        return &settings.GenericAmerican;
    if (nationality == 1)
        return &settings.GenericBritish;
    return nullptr;
}
} // namespace

soPilotBanter::soPilotBanter()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    // The cast also gives null when the path names a record of another type, and the built-in
    // defaults then take over. After this block m_settings is never null, which the other methods
    // rely on. The record is borrowed and the destructor leaves it alone.
    m_settings = dynamic_cast<const soPilotBanterSettings*>(objects != nullptr ? objects->FindObjectByPath(SettingsPath)
                                                                                 : nullptr);
    if (m_settings == nullptr)
    {
        crLog_Warning("Couldn't find DB object '%s', using default settings\n", SettingsPath);
        m_settings = &soPilotBanter_DefaultSettings();
        m_settingsName = "c_defaultPilotBanterSettings";
    }
    // Written as a negated comparison so that a NaN radius is reported as well as zero or a
    // negative one.
    if (!(m_settings->FindResponseRadius > 0.0f))
        crLog_Warning("%s.FindResponseRadius is zero, won't find any entities to respond to banter\n", m_settingsName);
    if (m_settings->GenericAmerican.GetSize() == 0)
        crLog_Warning("%s.GenericAmerican contains no V/Os, no generic American pilot banter will play in this mission\n",
                      m_settingsName);
    if (m_settings->GenericBritish.GetSize() == 0)
        crLog_Warning("%s.GenericBritish contains no V/Os, no generic British pilot banter will play in this mission\n",
                      m_settingsName);
    // The record stays as the database has it; the manager keeps its own ratio.
    m_enemyVORatio = coLocalisedStrings_GetLanguage() == crLanguage_German ? 0.0f : m_settings->EnemyVORatio;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (player == nullptr)
    {
        crLog_Warning("aiEntityManager::GetSingleton().GetPlayer() return NULL for current mission - doesn't there need "
                      "to be a player???");
    }
    else
    {
        // Without a player the defaults stay: team 0 and index -1.
        m_playerTeam = int32_t(player->team);
        m_playerIndex = player->GetId();
    }
    // PbList returns a list for both values of this loop, so the dereference holds; widening the
    // range to NationalityCount would dereference null at 2.
    for (int32_t nationality = 0; nationality < 2; ++nationality)
    {
        const dbVector<soPilotBanterVoiceOvers*>& list = *PbList(*m_settings, nationality);
        for (int32_t i = 0; i < list.GetSize(); ++i)
            AddShuffleState(list[size_t(i)]);
    }
    // Registered last, so settings, player and bags are in place before a callback can use them.
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->AddDamageEffectListener(&PbOnDamage);
        events->AddEntityDyingListener(&PbOnDying);
        events->AddProjectileFiredListener(&PbOnProjectileFired);
    }
}

soPilotBanter::~soPilotBanter()
{
    // The listeners must go before the manager does; they are removed by the same function
    // pointers that were added.
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->RemoveDamageEffectListener(&PbOnDamage);
        events->RemoveEntityDyingListener(&PbOnDying);
        events->RemoveProjectileFiredListener(&PbOnProjectileFired);
    }
    for (auto& state : m_shuffle)
        for (soPilotBanterShuffleBag* bag : state.second.bags)
            delete bag;
}

// Sets are keyed by address, and one already known is left as it is. A set listed twice therefore
// shares one group of bags, and calling this again does not reset the play order.
void soPilotBanter::AddShuffleState(const soPilotBanterVoiceOvers* set)
{
    if (set == nullptr || m_shuffle.count(set) != 0)
        return;
    ShuffleState& state = m_shuffle[set];
    state.bags.resize(soPilotBanter_CategoryCount, nullptr);
    for (int32_t category = 0; category < soPilotBanter_CategoryCount; ++category)
    {
        const int32_t lines = set->GetCategory(category)->Speech.GetSize();
        // An empty category keeps a null bag, which GetBag passes on and PlayCategory turns into
        // -1.
        if (lines > 0)
            state.bags[size_t(category)] = new soPilotBanterShuffleBag(lines);
    }
}

int32_t soPilotBanter::GetLastGenericPick(int32_t nationality) const
{
    return nationality >= 0 && nationality < NationalityCount ? m_lastPick[nationality] : -1;
}

soPilotBanterShuffleBag* soPilotBanter::GetBag(const soPilotBanterVoiceOvers* set, int32_t category)
{
    const auto found = m_shuffle.find(set);
    if (found == m_shuffle.end() || category < 0 || category >= soPilotBanter_CategoryCount)
        return nullptr;
    return found->second.bags[size_t(category)];
}

const soPilotBanterVoiceOvers* soPilotBanter::ChooseSet(const soPilotBanterVoiceOvers* own, int32_t entityIndex,
                                                        int32_t nationality, bool aiAircraftOrForced)
{
    if (own != nullptr)
    {
        for (int32_t& pick : m_lastPick)
            pick = -1;
        // An entity's own set need not be in the generic lists, so its bags are made on first use.
        AddShuffleState(own);
        return own;
    }
    const dbVector<soPilotBanterVoiceOvers*>* list =
        aiAircraftOrForced ? PbList(*m_settings, nationality) : nullptr;
    if (list == nullptr || list->GetSize() == 0)
        return nullptr;
    const int32_t size = list->GetSize();
    const int32_t index = entityIndex < 0 ? 0 : entityIndex;
    int32_t& last = m_lastPick[nationality];
    int32_t pick = 0;
    // The first pick is the index modulo the list size. Later ones use size - 1, which leaves room
    // to step past the previous pick. With 4 sets, entity 7 gets set 3 first, then 7 % 3 = 1, then
    // 2 because 1 was the last. A list of one set must repeat, and size - 1 would be a modulo by
    // zero.
    if (size == 1 || last < 0)
    {
        pick = index % size;
    }
    else
    {
        pick = index % (size - 1);
        if (pick == last)
            ++pick;
    }
    last = pick;
    return (*list)[size_t(pick)];
}

int32_t soPilotBanter::PlayCategory(const soPilotBanterVoiceOvers* set, int32_t category, bool response)
{
    // A null set is never stored in m_shuffle, so it ends here and is not dereferenced below.
    soPilotBanterShuffleBag* bag = GetBag(set, category);
    if (bag == nullptr)
        return -1;
    // The bag moves on before the sound id is checked, so a line with an empty id still uses up
    // its turn.
    const int32_t line = bag->Pick(&SNV::SoundProperties::GetRandom());
    const crString& sound = set->GetCategory(category)->Speech[size_t(line)].SoundID;
    if (sound.c_str()[0] == '\0')
        return -1;
    soSpeechManager* speech = soSpeechManager::GetInstance();
    if (speech == nullptr)
        return -1;
    soSpeechElement element;
    element.name = sound;
    speech->AddSpeech(element, false, true, response);
    return line;
}

int32_t soPilotBanter::FindResponder(int32_t speaker, float radiusScale) const
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* from = entities != nullptr ? entities->GetEntity(speaker) : nullptr;
    // The radius is half the edge of a cube, not a sphere. With 100, an aircraft 90 away on all
    // three axes passes, although it is about 156 away in a straight line.
    const float half = m_settings->FindResponseRadius * radiusScale;
    if (from == nullptr || !(half > 0.0f))
        return -1;
    const maVector3D centre = from->GetPosition();
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity == nullptr || entity == from || id == entities->GetPlayerEntityId() || !entity->IsActive())
            continue;
        if (entity->type != aiEntityType_SimpleAIAircraft && entity->type != aiEntityType_ComplexAIAircraft &&
            entity->type != aiEntityType_PlayerAircraft)
            continue;
        if (aiTeam_AreEnemies(from->team, entity->team))
            continue;
        const maVector3D at = entity->GetPosition();
        const float dx = at.x - centre.x;
        const float dy = at.y - centre.y;
        const float dz = at.z - centre.z;
        if (dx > half || dx < -half || dy > half || dy < -half || dz > half || dz < -half)
            continue;
        const float distance = dx * dx + dy * dy + dz * dz;
        // Squared distances are enough for ordering. On a tie the lower id stays.
        if (nearest < 0 || distance < best)
        {
            nearest = id;
            best = distance;
        }
    }
    return nearest;
}

// ---- Reactions ----

float soPilotBanter::Draw()
{
    return utlRandom_Float(&SNV::SoundProperties::GetRandom());
}

namespace
{
// Shared by all instances and kept when a mission's manager is deleted, until SetNationalityQuery
// changes it.
soPilotBanter::NationalityQuery s_pbNationalityQuery = nullptr;
} // namespace

void soPilotBanter::SetNationalityQuery(NationalityQuery query)
{
    s_pbNationalityQuery = query;
}

int32_t soPilotBanter::NationalityOf(int32_t entity)
{
    // The replacement receives the raw id, before any check that the entity exists.
    if (s_pbNationalityQuery != nullptr)
        return s_pbNationalityQuery(entity);
    const aiEntity* found = PbEntity(entity);
    if (found == nullptr)
        return -1;
    const std::string plane = gfxFollowPlaneCameraManipulator::PlaneName(found);
    const gfxSwarmActorPlaneProperties* properties =
        plane.empty() ? nullptr : gfxSwarmActorPlaneProperties_Find(plane.c_str());
    return properties != nullptr ? int32_t(properties->Audio.PilotNationality) : -1;
}

// Each successful choice updates m_lastPick, even if no line is played afterwards. A responder of
// the speaker's nationality therefore gets a different set whenever the list holds more than one.
const soPilotBanterVoiceOvers* soPilotBanter::SetOf(int32_t entity, bool force)
{
    const aiEntity* found = PbEntity(entity);
    if (found == nullptr)
        return nullptr;
    return ChooseSet(nullptr, entity, NationalityOf(entity), force || PbIsAIAircraft(found));
}

bool soPilotBanter::IsEnemy(int32_t entity) const
{
    // An unknown entity is neither an enemy nor friendly, so a false result here does not mean the
    // entity is on the player's side.
    const aiEntity* found = PbEntity(entity);
    return found != nullptr && aiTeam_AreEnemies(aiTeam(m_playerTeam), found->team);
}

bool soPilotBanter::IsFriendlyAI(int32_t entity) const
{
    const aiEntity* found = PbEntity(entity);
    // The entity's type is not tested: anything known that is neither the player nor an enemy
    // passes, ground units included.
    return found != nullptr && entity != m_playerIndex && !aiTeam_AreEnemies(aiTeam(m_playerTeam), found->team);
}

void soPilotBanter::Speak(int32_t entity, int32_t category)
{
    if (aiCutsceneManager::IsAnyRunning())
        return;
    // These two categories may be spoken by entities other than AI aircraft, such as the player's
    // plane; the nationality must still have a list.
    const bool force = category == soPilotBanter_AmDying || category == soPilotBanter_ShotDownAmBailingOut;
    PlayCategory(SetOf(entity, force), category, false);
}

void soPilotBanter::SpeakWithResponse(int32_t speaker, int32_t category, int32_t responseCategory)
{
    if (aiCutsceneManager::IsAnyRunning())
        return;
    // An answer needs a first line that was really handed over, so the probability is drawn only
    // after that succeeds.
    if (PlayCategory(SetOf(speaker, false), category, false) < 0)
        return;
    if (!(m_settings->ProbabilityOfResponse > Draw()))
        return;
    const int32_t responder = FindResponder(speaker, 1.0f);
    if (responder >= 0)
        if (const soPilotBanterVoiceOvers* set = SetOf(responder, false))
            PlayCategory(set, responseCategory, true);
}

void soPilotBanter::SpeakNearPlayer(int32_t category, float radiusScale)
{
    if (aiCutsceneManager::IsAnyRunning())
        return;
    const int32_t responder = FindResponder(m_playerIndex, radiusScale);
    if (responder >= 0)
        Speak(responder, category);
}

void soPilotBanter::OnDamage(int32_t source, int32_t target)
{
    // Both numbers are drawn before any test, so each damage event consumes two values from the
    // generator whatever the outcome. The target is the one who speaks.
    const float ally = Draw();
    const float enemy = Draw();
    if ((m_enemyVORatio > enemy && IsEnemy(target) && IsFriendlyAI(source)) ||
        (m_settings->AllyVORatio > ally && IsFriendlyAI(target) && IsEnemy(source)))
        SpeakWithResponse(target, soPilotBanter_AmUnderAttack, soPilotBanter_AmUnderAttack_Response);
}

void soPilotBanter::OnEntityDying(int32_t victim, int32_t killer)
{
    const aiEntity* dying = PbEntity(victim);
    const bool groundOrSea = PbIsGroundOrSea(dying);
    if (IsEnemy(victim))
    {
        // A dying enemy AI aircraft calls out without a draw against either ratio; the ally ratio
        // covers only the comments on other enemy losses.
        if (PbIsAIAircraft(dying))
        {
            SpeakWithResponse(victim, soPilotBanter_AmDying, soPilotBanter_AmUnderAttack_Response);
            return;
        }
        if (!(m_settings->AllyVORatio > Draw()))
            return;
        // The killer >= 0 test matters when there is no player: m_playerIndex is then -1, and a
        // death without a killer would otherwise count as the player's kill.
        if (killer >= 0 && killer == m_playerIndex)
            SpeakNearPlayer(groundOrSea ? soPilotBanter_PlayerKillGroundEnemy : soPilotBanter_PlayerKillEnemy, 1.0f);
        else if (IsFriendlyAI(killer) && groundOrSea)
            SpeakNearPlayer(soPilotBanter_KillGroundEnemy, 1.0f);
        else if (IsFriendlyAI(killer))
            SpeakWithResponse(killer, soPilotBanter_KillEnemy, soPilotBanter_KillEnemy_Response);
        return;
    }
    // Reached when the victim is not an enemy, the player included. The draw happens only if the
    // killer is an enemy. A killer that is not an AI aircraft, such as a flak gun, gets no voice
    // set and stays silent.
    if (IsEnemy(killer) && Draw() < m_enemyVORatio)
    {
        if (groundOrSea)
            Speak(killer, soPilotBanter_KillGroundEnemy);
        else
            SpeakWithResponse(killer, soPilotBanter_KillEnemy, soPilotBanter_KillEnemy_Response);
    }
}

void soPilotBanter::OnProjectileFired(int32_t projectile, int32_t weaponKind)
{
    if (weaponKind != k_pbTorpedoKind)
        return;
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    // The pool is tested first, so IsActive is called only with a pool and a non-negative index.
    // Nothing is spoken here.
    if (pool == nullptr || projectile < 0 || !pool->IsActive(projectile))
        crLog_Info("Tried to load a VO for a torpedo that doesn't exist.");
}

void soPilotBanter::OnBailOut(int32_t entity)
{
    // The ally ratio applies whatever team the entity is on.
    if (m_settings->AllyVORatio > Draw())
        Speak(entity, soPilotBanter_ShotDownAmBailingOut);
}

void soPilotBanter::OnAmDying(int32_t entity)
{
    if (m_settings->AllyVORatio > Draw())
        Speak(entity, soPilotBanter_AmDying);
}

void soPilotBanter::OnPlayerTurnaround()
{
    // The factor widens the search cube: a FindResponseRadius of 500 reaches 5000 on each axis
    // around the player.
    SpeakNearPlayer(soPilotBanter_PlayerTurnaround, 10.0f);
}

void soPilotBanter::OnPlayerTurnaroundCeiling()
{
    SpeakNearPlayer(soPilotBanter_PlayerTurnaroundCeiling, 10.0f);
}
