// The network UI manager over a scripted flow: page moves once a frame as the flow reports its
// page, actions with their hooks and log line, resolution codes, errors, fields, and every call
// made in the network pool under the flow's lock object.

#include "NetworkUI/NGUI_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/NGUI_Page.h"
#include "TW_TestSupport.h"

namespace
{
// Each fixture builds one manager and drives it by setting what its flow reports, running actions
// and calling Update. The scripted flow records its calls with their pool and lock depth, while
// the test pages append their callbacks to this shared trace. Tests compare both with the
// manager's return values, the meta values and the log. The later fixtures swap in the
// local-network flow and also read the database tables filled on a page move. Since the trace and
// the hook record are globals, they have to be emptied before a check that expects an exact
// content.
std::vector<std::string> s_trace;

// Turns page callbacks into lines that start with the page's own name, so a move from PlayOnline
// to Multiplayer reads "PlayOnline leave Multiplayer", then "Multiplayer enter PlayOnline".
class TracePage : public ngUiPage
{
public:
    explicit TracePage(int32_t id) : ngUiPage(id) {}

protected:
    void OnEnter(ngUiPage* previous) override { Log("enter", previous); }
    void OnLeave(ngUiPage* next) override { Log("leave", next); }
    void OnEvent(int32_t code) override { s_trace.push_back(Name() + " event " + std::to_string(code)); }
    void OnUpdate() override { s_trace.push_back(Name() + " update"); }
    void OnErrorRaised(ngError& error) override
    {
        s_trace.push_back(Name() + " raised " + std::to_string(int32_t(error.GetId())));
    }

private:
    std::string Name() const { return GetName().c_str(); }
    // A null other page is written as "-", so a callback without a neighbour still gives a full
    // line.
    void Log(const char* what, ngUiPage* other)
    {
        s_trace.push_back(Name() + " " + what + " " + (other != nullptr ? other->GetName().c_str() : "-"));
    }
};

// Static because the pool made over it in SetUp outlives the single fixture.
alignas(16) char s_poolMemory[128 * 1024];

class ngUiManagerTest : public ::testing::Test
{
protected:
    // The database, linker pool and meta values exist before the manager is created, and TearDown
    // takes them down in the reverse order.
    void SetUp() override
    {
        s_trace.clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        // The static local runs mem_CreateDlmallocPool once per process. Later fixtures reuse the
        // id; a second pool over the same buffer would overwrite the first one's bookkeeping.
        static const int32_t pool = mem_CreateDlmallocPool("network ui test", s_poolMemory, sizeof(s_poolMemory), 0);
        m_pool = pool;
        // A fatal failure in SetUp keeps GoogleTest from running the test body with a bad pool id.
        ASSERT_GE(m_pool, 0);
        ngUiManager::CreateInstance(m_pool);
        // Kept as a raw pointer so that tests can script the flow after the manager has adopted
        // it. TearDown deletes the pages but not this object.
        flow = new ngTestFlow;
        Manager().AdoptFlow(flow, false);
        // The order matters: PlayOnline comes first and so stands as the current page until the
        // first move. CustomMatch, Login and Error are left out, which lets tests report a page id
        // that has no page.
        for (int32_t id : {ngUiPageID_PlayOnline, ngUiPageID_ConnectionError, ngUiPageID_Multiplayer,
                           ngUiPageID_CreateMatch, ngUiPageID_External})
        {
            pages.push_back(new TracePage(id));
            Manager().AddPage(pages.back(), crString("NetworkUI_Page"));
        }
    }
    // Some tests have already shut the manager down or replaced it, so Shutdown has to bear a
    // second call here.
    void TearDown() override
    {
        Manager().Shutdown();
        ngUiManager::DestroyInstance();
        // The manager gets plain pointers from AddPage; the fixture allocated the pages and frees
        // them.
        for (ngUiPage* page : pages)
            delete page;
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
    // Returned as std::string so that EXPECT_EQ compares text and not pointers.
    static std::string Meta(const char* name) { return fwMetaValues::GetInstance()->GetMetaValue(name); }
    // The trace since the last call, updates left out.
    static std::vector<std::string> Moves()
    {
        // Event and raised lines stay in the result. Updates are dropped because the current page
        // adds one per frame, which would hide an otherwise empty list of moves.
        std::vector<std::string> moves;
        for (const std::string& line : s_trace)
            if (line.find(" update") == std::string::npos)
                moves.push_back(line);
        s_trace.clear();
        return moves;
    }

    ngTestFlow* flow = nullptr;
    // Owned here. A test that builds its own pages must delete these and refill the vector, as
    // TearDown deletes whatever it holds.
    std::vector<ngUiPage*> pages;
    int32_t m_pool = -1;
};

TEST_F(ngUiManagerTest, PagesMoveOnlyInUpdateAndOnlyToRegisteredPages)
{
    using Moves_t = std::vector<std::string>;
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External);
    // The manager polls the flow's page in Update, so changing it here has no effect yet.
    flow->pageId = ngUiPageID_Multiplayer;
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External) << "no move before Update";

