// The online flow against twkitserver on 127.0.0.1 (the client code is the real kit: Embrin's
// flow with its states), driven through the manager as the "NetworkUI_" functions drive it:
// Play Online, the login menu, the fixture account typed into the fields, a wrong password's
// error page and its network error, Retry back to the login page with the name kept, then the
// right password into the multiplayer menu. The trace never shows the password.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "KV_PlayerTest.h"
#include "NetworkUI/NGUI_EmbrinFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "TW_KitServer.h"
#include "TW_TestSupport.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/Core/Text/UIElement.h"

namespace ngUiEmbrinFlowRoadTests
{
using namespace Ostrel;

alignas(16) char s_poolMemory[128 * 1024];
const char* const kPassword = "Spitfire-Mk1a";

class ngUiEmbrinFlowRoad : public kvPlayerTest::PlayerTest
{
protected:
    void SetUp() override
    {
        kvPlayerTest::PlayerTest::SetUp();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngErrorManager::SetSystemManager(&errors);
        static const int32_t pool = mem_CreateDlmallocPool("embrin road test", s_poolMemory, sizeof(s_poolMemory), 0);
        ASSERT_GE(pool, 0);
        ngUiManager::CreateInstance(pool);
    }
    void TearDown() override
    {
        if (ngUiManager* manager = ngUiManager::GetInstance())
        {
            manager->Shutdown();
            ngUiManager::DestroyInstance();
        }
        ngErrorManager::SetSystemManager(nullptr);
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        kvPlayerTest::PlayerTest::TearDown();
    }
    static ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
    // A call into the flow as the manager makes it: under the flow's lock object (the kit's
    // threads change its pages).
    template <class Call>
    static auto Locked(Call call)
    {
        ngUiLockHolder lock;
        Manager().GetFlow()->CreateLockObject(lock);
        return call(*Manager().GetFlow());
    }
    // Frames (the manager's Update) until the page shows with no call running, at most about 30 s.
    static bool FramesUntilPage(int32_t page)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            Manager().Update();
            if (Locked([page](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId() == page && !flow.IsBusy(); }))
                return true;
            usleep(10000);
        }
        return false;
    }
    // Selects the menu item of the page as the movies do: focus, then Select.
    static bool Choose(int32_t item)
    {
        return Manager().FocusOnElement(item) && Manager().ExecuteAction(UIActionID::Select - 2000);
    }
    static void Type(const char* name, const char* password)
    {
        Manager().SetFieldValueString(UIFieldID::Username, crString(name));
        Manager().SetFieldValueString(UIFieldID::Password, crString(password));
    }

    ngErrorManager errors;
};

TEST_F(ngUiEmbrinFlowRoad, LoginWithAWrongPasswordThenTheRightOne)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    twScopedEnvironment environment({"tw", "-nguitraceflow"});
    twLogCapture log;
    {
        Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kvPlayerTest::kAccessKey, "");
        Manager().CreateFlow(true, "");
        Manager().Update();
        ASSERT_NE(Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }), 0) << "the kit flow's first page";

        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::PlayOnline - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::PlayOnline));
        ASSERT_TRUE(Choose(UIMenuItemID::Login));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Login));

        // A wrong password: the error page with its text, and error 21 with Retry.
        Type("wingleader", "wrong");
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Login - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Error));
        EXPECT_EQ(Locked([](ngUiAbstractFlow& flow) { return flow.GetTextListCount() >= 1 ? flow.GetTextListID(0) : 0; }),
                  6017);
        std::unique_ptr<ngError> error(Locked([](ngUiAbstractFlow& flow) { return flow.CreatePageError(); }));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetId(), 21);
        EXPECT_TRUE(error->HasOption(ngErrorOption_Retry));
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Retry - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Login));
        EXPECT_EQ(Locked([](ngUiAbstractFlow& flow) {
                      const int32_t name = flow.GetFieldIndex(UIFieldID::Username);
                      return std::string(name >= 0 ? flow.GetFieldValue(name).c_str() : "no field");
                  }),
                  "wingleader")
            << "the typed name is kept";

        // The right password: the multiplayer menu.
        Type("wingleader", kPassword);
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Login - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Multiplayer));
        EXPECT_GT(Locked([](ngUiAbstractFlow& flow) { return flow.GetMenuItemCount(); }), 0);

        Manager().Shutdown();
        ngUiManager::DestroyInstance();
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Trace Embrin Fields"), std::string::npos);
    EXPECT_NE(text.find("\tValue: ****\t"), std::string::npos) << "the password field is traced hidden";
    EXPECT_NE(text.find("Ostrel raised an error with TextID 6017"), std::string::npos);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << "the password is never logged";
}
} // namespace ngUiEmbrinFlowRoadTests
