// Pages and their ids: the page logic's hooks run around the page's own handlers, in order;
// without a logic only the handlers run. Page and action names both ways.

#include "NetworkUI/NGUI_Page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_PageID.h"

namespace
{
// HookLogic and HookedPage both append to this one list, so a test sees the order in which the
// logic's hooks and the page's handlers ran relative to each other. Two separate lists would lose
// that order.
std::vector<std::string> s_hookTrace;

class HookLogic : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override { s_hookTrace.push_back("entering"); }
    void OnPageEntered(ngUiPage*) override { s_hookTrace.push_back("entered"); }
    void OnPageLeaving(ngUiPage*) override { s_hookTrace.push_back("leaving"); }
    void OnPageLeft(ngUiPage*) override { s_hookTrace.push_back("left"); }
    void OnPageEvent(int32_t code) override { s_hookTrace.push_back("logic event " + std::to_string(code)); }
    void OnPageUpdate() override { s_hookTrace.push_back("logic update"); }
    void OnPageErrorRaised(ngError&) override { s_hookTrace.push_back("logic raised"); }
    void OnPageErrorResolved(ngError&) override { s_hookTrace.push_back("logic resolved"); }
};

// The page id is ignored, so any id this factory is registered for gets the same kind of logic.
// The object comes back as a plain heap pointer that the tests never delete themselves.
ngUiPageLogic* MakeHookLogic(int32_t)
{
    return new HookLogic;
}

// The overrides are protected, so the tests reach them only through the public calls of ngUiPage,
// which is where the logic's hooks are run as well.
class HookedPage : public ngUiPage
{
public:
    using ngUiPage::ngUiPage;

protected:
    void OnEnter(ngUiPage*) override { s_hookTrace.push_back("enter"); }
    void OnLeave(ngUiPage*) override { s_hookTrace.push_back("leave"); }
    void OnEvent(int32_t code) override { s_hookTrace.push_back("event " + std::to_string(code)); }
    void OnUpdate() override { s_hookTrace.push_back("update"); }
    void OnErrorRaised(ngError&) override { s_hookTrace.push_back("raised"); }
    void OnErrorResolved(ngError&) override { s_hookTrace.push_back("resolved"); }
};

// Sends one page through its public entry points in a fixed order and returns a copy of the trace.
// Clearing first keeps the steps of an earlier page out of the result, so two pages can be driven
// one after the other.
std::vector<std::string> Drive(ngUiPage& page)
{
    s_hookTrace.clear();
    ngError error(ngErrorID(3));
    page.Enter(nullptr);
    page.Leave(nullptr);
    page.SendEvent(5);
    page.Update();
    page.NotifyErrorRaised(error);
    page.NotifyErrorResolved(error);
    return s_hookTrace;
}

TEST(ngUiPage, LogicHooksRunAroundThePageHandlers)
{
    ngUiPageLogicFactoryManager::CreateInstance();
    // Registration comes before the pages are built, because the logic is expected to be there
    // straight after construction.
    ngUiPageLogicFactoryManager::GetInstance()->RegisterFactory(ngUiPageID_Multiplayer, &MakeHookLogic);
    {
        HookedPage withLogic(ngUiPageID_Multiplayer);
        HookedPage without(ngUiPageID_Login);
        EXPECT_NE(withLogic.GetPageLogic(), nullptr);
        EXPECT_EQ(without.GetPageLogic(), nullptr);
        // Entering and leaving have a logic hook on both sides of the handler. The event, the
        // update and the two error reports have one in front only. That makes 3 + 3 + 4 * 2 = 14
        // entries here, against 6 for the page without a logic.
        EXPECT_EQ(Drive(withLogic),
                  (std::vector<std::string>{"entering", "enter", "entered", "leaving", "leave", "left", "logic event 5",
                                            "event 5", "logic update", "update", "logic raised", "raised",
                                            "logic resolved", "resolved"}));
        EXPECT_EQ(Drive(without),
                  (std::vector<std::string>{"enter", "leave", "event 5", "update", "raised", "resolved"}));
    }
    // The inner scope has already ended both pages, so none built with a factory outlives the
    // manager.
    ngUiPageLogicFactoryManager::DestroyInstance();
    // This is the id that had a factory a moment ago. With no manager instance the page must still
    // construct, and simply has no logic.
    HookedPage noFactories(ngUiPageID_Multiplayer);
    EXPECT_EQ(noFactories.GetPageLogic(), nullptr);
}

