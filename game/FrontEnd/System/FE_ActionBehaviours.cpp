/*
 * Turns front-end flow nodes into actions on the screen cache, the terrain cache, the sound phases
 * and the player profile. A type name is looked up in a constant table, whose create function
 * builds a behaviour with its variant fixed by template arguments. Attributes set on the node are
 * stored and take effect when it is activated, while the theme and unlock behaviours act on start.
 * Unlock files are read whole, split into rows and applied to the profile through a callback.
 */
#include "FrontEnd/System/FE_ActionBehaviours.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_MetaValues.h"
#include "FileIO/FI_FileSystem.h"
#include "SF_FileFunctionTable.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_OptionsScreen.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/System/FE_StartScreen.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
// Without an environment instance this reports no quit, so caching goes ahead.
bool feQuitRequested()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

// A missing game state counts as sound off, so the themes then switch no phase.
bool feThemeSoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

constexpr int32_t kPhaseStartScreen = feSoundPhase_StartScreen;
constexpr int32_t kPhaseOptions = feSoundPhase_Options;
constexpr int32_t kPhaseMultiplayer = feSoundPhase_Multiplayer;

// Indexed by unlock kind, so the order must match the 0, 1 and 2 given to feUnlockBehaviour in the
// create table.
constexpr const char* kUnlockFiles[3] = {"Common/frontend/unlockmissions.csv", "Common/frontend/unlockplanes.csv",
                                         "Common/frontend/unlockmanoeuvers.csv"};
} // namespace

void feScreenCacheBehaviour::SetAttribute(const crString& name, const crString& value)
{
    if (name == "file")
        m_file = value;
    else if (name == "briefing")
        m_briefing = strcasecmp(value.c_str(), "true") == 0;
}

// The mission name is read anew on each call, so a caching and an uncaching node with "briefing"
// on agree on the movie only while feCurrentMission keeps its value. A value of "m01" gives
// "frontend/m01.qla"; without a meta value store the name part is empty.
crString feScreenCacheBehaviour::GetMovieName() const
{
    if (!m_briefing)
        return m_file;
    const fwMetaValues* values = fwMetaValues::GetInstance();
    char movie[fiMaxPath];
    crCStr_Format(movie, sizeof(movie), "frontend/%s.qla",
                  values != nullptr ? values->GetMetaValue("feCurrentMission") : "");
    return crString(movie);
}

void feScreenCacheBehaviour::OnActivate()
{
    const crString movie = GetMovieName();
    // Uncaching runs even during shutdown; only new caching is dropped once a quit is requested.
    if (!m_cache)
        muloQuillaneSystem_UncacheScreen(movie.c_str());
    else if (!feQuitRequested())
        muloQuillaneSystem_CacheScreen(movie.c_str());
}

void feTexturePackBehaviour::SetAttribute(const crString& name, const crString& value)
{
    if (name == "file")
        m_file = value;
    else if (name == "pool" && m_cache)
        m_pool = coMemoryPools::GetPoolTypeByName(value.c_str());
}

void feTexturePackBehaviour::OnActivate()
{
    if (!m_cache)
    {
        muloQuillaneSystem_UncacheTexturePack(m_file.c_str());
        return;
    }
    if (feQuitRequested())
        return;
    // Makes the chosen pool current just for the caching call. The push and the pop test the same
    // m_pool, which keeps them balanced.
    if (m_pool >= 0)
        coMemoryPools::PushPool(m_pool);
    muloQuillaneSystem_CacheTexturePack(m_file.c_str());
    if (m_pool >= 0)
        coMemoryPools::PopPool(m_pool);
}

namespace
{
feCacheTerrainFunction s_cacheTerrain = nullptr;
} // namespace

