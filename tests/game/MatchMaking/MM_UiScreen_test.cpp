// The matchmaking screens' base: the screen that serves a page (folder order, names in any case,
// unknown names as 4044, subclasses and other objects of the folder), the subclasses' types and
// the script functions' argument check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "MatchMaking/MM_LeaderboardScreen.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "MatchMaking/MM_OnlineScreen.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "TW_TestSupport.h"

namespace
{
class ScreenFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(mmUiScreen::kFolder);
    }
    void TearDown() override
    {
        for (dbNamedObject* object : m_objects)
        {
            m_folder->RemoveObject(object);
            object->GetObjectType()->DestroyInstance(object, false);
        }
    }
    dbNamedObject* Add(const char* type, const char* name, std::vector<const char*> pages = {})
    {
        dbNamedObject* object = dbTypeManager::Instance()->CreateObject(type, name);
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        if (mmUiScreen* screen = mmUiScreen_Cast(object))
            for (const char* page : pages)
                screen->SupportedPages.push_back(crString(page));
        m_folder->AddObject(object, true);
        m_objects.push_back(object);
        return object;
    }

    dbFolder* m_folder = nullptr;
    std::vector<dbNamedObject*> m_objects;
};

class NotedScreen : public mmUiScreen
{
};
} // namespace

// The first screen in folder order serving the page; names in any case; a name that is no page's
// serves only 4044; objects of other types are passed over.
TEST_F(ScreenFolder, TheFirstScreenInFolderOrderServesThePage)
{
    Add("meFontList", "NotAScreen");
    dbNamedObject* menu = Add("mmUiScreen", "Menu", {"multiplayer", "CreateMatch"});
    dbNamedObject* lobby = Add("mmLobbyScreen", "LobbyScreen", {"WaitingForPlayers", "MULTIPLAYER"});
    dbNamedObject* odd = Add("mmFilterScreen", "FilterScreen", {"NoSuchPage"});
    struct Case
    {
        int32_t page;
        dbNamedObject* screen;
    };
    const Case cases[] = {{4005, menu}, {4008, menu}, {4022, lobby}, {4044, odd}, {4024, nullptr}, {4000, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(mmUiScreen_FindForPage(c.page), c.screen != nullptr ? mmUiScreen_Cast(c.screen) : nullptr);
    }
    EXPECT_EQ(mmUiScreen_FindByName("LobbyScreen"), mmUiScreen_Cast(lobby));
    EXPECT_EQ(mmUiScreen_FindByName("NotAScreen"), nullptr);
    EXPECT_EQ(mmUiScreen_FindByName("Missing"), nullptr);
    m_folder->SetName("elsewhere");
    EXPECT_EQ(mmUiScreen_FindForPage(4005), nullptr) << "no folder, no screen";
    m_folder->SetName("screens");
}

// A focus object being deleted is forgotten by every screen holding it (the network UI stops
// before the screens are released: the current screen's deactivation must not reach it), and
// only by those.
TEST_F(ScreenFolder, AFocusObjectBeingDeletedIsForgottenByTheScreensHoldingIt)
{
    mmUiScreen* menu = mmUiScreen_Cast(Add("mmUiScreen", "Menu", {"multiplayer"}));
    mmUiScreen* lobby = mmUiScreen_Cast(Add("mmLobbyScreen", "LobbyScreen", {"WaitingForPlayers"}));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(lobby, nullptr);
    auto* going = reinterpret_cast<muloQuillaneFocusObject*>(uintptr_t(0x1000));
    auto* staying = reinterpret_cast<muloQuillaneFocusObject*>(uintptr_t(0x2000));
    menu->focusObject = going;
    lobby->focusObject = staying;
    mmUiScreen_ForgetFocusObject(going);
    EXPECT_EQ(menu->focusObject, nullptr);
    EXPECT_EQ(lobby->focusObject, staying);
    mmUiScreen_ForgetFocusObject(nullptr);
    EXPECT_EQ(lobby->focusObject, staying);
    lobby->focusObject = nullptr;
}

// The seven subclasses are types of their own on the base type; a subclass without its class
// linked is a plain screen of that type, one with it the class itself.
TEST_F(ScreenFolder, SubclassesAreTypesOnTheBase)
{
    const dbObjectType* base = dbTypeManager::Instance()->FindObjectType("mmUiScreen");
    ASSERT_NE(base, nullptr);
    for (const char* name : kMmUiScreenSubclasses)
    {
        SCOPED_TRACE(name);
        const dbObjectType* type = dbTypeManager::Instance()->FindObjectType(name);
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->IsA(base));
        EXPECT_NE(type, base);
        dbNamedObject* object = Add(name, name, {"Login"});
        ASSERT_NE(mmUiScreen_Cast(object), nullptr);
        EXPECT_EQ(object->GetObjectType(), type) << "made as its own type";
        EXPECT_TRUE(mmUiScreen_Cast(object)->SupportsPage(4002));
    }
    EXPECT_FALSE(mmUiScreen_SetCreateFunction("mmUiScreen", &mmUiScreen_Create<NotedScreen>));
    ASSERT_TRUE(mmUiScreen_SetCreateFunction("mmDebriefScreen", &mmUiScreen_Create<NotedScreen>));
    dbNamedObject* noted = Add("mmDebriefScreen", "Noted");
    ASSERT_TRUE(mmUiScreen_SetCreateFunction("mmDebriefScreen", nullptr));
    EXPECT_NE(dynamic_cast<NotedScreen*>(noted), nullptr);
    EXPECT_EQ(noted->GetObjectType(), dbTypeManager::Instance()->FindObjectType("mmDebriefScreen"));
    EXPECT_EQ(mmUiScreen_FindAs<NotedScreen>("Noted"), noted);
    EXPECT_EQ(mmUiScreen_FindAs<NotedScreen>("mmLobbyScreen"), nullptr);
}

