// The multiplayer main menu: its state steps and tables, the main menu from the network UI's
// menu records, the plane customisation's colours and decals, the lost interface turned into a
// network error and the failed quick match turned into creating.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "MatchMaking/MM_OnlineScreen.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "NGUI_TestFlow.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/NG_TrafficStatistics.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// The test flow, noting the elements focused.
class MenuFlow : public ngTestFlow
{
public:
    bool FocusOnElement(int32_t id) override
    {
        focused.push_back(id);
        return ngTestFlow::FocusOnElement(id);
    }
    std::vector<int32_t> focused;
};

bool s_interfaceUp = false;
bool InterfaceUp()
{
    return s_interfaceUp;
}

std::vector<gfxPlaneDecalTexture*> s_decals;
int32_t DecalCount()
{
    return int32_t(s_decals.size());
}
gfxPlaneDecalTexture* DecalAt(int32_t index)
{
    return index >= 0 && size_t(index) < s_decals.size() ? s_decals[size_t(index)] : nullptr;
}

class OnlineScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        m_ui = ngUiManager::CreateInstance();
        m_flow = new MenuFlow;
        m_ui->AdoptFlow(m_flow, false);
        s_interfaceUp = false;
        m_previousCheck = mmOnlineScreen::SetInterfaceCheck(&InterfaceUp);
        m_focus = std::make_unique<muloQuillaneFocusObject>(nullptr, "", 640.0f, 360.0f);
        m_screen.focusObject = m_focus.get();
    }
    void TearDown() override
    {
        if (mmOnlineScreen::GetCurrent() == &m_screen)
            m_screen.UnregisterScriptFunctions(4044);
        m_screen.focusObject = nullptr;
        m_focus.reset();
        mmOnlineScreen::SetInterfaceCheck(m_previousCheck);
        mmOnlineScreen::SetDecalList(nullptr, nullptr);
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    // The network UI's menu records as the manager's table holds them.
    static void SetMenus(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        fwTable* table = mmUiScreen_CreateTable("NetworkUI_Menus", {{"ID", 16, false, false},
                                                                    {"Label", 256, false, false},
                                                                    {"Status", 16, false, false}});
        ASSERT_NE(table, nullptr);
        for (const auto& row : rows)
        {
            fwRecordItem record = table->AddRecord();
            record.SetFieldFromString(uint32_t(0), row.first);
            record.SetFieldFromString(uint32_t(1), row.second);
        }
    }
    static const std::vector<std::pair<const char*, const char*>>& FullMenu()
    {
        static const std::vector<std::pair<const char*, const char*>> rows = {
            {"5001", "IDS_quick_match"}, {"5002", "IDS_browse"},       {"5005", "IDS_create_match"},
            {"5006", "IDS_friends"},     {"5007", "IDS_show_invites"}, {"5008", "IDS_stats"},
            {"5009", "IDS_back"}};
        return rows;
    }
    static void SetMeta(const char* name, const char* value) { fwMetaValues::GetInstance()->SetMetaValue(name, value); }
    static std::string Meta(const char* name)
    {
        const char* value = fwMetaValues::GetInstance()->GetMetaValue(name);
        return value != nullptr ? value : "(unset)";
    }

    pdrOperand Call(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrOperand result;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        EXPECT_TRUE(method.GetMethod()->GetFreeCallback()(list, context)) << name;
        return result;
    }

    // One column of every record, in order.
    static std::vector<std::string> Column(const char* table, uint32_t column)
    {
        std::vector<std::string> values;
        fwTable* found = fwDatabaseSet_GameDatabase()->FindTable(table);
        for (uint32_t i = 0; found != nullptr && i < found->GetRecordCount(); ++i)
            if (found->IsRecordValid(i))
                values.emplace_back(found->GetRecordAt(i).GetText(column));
        return values;
    }

    void Enter()
    {
        m_screen.RegisterScriptFunctions(4044);
        m_screen.Update(0.0f);
    }
    // The screen moved to the state through its requests.
    void Reach(int32_t state)
    {
        m_screen.RequestState(state);
        m_screen.ChangeState();
        ASSERT_EQ(m_screen.GetState(), state);
    }
    mePlayerProfile::PlaneCustomisation& Customisation()
    {
        return mePlayerProfileManager::GetInstance()->GetProfile()->GetPlaneCustomisation();
    }

    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    ngUiManager* m_ui = nullptr;
    MenuFlow* m_flow = nullptr;
    mmOnlineScreen m_screen;
    std::unique_ptr<muloQuillaneFocusObject> m_focus;
    mmOnlineScreen::InterfaceCheck m_previousCheck = nullptr;
};
} // namespace

