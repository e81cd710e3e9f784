#pragma once
// The world an in-game screen test needs: the flow's focus stack and system manager, the game
// database with its meta values, the game state (sound on), the profile manager and a running
// mission; the sound hooks are put back as they were.

#include <gtest/gtest.h>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_Mission.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "GameFlow/FW_FlowNode.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"

class meInGameScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hooks = aiSound_GetHooks();
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(true);
        mePlayerProfileManager::CreateInstance(0);
        aiMission::CreateInstance();
    }
    void TearDown() override
    {
        fwFlowNode_DispatchSignals();
        aiMission::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        aiSound_GetHooks() = m_hooks;
    }

    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }
    static const char* Meta(const char* name) { return fwMetaValues::GetInstance()->GetMetaValue(name); }

private:
    aiSoundHooks m_hooks;
};
