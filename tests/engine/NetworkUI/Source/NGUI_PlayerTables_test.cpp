// The network game's own content on the local-network flow's pages: the create page's fields
// made from the game properties' UI mappings and written back into the created game, and the
// manager's player, selected-player and game-details tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "TW_TestSupport.h"

namespace
{
using Texts = std::vector<std::string>;

ngPropertyMatchMaking Mapping(int32_t field, std::vector<int32_t> choices = {})
{
    ngPropertyMatchMaking mapping;
    mapping.m_uiFieldId = field;
    for (int32_t choice : choices)
        mapping.m_options.push_back({0, choice, 0});
    return mapping;
}

class ngUiNetworkContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        m_lobby = std::make_unique<ngLobbyStandIn>("content lobby");
        m_system->SetActiveLobby(m_lobby.get());
    }
    void TearDown() override
    {
        if (ngUiManager::GetInstance() != nullptr)
        {
            ngUiManager::GetInstance()->Shutdown();
            ngUiManager::DestroyInstance();
        }
        m_pages.clear();
        m_players.reset();
        m_system->SetActiveLobby(nullptr);
        m_lobby.reset();
        m_system.reset();
        ngMarshallingRegistrar::Shutdown();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    ngPropertyManager& Properties() { return *ngPropertyManager::GetInstance(); }
    // The lobby's game details remade from the registrations so far.
    void RemakeGameDetails()
    {
        m_lobby->GetGameDetails().m_values.Clear();
        Properties().CreateGameDetailsValues(m_lobby->GetGameDetails().m_values);
    }
    ngUiManager& StartManager()
    {
        ngUiManager* manager = ngUiManager::CreateInstance();
        manager->CreateFlow(false, "/test/ui/content");
        for (int32_t id : {ngUiPageID_PlayOnline, ngUiPageID_Login, ngUiPageID_Multiplayer, ngUiPageID_CreateMatch,
                           ngUiPageID_WaitingForPlayers})
        {
            m_pages.push_back(std::make_unique<ngUiPage>(id));
            manager->AddPage(m_pages.back().get(), crString(""));
        }
        return *manager;
    }
    ngUiLanFlow& Lan() { return *static_cast<ngUiLanFlow*>(ngUiManager::GetInstance()->GetFlow()); }
    // Through the pages to the create page.
    void ToCreatePage()
    {
        ngUiManager& manager = *ngUiManager::GetInstance();
        manager.ExecuteAction(ngUiActionID_PlayOnline);
        manager.ExecuteAction(ngUiActionID_Select);
        manager.ExecuteAction(ngUiActionID_Login);
        Lan().GetPageData(ngUiPageID_Multiplayer).FocusID = 5005;
        manager.ExecuteAction(ngUiActionID_Select);
        ASSERT_EQ(Lan().GetCurrentPageId(), ngUiPageID_CreateMatch);
    }
    void AddPlayer(ngPlayerIndex index, const char* name, int32_t team)
    {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_active = true;
        player.m_name = name;
        if (ngPropertyValue* value = player.m_properties.GetValue(0))
            value->SetFromInt(team);
        ASSERT_TRUE(m_players->SetPlayer(player));
    }
    static fwTable* Table(const char* name) { return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(name); }
    static Texts Column(const char* table, uint32_t field)
    {
        Texts values;
        fwTable* t = Table(table);
        if (t == nullptr)
            return {"(no table)"};
        for (uint32_t i = 0; i < t->GetRecordCount(); ++i)
            values.push_back(t->GetRecordAt(i).GetFieldAsText(field).c_str());
        return values;
    }

    std::unique_ptr<ngSystem> m_system;
    std::unique_ptr<ngLobbyStandIn> m_lobby;
    std::unique_ptr<ngPlayerManager> m_players;
    std::vector<std::unique_ptr<ngUiPage>> m_pages;
};