// The first update after entering shows the ranked choice, its table focused on its first row.
TEST_F(OnlineScreenTest, EnteringShowsTheRankedChoice)
{
    SetMenus(FullMenu());
    EXPECT_EQ(m_screen.GetState(), mmOnlineScreen::State_None);
    Enter();
    EXPECT_EQ(m_screen.GetState(), mmOnlineScreen::State_Ranked);
    EXPECT_EQ(Column("RankedTable", 0), (std::vector<std::string>{"99000", "99001"}));
    EXPECT_EQ(Column("RankedTable", 1), (std::vector<std::string>{"IDS_Ranked", "IDS_Unranked_PS3"}));
    ASSERT_FALSE(m_flow->focused.empty());
    EXPECT_EQ(m_flow->focused.back(), 99000);
    EXPECT_EQ(Meta("ngPageUpdated"), "1");
    EXPECT_EQ(std::string(Call("getCurrentTableForState").GetString()), "RankedTable");
    EXPECT_EQ(Call("getState").GetUInt(), 0u);
}

// The movie's steps between the states; a step with nowhere to go does nothing.
TEST_F(OnlineScreenTest, TheStateStepsFollowTheMenu)
{
    SetMenus(FullMenu());
    Enter();
    struct Case
    {
        int32_t from;
        const char* call;
        int32_t to;
    };
    const Case cases[] = {
        {0, "gotoNextState", 1}, {1, "gotoNextState", 2}, {2, "gotoNextState", 2}, {3, "gotoNextState", 3},
        {0, "gotoPrevState", 0}, {1, "gotoPrevState", 0}, {2, "gotoPrevState", 1}, {3, "gotoPrevState", 2},
        {2, "gotoPlaneCustomiseScreen", 3}, {0, "gotoPlaneCustomiseScreen", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " from " + std::to_string(c.from));
        Reach(c.from);
        Call(c.call);
        m_screen.Update(0.0f);
        EXPECT_EQ(m_screen.GetState(), c.to);
        EXPECT_EQ(Call("getState").GetUInt(), uint32_t(c.to));
        const char* tables[] = {"RankedTable", "MultiplayerTable", "GameOptions", "", ""};
        EXPECT_EQ(std::string(Call("getCurrentTableForState").GetString()), tables[c.to]);
    }
}

// "setState" changes at once: 3 in 3 does nothing (no save), 1 from 3 saves the profile and
// switches the customisation off before building the main menu; 3 switches it on and reloads
// the preview plane.
TEST_F(OnlineScreenTest, SetStateLeavingTheCustomisationSavesTheProfileFirst)
{
    SetMenus(FullMenu());
    Enter();
    {
        twLogCapture log;
        Call("setState", {pdrOperand(int32_t(3))});
        EXPECT_EQ(m_screen.GetState(), 3);
        EXPECT_TRUE(m_focus->IsPlaneCustomisation());
        EXPECT_EQ(m_focus->GetPreviewReloadCount(), 1u);
        EXPECT_EQ(log.Text().find("SaveProfile(0)"), std::string::npos);
    }
    {
        twLogCapture log;
        SetMeta("ngPageUpdated", "0");
        Call("setState", {pdrOperand(int32_t(3))});
        EXPECT_EQ(log.Text().find("SaveProfile(0)"), std::string::npos) << "3 in 3 does nothing";
        EXPECT_EQ(m_focus->GetPreviewReloadCount(), 1u);
        EXPECT_EQ(Meta("ngPageUpdated"), "0");
    }
    {
        twLogCapture log;
        Call("setState", {pdrOperand(int32_t(1))});
        EXPECT_NE(log.Text().find("SaveProfile(0)"), std::string::npos);
        EXPECT_EQ(m_screen.GetState(), 1);
        EXPECT_FALSE(m_focus->IsPlaneCustomisation());
        EXPECT_EQ(Column("MultiplayerTable", 1).size(), 5u) << "unranked";
    }
    {
        twLogCapture log;
        Call("setState", {pdrOperand(int32_t(2))});
        EXPECT_EQ(log.Text().find("SaveProfile(0)"), std::string::npos) << "saved only when leaving 3";
        EXPECT_EQ(Column("GameOptions", 0), (std::vector<std::string>{"99003", "99004"}));
        EXPECT_EQ(Column("GameOptions", 1),
                  (std::vector<std::string>{"IDS_MultiplayerOptions", "IDS_CustomisePlane"}));
        EXPECT_EQ(m_flow->focused.back(), 99003);
    }
}