// The screens the game data names are made as their own classes, so that their movies find
// their script functions (a plain screen registers none: the leaderboard screen's movie found
// none of its calls).
TEST_F(ScreenFolder, TheLinkedScreensAreMadeAsTheirOwnClasses)
{
    struct Case
    {
        const char* type;
        bool (*made)(dbNamedObject*);
    };
    const Case cases[] = {
        {"mmLobbyScreen", [](dbNamedObject* o) { return dynamic_cast<mmLobbyScreen*>(o) != nullptr; }},
        {"mmOnlineScreen", [](dbNamedObject* o) { return dynamic_cast<mmOnlineScreen*>(o) != nullptr; }},
        {"mmFilterScreen", [](dbNamedObject* o) { return dynamic_cast<mmFilterScreen*>(o) != nullptr; }},
        {"mmSearchingGamesScreen",
         [](dbNamedObject* o) { return dynamic_cast<mmSearchingGamesScreen*>(o) != nullptr; }},
        {"mmBrowseResultsScreen", [](dbNamedObject* o) { return dynamic_cast<mmBrowseResultsScreen*>(o) != nullptr; }},
        {"mmLeaderboardScreen", [](dbNamedObject* o) { return dynamic_cast<mmLeaderboardScreen*>(o) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        dbNamedObject* object = Add(c.type, c.type, {"Stats"});
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(c.made(object));
    }
}

// A script function's count check: a wrong count is reported through the machine's assertion
// with the expected and received counts (logged without a machine), and false.
TEST(mmUiScreenFunctions, AWrongArgumentCountIsReportedAndRefused)
{
    std::vector<std::string> errors;
    pdrVirtualMachine machine(&errors, 16, 4, 8);
    machine.SetErrorCallback([](pdrVirtualMachine& vm, const char* message) {
        static_cast<std::vector<std::string>*>(vm.GetOwner())->push_back(message);
    });
    pdrOperand stack[8];
    pdrOperand registers[4];
    struct Case
    {
        uint32_t expected;
        uint32_t received;
        bool accepted;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 0, false}, {2, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.expected) + " " + std::to_string(c.received));
        errors.clear();
        pdrOperand result;
        pdrCallContext context;
        context.Bind(&machine, stack, 8, registers, 4);
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        pdrArgumentList arguments;
        for (uint32_t i = 0; i < c.received; ++i)
            arguments.Append(pdrOperand(int32_t(i)));
        EXPECT_EQ(mmUiScreen_CheckArguments(arguments, context, c.expected), c.accepted);
        EXPECT_TRUE(result.IsNull());
        if (c.accepted)
            EXPECT_TRUE(errors.empty());
        else
            EXPECT_EQ(errors, std::vector<std::string>{"Expected " + std::to_string(c.expected) + " parameter(s), received " +
                                                       std::to_string(c.received) + "\n"});
    }
    twLogCapture log;
    pdrCallContext bare;
    pdrArgumentList one;
    one.Append(pdrOperand(int32_t(1)));
    EXPECT_FALSE(mmUiScreen_CheckArguments(one, bare, 0));
    EXPECT_NE(log.Text().find("Expected 0 parameter(s), received 1"), std::string::npos);
}
