// The network messages that read the simulation: join, quit and kill lines.
#include "Graphics/Scene/HUD/GFX_HUDElements.h"

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"

#include <string>

namespace
{
constexpr size_t kTextSize = 1024;

// Null for a negative id or without an entity manager, so callers need just one check.
const aiEntity* FindEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}
} // namespace

gfxNetworkMessage_PlayerJoin::gfxNetworkMessage_PlayerJoin(int32_t entityId, const char* name)
    : gfxNetworkMessage_PlayerJoin(entityId, name, kKindJoin, "mp_info_playerjoined")
{
}

// Shared by the join and quit messages, which differ in kind and text key. The text is built last
// because BuildText reads the name and key.
gfxNetworkMessage_PlayerJoin::gfxNetworkMessage_PlayerJoin(int32_t entityId, const char* name, int32_t kind,
                                                           const char* key)
    : m_entityId(entityId), m_name(name != nullptr ? name : ""), m_key(key)
{
    m_kind = kind;
    BuildText();
}

void gfxNetworkMessage_PlayerJoin::BuildText()
{
    char text[kTextSize];
    aiNetwork_FormatLocalised(text, sizeof(text), m_key, {m_name.c_str()});
    m_text = text;
}

gfxNetworkMessage_PlayerQuit::gfxNetworkMessage_PlayerQuit(int32_t entityId, const char* name)
    : gfxNetworkMessage_PlayerJoin(entityId, name, kKindQuit, "mp_info_playerleft")
{
}

// Captures the local player, both teams and the squad owner now, so the later colour choice needs
// no entity lookup. The text comes last because BuildText reads m_ownerSlot.
gfxNetworkMessage_PlayerDeath::gfxNetworkMessage_PlayerDeath(int32_t killer, int32_t victim, int32_t killKind)
    : m_killer(killer), m_victim(victim), m_killKind(killKind)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (const aiEntity* local = entities != nullptr ? entities->GetPlayerEntity() : nullptr)
    {
        m_localEntity = entities->GetPlayerEntityId();
        m_localTeam = local->team;
    }
    const aiEntity* killerEntity = FindEntity(killer);
    if (killerEntity != nullptr)
        m_killerTeam = killerEntity->team;
    if (const aiEntity* victimEntity = FindEntity(victim))
        m_victimTeam = victimEntity->team;
    // A kill by an AI aircraft is credited to the player owning its squad. An index of
    // aiNetwork_MaxPlayers or more is not stored; a negative one is, and BuildText treats it as no
    // owner.
    if (killerEntity != nullptr && killerEntity->type == aiEntityType_ComplexAIAircraft)
    {
        const aiSquadManager* squads = aiSquadManager::GetInstance();
        const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(killer) : nullptr;
        if (squad != nullptr && squad->GetOwnerPlayerIndex() < aiNetwork_MaxPlayers)
            m_ownerSlot = squad->GetOwnerPlayerIndex();
    }
    BuildText();
}

// The killer's entity type settles the name, or for some types the whole line; the kill kind then
// picks the line for the rest. A killer that is not found leaves the name empty.
void gfxNetworkMessage_PlayerDeath::BuildText()
{
    char text[kTextSize];
    const std::string victim = aiNetwork_GetPlayerNameForEntity(m_victim);
    std::string killer;
    if (const aiEntity* entity = FindEntity(m_killer))
    {
        switch (entity->type)
        {
        case aiEntityType_ComplexAIAircraft:
            // An unowned squad and an owner with an empty name both end up with the fallback name
            // below.
            killer = m_ownerSlot >= 0 ? aiNetwork_GetPlayerName(m_ownerSlot) : std::string();
            if (killer.empty())
                killer = "skynet";
            break;
        case aiEntityType_PlayerAircraft: killer = aiNetwork_GetPlayerNameForEntity(m_killer); break;
        case aiEntityType_ComplexVehicle:
        case aiEntityType_FlakGun:
            // This line names just the victim, and the early return keeps the kill kind from
            // replacing it.
            aiNetwork_FormatLocalised(text, sizeof(text), "mp_km_vehicleturret_shot_player", {victim.c_str()});
            m_text = text;
            return;
        default: break;
        }
    }
    switch (m_killKind)
    {
    case 1:
        aiNetwork_FormatLocalised(text, sizeof(text), "mp_killmessage_acekill", {killer.c_str(), victim.c_str()});
        break;
    // The crash line takes the victim alone, so the killer's name worked out above is not used.
    case 2: aiNetwork_FormatLocalised(text, sizeof(text), "mp_killmessage_crashed", {victim.c_str()}); break;
    default:
        aiNetwork_FormatLocalised(text, sizeof(text), "mp_killmessage_x_shot_y", {killer.c_str(), victim.c_str()});
        break;
    }
    m_text = text;
}

// Gives the index into the colour tables below. The first match wins: a local player who is both
// killer and victim gets 0, and a kill between two of the local player's team-mates gets 2, not 3.
int32_t gfxNetworkMessage_PlayerDeath::GetColorPair() const
{
    if (m_localEntity == m_victim)
        return 0;
    if (m_localEntity == m_killer)
        return 1;
    // Teams count in modes 1 and 3 alone; in other modes a kill not involving the local player
    // gives 4.
    const int32_t mode = aiNetwork_GetGameMode();
    if (mode == 1 || mode == 3)
    {
        if (m_localTeam == m_killerTeam)
            return 2;
        if (m_localTeam == m_victimTeam)
            return 3;
    }
    return 4;
}

uint32_t gfxNetworkMessage_PlayerDeath::GetForegroundColor() const
{
    const NetworkMessageLogConfig& config = gfxNetworkMessageLog_GetConfig();
    // The order must match the results of GetColorPair: 3 picks
    // ColorForegroundTeamMemberWasKilled.
    const uint32_t colours[] = {config.ColorForegroundWeWereKilled, config.ColorForegroundWeAreKiller,
                                config.ColorForegroundTeamMemberIsKiller, config.ColorForegroundTeamMemberWasKilled,
                                config.ColorForegroundSomeoneKilled};
    return colours[GetColorPair()];
}

uint32_t gfxNetworkMessage_PlayerDeath::GetBackgroundColor() const
{
    const NetworkMessageLogConfig& config = gfxNetworkMessageLog_GetConfig();
    // Same order as the foreground table, so that one index gives a matching pair of colours.
    const uint32_t colours[] = {config.ColorBackgroundWeWereKilled, config.ColorBackgroundWeAreKiller,
                                config.ColorBackgroundTeamMemberIsKiller, config.ColorBackgroundTeamMemberWasKilled,
                                config.ColorBackgroundSomeoneKilled};
    return colours[GetColorPair()];
}