// The main menu leaves the last record out, and the entries of the other kind of game: ranked
// shows the statistics, unranked the friends and invites.
TEST_F(OnlineScreenTest, TheMainMenuFollowsTheMatchType)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"ranked", {"IDS_quick_match", "IDS_browse", "IDS_create_match", "IDS_stats"}},
        {"RANKED", {"IDS_quick_match", "IDS_browse", "IDS_create_match", "IDS_stats"}},
        {"unranked", {"IDS_quick_match", "IDS_browse", "IDS_create_match", "IDS_friends", "IDS_show_invites"}},
    };
    SetMenus(FullMenu());
    Enter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SetMeta("feMPGameType", c.type);
        Reach(0);
        Reach(1);
        EXPECT_EQ(Column("MultiplayerTable", 1), c.labels);
        EXPECT_EQ(Column("MultiplayerTable", 0).front(), "5001");
        EXPECT_EQ(m_flow->focused.back(), 5001);
    }
}

// One record gives an empty main menu (the last is never shown); none keeps the old table, warns
// and asks for the interface error when none is pending.
TEST_F(OnlineScreenTest, TooFewMenuRecords)
{
    SetMenus({{"5009", "IDS_back"}});
    Enter();
    Reach(1);
    EXPECT_TRUE(Column("MultiplayerTable", 1).empty());
    EXPECT_FALSE(m_screen.IsInterfaceDisconnectPending());

    SetMenus(FullMenu());
    Reach(0);
    Reach(1);
    const size_t shown = Column("MultiplayerTable", 1).size();
    ASSERT_EQ(shown, 5u);
    SetMenus({});
    twLogCapture log;
    Reach(0);
    m_screen.RequestState(1);
    m_screen.ChangeState();
    EXPECT_NE(log.Text().find("NetworkUI_Menus table does not exist or has zero records. Earlying out before bad "
                              "things happen."),
              std::string::npos);
    EXPECT_NE(log.Text().find("Argh - before we early out we'd better show the user an error!"), std::string::npos);
    EXPECT_EQ(Column("MultiplayerTable", 1).size(), shown) << "the old table stays";
    EXPECT_TRUE(m_screen.IsInterfaceDisconnectPending());
}

// Opened for the local network: the game type becomes "lan" and the first update shows the main
// menu with joining and hosting, the IDs of menu records 1 and 2.
TEST_F(OnlineScreenTest, TheLocalNetworkStartsOnJoinAndHost)
{
    SetMenus({{"5001", "IDS_a"}, {"5002", "IDS_b"}, {"5003", "IDS_c"}, {"5004", "IDS_d"}});
    meGameState::GetInstance()->NetworkLANMode = true;
    Enter();
    EXPECT_EQ(Meta("feMPGameType"), "lan");
    EXPECT_EQ(m_screen.GetState(), 1);
    EXPECT_EQ(Column("MultiplayerTable", 0), (std::vector<std::string>{"5002", "5003"}));
    EXPECT_EQ(Column("MultiplayerTable", 1), (std::vector<std::string>{"IDS_JoinGame", "IDS_HostGame"}));
    EXPECT_EQ(m_flow->focused.back(), 5002);
}

// Hue in degrees, saturation and value in percent, stored through the packed colour's bytes.
TEST_F(OnlineScreenTest, PlaneColoursConvertFromHsv)
{
    struct Case
    {
        uint32_t h, s, v;
        float r, g, b;
    };
    const float half = 127.0f / 255.0f;
    const Case cases[] = {
        {0, 0, 100, 1.0f, 1.0f, 1.0f},  {200, 0, 50, half, half, half}, {0, 100, 100, 1.0f, 0.0f, 0.0f},
        {120, 100, 100, 0.0f, 1.0f, 0.0f}, {240, 100, 100, 0.0f, 0.0f, 1.0f}, {60, 100, 50, half, half, 0.0f},
        {300, 100, 100, 1.0f, 0.0f, 1.0f}, {0, 100, 0, 0.0f, 0.0f, 0.0f},   {0, 0, 250, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.s) + "/" + std::to_string(c.v));
        const std::array<float, 3> colour = mmOnlineScreen::ColourFromHsv(c.h, c.s, c.v);
        EXPECT_FLOAT_EQ(colour[0], c.r);
        EXPECT_FLOAT_EQ(colour[1], c.g);
        EXPECT_FLOAT_EQ(colour[2], c.b);
    }
}

