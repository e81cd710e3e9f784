#include "Metagame/ME_PlayerProfileManager.h"

#include "Tracing/CR_Log.h"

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