// Each mapped game property becomes a field of the create page: an enumeration with the mapping's
// choices and the default's name, an integer and a text with their defaults; a float stays an
// empty text field; an unmapped property has none; a field the record defines is kept.
// Creating the game writes the fields back into the game's properties.
TEST_F(ngUiNetworkContentTest, CreatePageFieldsComeFromTheMappingsAndGoBackIntoTheGame)
{
    const ngPropertyConstraint_Enumeration maps({"Coast", "Channel", "Desert"});
    const ngPropertyIntValue mapDefault(1);
    const ngPropertyIntValue limitDefault(10);
    const ngPropertyStringValue motdDefault(std::string("hello"));
    const ngPropertyIntValue slotsDefault(6);
    const ngPropertyIntValue badDefault(7);
    const ngPropertyMatchMaking mapMapping = Mapping(1020, {11, 12, 13});
    const ngPropertyMatchMaking limitMapping = Mapping(1021);
    const ngPropertyMatchMaking motdMapping = Mapping(1022);
    const ngPropertyMatchMaking floatMapping = Mapping(1023);
    const ngPropertyMatchMaking slotsMapping = Mapping(1013);
    const ngPropertyMatchMaking badMapping = Mapping(1024, {21, 22});
    Properties().AddGameDetailsProperty({"IDS_map", ngPropertyKind_Integer, &mapDefault, &maps, &mapMapping});
    Properties().AddGameDetailsProperty({"IDS_time_limit", ngPropertyKind_Integer, &limitDefault, nullptr, &limitMapping});
    Properties().AddGameDetailsProperty({"IDS_motd", ngPropertyKind_String, &motdDefault, nullptr, &motdMapping});
    Properties().AddGameDetailsProperty({"IDS_gravity", ngPropertyKind_Float, nullptr, nullptr, &floatMapping});
    Properties().AddGameDetailsProperty({"IDS_unmapped", ngPropertyKind_Integer, &limitDefault});
    Properties().AddGameDetailsProperty({"IDS_slots", ngPropertyKind_Integer, &slotsDefault, nullptr, &slotsMapping});
    // A default past the names: the field starts with no choice.
    Properties().AddGameDetailsProperty({"IDS_mode", ngPropertyKind_Integer, &badDefault, &maps, &badMapping});
    RemakeGameDetails();

    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/ui/content");
    dbNamedObject* create = dbTypeManager::Instance()->CreateObject("ngUiLanPageData", "CreateMatch");
    ASSERT_NE(create, nullptr);
    auto& fields = static_cast<ngUiLanPageData*>(create)->FieldItems;
    fields.push_back({1012, ngUiFieldType_String, "Name", "", {}});
    fields.push_back({1013, ngUiFieldType_Integer, "Slots", "8", {}});
    fields.push_back({1014, ngUiFieldType_Integer, "Private", "0", {}});
    folder->AddObject(create, true);

    ngUiManager& manager = StartManager();
    ToCreatePage();
    const ngUiLanPageData& page = Lan().GetPageData(ngUiPageID_CreateMatch);
    struct Expected
    {
        uint32_t id;
        ngUiFieldType type;
        const char* label;
        const char* value;
        size_t choices;
    };
    const Expected expected[] = {{1012, ngUiFieldType_String, "Name", "", 0},
                                 {1013, ngUiFieldType_Integer, "Slots", "8", 0},
                                 {1014, ngUiFieldType_Integer, "Private", "0", 0},
                                 {1020, ngUiFieldType_Enumeration, "IDS_map", "Channel", 3},
                                 {1021, ngUiFieldType_Integer, "IDS_time_limit", "10", 0},
                                 {1022, ngUiFieldType_String, "IDS_motd", "hello", 0},
                                 {1023, ngUiFieldType_String, "IDS_gravity", "", 0},
                                 {1024, ngUiFieldType_Enumeration, "IDS_mode", "", 2}};
    ASSERT_EQ(page.FieldItems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].id);
        const ngUiFieldItem& field = page.FieldItems[i];
        EXPECT_EQ(field.ID, expected[i].id);
        EXPECT_EQ(field.Type, expected[i].type);
        EXPECT_STREQ(field.Label.c_str(), expected[i].label);
        EXPECT_STREQ(field.Value.c_str(), expected[i].value);
        EXPECT_EQ(field.Enumerations.size(), expected[i].choices);
    }
    EXPECT_EQ(page.FieldItems[3].Enumerations[2].EnumID, 13);
    EXPECT_STREQ(page.FieldItems[3].Enumerations[2].EnumValue.c_str(), "Desert");
    EXPECT_EQ(manager.GetFieldValueEnum(1020), 12);

    // What the user enters goes into the created game.
    manager.SetFieldValueString(1012, crString("Evening Sortie"));
    manager.SetFieldValueString(1020, crString("Desert"));
    manager.SetFieldValueInt(1021, 25);
    manager.SetFieldValueString(1022, crString("no flak"));
    twLogCapture log;
    manager.ExecuteAction(ngUiActionID_Create);
    EXPECT_EQ(Lan().GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    const ngLobby_GameDetails& game = m_lobby->GetGameDetails();
    EXPECT_STREQ(game.GetName(), "Evening Sortie");
    EXPECT_EQ(game.m_publicSlots, 8) << "the record's own slots field";
    EXPECT_EQ(game.m_values.FindValue("IDS_map")->GetAsInt(), 2) << "the position of the chosen id";
    EXPECT_EQ(game.m_values.FindValue("IDS_time_limit")->GetAsInt(), 25);
    EXPECT_EQ(game.m_values.FindValue("IDS_motd")->GetAsString(), "no flak");
    EXPECT_EQ(game.m_values.FindValue("IDS_slots")->GetAsInt(), 8);
    EXPECT_EQ(game.m_values.FindValue("IDS_mode")->GetAsInt(), 0) << "no choice matched";
    EXPECT_EQ(twCountOf(log.Text(), "Failed to match field value to a matchmaking ui value."), 1);

    // A second visit shows what was entered last: the fields are made once.
    manager.ExecuteAction(ngUiActionID_Back);
    Lan().GetPageData(ngUiPageID_Multiplayer).FocusID = 5005;
    manager.ExecuteAction(ngUiActionID_Select);
    EXPECT_EQ(manager.GetFieldValue(1021), crString("25"));
    EXPECT_EQ(Lan().GetPageData(ngUiPageID_CreateMatch).FieldItems.size(), std::size(expected));
    folder->DeleteObjects();
}