// "setPlaneColor" stores colours 0 to 2 in the profile and marks it customised; any index is the
// one the customisation edited last.
TEST_F(OnlineScreenTest, SetPlaneColorStoresTheProfileColour)
{
    Enter();
    Call("setPlaneColor", {pdrOperand(int32_t(1)), pdrOperand(int32_t(120)), pdrOperand(int32_t(100)),
                           pdrOperand(int32_t(100))});
    EXPECT_EQ(Customisation().set, 1);
    EXPECT_EQ(Customisation().colours[1], (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(m_focus->GetEditedColour(), 1);
    Call("setPlaneColor", {pdrOperand(int32_t(0)), pdrOperand(int32_t(0)), pdrOperand(int32_t(0)),
                           pdrOperand(int32_t(100))});
    EXPECT_EQ(Customisation().colours[0], (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    const auto before = Customisation().colours;
    Call("setPlaneColor", {pdrOperand(int32_t(5)), pdrOperand(int32_t(0)), pdrOperand(int32_t(100)),
                           pdrOperand(int32_t(100))});
    EXPECT_EQ(Customisation().colours, before) << "no colour 5";
    EXPECT_EQ(m_focus->GetEditedColour(), 5);
}

// The movie reads back what it set: "getPlaneColor" gives a colour's hue, saturation and value as
// "setPlaneColor" took them (through the colour's bytes, rounded), 0 outside the three colours or
// components; "getDecalTexture" reads a location as "setDecalTexture" writes it. Both are published
// with the screen and gone when it leaves.
TEST_F(OnlineScreenTest, TheMovieReadsTheProfileColoursAndDecalsBack)
{
    Enter();
    struct Case
    {
        int32_t index;
        uint32_t h, s, v;
    };
    const Case cases[] = {{0, 0, 100, 100},  {1, 30, 100, 100}, {2, 120, 100, 100}, {0, 210, 100, 100},
                          {1, 330, 100, 100}, {2, 120, 50, 80},  {0, 0, 0, 100},     {1, 0, 0, 0},
                          {2, 270, 100, 60}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + ": " + std::to_string(c.h) + "/" + std::to_string(c.s) + "/" +
                     std::to_string(c.v));
        Call("setPlaneColor", {pdrOperand(c.index), pdrOperand(int32_t(c.h)), pdrOperand(int32_t(c.s)),
                               pdrOperand(int32_t(c.v))});
        EXPECT_EQ(Call("getPlaneColor", {pdrOperand(c.index), pdrOperand(int32_t(0))}).GetUInt(), c.h);
        EXPECT_EQ(Call("getPlaneColor", {pdrOperand(c.index), pdrOperand(int32_t(1))}).GetUInt(), c.s);
        EXPECT_EQ(Call("getPlaneColor", {pdrOperand(c.index), pdrOperand(int32_t(2))}).GetUInt(), c.v);
    }
    // A colour the profile holds without the movie (another screen's, a player's), read in turn.
    Customisation().colours[0] = {0.0f, 0.0f, 0.5f};
    EXPECT_EQ(mmOnlineScreen::HsvFromColour(Customisation().colours[0]), (std::array<uint32_t, 3>{240, 100, 50}));
    const std::pair<int32_t, int32_t> outsides[] = {{3, 0}, {-1, 0}, {0, 3}, {0, -1}};
    for (const auto& outside : outsides)
        EXPECT_EQ(Call("getPlaneColor", {pdrOperand(outside.first), pdrOperand(outside.second)}).GetUInt(), 0u)
            << outside.first << " " << outside.second;
    Call("setDecalTexture", {pdrOperand(int32_t(2)), pdrOperand(int32_t(1))});
    Call("setDecalTexture", {pdrOperand(int32_t(7)), pdrOperand(int32_t(2))});
    EXPECT_EQ(Call("getDecalTexture", {pdrOperand(int32_t(2))}).GetInt(), 1);
    EXPECT_EQ(Call("getDecalTexture", {pdrOperand(int32_t(0))}).GetInt(), 2);
    EXPECT_EQ(Call("getDecalTexture", {pdrOperand(int32_t(-3))}).GetInt(), 2) << "read as location 0";
    EXPECT_EQ(Call("getDecalTexture", {pdrOperand(int32_t(3))}).GetInt(), 0);
    // A wrong count or a non-number leaves the result unset.
    EXPECT_EQ(Call("getPlaneColor", {pdrOperand(int32_t(0))}).GetType(), pdrOperand().GetType());
    EXPECT_EQ(Call("getDecalTexture", {pdrOperand("2")}).GetType(), pdrOperand().GetType());
    m_screen.UnregisterScriptFunctions(4005);
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("getPlaneColor")).GetMethod(), nullptr);
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("getDecalTexture")).GetMethod(), nullptr);
}