    // One frame of a running sequence: a step starts from the page the step before it left, so the
    // steps cannot be reordered.
    struct Step
    {
        int32_t reported;
        int32_t current;
        Moves_t moves;
        // Empty when the reported id has no registered page.
        const char* currentPageMeta;
    };
    // The manager's page id and its page index are separate. CustomMatch changes the id while the
    // index stays on Multiplayer, so the following ConnectionError step calls leave on
    // Multiplayer. The first step shows the same split: the id starts as External, yet PlayOnline
    // is the page that is left.
    const Step steps[] = {
        // The first registered page stands as the current one until then.
        {ngUiPageID_Multiplayer, ngUiPageID_Multiplayer, {"PlayOnline leave Multiplayer", "Multiplayer enter PlayOnline"}, "Multiplayer"},
        {ngUiPageID_Multiplayer, ngUiPageID_Multiplayer, {}, "Multiplayer"},
        // No page for it: the id changes, no page is called.
        {ngUiPageID_CustomMatch, ngUiPageID_CustomMatch, {}, ""},
        // The page at the unchanged index is left.
        {ngUiPageID_ConnectionError, ngUiPageID_ConnectionError, {"Multiplayer leave ConnectionError", "ConnectionError enter Multiplayer"}, "ConnectionError"},
        {ngUiPageID_External, ngUiPageID_External, {"ConnectionError leave External", "External enter ConnectionError"}, "External"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.reported);
        flow->pageId = step.reported;
        Manager().Update();
        EXPECT_EQ(Manager().GetCurrentPageId(), step.current);
        // Moves also empties the trace, so the next step sees its own lines alone.
        EXPECT_EQ(Moves(), step.moves);
        EXPECT_EQ(Meta("ngCurrentPage"), step.currentPageMeta);
        // The same for CustomMatch, so the title does not depend on a registered page.
        EXPECT_EQ(Meta("ngCurrentPageTitle"), "Title");
    }
}

TEST_F(ngUiManagerTest, CurrentPageIsUpdatedEveryFrameAndBusyWritten)
{
    flow->pageId = ngUiPageID_Multiplayer;
    for (bool busy : {true, false, true})
    {
        flow->busy = busy;
        s_trace.clear();
        Manager().Update();
        // In the first pass the trace also holds the leave and enter lines. The update being last
        // shows that the page is moved first and the new page is updated in the same frame.
        EXPECT_EQ(s_trace.back(), "Multiplayer update");
        EXPECT_EQ(Meta("ngBusy"), busy ? "1" : "0");
    }
    // Update first, then the page state in this order.
    flow->calls.clear();
    // The page has settled by now, so these are the calls of a frame without a move.
    Manager().Update();
    EXPECT_EQ(flow->CallNames(), (std::vector<std::string>{"Update", "IsPageUpdated", "IsBusy"}));
}

// The same answer can mean different actions by page: 3 is Ok on ConnectionError but Back on
// Multiplayer, while 4 is Retry on both. The codes 0, 1 and 5 give no action.
TEST_F(ngUiManagerTest, ResolutionCodesPickTheAction)
{
    struct Case
    {
        int32_t page;
        int32_t resolution;
        std::vector<int32_t> executed;
        bool result;
    };
    const Case cases[] = {
        {ngUiPageID_ConnectionError, 3, {ngUiActionID_Ok}, true},
        {ngUiPageID_Multiplayer, 3, {ngUiActionID_Back}, true},
        {ngUiPageID_ConnectionError, 4, {ngUiActionID_Retry}, true},
        {ngUiPageID_Multiplayer, 4, {ngUiActionID_Retry}, true},
        {ngUiPageID_ConnectionError, 1, {}, false},
        {ngUiPageID_ConnectionError, 5, {}, false},
        {ngUiPageID_Multiplayer, 0, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.page << " " << c.resolution);
        flow->pageId = c.page;
        // The choice depends on the manager's current page, which follows the flow's page only in
        // Update.
        Manager().Update();
        // Cleared after Update, whose own flow calls would otherwise count against the empty check
        // below.
        flow->executed.clear();
        flow->calls.clear();
        EXPECT_EQ(Manager().ExecuteActionForResolution(c.resolution), c.result);
        EXPECT_EQ(flow->executed, c.executed);
        // A false result could also come from a flow that refuses the action; the empty call list
        // tells the two apart.
        if (c.executed.empty())
        {
            EXPECT_TRUE(flow->calls.empty()) << "the flow is not called";
        }
    }
}

