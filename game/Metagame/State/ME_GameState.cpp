/*
 * Creates the single game state, normally through the factory the database calls for its stored
 * record, and keeps the state of the running mission. The constructor publishes the instance and
 * lends the addresses of two members to the controller port and difficulty code; the destructor
 * withdraws them. The rest guards access to difficulty, cheats and statistics, reads the level
 * layout from XML and applies the command line over the stored switches.
 */
#include "Metagame/State/ME_GameState.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Debugging/CR_Debug.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "Metagame/State/ME_DifficultyCurrent.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "UTL_XmlElement.h"

namespace
{
// Null until a source is set, and the frame number reads 0 for that time.
meFrameNumberSource s_meFrameNumberSource = nullptr;
} // namespace

void meInGame_SetFrameNumberSource(meFrameNumberSource source)
{
    s_meFrameNumberSource = source;
}

uint32_t meInGame_GetFrameNumber()
{
    return s_meFrameNumberSource != nullptr ? s_meFrameNumberSource() : 0;
}

namespace
{
meGameStateRecord* meGameState_CreateForDatabase()
{
    // A database loaded while a game state lives (tests, a reload) keeps its record apart.
    if (meGameState::GetInstance() != nullptr)
    {
        crLog_Warning("meGameState - a game state exists; the stored \"GameState\" stays a record\n");
        return new meGameStateRecord();
    }
    return new meGameState();
}

// The database makes the game state from the stored record as soon as the game is linked.
const bool s_meGameStateFactoryInstalled = (meGameState::InstallDatabaseFactory(), true);

// A fresh copy of the text in the current pool.
void meGameState_CopyToCurrentPool(crString& name)
{
    // The text is copied before the destructor runs, because name.c_str() points into storage the
    // destructor may free. Building the string anew in place, rather than assigning, makes it
    // allocate from the pool now current.
    const crString copy(name.c_str());
    name.~crString();
    ::new (&name) crString(copy.c_str());
}
} // namespace

void meGameState::InstallDatabaseFactory()
{
    (void)s_meGameStateFactoryInstalled;
    // Repeated calls are harmless: they store the same pointer again.
    meGameStateRecord::s_factory = &meGameState_CreateForDatabase;
}