// "setDecalTexture" writes locations 1 to 3 as they stand and any other as 0; the decal list's
// names come with ".dds", and an index outside it is refused.
TEST_F(OnlineScreenTest, DecalsOfTheList)
{
    gfxPlaneDecalTexture roundel;
    roundel.Name = crString("IDS_roundel");
    roundel.TextureName = crString("decal_roundel");
    s_decals = {&roundel};
    mmOnlineScreen::SetDecalList(&DecalCount, &DecalAt);
    Enter();
    struct Case
    {
        int32_t location;
        size_t slot;
    };
    const Case cases[] = {{7, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}};
    int32_t decal = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        Call("setDecalTexture", {pdrOperand(c.location), pdrOperand(decal)});
        EXPECT_EQ(Customisation().choices[c.slot], decal);
        ++decal;
    }
    EXPECT_EQ(Call("getDecalCount").GetUInt(), 1u);
    EXPECT_EQ(std::string(Call("getDecalTextureName", {pdrOperand(int32_t(0))}).GetString()), "decal_roundel.dds");
    EXPECT_EQ(std::string(Call("getDecalName", {pdrOperand(int32_t(0))}).GetString()), "IDS_roundel");
    twLogCapture log;
    for (int32_t index : {1, -1, 1000})
    {
        EXPECT_EQ(Call("getDecalTextureName", {pdrOperand(index)}).GetType(), uint32_t(pdrType_Bool)) << index;
        EXPECT_EQ(Call("getDecalName", {pdrOperand(index)}).GetType(), uint32_t(pdrType_Bool)) << index;
    }
    EXPECT_NE(log.Text().find("outside the 1 decals"), std::string::npos);
    mmOnlineScreen::SetDecalList(nullptr, nullptr);
    EXPECT_EQ(Call("getDecalCount").GetUInt(), 0u);
    s_decals.clear();
}

// A wrong argument count or a non-number does nothing.
TEST_F(OnlineScreenTest, WrongArgumentsDoNothing)
{
    SetMenus(FullMenu());
    Enter();
    Call("setState", {});
    Call("setState", {pdrOperand("2")});
    Call("setPlaneColor", {pdrOperand(int32_t(0)), pdrOperand(int32_t(0))});
    Call("setDecalTexture", {pdrOperand(int32_t(1))});
    EXPECT_EQ(m_screen.GetState(), 0);
    EXPECT_EQ(Customisation().set, 0);
    EXPECT_EQ(Customisation().choices[1], 0);
}

// A failed quick match focuses Create Match and selects it at each update while the flag holds.
TEST_F(OnlineScreenTest, AFailedQuickMatchGoesToCreating)
{
    SetMenus(FullMenu());
    Enter();
    m_flow->executed.clear();
    SetMeta("mpQuickmatchFailed", "0");
    m_screen.Update(0.0f);
    EXPECT_TRUE(m_flow->executed.empty());
    SetMeta("mpQuickmatchFailed", "1");
    m_screen.Update(0.0f);
    ASSERT_EQ(m_flow->executed, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_flow->focused.back(), mmOnlineScreen::kCreateMatchElement);
}