// Global because the hook is a plain function without a context pointer. Tests that use it clear
// it first.
std::vector<ngUiExecutedAction> s_hooked;
void RecordAction(ngUiExecutedAction* action)
{
    // Copied by value, so the entry does not depend on how long the manager keeps the object
    // behind the pointer.
    s_hooked.push_back(*action);
}

TEST_F(ngUiManagerTest, ActionsTellTheHooksThenTheFlowAndAreLogged)
{
    // Set before the actions whose log text is read. Locals are destroyed in reverse order, so the
    // capture ends before the environment is restored.
    twScopedEnvironment environment({"tw", "-qa"});
    twLogCapture log;
    s_hooked.clear();
    // Held in a variable because unhooking is given the same hook value again.
    const ngUiManager::ActionHook hook(&RecordAction);
    Manager().HookExecuteAction(hook);
    // Update is left out on purpose for the check below: the manager's page is still External
    // while the flow reports Multiplayer, so the recorded page id shows which of the two was used.
    flow->pageId = ngUiPageID_Multiplayer;
    flow->acceptActions = false;
    EXPECT_FALSE(Manager().ExecuteAction(ngUiActionID_Join));
    // The hook hears of the action even though the flow turns it down, so a hook must not take the
    // call as proof that the action succeeded.
    ASSERT_EQ(s_hooked.size(), 1u);
    EXPECT_EQ(s_hooked[0].action, ngUiActionID_Join);
    EXPECT_EQ(s_hooked[0].pageId, ngUiPageID_Multiplayer) << "the flow's page, not the manager's";
    EXPECT_TRUE((log.Text().find("Executed action 13, with result 0") != std::string::npos));

    Manager().UnhookExecuteAction(hook);
    flow->acceptActions = true;
    EXPECT_TRUE(Manager().ExecuteAction(ngUiActionID_Back));
    EXPECT_EQ(s_hooked.size(), 1u) << "unhooked";
    EXPECT_TRUE((log.Text().find("Executed action 2, with result 1") != std::string::npos));
}

TEST_F(ngUiManagerTest, HooksPastTheReserveWarnAndStillGrow)
{
    twScopedEnvironment environment({"tw", "-qa"});
    twLogCapture log;
    s_hooked.clear();
    // The same function is added six times. All six calls arrive below, so hooks are not merged
    // when equal and none is lost when the array grows.
    for (int i = 0; i < 6; ++i)
        Manager().HookExecuteAction(ngUiManager::ActionHook(&RecordAction));
    EXPECT_TRUE((log.Text().find("m_executeActionHook has reached capacity. Resizing.") != std::string::npos));
    Manager().ExecuteAction(ngUiActionID_Ok);
    EXPECT_EQ(s_hooked.size(), 6u);
}

// Raising an error tells the flow and the current page in either case, but runs the Error action
// only if the flow's page offers it.
TEST_F(ngUiManagerTest, ErrorRaisedWhileErrorActionOfferedExecutesItOnce)
{
    flow->pageId = ngUiPageID_Multiplayer;
    // Makes Multiplayer the current page; without this the raised lines would come from
    // PlayOnline, the first registered page.
    Manager().Update();
    s_trace.clear();
    s_hooked.clear();
    Manager().HookExecuteAction(ngUiManager::ActionHook(&RecordAction));

    ngError error(ngErrorID(7));
    flow->actions = {ngUiActionID_Back};
    Manager().OnErrorRaised(error);
    EXPECT_TRUE(flow->executed.empty()) << "no Error action on the page";
    EXPECT_EQ(flow->errorsRaised, 1);

    // Error is listed twice to show that the search stops at one match: a single execution and a
    // single hook call follow.
    flow->actions = {ngUiActionID_Back, ngUiActionID_Error, ngUiActionID_Error};
    Manager().OnErrorRaised(error);
    EXPECT_EQ(flow->executed, std::vector<int32_t>{ngUiActionID_Error});
    ASSERT_EQ(s_hooked.size(), 1u);
    EXPECT_EQ(s_hooked[0].action, ngUiActionID_Error);
    // One line for each of the two raises, with and without the Error action.
    EXPECT_EQ(s_trace, (std::vector<std::string>{"Multiplayer raised 7", "Multiplayer raised 7"}));

    // Resolution reaches the page only.
    flow->calls.clear();
    Manager().OnErrorResolved(error);
    EXPECT_TRUE(flow->calls.empty());
}

