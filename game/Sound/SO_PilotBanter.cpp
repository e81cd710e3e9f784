#include "Sound/SO_PilotBanter.h"

#include <utility>

#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_Team.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_ObjectManager.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

DB_REGISTER_CLASS(soPilotBanterVoiceOverSpeech, dbNamedObject)
{
    DB_ATTRIBUTE(SoundID);
}

DB_REGISTER_CLASS(soPilotBanterVoiceOver, dbNamedObject)
{
    DB_ATTRIBUTE(Speech);
}

DB_REGISTER_CLASS(soPilotBanterVoiceOvers, dbNamedObject)
{
    DB_ATTRIBUTE(AmUnderAttack);
    DB_ATTRIBUTE(AmUnderAttack_Response);
    DB_ATTRIBUTE(ShotDownAmBailingOut);
    DB_ATTRIBUTE(AmDying);
    DB_ATTRIBUTE(KillEnemy);
    DB_ATTRIBUTE(KillEnemy_Response);
    DB_ATTRIBUTE(KillGroundEnemy);
    DB_ATTRIBUTE(PlayerKillEnemy);
    DB_ATTRIBUTE(PlayerKillGroundEnemy);
    DB_ATTRIBUTE(PlayerTurnaround);
    DB_ATTRIBUTE(PlayerTurnaroundCeiling);
    DB_ATTRIBUTE(PlayerTorpedoLaunched);
    DB_ATTRIBUTE(PlayerTorpedoMissfired);
    DB_ATTRIBUTE(PlayerTorpedoTooHigh);
    DB_ATTRIBUTE(PlayerTorpedoTooLow);
    DB_ATTRIBUTE(PlayerTorpedoTooFast);
    DB_ATTRIBUTE(PlayerTorpedoTooSlow);
}

DB_REGISTER_CLASS(soPilotBanterSettings, dbNamedObject)
{
    DB_ATTRIBUTE(GenericAmerican);
    DB_ATTRIBUTE(GenericBritish);
    DB_ATTRIBUTE(MinDelayBetweenSpeechAndBanter);
    DB_ATTRIBUTE(ProbabilityOfBailOuts);
    DB_ATTRIBUTE(ProbabilityOfResponse);
    DB_ATTRIBUTE(FindResponseRadius);
    DB_ATTRIBUTE(AllyVORatio);
    DB_ATTRIBUTE(EnemyVORatio);
}

const soPilotBanterSettings& soPilotBanter_DefaultSettings()
{
    static const soPilotBanterSettings c_defaultPilotBanterSettings;
    return c_defaultPilotBanterSettings;
}

soPilotBanterVoiceOver* soPilotBanterVoiceOvers::GetCategory(int32_t category)
{
    return const_cast<soPilotBanterVoiceOver*>(static_cast<const soPilotBanterVoiceOvers*>(this)->GetCategory(category));
}

const soPilotBanterVoiceOver* soPilotBanterVoiceOvers::GetCategory(int32_t category) const
{
    const soPilotBanterVoiceOver* const categories[soPilotBanter_CategoryCount] = {
        &AmUnderAttack,         &AmUnderAttack_Response, &ShotDownAmBailingOut,  &AmDying,
        &KillEnemy,             &KillEnemy_Response,     &KillGroundEnemy,       &PlayerKillEnemy,
        &PlayerKillGroundEnemy, &PlayerTurnaround,       &PlayerTurnaroundCeiling, &PlayerTorpedoLaunched,
        &PlayerTorpedoMissfired, &PlayerTorpedoTooHigh,  &PlayerTorpedoTooLow,   &PlayerTorpedoTooFast,
        &PlayerTorpedoTooSlow,
    };
    return category >= 0 && category < soPilotBanter_CategoryCount ? categories[category] : nullptr;
}

// ---- Shuffle bag ----

soPilotBanterShuffleBag::soPilotBanterShuffleBag(int32_t lineCount)
{
    for (int32_t i = 0; i < lineCount; ++i)
        lines.push_back(i);
    candidates = lineCount >= 4 ? 3 : (lineCount >= 2 ? lineCount - 1 : 1);
    history = lineCount - candidates;
}

int32_t soPilotBanterShuffleBag::Pick(utlRandom* random)
{
    const int32_t r = int32_t(utlRandom_UIntUpTo(random, uint32_t(candidates - 1)));
    const int32_t at = history + r;
    const int32_t line = lines[size_t(at)];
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
    m_settings = dynamic_cast<const soPilotBanterSettings*>(objects != nullptr ? objects->FindObjectByPath(SettingsPath)
                                                                                 : nullptr);
    if (m_settings == nullptr)
    {
        crLog_Warning("Couldn't find DB object '%s', using default settings\n", SettingsPath);
        m_settings = &soPilotBanter_DefaultSettings();
        m_settingsName = "c_defaultPilotBanterSettings";
    }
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
        m_playerTeam = int32_t(player->team);
        m_playerIndex = player->GetId();
    }
    for (int32_t nationality = 0; nationality < 2; ++nationality)
    {
        const dbVector<soPilotBanterVoiceOvers*>& list = *PbList(*m_settings, nationality);
        for (int32_t i = 0; i < list.GetSize(); ++i)
            AddShuffleState(list[size_t(i)]);
    }
}

soPilotBanter::~soPilotBanter()
{
    for (auto& state : m_shuffle)
        for (soPilotBanterShuffleBag* bag : state.second.bags)
            delete bag;
}

void soPilotBanter::AddShuffleState(const soPilotBanterVoiceOvers* set)
{
    if (set == nullptr || m_shuffle.count(set) != 0)
        return;
    ShuffleState& state = m_shuffle[set];
    state.bags.resize(soPilotBanter_CategoryCount, nullptr);
    for (int32_t category = 0; category < soPilotBanter_CategoryCount; ++category)
    {
        const int32_t lines = set->GetCategory(category)->Speech.GetSize();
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
    soPilotBanterShuffleBag* bag = GetBag(set, category);
    if (bag == nullptr)
        return -1;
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
        if (nearest < 0 || distance < best)
        {
            nearest = id;
            best = distance;
        }
    }
    return nearest;
}
