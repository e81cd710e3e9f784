#pragma once
// The fixture of the page tests: a mission of plain entities, the test font, a development run
// and the overlay's keys replayed, with the page under test alone in the menu.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI_EntityManagerTestSupport.h"
#include "DS_TestFont.h"
#include "DS_TestReplay.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

class dsPageTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        ctlSignalName_Clear();
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
        ASSERT_NE(dsTest_ManageFont(m_files), nullptr);
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance();
    }
    void TearDown() override
    {
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        m_keys.reset();
        pmFont_ShutdownManagedFonts();
        ctlSignalName_Clear();
        EntityManagerTest::TearDown();
    }

    // The keys' replay, then the overlay with the page (made by the call) alone in its menu.
    template <typename Page, typename... Args> Page& Start(const std::string& keys, Args&&... args)
    {
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        m_keys = std::make_unique<dsTestReplay::KeyRun>();
        crString error;
        EXPECT_TRUE(m_keys->Start(keys, &error)) << error.c_str();
        twDebugInput::CreateInstance();
        Page* page = new Page(std::forward<Args>(args)...);
        twDebugPageManager::CreateInstance()->AddPage(page);
        return *page;
    }
    void Run() { m_keys->Run(); }
    template <typename After> void Run(After after) { m_keys->Run(after); }
    static twDebugPageManager& Manager() { return *twDebugPageManager::GetInstance(); }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    std::unique_ptr<dsTestReplay::KeyRun> m_keys;
};