TEST_F(ngUiManagerTest, EveryFlowCallRunsInTheNetworkPoolUnderALock)
{
    flow->pageId = ngUiPageID_Multiplayer;
    flow->fields = {{1012, ngUiFieldType_String, 0, "Pilot's game"}, {1013, ngUiFieldType_Integer, 4, ""}};
    // Offering Error makes OnErrorRaised below run ExecuteAction from inside its own call, which
    // gives the nested lock.
    flow->actions = {ngUiActionID_Error};
    ngError error(ngErrorID(7));
    // Taken before the first manager call, to check later that pushes and pops of the pool
    // balance.
    const int32_t caller = mem_GetCurrentPool();
    Manager().Update();
    Manager().ExecuteAction(ngUiActionID_Ok);
    Manager().FocusOnElement(5003);
    Manager().MoveFocus(1);
    EXPECT_EQ(Manager().GetFieldValueInt(1013), 4);
    EXPECT_EQ(std::string(Manager().GetFieldValue(1012).c_str()), "Pilot's game");
    Manager().SetFieldValueInt(1013, 6);
    Manager().SetFieldValueString(1012, crString("Other"));
    Manager().GetLocalisedString(6000);
    Manager().SetLocalisation(crString("en"));
    Manager().AddLocalisationString(6001, crString("a"));
    Manager().ChangeLocalisedString(6001, crString("b"));
    Manager().OnErrorRaised(error);
    EXPECT_EQ(mem_GetCurrentPool(), caller) << "the pool is popped";
    EXPECT_EQ(flow->liveLocks, 0) << "every lock is released";
    // Thirteen manager calls are made above, and the raised error adds a nested ExecuteAction, so
    // 14 is the least possible. The bound also keeps the loop below from passing on a short list.
    ASSERT_GE(flow->calls.size(), 14u);
    for (const ngTestFlow::Call& call : flow->calls)
    {
        SCOPED_TRACE(call.name);
        // At least one and not exactly one, because the nested ExecuteAction is recorded at depth
        // two.
        EXPECT_GE(call.locks, 1);
        EXPECT_EQ(call.pool, m_pool);
    }
    // The error's Error action runs under a second, nested lock.
    EXPECT_EQ(flow->calls.back().name, "ExecuteAction");
    // One level from OnErrorRaised and one from the ExecuteAction it makes, which works because
    // the core lock can be entered again by the thread that holds it.
    EXPECT_EQ(flow->calls.back().locks, 2);

    // The list queries lock without the pool.
    flow->calls.clear();
    // Allocations made inside these queries would therefore come from the caller's pool.
    Manager().GetTextListCount();
    Manager().GetTableRowCount();
    for (const ngTestFlow::Call& call : flow->calls)
    {
        EXPECT_EQ(call.locks, 1);
        EXPECT_EQ(call.pool, caller);
    }
}

// Integer and Enumeration count as integer fields, String and Password do not. Id 1999 is missing
// from the list and gets the Invalid type, 0 and an empty text instead of an error.
TEST_F(ngUiManagerTest, FieldsTheFlowLacks)
{
    flow->fields = {{1012, ngUiFieldType_String, 0, "x"}, {1013, ngUiFieldType_Integer, 4, ""},
                    {1001, ngUiFieldType_Password, 0, "secret"}, {1020, ngUiFieldType_Enumeration, 2, ""}};
    struct Case
    {
        int32_t id;
        int32_t type;
        bool integer;
    };
    for (const Case& c : {Case{1012, ngUiFieldType_String, false}, Case{1013, ngUiFieldType_Integer, true},
                          Case{1020, ngUiFieldType_Enumeration, true}, Case{1001, ngUiFieldType_Password, false},
                          Case{1999, ngUiFieldType_Invalid, false}})
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Manager().GetFieldType(c.id), c.type);
        EXPECT_EQ(Manager().IsFieldValueInt(c.id), c.integer);
        // Holds for the text fields and the missing id too, not just for the enumeration.
        EXPECT_EQ(Manager().GetFieldValueEnum(c.id), Manager().GetFieldValueInt(c.id));
    }
    EXPECT_EQ(Manager().GetFieldValueInt(1999), 0);
    EXPECT_STREQ(Manager().GetFieldValue(1999).c_str(), "");
}

TEST_F(ngUiManagerTest, PageEventsGoToTheCurrentPageOnly)
{
    // The manager's id is still External here, but events follow the page index, which points to
    // PlayOnline.
    Manager().SendPageEvent(5);
    EXPECT_EQ(s_trace, std::vector<std::string>{"PlayOnline event 5"}) << "the first page stands until a move";
    flow->pageId = ngUiPageID_CreateMatch;
    Manager().Update();
    // The move has written its own leave and enter lines and flow calls; both records are emptied
    // so that only the event is judged.
    s_trace.clear();
    flow->calls.clear();
    Manager().SendPageEvent(5);
    EXPECT_EQ(s_trace, std::vector<std::string>{"CreateMatch event 5"});
    EXPECT_TRUE(flow->calls.empty());
}

// Once the flow is gone, calls answer with false, null or Invalid and do not fail. The fixture's
// flow pointer must not be used after this.
TEST_F(ngUiManagerTest, NoFlowAfterShutdown)
{
    Manager().Shutdown();
    EXPECT_EQ(Manager().GetFlow(), nullptr);
    EXPECT_FALSE(Manager().ExecuteAction(ngUiActionID_Ok));
    EXPECT_FALSE(Manager().IsBusy());
    EXPECT_EQ(Manager().GetFieldType(1012), ngUiFieldType_Invalid);
    // A frame without a flow has no page to follow, so the id keeps its starting value.
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External);
}