// The player tables follow the lobby on the pages that show players: a record per present player
// (id 700000 + slot, name, the waiting row that shows the player, the properties as shown), the
// selected player's properties (the first present player unless one is chosen) and the game
// details with the session name. Elsewhere they stay as they are; a player leaving refreshes them
// at the next Update; with nobody present the selected player's table keeps its content.
TEST_F(ngUiNetworkContentTest, PlayerTablesFollowTheLobbyOnThePlayerPages)
{
    const ngPropertyConstraint_Enumeration teams({"Red", "Blue"});
    Properties().AddPlayerProperty({"IDS_team", ngPropertyKind_Integer, nullptr, &teams});
    Properties().AddPlayerProperty({"IDS_rank", ngPropertyKind_Integer});
    const ngPropertyConstraint_Enumeration maps({"Coast", "Channel"});
    const ngPropertyIntValue mapDefault(1);
    Properties().AddGameDetailsProperty({"IDS_map", ngPropertyKind_Integer, &mapDefault, &maps});
    RemakeGameDetails();
    m_players = std::make_unique<ngPlayerManager>();

    ngUiManager& manager = StartManager();
    ASSERT_NE(Table("NetworkUI_Players"), nullptr);
    EXPECT_EQ(Table("NetworkUI_Players")->GetDataDefinition().GetFieldCount(), 5u) << "ID, Name, FocusID, two properties";
    EXPECT_STREQ(Table("NetworkUI_Players")->GetDataDefinition().GetField(3).m_name.c_str(), "IDS_team");
    EXPECT_EQ(Table("NetworkUI_GameDetails")->GetDataDefinition().GetFieldCount(), 6u);

    AddPlayer(0, "Ann", 1);
    AddPlayer(2, "Cy", 0);
    // Not a player page: the reports change nothing.
    manager.OnPlayerJoined(nullptr);
    EXPECT_EQ(Table("NetworkUI_Players")->GetRecordCount(), 0u);
    EXPECT_EQ(manager.GetSelectedPlayer(), 16);

    ToCreatePage();
    Lan().GetPageData(ngUiPageID_WaitingForPlayers).Table.Header.push_back({crString("Name"), 20});
    manager.Update();
    ASSERT_EQ(manager.GetCurrentPageId(), ngUiPageID_CreateMatch);
    manager.ExecuteAction(ngUiActionID_Create);
    manager.Update();
    ASSERT_EQ(manager.GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    EXPECT_EQ(Column("NetworkUI_Players", 0), (Texts{"700000", "700002"}));
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"Ann", "Cy"}));
    EXPECT_EQ(Column("NetworkUI_Players", 2), (Texts{"1", "2"})) << "the waiting rows that show them";
    EXPECT_EQ(Column("NetworkUI_Players", 3), (Texts{"Blue", "Red"}));
    EXPECT_EQ(Column("NetworkUI_Players", 4), (Texts{"0", "0"}));
    EXPECT_EQ(manager.GetSelectedPlayer(), 0);
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 0), (Texts{"770000", "770001"}));
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 1), (Texts{"IDS_team", "IDS_rank"}));
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 2),
              (Texts{"Player_IDS_team: string table unavailable", "Player_IDS_rank: string table unavailable"}));
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 3), (Texts{"integer", "integer"}));
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 4), (Texts{"1", "0"}));
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 5), (Texts{"Blue", "0"}));
    EXPECT_EQ(Column("NetworkUI_GameDetails", 0), (Texts{"777000", "777001"}));
    EXPECT_EQ(Column("NetworkUI_GameDetails", 1), (Texts{"IDS_map", "SessionName"}));
    EXPECT_EQ(Column("NetworkUI_GameDetails", 3), (Texts{"integer", "string"}));
    EXPECT_EQ(Column("NetworkUI_GameDetails", 5), (Texts{"Channel", ""}));

    // A chosen player; an absent slot is not taken.
    manager.SetSelectedPlayer(2);
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 5), (Texts{"Red", "0"}));
    manager.SetSelectedPlayer(1);
    EXPECT_EQ(manager.GetSelectedPlayer(), 2);

    // A remote peer's value past the names shows as its number.
    // (as received: no constraint test)
    static_cast<ngPropertyIntValue*>(m_players->GetPlayer(2)->m_properties.GetValue(0))->Set(9);
    manager.OnPlayerUpdated(nullptr);
    EXPECT_EQ(Column("NetworkUI_Players", 3), (Texts{"Blue", "9"}));

    // The game details' report rewrites their table.
    m_lobby->GetGameDetails().SetName("Sortie");
    m_lobby->GetGameDetails().m_values.GetValue(0)->SetFromInt(0);
    m_lobby->m_gameDetailsChanged(nullptr);
    EXPECT_EQ(Column("NetworkUI_GameDetails", 5), (Texts{"Coast", "Sortie"}));

    // Leaving players: the tables follow at the next Update only.
    m_players->GetPlayer(0)->m_active = false;
    m_players->GetPlayer(2)->m_active = false;
    manager.OnPlayerLeft(nullptr);
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"Ann", "Cy"}));
    manager.Update();
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"", ""})) << "the records stay, blanked";
    EXPECT_EQ(manager.GetSelectedPlayer(), 16);
    EXPECT_EQ(Column("NetworkUI_SelectedPlayer", 5), (Texts{"9", "0"})) << "kept with nobody present";
    EXPECT_EQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), std::string("1"));
}