void feCacheTerrainBehaviour::OnActivate()
{
    const meGameState* state = meGameState::GetInstance();
    // An empty mission name means none is chosen, so there is no terrain to prepare.
    if (state == nullptr || state->GetCurrentMission()[0] == '\0')
        return;
    if (s_cacheTerrain == nullptr)
    {
        crLog_Info("feCacheTerrainBehaviour - terrain of %s left to the mission load\n", state->GetCurrentMission());
        return;
    }
    coMemoryPools::PushPool(coMemoryPoolType_Terrain);
    s_cacheTerrain();
    coMemoryPools::PopPool(coMemoryPoolType_Terrain);
}

void feCacheTerrainBehaviour_SetCache(feCacheTerrainFunction cache)
{
    s_cacheTerrain = cache;
}

void feThemeBehaviour::OnStart()
{
    if (!feThemeSoundEnabled())
        return;
    // The old phase is left before the new one is entered. StartMultiplayerTheme, for example,
    // leaves phase 2 and then enters phase 4, while StartCampaignTheme only leaves phase 2.
    if (m_leave >= 0)
        aiSound_LeaveFrontendPhase(m_leave);
    if (m_enter >= 0)
        aiSound_EnterFrontendPhase(m_enter);
}

void feUnlockBehaviour::OnStart()
{
    muloQuillaneSystem_ApplyUnlockFile(feUnlockFile(m_kind), m_kind);
}

const char* feUnlockFile(int32_t kind)
{
    return kind >= 0 && kind < 3 ? kUnlockFiles[kind] : "";
}

// Reads NUL-terminated text line by line and calls row synchronously for each one. Empty lines are
// skipped, but a non-empty line without a comma ends the whole parse, so rows after it are not
// read. For the line "m01",1 the field is "m01" with its quotes, the name becomes m01, the rest is
// 1 and the flag is 1.
void feUnlock_ParseRows(const char* text, void (*row)(void* user, const feUnlockRow& row), void* user)
{
    const char* line = text;
    while (line != nullptr && *line != '\0')
    {
        const char* end = std::strchr(line, '\n');
        const size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
        // A last line without a newline leaves next null, which ends the loop after that row.
        const char* next = end != nullptr ? end + 1 : nullptr;
        if (length == 0)
        {
            line = next;
            continue;
        }
        const std::string current(line, length);
        const size_t comma = current.find(',');
        if (comma == std::string::npos)
            break;
        // The first field: up to the first comma after any leading commas.
        size_t start = current.find_first_not_of(',');
        const size_t fieldEnd = current.find(',', start);
        const std::string field = current.substr(start, fieldEnd - start);
        const size_t nameStart = field.find_first_not_of('"');
        // An unquoted name has no closing quote, so nameEnd is npos and the name runs to the end
        // of the field.
        const size_t nameEnd = field.find('"', nameStart);
        feUnlockRow result;
        result.name = nameStart == std::string::npos ? crString()
                                                       : crString(field.substr(nameStart, nameEnd - nameStart).c_str());
        const std::string rest = fieldEnd == std::string::npos ? std::string() : current.substr(fieldEnd + 1);
        const size_t flagStart = rest.find_first_not_of('"');
        // Skips an opening quote, so "1" and 1 both give 1. A missing flag or one that does not
        // start with a number gives 0, which the unlock step treats as not unlocked.
        result.flag = flagStart == std::string::npos ? 0 : int32_t(std::strtol(rest.c_str() + flagStart, nullptr, 10));
        row(user, result);
        line = next;
    }
}

void muloQuillaneSystem_ApplyUnlockFile(const char* path, int32_t kind)
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    mePlayerProfile* profile = profiles != nullptr ? profiles->GetProfile() : nullptr;
    size_t size = 0;
    char* buffer = nullptr;
    if (!sfFile_Exists(path) || !crStringTable_ReadWholeFile(path, &size, &buffer) || buffer == nullptr)
    {
        // The buffer is still null if the file does not exist, and deleting null does nothing.
        delete[] buffer;
        return;
    }
    // The row callback is a plain function pointer, so its lambda cannot capture; profile and kind
    // travel through the user pointer instead. The struct may live on the stack because parsing
    // finishes before this function returns.
    struct Context
    {
        mePlayerProfile* profile;
        int32_t kind;
    } context{profile, kind};
    feUnlock_ParseRows(
        buffer,
        [](void* user, const feUnlockRow& row) {
            const Context& apply = *static_cast<const Context*>(user);
            if (row.flag == 0 || apply.profile == nullptr)
                return;
            // The profile is changed with the global metagame pool current. The early return above
            // comes before the push, so a skipped row leaves the pool stack untouched.
            coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
            if (apply.kind == 0)
                apply.profile->SetMissionCompleted(row.name.c_str(), nullptr, 0, 0);
            else if (apply.kind == 1)
                apply.profile->RewardPlane(row.name.c_str());
            coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
        },
        &context);
    delete[] buffer;
}