struct InterceptTarget
{
    std::vector<std::string> seen;
    void Take(ngUiInterceptedValue* value)
    {
        seen.push_back(std::to_string(value->id) + "=" + value->text.c_str());
        // Marks the value as answered, so that the caller can see that the interceptor dealt with
        // it.
        value->handled = true;
    }
};

TEST_F(ngUiManagerTest, InterceptorsAnswerOnlyWhileSet)
{
    InterceptTarget target;
    ngUiInterceptedValue value{1012, crString("Game")};
    EXPECT_FALSE(Manager().HasFieldValueInterceptor());
    EXPECT_FALSE(Manager().CallFieldValueInterceptor(value));
    // The interceptor is bound to the local target's address, so it has to be cleared before the
    // target goes out of scope.
    Manager().SetFieldValueInterceptor(ngUiManager::Interceptor::FromMember<InterceptTarget, &InterceptTarget::Take>(&target));
    EXPECT_TRUE(Manager().HasFieldValueInterceptor());
    EXPECT_TRUE(Manager().CallFieldValueInterceptor(value));
    EXPECT_FALSE(Manager().CallGamePropertyInterceptor(value)) << "the other interceptor is apart";
    Manager().ClearFieldValueInterceptor();
    EXPECT_FALSE(Manager().CallFieldValueInterceptor(value));
    // Four calls were made, but only the one between set and clear reached the target.
    EXPECT_EQ(target.seen, std::vector<std::string>{"1012=Game"});
}

// The ranges differ at the top: 700016 gives index 16, but index 16 gives no id. A caller cannot
// count on a round trip for that last value.
TEST(ngUiManagerPlayers, IdsOutOfRangeAreRefused)
{
    twScopedEnvironment environment({"tw", "-qa"});
    twLogCapture log;
    struct Case
    {
        int32_t id;
        bool ok;
        int32_t index;
    };
    for (const Case& c : {Case{700000, true, 0}, Case{700015, true, 15}, Case{700016, true, 16},
                          Case{700017, false, -5}, Case{699999, false, -5}, Case{0, false, -5}})
    {
        // No valid index is negative, so finding -5 afterwards proves that a refused call leaves
        // the output untouched.
        int32_t index = -5;
        EXPECT_EQ(ngUiManager::GetPlayerIndexFromID(c.id, index), c.ok) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
    }
    EXPECT_TRUE((log.Text().find("Tried to get player index for player 700017, with offset 700000.") != std::string::npos));
    // The struct is reused with swapped meaning: id holds the index passed in and index holds the
    // expected player id.
    for (const Case& c : {Case{0, true, 700000}, Case{15, true, 700015}, Case{16, false, -5}, Case{-1, false, -5}})
    {
        int32_t id = -5;
        EXPECT_EQ(ngUiManager::GetPlayerIDFromIndex(c.id, id), c.ok) << c.id;
        EXPECT_EQ(id, c.index) << c.id;
    }
    EXPECT_TRUE((log.Text().find("Tried to get player ID for player 16, out of range 0 - 16.") != std::string::npos));
}
} // namespace

namespace
{
// The manager over the local-network flow it makes itself.
class ngUiManagerLanTest : public ngUiManagerTest
{
protected:
    // The base set-up adopts the scripted flow first, then CreateFlow puts the local-network one
    // in its place. Derived tests reach the flow through the manager and leave the flow member
    // alone.
    void SetUp() override
    {
        ngUiManagerTest::SetUp();
        Manager().CreateFlow(false, "/global/ui/network/lan");
    }
};

TEST_F(ngUiManagerLanTest, LanFlowThroughTheManager)
{
    ASSERT_NE(Manager().GetFlow(), nullptr);
    EXPECT_FALSE(Manager().IsOnline());
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External);
    // The new flow starts on External, which is already the manager's id, so no page is called
    // although PlayOnline stands as the current page.
    EXPECT_TRUE(Moves().empty()) << "External was never left";
    EXPECT_TRUE(Manager().ExecuteAction(ngUiActionID_PlayOnline));
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_PlayOnline);
    EXPECT_EQ(Meta("ngCurrentPage"), "PlayOnline");
    EXPECT_EQ(Meta("ngCurrentPageTitle"), "Title not defined");
    EXPECT_EQ(Meta("ngBusy"), "0");
    // Two actions run in one frame: Select leads from PlayOnline to Login and Login on to
    // Multiplayer. The manager sees just the last page and never shows Login.
    Manager().ExecuteAction(ngUiActionID_Select);
    Manager().ExecuteAction(ngUiActionID_Login);
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_Multiplayer);
    // A raised error the page does not offer Error for goes to the flow's error page.
    ngError error(ngErrorID(5));
    Manager().OnErrorRaised(error);
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_Error);
    // The Error page takes 3 as Back, unlike the connection error page, where it is Ok. The flow
    // returns to the page the error came from.
    EXPECT_TRUE(Manager().ExecuteActionForResolution(3)) << "Back on the error page";
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_Multiplayer);
    EXPECT_EQ(Manager().GetFieldType(1012), ngUiFieldType_Invalid) << "no record gives the menu fields";
}

