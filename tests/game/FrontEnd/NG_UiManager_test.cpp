// The network UI manager's page actions: a registered page handles an action first and may
// refuse it; the movies' "ExecuteUIAction" exists only while published and takes one whole number.

#include "FrontEnd/NG_UiManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// A page that refuses one action and records what it was told.
class RecordingPage : public ngUiPage
{
public:
    RecordingPage(int32_t id, int32_t refused) : m_id(id), m_refused(refused) {}
    int32_t GetPageId() const override { return m_id; }
    bool OnAction(int32_t action) override
    {
        actions.push_back(action);
        return action != m_refused;
    }
    void OnEnter(int32_t previous) override { entered.push_back(previous); }
    void Update() override { ++updates; }
    std::vector<int32_t> actions;
    std::vector<int32_t> entered;
    int updates = 0;

private:
    int32_t m_id;
    int32_t m_refused;
};

class ngUiManagerActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        m_ui = ngUiManager::CreateInstance();
        m_ui->Start(false, "/global/ui/network/lan");
        m_ui->RegisterPage("External", &m_external);
        m_ui->RegisterPage("Multiplayer", &m_multiplayer);
    }
    void TearDown() override
    {
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }
    // The published function called with the arguments: whether it ran, and its result.
    static std::pair<bool, pdrOperand> Call(const std::vector<pdrOperand>& values)
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand("ExecuteUIAction"));
        if (method.GetMethod() == nullptr || method.GetMethod()->GetFreeCallback() == nullptr)
            return {false, pdrOperand()};
        pdrOperand result;
        pdrCallContext context;
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        pdrArgumentList arguments;
        for (const pdrOperand& value : values)
            arguments.Append(value);
        return {method.GetMethod()->GetFreeCallback()(arguments, context), result};
    }

    ngUiManager* m_ui = nullptr;
    RecordingPage m_external{ngUiPageId_External, -1};
    RecordingPage m_multiplayer{ngUiPageId_Multiplayer, ngUiAction_CreateMatch};
};
} // namespace

// The current page sees each action first; a refusal keeps the page (and is answered false), an
// accepted action moves along the graph and the new page is told where it came from; updates
// reach the current page only.
TEST_F(ngUiManagerActions, TheCurrentPageHandlesAnActionFirst)
{
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_PlayOnline));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Multiplayer);
    EXPECT_EQ(m_external.actions, std::vector<int32_t>{ngUiAction_PlayOnline});
    EXPECT_EQ(m_multiplayer.entered, std::vector<int32_t>{ngUiPageId_External});
    EXPECT_FALSE(m_ui->ExecuteAction(ngUiAction_CreateMatch));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Multiplayer);
    m_ui->Update();
    m_ui->Update();
    EXPECT_EQ(m_multiplayer.updates, 2);
    EXPECT_EQ(m_external.updates, 0);
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_BrowseMatches));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_BrowseMatches);
    // No page registered there: the graph alone.
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_Back));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Multiplayer);
    EXPECT_EQ(m_multiplayer.entered, (std::vector<int32_t>{ngUiPageId_External, ngUiPageId_BrowseMatches}));
}

// "ExecuteUIAction" is there only while published; it runs one whole number as the action (1
// when taken, 0 when refused) and refuses any other argument list without acting.
TEST_F(ngUiManagerActions, TheMoviesFunctionTakesOneWholeNumber)
{
    EXPECT_FALSE(Call({pdrOperand(int32_t(ngUiAction_PlayOnline))}).first);
    m_ui->PublishScriptFunctions();
    EXPECT_TRUE(m_ui->AreScriptFunctionsPublished());
    struct Case
    {
        const char* name;
        std::vector<pdrOperand> arguments;
    };
    const Case refused[] = {
        {"none", {}},
        {"text", {pdrOperand("23")}},
        {"two", {pdrOperand(int32_t(23)), pdrOperand(int32_t(23))}},
        {"real", {pdrOperand(23.0f)}},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Call(c.arguments).first);
        EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_External);
    }
    EXPECT_TRUE(m_external.actions.empty());
    const auto taken = Call({pdrOperand(int32_t(ngUiAction_PlayOnline))});
    ASSERT_TRUE(taken.first);
    EXPECT_EQ(taken.second.GetInt(), 1);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Multiplayer);
    const auto refusedByPage = Call({pdrOperand(int32_t(ngUiAction_CreateMatch))});
    ASSERT_TRUE(refusedByPage.first);
    EXPECT_EQ(refusedByPage.second.GetInt(), 0);
    m_ui->WithdrawScriptFunctions();
    EXPECT_FALSE(Call({pdrOperand(int32_t(ngUiAction_Back))}).first);
    // A shutdown takes a published function away too.
    m_ui->PublishScriptFunctions();
    m_ui->Shutdown();
    EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand("ExecuteUIAction")).IsNull());
}