meGameState::meGameState()
{
    if (GetInstance() != nullptr)
        crDebug_FatalError("meGameState: a second game state was created");
    SetInstance(this);
    // The member's address is handed over, not its value, so later changes through
    // SetActiveControllerPort or SetDifficultyRecord are seen without another call.
    meControllerPort_SetGameStateMember(&m_activeControllerPort);
    meDifficulty_SetGameStateMember(&m_difficultyRecord);
    // The collector lives as long as the game state, so it is made under the metagame's global
    // pool and not whichever pool is current. Each push needs its matching pop.
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    m_statistics = new meStatisticsCollector();
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

meGameState::~meGameState()
{
    delete m_statistics;
    m_statistics = nullptr;
    // Both readers hold addresses inside this object, so they are cleared before it goes.
    meControllerPort_SetGameStateMember(nullptr);
    meDifficulty_SetGameStateMember(nullptr);
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void meGameState::NotifyChanged()
{
    // Applied on each change, so a stored "EnableSound" cannot override the command line, and done
    // before the base class is notified.
    if (enEnvironment_HasOption("disablesound"))
        EnableSound = false;
    meGameStateRecord::NotifyChanged();
}

void meGameState::MoveNamesToGlobalPool()
{
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    meGameState_CopyToCurrentPool(CurrentMission);
    meGameState_CopyToCurrentPool(SelectedPlayerPlane);
    meGameState_CopyToCurrentPool(SelectedCollisionGeometry);
    meGameState_CopyToCurrentPool(SelectedCityScape);
    meGameState_CopyToCurrentPool(HostAddress);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

void meGameState::ResetMissionStatistics()
{
    if (m_statistics == nullptr)
        return;
    // The same pool the collector was created under, so anything a reset allocates comes from
    // there too.
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    // Both conditions are needed: mode 6 outside a network game resets everything.
    if (RunNetwork && m_gameMode == 6)
        m_statistics->ResetEntityRecords();
    else
        m_statistics->ResetAll();
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

const meDifficulty* meGameState::GetDifficultySettings() const
{
    if (m_difficultyRecord == nullptr)
        crDebug_FatalError("Attempted to access game difficulty settings before mission started");
    return m_difficultyRecord;
}

const char* meGameState::GetDifficultyLevelName() const
{
    if (m_difficultyRecord == nullptr)
    {
        crDebug_FatalError("Attempted to access game difficulty settings before mission started");
        return "";
    }
    // A record may be set while the index lies outside 0..3; the name is then null and the caller
    // gets an empty string.
    const char* name = GetDifficultyName(m_difficultyIndex);
    return name != nullptr ? name : "";
}

bool meGameState::IsCheatActive(int32_t cheat) const
{
    // The bits themselves stay set, so the cheats read active again once RunNetwork is off.
    if (RunNetwork && enEnvironment_IsRetail())
        return false;
    // The range is tested before the shift, since shifting a 32-bit value by 32 or more, or by a
    // negative count, is undefined.
    return cheat >= 0 && cheat < 32 && (m_cheats & (1u << cheat)) != 0;
}

void meGameState::SetCheatActive(int32_t cheat, bool on)
{
    if (cheat < 0 || cheat >= 32)
        return;
    // Other bits are kept: setting cheats 1 and 3 on an empty word gives 2 + 8 = 10, and clearing
    // cheat 1 then leaves 8.
    if (on)
        m_cheats |= 1u << cheat;
    else
        m_cheats &= ~(1u << cheat);
}

meMissionSettings* meGameState::GetRunningMissionSettings()
{
    // The pointer leads into the game state itself and is valid only as long as that object lives.
    meGameState* state = GetInstance();
    return state != nullptr ? &state->m_missionSettings : nullptr;
}

void meLevelLayout::ReadFromXml(const utlXmlElement* root)
{
    // Elements and attributes that are absent leave their fields as they were; nothing is reset
    // first.
    if (root == nullptr)
        return;
    if (const utlXmlElement* terrain = root->FindChild("BaseTerrain"))
    {
        if (const utlXmlAttribute* mesh = terrain->FindAttribute("Mesh"))
        {
            const char* text = mesh->GetValueText();
            const char* open = std::strstr(text, " (");
            // "lake (tiles (north))" gives "lake"; text without " (" is taken whole.
            terrainName = crString(text, open != nullptr ? open : text + std::strlen(text));
            // "lake (tiles (north))": the detail name is what the second " (" opens.
            const char* inner = open != nullptr ? std::strstr(open + 2, " (") : nullptr;
            // The search for ")" starts after the second " (", so the example yields "north". With
            // "lake (tiles)" there is no second " (" and the detail name is left alone.
            const char* close = inner != nullptr ? std::strchr(inner + 2, ')') : nullptr;
            if (close != nullptr)
                terrainDetailName = crString(inner + 2, close);
        }
        if (const utlXmlAttribute* city = terrain->FindAttribute("Cityscape"))
            cityScapeName = crString(city->GetValueText());
        if (const utlXmlAttribute* roads = terrain->FindAttribute("RoadRailWater"))
            roadRailWaterName = crString(roads->GetValueText());
    }
    if (const utlXmlElement* clouds = root->FindChild("CloudInfo"))
    {
        // Set by the element alone, even if its position is missing or unreadable.
        cloudInfoPresent = true;
        if (const utlXmlAttribute* position = clouds->FindAttribute("Position"))
        {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            // Commas are tried first, then blanks: "1 2 3" stops the first format after one number
            // and the second reads all three. Fewer than three numbers leave cloudPosition
            // unchanged.
            if (std::sscanf(position->GetValueText(), " %f ,%f ,%f", &x, &y, &z) == 3 ||
                std::sscanf(position->GetValueText(), " %f %f %f", &x, &y, &z) == 3)
                cloudPosition = maVector3D(x, y, z);
        }
    }
    if (const utlXmlElement* environment = root->FindChild("EnvironmentInfo"))
        if (const utlXmlAttribute* directory = environment->FindAttribute("CloudDirectory"))
            cloudDirectory = crString(directory->GetValueText());
}

void meLevelLayout::ClearNames()
{
    // Only the names are emptied; the transform and the cloud position keep their values.
    terrainName = crString();
    terrainDetailName = crString();
    cityScapeName = crString();
    roadRailWaterName = crString();
    cloudDirectory = crString();
}

namespace
{
// Indexed by difficulty, so the order matters, and the bound in GetDifficultyName must equal the
// number of entries.
const char* const k_difficultyNames[] = {"Normal", "Intermediate", "Hard", "Multiplayer"};
} // namespace

void meGameState::ApplyCommandLine()
{
    if (enEnvironment_HasOption("disablesound"))
        SetSoundEnabled(false);
    if (enEnvironment_HasOption("greenscreen") || enEnvironment_HasOption("autotest") ||
        enEnvironment_HasOption("viewasset"))
    {
        m_developerStart = true;
        RunUI = false;
    }
    const enEnvironment* environment = enEnvironment_GetInstance();
    // A missing or empty "bootlevel" leaves the stored mission and RunUI as they are.
    const char* level = environment != nullptr ? environment->GetOptionValue("bootlevel") : nullptr;
    if (level != nullptr && level[0] != '\0')
    {
        // Mission names are engine names: looked up lower-cased, as every engine path is.
        std::string name = level;
        // The cast is needed because tolower is undefined for negative char values other than EOF.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        SetMissionName(name.c_str());
        RunUI = false;
    }
}

const char* meGameState::GetDifficultyName(int32_t index)
{
    return index >= 0 && index < 4 ? k_difficultyNames[index] : nullptr;
}