// A lost host (error 39) takes the local-network flow from the lobby's menus to the connection
// error page; the player's answer to it there is the page's: Dismiss (3) is Ok, out to External,
// and an answer the page has no action for keeps it. Before, no answer left the page.
TEST_F(ngUiManagerLanTest, TheAnswerToALostConnectionLeavesTheConnectionErrorPage)
{
    // The cases share one manager, so each leaves its page to the next one.
    const struct
    {
        int32_t resolution;
        int32_t page;
    } cases[] = {{3, ngUiPageID_External}, {4, ngUiPageID_ConnectionError}, {2, ngUiPageID_ConnectionError}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        Manager().Update();
        // True before the third case, because the answer 4 leaves the second on this page. Ok
        // leads out to External, where the walk to Multiplayer has to begin.
        if (Manager().GetCurrentPageId() == ngUiPageID_ConnectionError)
        {
            ASSERT_TRUE(Manager().ExecuteAction(ngUiActionID_Ok));
        }
        Manager().Update();
        ASSERT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External);
        // Walks External, PlayOnline, Login, Multiplayer inside one frame; the manager follows in
        // the Update after it.
        Manager().ExecuteAction(ngUiActionID_PlayOnline);
        Manager().ExecuteAction(ngUiActionID_Select);
        Manager().ExecuteAction(ngUiActionID_Login);
        Manager().Update();
        ASSERT_EQ(Manager().GetCurrentPageId(), ngUiPageID_Multiplayer);
        ngError error(ngErrorID_Session_ConnectionToHostLost);
        Manager().OnErrorRaised(error);
        Manager().Update();
        ASSERT_EQ(Manager().GetCurrentPageId(), ngUiPageID_ConnectionError);
        // The answer travels inside the error object, so it must be set before the page is told of
        // the resolution.
        error.SetResolution(c.resolution);
        Manager().OnErrorResolved(error);
        // The answer changes the flow's page alone; the manager's id follows in this Update.
        Manager().Update();
        EXPECT_EQ(Manager().GetCurrentPageId(), c.page);
    }
}

TEST_F(ngUiManagerLanTest, OnlineFlowBeforeTheKitFlowShowsNoPage)
{
    // Replaces the local-network flow from set-up; the first argument is what IsOnline reports.
    Manager().CreateFlow(true, "");
    ASSERT_NE(Manager().GetFlow(), nullptr);
    EXPECT_TRUE(Manager().IsOnline());
    Manager().Update();
    EXPECT_EQ(Manager().GetFlow()->GetCurrentPageId(), 0) << "no kit flow made with Embrin yet";
    EXPECT_FALSE(Manager().ExecuteAction(ngUiActionID_Select));
    EXPECT_EQ(Manager().GetFieldType(1000), ngUiFieldType_Invalid);
}
} // namespace

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Table.h"
#include "NetworkUI/NGUI_LanFlow.h"