// Entering the create page refreshes the player tables once more at the next Update: a player
// that came in without a report shows then.
TEST_F(ngUiNetworkContentTest, EnteringTheCreatePageRefreshesThePlayersAtTheNextUpdate)
{
    m_players = std::make_unique<ngPlayerManager>();
    ngUiManager& manager = StartManager();
    ToCreatePage();
    manager.Update();
    ASSERT_EQ(manager.GetCurrentPageId(), ngUiPageID_CreateMatch);
    EXPECT_EQ(Table("NetworkUI_Players")->GetRecordCount(), 0u);
    AddPlayer(3, "Dee", 0);
    manager.Update();
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"Dee"}));
    AddPlayer(4, "Eve", 0);
    manager.Update();
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"Dee"})) << "no report, no further refresh";
}

// A player property registered after the flow was made (the game registers its own once the front
// end runs) gets its column when the players table is next filled on a player page; until then,
// and once the columns match, the table stays the one it is.
TEST_F(ngUiNetworkContentTest, PlayerPropertiesRegisteredLaterGetTheirColumns)
{
    const ngPropertyConstraint_Enumeration teams({"Red", "Blue"});
    Properties().AddPlayerProperty({"IDS_team", ngPropertyKind_Integer, nullptr, &teams});
    ngUiManager& manager = StartManager();
    ASSERT_EQ(Table("NetworkUI_Players")->GetDataDefinition().GetFieldCount(), 4u);
    Properties().AddPlayerProperty({"IDS_rank", ngPropertyKind_Integer});
    m_players = std::make_unique<ngPlayerManager>();
    AddPlayer(1, "Bo", 1);
    m_players->GetPlayer(1)->m_properties.GetValue(1)->SetFromInt(7);
    manager.Update();
    EXPECT_EQ(Table("NetworkUI_Players")->GetDataDefinition().GetFieldCount(), 4u) << "not a player page";

    ToCreatePage();
    manager.Update();
    ASSERT_EQ(manager.GetCurrentPageId(), ngUiPageID_CreateMatch);
    const fwTable* remade = Table("NetworkUI_Players");
    ASSERT_NE(remade, nullptr);
    ASSERT_EQ(remade->GetDataDefinition().GetFieldCount(), 5u);
    EXPECT_STREQ(remade->GetDataDefinition().GetField(3).m_name.c_str(), "IDS_team");
    EXPECT_STREQ(remade->GetDataDefinition().GetField(4).m_name.c_str(), "IDS_rank");
    EXPECT_TRUE(remade->GetDataDefinition().IsPrimary(0));
    manager.Update();
    EXPECT_EQ(Column("NetworkUI_Players", 1), (Texts{"Bo"}));
    EXPECT_EQ(Column("NetworkUI_Players", 3), (Texts{"Blue"}));
    EXPECT_EQ(Column("NetworkUI_Players", 4), (Texts{"7"}));
    manager.OnPlayerUpdated(nullptr);
    EXPECT_EQ(Table("NetworkUI_Players"), remade) << "the columns match: not made again";
}
} // namespace

