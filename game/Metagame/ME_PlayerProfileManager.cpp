#include "Metagame/ME_PlayerProfileManager.h"

#include <algorithm>
#include <cctype>

#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

mePlayerProfileManager::mePlayerProfileManager(int32_t)
{
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(&m_focusObject, false);
}

mePlayerProfileManager::~mePlayerProfileManager()
{
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(&m_focusObject, true);
}

void mePlayerProfileManager::SetUpgradeCallbacks(meCanUpgradeProfileFunction canUpgrade,
                                                 meUpgradeProfileFunction upgrade)
{
    m_canUpgrade = canUpgrade;
    m_upgrade = upgrade;
}

bool mePlayerProfileManager::CanUpgrade(int32_t version) const
{
    return m_canUpgrade != nullptr && m_canUpgrade(version);
}

bool mePlayerProfileManager::Upgrade(meProfileRecord* profile, int32_t version)
{
    return m_upgrade != nullptr && m_upgrade(profile, this, version);
}

bool mePlayerProfile::HasPlaneBeenRewarded(const char* plane) const
{
    if (plane == nullptr)
        return false;
    for (const std::string& rewarded : m_rewardedPlanes)
        if (rewarded == plane)
            return true;
    return false;
}

void mePlayerProfile::SetMissionCompleted(const char* mission, const meStatisticsDatabase*, int32_t difficulty,
                                          int32_t grantRewards)
{
    const memRootPoolScope root;
    m_completions.push_back({mission != nullptr ? mission : "", difficulty, grantRewards});
}

void mePlayerProfile::SetPlaneRewarded(const char* plane)
{
    if (plane == nullptr || plane[0] == '\0' || HasPlaneBeenRewarded(plane))
        return;
    const memRootPoolScope root;
    m_rewardedPlanes.emplace_back(plane);
}

void mePlayerProfile::AddAceKilledAircraft(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    std::string lower(name);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(m_aceKilledAircraft.begin(), m_aceKilledAircraft.end(), lower) == m_aceKilledAircraft.end())
    {
        const memRootPoolScope root;
        m_aceKilledAircraft.push_back(lower);
    }
}

bool mePlayerProfile::SerialiseInputSignals(utlSerializer& serializer)
{
    if (!serializer.IsLoading())
    {
        const twInputManager* input = twInputManager::GetInstance();
        if (ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr)
            signals->Export(m_inputSignals);
        return m_inputSignals.Serialise(serializer);
    }
    if (!m_inputSignals.Serialise(serializer))
        return false;
    m_inputConfigChanged = true;
    return true;
}

void mePlayerProfileManager::ApplyInputConfig()
{
    if (!m_profile.IsInputConfigChanged())
        return;
    twInputManager* input = twInputManager::GetInstance();
    if (input == nullptr)
        return;
    input->ApplyInputSignals(m_profile.GetInputSignals());
    m_profile.SetInputConfigChanged(false);
}

int32_t mePlayerProfile_GetFlightControls()
{
    mePlayerProfileManager* manager = mePlayerProfileManager::GetInstance();
    return manager != nullptr ? manager->GetProfile()->GetFlightControls() : 0;
}