namespace
{
// The tables the movies read, filled from the local-network flow's pages.
class ngUiManagerTablesTest : public ngUiManagerLanTest
{
protected:
    // The cast is unchecked. It holds while the manager has the flow made in SetUp or another
    // offline one, not after Shutdown or an online CreateFlow.
    ngUiLanFlow& Lan() { return *static_cast<ngUiLanFlow*>(Manager().GetFlow()); }
    // Looked up by name on each use, as tables come and go with the flow; null means there is
    // none.
    static fwTable* Table(const char* name) { return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(name); }
    // Column `field` of every record of the table.
    static std::vector<std::string> ColumnOf(const char* table, uint32_t field)
    {
        std::vector<std::string> values;
        fwTable* t = Table(table);
        // A marker value, so that a missing table cannot be mistaken for one without records.
        if (t == nullptr)
            return {"(no table)"};
        for (uint32_t i = 0; i < t->GetRecordCount(); ++i)
            values.push_back(t->GetRecordAt(i).GetFieldAsText(field).c_str());
        return values;
    }
    // External -> PlayOnline, its content shown at the move.
    void EnterPlayOnline(const ngUiLanPageData& content)
    {
        // The content has to be in place before the move, since the tables are filled when the
        // page changes. The flow must be on External for the action to lead to PlayOnline.
        Lan().GetPageData(ngUiPageID_PlayOnline) = content;
        Manager().ExecuteAction(ngUiActionID_PlayOnline);
        Manager().Update();
        // A failure here returns from this helper only; the calling test goes on.
        ASSERT_EQ(Manager().GetCurrentPageId(), ngUiPageID_PlayOnline);
    }
};

using Texts = std::vector<std::string>;

TEST_F(ngUiManagerTablesTest, FixedTablesAndShorterMenusKeepBlankRecords)
{
    // These exist before the first Update, so movies can bind to them early.
    for (const char* name : {"NetworkUI_Fields", "NetworkUI_Actions", "NetworkUI_Menus", "NetworkUI_TextList"})
        EXPECT_NE(Table(name), nullptr) << name;
    EXPECT_EQ(Table("NetworkUI_Fields")->GetDataDefinition().GetFieldCount(), 5u);
    EXPECT_EQ(Table("NetworkUI_Fields")->GetDataDefinition().GetField(3).m_size, 256u);

    ngUiLanPageData content;
    content.MenuItems = {{5003, "Quick"}, {5004, "Browse"}, {5005, "Create"}};
    EnterPlayOnline(content);
    EXPECT_EQ(ColumnOf("NetworkUI_Menus", 0), (Texts{"5003", "5004", "5005"}));
    EXPECT_EQ(ColumnOf("NetworkUI_Menus", 1), (Texts{"Quick", "Browse", "Create"}));
    // Back outside, whose page has one item: the other records stay, blanked.
    Lan().GetPageData(ngUiPageID_External).MenuItems = {{5008, "Logout"}};
    Manager().ExecuteAction(ngUiActionID_ExitOnline);
    Manager().Update();
    ASSERT_EQ(Manager().GetCurrentPageId(), ngUiPageID_External);
    // The table never shrinks: three records were made, one item remains, and the other two are
    // emptied in place. A reader must skip blank records and not rely on the count.
    EXPECT_EQ(ColumnOf("NetworkUI_Menus", 0), (Texts{"5008", "", ""}));
    EXPECT_EQ(ColumnOf("NetworkUI_Menus", 1), (Texts{"Logout", "", ""}));
    // The used record holds "0" in this column and the blanked ones an empty text, which tells
    // them apart.
    EXPECT_EQ(ColumnOf("NetworkUI_Menus", 2), (Texts{"0", "", ""}));

    Manager().Shutdown();
    EXPECT_EQ(Table("NetworkUI_Menus"), nullptr) << "the shutdown removes them";
}

// An action's input number picks its row, counted from 1; actions without an input fill the free
// rows, and blanks end up last.
TEST_F(ngUiManagerTablesTest, ActionsSitInTheRowsTheirInputsName)
{
    struct Case
    {
        const char* name;
        std::vector<ngUiActionItem> actions;
        // Ids are stored one higher than the action's own number: Back, logged as 2 elsewhere,
        // reads "3" here.
        Texts ids;
    };
    const Case cases[] = {
        // A on input 3, B on no input: placed (blank, B, A), then the blank goes to the end.
        {"input 3 and 0", {{ngUiActionID_Back, 3, "A"}, {ngUiActionID_Cancel, 0, "B"}}, {"5", "3", ""}},
        {"already in place", {{ngUiActionID_Back, 1, "A"}, {ngUiActionID_Cancel, 2, "B"}}, {"3", "5"}},
        {"swapped", {{ngUiActionID_Back, 2, "A"}, {ngUiActionID_Cancel, 1, "B"}}, {"5", "3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngUiLanPageData content;
        content.ActionItems.assign(c.actions.begin(), c.actions.end());
        // Records are kept when a list gets shorter, so the three rows of the first case would
        // leave a blank third row in the two-row cases after it.
        fwDatabaseSet::GetInstance()->GetGameDatabase().RemoveTable("NetworkUI_Actions");
        // A new flow starts on External again, the page EnterPlayOnline sets out from.
        Manager().CreateFlow(false, "/global/ui/network/lan");
        EnterPlayOnline(content);
        EXPECT_EQ(ColumnOf("NetworkUI_Actions", 0), c.ids) << "action numbers from 1";
    }
}

TEST_F(ngUiManagerTablesTest, FieldsEnumerationsAndHiddenPasswords)
{
    ngUiLanPageData content;
    content.FieldItems = {{1012, ngUiFieldType_String, "Name", "Pilot's game", {}},
                          {1001, ngUiFieldType_Password, "Password", "hunter2", {}},
                          {1013, ngUiFieldType_Integer, "Public", "4", {}},
                          {1020, ngUiFieldType_Enumeration, "Map", "Hills", {{1, "Coast"}, {2, "Hills"}}}};
    EnterPlayOnline(content);
    EXPECT_EQ(ColumnOf("NetworkUI_Fields", 1), (Texts{"string", "password", "integer", "enumeration"}));
    // The password is masked with four signs for a text of seven, so not even its length shows.
    // The enumeration's text "Hills" is stored as the number of its matching option, 2.
    EXPECT_EQ(ColumnOf("NetworkUI_Fields", 3), (Texts{"Pilot's game", "****", "4", "2"}));
    // The options go into a table of their own, named after the field's id.
    EXPECT_EQ(ColumnOf("Enumeration_1020", 0), (Texts{"1", "2"}));
    EXPECT_EQ(ColumnOf("Enumeration_1020", 1), (Texts{"Coast", "Hills"}));
    Manager().Shutdown();
    EXPECT_EQ(Table("Enumeration_1020"), nullptr);
}

TEST_F(ngUiManagerTablesTest, PageTableFollowsTheFlowsTable)
{
    // The base set-up gave its pages one shared table name. This test needs a name per page, so
    // pages and manager are made anew.
    for (ngUiPage* page : pages)
        delete page;
    pages.clear();
    ngUiManager::DestroyInstance();
    ngUiManager::CreateInstance(m_pool);
    Manager().CreateFlow(false, "/global/ui/network/lan");
    // Refilling the vector hands the new pages to TearDown for deletion.
    pages = {new TracePage(ngUiPageID_External), new TracePage(ngUiPageID_PlayOnline), new TracePage(ngUiPageID_Login)};
    Manager().AddPage(pages[0], crString(""));
    Manager().AddPage(pages[1], crString("NetworkUI_PlayOnline"));
    Manager().AddPage(pages[2], crString("NetworkUI_Login"));

    ngUiLanPageData content;
    content.Table.Header = {{"Game", 10}, {"Players", 4}};
    // The second row has one cell for two columns, to reach the missing-cell case below.
    content.Table.Rows = {{1, {"Pilot", "4/10"}}, {2, {"Other"}}};
    EnterPlayOnline(content);
    fwTable* table = Table("NetworkUI_PlayOnline");
    ASSERT_NE(table, nullptr);
    const fwDataDefinition& definition = table->GetDataDefinition();
    // Two fixed columns come before the header's two, so "Game" is field 2 and "Players" field 3.
    ASSERT_EQ(definition.GetFieldCount(), 4u);
    EXPECT_STREQ(definition.GetField(2).m_name.c_str(), "Game");
    // The header's number is not the field size: "Players" has 4 there and still gets 33.
    EXPECT_EQ(definition.GetField(3).m_size, 33u);
    EXPECT_EQ(ColumnOf("NetworkUI_PlayOnline", 0), (Texts{"1", "2"}));
    EXPECT_EQ(ColumnOf("NetworkUI_PlayOnline", 3), (Texts{"4/10", ""})) << "a short row's missing cell";
    EXPECT_EQ(Meta("ngTableName"), "NetworkUI_PlayOnline");

    // A page without a table names none.
    Manager().ExecuteAction(ngUiActionID_Select);
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), ngUiPageID_Login);
    // The page was registered with this name, but a table is made only if the flow has one for the
    // page.
    EXPECT_EQ(Table("NetworkUI_Login"), nullptr);
    EXPECT_EQ(Meta("ngTableName"), "");
}

TEST_F(ngUiManagerTablesTest, TraceDumpsTablesBetweenItsMarkers)
{
    twScopedEnvironment environment({"tw", "-qa", "-nguitrace"});
    twLogCapture log;
    for (ngUiPage* page : pages)
        delete page;
    pages.clear();
    // The manager from set-up was created before the trace switch was set; this one is created
    // with it in place.
    ngUiManager::DestroyInstance();
    ngUiManager::CreateInstance(m_pool);
    Manager().CreateFlow(false, "/global/ui/network/lan");
    pages = {new TracePage(ngUiPageID_External), new TracePage(ngUiPageID_PlayOnline)};
    Manager().AddPage(pages[0], crString(""));
    Manager().AddPage(pages[1], crString(""));
    ngUiLanPageData content;
    content.FieldItems = {{1001, ngUiFieldType_Password, "Password", "hunter2", {}}};
    EnterPlayOnline(content);
    const std::string text = log.Text();
    const size_t start = text.find("~~~~~ Dumping NGUI Fablewood tables ~~~~~");
    const size_t end = text.find("~~~~~ Finished dumping NGUI Fablewood tables. ~~~~~");
    // Fatal, because substr throws when its start is npos.
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string tables = text.substr(start, end - start);
    EXPECT_NE(tables.find("Table NetworkUI_Fields:"), std::string::npos);
    EXPECT_NE(tables.find("****"), std::string::npos);
    // Searches the whole log and not just the dump, so a password written outside the markers
    // would be caught too.
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << "a password never reaches the log";
    EXPECT_NE(text.find("ngCurrentPage = PlayOnline"), std::string::npos);
    EXPECT_NE(text.find("Current FocusID 0"), std::string::npos);
}
} // namespace