TEST(ngUiPage, NamesComeFromTheIdTable)
{
    EXPECT_STREQ(HookedPage(ngUiPageID_WaitingForPlayers).GetName().c_str(), "WaitingForPlayers");
    // An id without a name gives the page an empty string, where the id table itself answers null.
    EXPECT_STREQ(HookedPage(ngUiPageID_None).GetName().c_str(), "");
}

TEST(ngUiPageID, NamesBothWays)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // Case does not matter: three spellings all give 4039. Unknown, empty and null names share the
    // answer 4044.
    for (const Case& c : {Case{"external", 4039}, Case{"EXTERNAL", 4039}, Case{"External", 4039},
                          Case{"playonline", 4000}, Case{"AccessDenied", 4043}, Case{"Nowhere", 4044},
                          Case{"", 4044}, Case{nullptr, 4044}})
        EXPECT_EQ(ngUiPageID_FromName(c.name), c.id) << (c.name != nullptr ? c.name : "(null)");
    // 4044 and 3999 lie just outside the named ids 4000 to 4043, one at each end.
    EXPECT_EQ(ngUiPageID_GetName(4044), nullptr);
    EXPECT_EQ(ngUiPageID_GetName(3999), nullptr);
    // Every named id comes back from its own name.
    for (int32_t id = ngUiPageID_First; id < ngUiPageID_None; ++id)
    {
        ASSERT_NE(ngUiPageID_GetName(id), nullptr) << id;
        EXPECT_EQ(ngUiPageID_FromName(ngUiPageID_GetName(id)), id);
    }
    EXPECT_STREQ(ngUiPageID_GetName(4028), "FoundGame");
}

TEST(ngUiActionID, NamesBothWays)
{
    struct Case
    {
        const char* name;
        int32_t action;
    };
    // "Select" and "First" both stand for 0. The unknown answer 43 is not the end of the range,
    // since 44 has a name again.
    for (const Case& c : {Case{"RETRY", 9}, Case{"retry", 9}, Case{"Select", 0}, Case{"first", 0},
                          Case{"StartGame", 42}, Case{"connectionerror", 44}, Case{"Success", 39},
                          Case{"NoSuchAction", 43}, Case{nullptr, 43}})
        EXPECT_EQ(ngUiActionID_FromName(c.name), c.action) << (c.name != nullptr ? c.name : "(null)");
    EXPECT_STREQ(ngUiActionID_GetName(0), "First");
    EXPECT_STREQ(ngUiActionID_GetName(26), "NextPlayer");
    EXPECT_EQ(ngUiActionID_GetName(43), nullptr);
    EXPECT_EQ(ngUiActionID_GetName(-1), nullptr);
    // Ids without a name are skipped. The round trip also holds for the shared id 0, because its
    // reverse name "First" leads back to 0.
    for (int32_t action = 0; action <= 44; ++action)
    {
        if (const char* name = ngUiActionID_GetName(action))
        {
            EXPECT_EQ(ngUiActionID_FromName(name), action) << name;
        }
    }
}

TEST(ngUiFieldType, IntegerKindsAndNames)
{
    const char* const names[] = {"string", "integer", "enumeration", "boolean", "password", "date", "invalid"};
    const bool integer[] = {false, true, true, true, false, false, false};
    // The type value is the index into both arrays and the loop includes the invalid type. A new
    // type therefore needs an entry in each array, or the loop reads past their ends.
    for (int32_t type = 0; type <= ngUiFieldType_Invalid; ++type)
    {
        EXPECT_STREQ(ngUiFieldType_GetName(type), names[type]);
        EXPECT_EQ(ngUiFieldType_IsInteger(type), integer[type]) << type;
    }
    EXPECT_STREQ(ngUiFieldType_GetName(99), "invalid");
}
} // namespace