namespace
{
// The manager listens to the lobby from its making to its end: the game-details callback is its
// own while it lives and cleared when it goes, so the lobby never calls a manager that is gone.
TEST_F(ngUiNetworkContentTest, TheManagerLeavesNoListenerOnTheLobbyWhenItGoes)
{
    StartManager();
    EXPECT_FALSE(m_lobby->m_gameDetailsChanged.IsEmpty());
    ngUiManager::GetInstance()->Shutdown();
    ngUiManager::DestroyInstance();
    EXPECT_TRUE(m_lobby->m_gameDetailsChanged.IsEmpty());
    // The player reports go to nobody (a manager's listener left behind would be called here).
    m_players = std::make_unique<ngPlayerManager>();
    AddPlayer(0, "Ann", 0);
    m_lobby->GetPlayerManagement().SendPlayerUpdate(0);
    m_lobby->m_gameDetailsChanged(nullptr);
}
} // namespace

namespace
{
// The lobby's game details reach the manager's listeners after its details table is filled: each
// listener once however often it was added, one removing itself while it is told (as a screen
// leaving does) leaves the others told, and a removed listener hears nothing.
struct DetailsListener
{
    std::vector<std::string>* heard;
    const char* name;
    bool leaves = false;
    void OnDetails(void*)
    {
        heard->push_back(std::string(name) + " " + (fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated")));
        if (leaves)
            ngUiManager::GetInstance()->RemoveGameDetailsListener(Delegate());
    }
    ngUiManager::DetailsListener Delegate()
    {
        return ngUiManager::DetailsListener::FromMember<DetailsListener, &DetailsListener::OnDetails>(this);
    }
};

TEST_F(ngUiNetworkContentTest, TheGameDetailsReachTheManagersListenersAfterItsTable)
{
    StartManager();
    ngUiManager& manager = *ngUiManager::GetInstance();
    std::vector<std::string> heard;
    DetailsListener first{&heard, "first", true};
    DetailsListener second{&heard, "second"};
    manager.AddGameDetailsListener(first.Delegate());
    manager.AddGameDetailsListener(first.Delegate());
    manager.AddGameDetailsListener(second.Delegate());
    for (int report = 0; report < 2; ++report)
    {
        fwMetaValues::GetInstance()->SetMetaValue("ngPageUpdated", "0");
        m_lobby->m_gameDetailsChanged(nullptr);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "second 1"}));
    manager.RemoveGameDetailsListener(second.Delegate());
    m_lobby->m_gameDetailsChanged(nullptr);
    EXPECT_EQ(heard.size(), 3u);
}
} // namespace