// Leaving removes the tables and the functions, draws the movie again and forgets the state.
TEST_F(OnlineScreenTest, LeavingClearsTheScreen)
{
    SetMenus(FullMenu());
    Enter();
    Reach(1);
    Reach(2);
    m_focus->SetRenderMode(muloQuillaneFocusObject::Render_Nothing);
    m_screen.UnregisterScriptFunctions(4005);
    EXPECT_EQ(m_screen.GetState(), mmOnlineScreen::State_None);
    EXPECT_EQ(m_focus->GetRenderMode(), muloQuillaneFocusObject::Render_Movie);
    for (const char* table : {"RankedTable", "MultiplayerTable", "GameOptions"})
        EXPECT_EQ(fwDatabaseSet_GameDatabase()->FindTable(table), nullptr) << table;
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("gotoNextState")).GetMethod(), nullptr);
    EXPECT_EQ(mmOnlineScreen::GetCurrent(), nullptr);
}

namespace
{
// A started network system with its LAN lobby active.
class OnlineScreenNetwork : public OnlineScreenTest
{
protected:
    void SetUp() override
    {
        OnlineScreenTest::SetUp();
        ngMarshallingRegistrar::Initialise();
        ngTrafficStatistics::SetClock([] { return 100.0f; });
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_system->SetActiveLobby(m_system->GetLanLobby());
        m_system->GetErrorManager()->AddListener(&m_errors);
    }
    void TearDown() override
    {
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        m_system->GetErrorManager()->ResolveAllErrors(2, 2);
        m_system->SetActiveLobby(nullptr);
        m_system->GetTransport()->Shutdown();
        m_system->Shutdown();
        m_system.reset();
        ngTrafficStatistics::SetClock(nullptr);
        OnlineScreenTest::TearDown();
    }
    // Claims what it hears of, as the error dialog does.
    struct Raised : ngErrorListener
    {
        void OnErrorRaised(ngError& error) override { ids.push_back(error.GetId()); }
        void OnErrorGainedPriority(ngError& error) override { error.Claim(); }
        std::vector<ngErrorID> ids;
    };
    Raised m_errors;
    std::unique_ptr<ngSystem> m_system;
};
} // namespace

// Without menu records and no error pending, the screen raises the lost interface itself, once;
// with the interface still up it only warns.
TEST_F(OnlineScreenNetwork, ALostInterfaceRaisesItsErrorOnce)
{
    SetMenus({});
    Enter();
    Reach(0);
    m_screen.RequestState(1);
    m_screen.ChangeState();
    ASSERT_TRUE(m_screen.IsInterfaceDisconnectPending());
    {
        twLogCapture log;
        m_screen.Update(0.0f);
        EXPECT_NE(log.Text().find("m_notifyInterfaceDisconnect was set. Raise an error!"), std::string::npos);
    }
    EXPECT_EQ(m_errors.ids, (std::vector<ngErrorID>{ngErrorID_NetworkInterfaceDisconnected}));
    EXPECT_FALSE(m_screen.IsInterfaceDisconnectPending());
    m_screen.Update(0.0f);
    EXPECT_EQ(m_errors.ids.size(), 1u) << "raised once";

    // An error pending already: nothing more is asked for.
    m_screen.RequestState(0);
    m_screen.ChangeState();
    m_screen.RequestState(1);
    m_screen.ChangeState();
    EXPECT_FALSE(m_screen.IsInterfaceDisconnectPending());

    m_system->GetErrorManager()->ResolveAllErrors(2, 2);
    s_interfaceUp = true;
    m_screen.RequestState(0);
    m_screen.ChangeState();
    m_screen.RequestState(1);
    m_screen.ChangeState();
    ASSERT_TRUE(m_screen.IsInterfaceDisconnectPending());
    twLogCapture log;
    m_screen.Update(0.0f);
    EXPECT_NE(log.Text().find("Hey - we didn't do anything! The NIC is still connected, and it's a LAN game"),
              std::string::npos);
    EXPECT_FALSE(m_screen.IsInterfaceDisconnectPending());
    EXPECT_EQ(m_errors.ids.size(), 1u);
}

// Without a lobby to raise it, the report waits for the next frame.
TEST_F(OnlineScreenTest, WithoutALobbyTheReportIsRetried)
{
    SetMenus({});
    Enter();
    Reach(0);
    m_screen.RequestState(1);
    m_screen.ChangeState();
    for (int frame = 0; frame < 3; ++frame)
    {
        twLogCapture log;
        m_screen.Update(0.0f);
        EXPECT_NE(log.Text().find("Didn't raise an error. Will try again next frame..."), std::string::npos);
        EXPECT_TRUE(m_screen.IsInterfaceDisconnectPending());
    }
}
