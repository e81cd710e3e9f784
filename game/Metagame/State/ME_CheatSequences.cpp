/*
 * Recognises cheat codes in the stream of input names and turns a recognised code into an unlock.
 * CheckCheatSequences appends the input, compares the tail of the history with the codes not yet
 * entered, and hands a match to meCheat_ApplyUnlock. That resets the unlock meta values and, for
 * progress cheats, blocks rewards and saving before meCheat_RunUnlock changes the profile or the
 * game state. A step whose manager or profile is absent is skipped.
 */
#include "Metagame/State/ME_CheatSequences.h"

#include <strings.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "StandardGame/SG_SaveManager.h"

namespace
{
// The reset in meCheat_ApplyUnlock walks this list, so a meta value set by meCheat_RunUnlock must
// stand here too if the next unlock is to turn it off.
constexpr const char* kUnlockMetaValues[] = {"feUnlockMissionsActivated", "feUnlockPlanesActivated",
                                             "feUnlockCheatsMenuActivated", "feUnlockMe1093Activated",
                                             "feUnlockSpitfireActivated"};

bool MetaValueIsTrue(const char* name)
{
    // No instance, no stored value and any text but "true" (in either case) all count as false.
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* value = values != nullptr ? values->GetMetaValue(name) : nullptr;
    return value != nullptr && strcasecmp(value, "true") == 0;
}

void SetMetaValue(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

dbFolder* FindFolder(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->GetRootFolder()->FindFolder(path) : nullptr;
}

mePlayerProfile* Profile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// The plane added when the profile lacks it, and only then the meta value set.
void UnlockSinglePlane(const char* plane, const char* metaValue)
{
    // When meCheat_ApplyUnlock leads here for a plane the profile already has, the reset has run
    // and no new value is set, so none of the listed values is left true.
    mePlayerProfile* profile = Profile();
    if (profile == nullptr || profile->IsPlaneUnlocked(plane))
        return;
    profile->UnlockPlane(plane);
    SetMetaValue(metaValue, "true");
}
} // namespace

void meCheat_ApplyUnlock(int32_t type)
{
    // Must run before meCheat_RunUnlock, or it would turn off the value just set. Any text other
    // than "true" reads as off to MetaValueIsTrue.
    for (const char* name : kUnlockMetaValues)
        if (MetaValueIsTrue(name))
            SetMetaValue(name, "arse");
    // Relies on the three progress cheats being consecutive, 0 to 2. Types 3 and 4, the single
    // planes, leave rewards and saving alone.
    if (type >= cheatType_UnlockMissions && type <= cheatType_UnlockCheatMenu)
    {
        if (meRewardManager* rewards = meRewardManager::GetInstance())
            rewards->SetBlocked(true);
        if (sgSaveManager* saves = sgSaveManager::GetInstance())
            saves->SetEnabled(false);
    }
    meCheat_RunUnlock(type);
}

void meCheat_RunUnlock(int32_t type)
{
    switch (type)
    {
    case cheatType_UnlockMissions:
        if (mePlayerProfile* profile = Profile())
            if (dbFolder* missions = FindFolder("global/metagame/missions"))
                for (uint32_t i = 0; i < missions->GetObjectCount(); ++i)
                    if (const dbNamedObject* mission = missions->GetObjectAt(i))
                        profile->SetMissionCompleted(mission->GetName(), nullptr, 0, 0);
        // Stands outside the nested tests, so it is set even when the profile or the folder is
        // missing.
        SetMetaValue("feUnlockMissionsActivated", "true");
        break;
    case cheatType_UnlockPlanes:
        if (mePlayerProfile* profile = Profile())
            if (dbFolder* planes = FindFolder("global/metagame/planes"))
                for (uint32_t i = 0; i < planes->GetObjectCount(); ++i)
                    if (const dbNamedObject* plane = planes->GetObjectAt(i))
                        profile->UnlockPlane(plane->GetName());
        SetMetaValue("feUnlockPlanesActivated", "true");
        break;
    case cheatType_UnlockCheatMenu:
        if (meGameState* state = meGameState::GetInstance())
            state->EnableCheatsMenu = true;
        SetMetaValue("feUnlockCheatsMenuActivated", "true");
        break;
    case cheatType_UnlockSpitfire3:
        UnlockSinglePlane("spitfire3", "feUnlockSpitfireActivated");
        break;
    case cheatType_UnlockMe1093:
        UnlockSinglePlane("me1093", "feUnlockMe1093Activated");
        break;
    default:
        break;
    }
}

bool meCheatMatcher::Matches(const cheatSequence& sequence) const
{
    const size_t length = sequence.InputSequence.size();
    // Also keeps the index m_history.size() - back in the loop from wrapping below zero.
    if (length > m_history.size())
        return false;
    // Compares backwards from the newest input. Code {A, B} matches history {X, A, B}: back 1
    // compares B with B, back 2 compares A with A. History {A, B, X} fails at back 1.
    for (size_t back = 1; back <= length; ++back)
        if (strcasecmp(sequence.InputSequence[length - back].c_str(), m_history[m_history.size() - back].c_str()) != 0)
            return false;
    return true;
}

std::vector<int32_t> meCheatMatcher::CheckCheatSequences(const char* inputName)
{
    std::vector<int32_t> applied;
    // Names passed here before the intro is skipped are not recorded, while Append records them
    // regardless.
    if (!MetaValueIsTrue("feSkipIntro"))
        return applied;
    const memRootPoolScope root;
    if (inputName != nullptr)
        m_history.emplace_back(inputName);
    if (dbFolder* cheats = FindFolder("global/cheats_win32"))
        for (uint32_t i = 0; i < cheats->GetObjectCount(); ++i)
        {
            dbNamedObject* object = cheats->GetObjectAt(i);
            // The static_cast below checks nothing itself, so the type is compared first and other
            // objects in the folder are passed over.
            if (object == nullptr || object->GetObjectType() != cheatSequence::GetStaticObjectType())
                continue;
            cheatSequence& sequence = *static_cast<cheatSequence*>(object);
            if (sequence.Entered == 1 || !Matches(sequence))
                continue;
            sequence.Entered = 1;
            meCheat_ApplyUnlock(int32_t(sequence.CheatType));
            applied.push_back(int32_t(sequence.CheatType));
            // Emptied inside the loop, so the same inputs cannot also complete a later, non-empty
            // code. Where two codes share an ending, the one earlier in the folder wins.
            m_history.clear();
        }
    // Tested after matching, so the 101st name can still complete a code before the history is
    // dropped.
    if (m_history.size() > kHistoryLimit)
        m_history.clear();
    return applied;
}