namespace
{
// The arguments are template parameters, so each variant, such as caching and uncaching, is its
// own plain function that fits the constant table. The definition passed in is not read.
template <typename T, auto... Arguments>
utlObject* Create(const utlObjectDefinition&)
{
    return new T(Arguments...);
}

struct CreateEntry
{
    const char* name;
    utlObjectCreateFunction create;
};

// The screens of rows 2 to 12 without their own behaviour show their movie on the base until their own screens exist.
constexpr CreateEntry kCreateFunctions[] = {
    {"QuillaneFocusObject", &Create<muloQuillaneFocusObjectBehaviour>},
    {"FixedImageScreen", &Create<muloQuillaneFocusObjectBehaviour>},
    {"MissionBriefing", &Create<muloQuillaneFocusObjectBehaviour>},
    {"MissionSelectScreen", &Create<muloQuillaneFocusObjectBehaviour>},
    {"PlaneSelectScreen", &Create<muloQuillaneFocusObjectBehaviour>},
    {"RewardViewerScreen", &Create<muloQuillaneFocusObjectBehaviour>},
    {"StartScreen", &Create<muloStartScreenBehaviour>},
    {"OptionsScreen", &Create<muloOptionsScreenBehaviour>},
    {"Statistics", &Create<muloQuillaneFocusObjectBehaviour>},
    {"VideoFocusObject", &Create<muloQuillaneFocusObjectBehaviour>},
    {"MissionDebriefing", &Create<muloQuillaneFocusObjectBehaviour>},
    {"AutosaveMessage", &Create<muloQuillaneFocusObjectBehaviour>},
    {"CacheScreen", &Create<feScreenCacheBehaviour, true>},
    {"UncacheScreen", &Create<feScreenCacheBehaviour, false>},
    {"CacheTerrain", &Create<feCacheTerrainBehaviour>},
    {"CacheTexturePack", &Create<feTexturePackBehaviour, true>},
    {"UncacheTexturePack", &Create<feTexturePackBehaviour, false>},
    {"StartCampaignTheme", &Create<feThemeBehaviour, kPhaseStartScreen, -1>},
    {"StartMultiplayerTheme", &Create<feThemeBehaviour, kPhaseStartScreen,
                                      kPhaseMultiplayer>},
    {"StartOptionsTheme", &Create<feThemeBehaviour, -1, kPhaseOptions>},
    {"StartPlaneSelectTheme", &Create<fwFlowNodeBehaviour>},
    {"StartBriefingTheme", &Create<fwFlowNodeBehaviour>},
    {"StartMissionDebriefTheme", &Create<fwFlowNodeBehaviour>},
    {"StopAllThemes", &Create<fwFlowNodeBehaviour>},
    {"UnlockMissions", &Create<feUnlockBehaviour, 0>},
    {"UnlockPlanes", &Create<feUnlockBehaviour, 1>},
    {"UnlockManoeuvers", &Create<feUnlockBehaviour, 2>},
};
} // namespace

// Linear, case-sensitive search for the exact name. A null name matches no entry and gives null.
utlObjectCreateFunction feBehaviour_GetCreateFunction(const char* name)
{
    for (const CreateEntry& entry : kCreateFunctions)
        if (name != nullptr && std::strcmp(entry.name, name) == 0)
            return entry.create;
    return nullptr;
}
