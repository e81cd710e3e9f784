// The game's network property registration: the game properties by index (the network UI's ids
// 777000 + index) with their defaults, enumerations and UI mappings, the plane packs in "Id" order,
// the player properties, and what a new lobby and a new player hold.

#include "MatchMaking/MM_Properties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FI_TestSupport.h"
#include "Localisation/CR_StringTable.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "TW_TestSupport.h"

namespace
{
using Texts = std::vector<std::string>;

// Fixture that gives a test an empty object database, one small string table and a network system
// that is not started. Packs have to be added before mmRegisterGameProperties is called, because
// the plane pack property takes its labels from the folder as it stands at that moment.
class mmPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        // The object manager is one shared instance that the fixture neither creates nor destroys,
        // so it is emptied both here and in TearDown; otherwise packs from one test would show up
        // in the next one's labels. The root folder is fetched after the clearing.
        dbObjectManager::Instance()->Clear();
        root = dbObjectManager::Instance()->GetRootFolder();
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(root->CreateFolderPath("stringtables"));
        auto* table = new crStringTable();
        table->SetName("mp");
        // Each text is its key in angle brackets, which shows where a label came from:
        // "mp_dogfight" reads "<mp_dogfight>" when the table was used, while a key left out of
        // this list, such as "IDS_no", comes back bare.
        for (const char* key : {"mp_dogfight", "mp_team_dogfight", "mp_survivor", "mp_team_survivor",
                                "IDS_mp_london_title", "IDS_mp_dover_title", "IDS_mp_alps_title",
                                "IDS_mp_berlin_title", "IDS_10minutes", "IDS_20", "IDS_3", "Pack1", "Pack3", "Pack5"})
            table->AddEntry(key, ("<" + std::string(key) + ">").c_str());
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        ngMarshallingRegistrar::Initialise();
        system = std::make_unique<ngSystem>();
    }
    void TearDown() override
    {
        // Undone in reverse of SetUp: the system goes while the registrar it was made under is
        // still up.
        system.reset();
        ngMarshallingRegistrar::Shutdown();
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
    }
    // Adds a pack directly under the planepacks folder, creating that folder on first use. A test
    // that never calls this has no such folder at all, which is a case of its own. The pack gets
    // no planes, as the property's labels need only its name and "Id".
    void AddPack(const char* name, uint32_t id)
    {
        auto* pack = new mePlanePack();
        pack->SetName(name);
        pack->Id = id;
        root->CreateFolderPath("global/metagame/planepacks")->AddObject(pack, false);
    }
    // Dereferences the instance unchecked, so it may be used only while a property manager exists.
    static ngPropertyManager& Properties() { return *ngPropertyManager::GetInstance(); }
    static Texts GameNames()
    {
        Texts names;
        for (int32_t i = 0; i < Properties().GetGameDetailsPropertyCount(); ++i)
            names.push_back(Properties().GetGameDetailsProperty(i)->GetName());
        return names;
    }
    // Gives the choices' texts in value order. A definition without an enumeration yields the
    // single entry "(none)", and since no count expected below is 1, a lost enumeration fails the
    // size check instead of passing as an empty list.
    static Texts Labels(const ngPropertyDefinition* definition)
    {
        const auto* constraint = static_cast<const ngPropertyConstraint_Enumeration*>(definition->GetConstraint());
        return constraint != nullptr && constraint->IsEnumeration() ? constraint->GetLabels() : Texts{"(none)"};
    }

    dbFolder* root = nullptr;
    std::unique_ptr<ngSystem> system;
};

TEST_F(mmPropertiesTest, GamePropertiesInTableOrderWithDefaultsAndMappings)
{
    // Added as 5, 1, 3 so that the expected order Pack1, Pack3, Pack5 can only come from sorting
    // by "Id", not from the order of adding.
    AddPack("Pack5", 5);
    AddPack("Pack1", 1);
    AddPack("Pack3", 3);
    AddPack("Pack3Again", 3);  // a second pack of one "Id" is left out
    mmRegisterGameProperties();

    EXPECT_EQ(GameNames(),
              Texts({"IDS_game_mode", "IDS_map", "IDS_time_limit", "IDS_kill_limit", "IDS_rounds", "IDS_modifiers",
                     "IDS_plane_pack", "GameHasLaunched", "GameHasStarted", "GameHasEnded", "HandicappedTeam",
                     "IDS_health", "IDS_weapon_damage", "IDS_unlimited_warspeed", "IDS_no_overheat",
                     "IDS_unlimited_secondary_ammo", "IDS_lead_target_no_colon"}));
    // Defaults are positions counted from 0, not the values shown: the map's 2 means the third
    // map. The plane pack's 10 is kept as it is even with only three packs registered, so the
    // default does not depend on how many packs exist.
    const int32_t defaults[] = {0, 2, 2, 3, 1, 0, 10, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    const size_t labelCounts[] = {4, 4, 7, 7, 4, 2, 3, 2, 2, 2, 3, 5, 5, 2, 2, 2, 2};
    // The loop runs to the registered count and indexes both arrays with it. A new game property
    // therefore needs an entry in the name list, the defaults and the label counts, at the same
    // position.
    for (int32_t i = 0; i < Properties().GetGameDetailsPropertyCount(); ++i)
    {
        const ngPropertyDefinition* definition = Properties().GetGameDetailsProperty(i);
        SCOPED_TRACE(definition->GetName());
        EXPECT_EQ(definition->GetKind(), ngPropertyKind_Integer);
        ASSERT_NE(definition->GetDefault(), nullptr);
        EXPECT_EQ(definition->GetDefault()->GetAsInt(), defaults[i]);
        EXPECT_EQ(Labels(definition).size(), labelCounts[i]);
        // Only the first two properties, game mode and map, carry a match making mapping.
        EXPECT_EQ(definition->GetMatchMaking() != nullptr, i < 2);
    }
    EXPECT_EQ(Labels(Properties().GetGameDetailsProperty(6)), Texts({"<Pack1>", "<Pack3>", "<Pack5>"}));
    EXPECT_EQ(Labels(Properties().GetGameDetailsProperty(0)),
              Texts({"<mp_dogfight>", "<mp_team_dogfight>", "<mp_survivor>", "<mp_team_survivor>"}));

    // One expected mapping: the property's index, its UI field id, its attribute id, and the text
    // id of its first option, from which the other three count up.
    struct Mapping
    {
        int32_t index;
        int32_t field;
        int32_t second;
        int32_t firstText;
    };
    for (const Mapping& row : {Mapping{0, 1020, 1000, 6500}, Mapping{1, 1100, 1001, 6509}})
    {
        const ngPropertyMatchMaking* mapping = Properties().GetGameDetailsProperty(row.index)->GetMatchMaking();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->m_name, Properties().GetGameDetailsProperty(row.index)->GetName());
        EXPECT_EQ(mapping->m_uiFieldId, row.field);
        EXPECT_EQ(mapping->m_attributeId, row.second);
        ASSERT_EQ(mapping->m_options.size(), 4u);
        for (int32_t i = 0; i < 4; ++i)
        {
            // Three numberings meet here, and the attribute value counts from 1 while the property
            // value counts from 0. For the map's third option, i = 2: text 6511, attribute 3,
            // property value 2.
            EXPECT_EQ(mapping->m_options[size_t(i)].m_textId, row.firstText + i);
            EXPECT_EQ(mapping->m_options[size_t(i)].m_attributeValue, i + 1);
            EXPECT_EQ(mapping->m_options[size_t(i)].m_propertyValue, i);
        }
    }
    EXPECT_EQ(mmGetMapNames(), Texts({"mp_london", "mp_dover", "mp_alps", "mp_berlin"}));
    // Folder names are indexed like the game mode property, so 1, labelled "mp_team_dogfight",
    // gives "TeamDeathMatch". Indices 0 to 6 have a folder, more than the four modes the property
    // offers; 7 is past the end and gives null.
    EXPECT_STREQ(mmGetGameModeFolder(1), "TeamDeathMatch");
    EXPECT_EQ(mmGetGameModeFolder(7), nullptr);
}

// A new lobby holds the defaults: the map is the third ("mp_alps", UI value 3), the limits their
// named defaults, the plane pack the eleventh in "Id" order; a new player has no team and no ace.
TEST_F(mmPropertiesTest, NewLobbyAndPlayerHoldTheDefaults)
{
    // Twelve packs, because the default position 10 needs at least eleven to name one. "Pack0"
    // gets Id 20 and "Pack11" Id 9, which makes the order of adding the reverse of the "Id" order;
    // without sorting, position 10 would be "Pack10".
    for (uint32_t id = 0; id < 12; ++id)
        AddPack(("Pack" + std::to_string(id)).c_str(), 20 - id);
    mmRegisterGameProperties();
    // Built after the registration, as the lobby's values come from the definitions known when it
    // is made.
    ngLobbyStandIn lobby("defaults");
    const ngPropertySet& values = lobby.GetGameDetails().m_values;
    ASSERT_EQ(values.GetValueCount(), 17u);
    const ngPropertyValue* map = values.FindValue("IDS_map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetAsInt(), 2);
    EXPECT_EQ(ngUi_PropertyDisplayText(*map), "<IDS_mp_alps_title>");
    // Starts at 0, which no option uses as its attribute value (they run from 1 to 4), so finding
    // no match fails the check below.
    int32_t uiValue = 0;
    for (const ngPropertyMatchMakingOption& option : map->GetDefinition()->GetMatchMaking()->m_options)
        if (option.m_propertyValue == map->GetAsInt())
            uiValue = option.m_attributeValue;
    EXPECT_EQ(uiValue, 3);
    // The default positions seen as texts: 2 is the third time limit, 3 the fourth kill limit, and
    // 1 the second of the rounds 1, 3, 5 and 7.
    EXPECT_EQ(ngUi_PropertyDisplayText(*values.FindValue("IDS_time_limit")), "<IDS_10minutes>");
    EXPECT_EQ(ngUi_PropertyDisplayText(*values.FindValue("IDS_kill_limit")), "<IDS_20>");
    EXPECT_EQ(ngUi_PropertyDisplayText(*values.FindValue("IDS_rounds")), "<IDS_3>");
    const ngPropertyValue* pack = values.FindValue("IDS_plane_pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetAsInt(), 10);
    // Ids 20 down to 9: the eleventh in "Id" order is 19, "Pack1".
    EXPECT_EQ(ngUi_PropertyDisplayText(*pack), "<Pack1>");

    ngPlayer player;
    ASSERT_EQ(player.m_properties.GetValueCount(), 13u);
    const Texts names = {"Plane",       "Team",        "isCustomized", "Color0",      "Color1",
                         "Color2",      "DecalIndex0", "DecalIndex1",  "DecalIndex2", "DecalIndex3",
                         "InGameState", "AceType",     "SyncedStats"};
    // Player properties are plain values: with no enumeration there are no labels to show, and
    // with no mapping they take no part in match making.
    for (uint32_t i = 0; i < names.size(); ++i)
    {
        const ngPropertyDefinition* definition = Properties().GetPlayerProperty(int32_t(i));
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->GetName(), names[i]);
        EXPECT_EQ(definition->GetConstraint(), nullptr);
        EXPECT_EQ(definition->GetMatchMaking(), nullptr);
    }
    EXPECT_EQ(Properties().GetPlayerProperty(0)->GetKind(), ngPropertyKind_String);
    EXPECT_EQ(player.m_properties.FindValue("Plane")->GetAsString(), "");
    EXPECT_EQ(player.m_properties.FindValue("AceType")->GetAsInt(), -1);
    EXPECT_EQ(player.m_properties.FindValue("Team")->GetAsInt(), 0);
    EXPECT_EQ(player.m_properties.FindValue("InGameState")->GetAsInt(), 0);
}

// With no folder the plane pack property is left out altogether, not registered with an empty
// list. Everything after it moves down one index: "GameHasLaunched" from 7 to 6, the last from 16
// to 15. An index is therefore no fixed name for a property; look it up by name where the pack may
// be absent.
TEST_F(mmPropertiesTest, WithoutThePlanePackFolderTheRestMoveUp)
{
    mmRegisterGameProperties();
    const Texts names = GameNames();
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[5], "IDS_modifiers");
    EXPECT_EQ(names[6], "GameHasLaunched");
    EXPECT_EQ(names[15], "IDS_lead_target_no_colon");
    EXPECT_EQ(Properties().FindGameDetailsProperty("IDS_plane_pack"), nullptr);
}
// A property manager that outlived the last front end (a system the front end did not make)
// keeps its definitions: the next front end's registration adds none, and the map names stay.
TEST_F(mmPropertiesTest, ASecondFrontEndStartRegistersNothingTwice)
{
    AddPack("Pack1", 1);
    mmRegisterGameProperties();
    const Texts first = GameNames();
    const int32_t players = Properties().GetPlayerPropertyCount();
    ASSERT_EQ(first.size(), 17u);
    ASSERT_EQ(players, 13);

    // Called again on the same live system, so the manager still holds the first call's
    // definitions. Appending would show as doubled names here, eight maps, or 34 values in the new
    // lobby.
    mmRegisterGameProperties();
    EXPECT_EQ(GameNames(), first);
    EXPECT_EQ(Properties().GetPlayerPropertyCount(), players);
    EXPECT_EQ(mmGetMapNames(), Texts({"mp_london", "mp_dover", "mp_alps", "mp_berlin"}));
    ngLobbyStandIn lobby("again");
    EXPECT_EQ(lobby.GetGameDetails().m_values.GetValueCount(), 17u);
}
// The plane tables' rows: the "Name" of each plane of the packs of one "Id" in the mode's and map's
// folder whose swarm record exists (any case), in order; the lobby takes the first such pack only;
// another "Id", another map or a missing folder give none.
TEST_F(mmPropertiesTest, ThePlaneTablesListTheNamedPacksPlanesThatHaveRecords)
{
    dbFolder* planes = root->CreateFolderPath("global/swarms/planes");
    for (const char* name : {"Spitfire", "Hurricane", "Bf109"})
    {
        auto* record = new gfxSwarmActorPlaneProperties();
        record->SetName(name);
        // The record's own name and its "Name" field differ on purpose: packs refer to the first,
        // and the labels must show the second.
        record->Name = (std::string("The ") + name).c_str();
        planes->AddObject(record, false);
    }
    dbFolder* folder = root->CreateFolderPath("global/metagame/planepacks/TeamDeathMatch/mp_alps");
    struct Pack
    {
        const char* name;
        uint32_t id;
        std::vector<const char*> planes;
    };
    // The two packs of Id 2 have another between them, so the search must go past a pack that does
    // not match. "spitfire" in lower case tests the case-blind lookup, and "NoSuchPlane" must drop
    // out without ending the list.
    const Pack packs[] = {{"First", 2, {"spitfire", "NoSuchPlane", "Bf109"}},
                          {"Other", 5, {"Hurricane"}},
                          {"Second", 2, {"Hurricane"}}};
    for (const Pack& made : packs)
    {
        auto* pack = new mePlanePack();
        pack->SetName(made.name);
        pack->Id = made.id;
        for (const char* plane : made.planes)
        {
            mePlanePackPlane entry;
            entry.Plane = plane;
            pack->Planes.push_back(entry);
        }
        folder->AddObject(pack, false);
    }
    // With false, all packs of the Id are joined in folder order: two planes from "First", then
    // the Hurricane from "Second". With true, the list ends after "First".
    EXPECT_EQ(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_alps", 2, false),
              Texts({"The Spitfire", "The Bf109", "The Hurricane"}));
    EXPECT_EQ(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_alps", 2, true), Texts({"The Spitfire", "The Bf109"}));
    EXPECT_EQ(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_alps", 5, true), Texts({"The Hurricane"}));
    // An unknown Id, a negative one, a missing map or mode folder and a null mode each give an
    // empty list, not a failure.
    EXPECT_TRUE(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_alps", 10, false).empty());
    EXPECT_TRUE(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_alps", -1, false).empty());
    EXPECT_TRUE(mmPlanePackPlaneLabels("TeamDeathMatch", "mp_dover", 2, false).empty());
    EXPECT_TRUE(mmPlanePackPlaneLabels("DeathMatch", "mp_alps", 2, false).empty());
    EXPECT_TRUE(mmPlanePackPlaneLabels(nullptr, "mp_alps", 2, false).empty());
}
// A key without a localised text (its string table not loaded yet) stands for itself, so that an
// enumeration's choices stay apart: the pages tell them by their texts.
TEST_F(mmPropertiesTest, KeysWithoutATextStandForThemselves)
{
    AddPack("Pack1", 1);
    AddPack("Unnamed", 2);
    mmRegisterGameProperties();
    EXPECT_EQ(Labels(Properties().FindGameDetailsProperty("HandicappedTeam")),
              Texts({"IDS_no", "IDS_Allied", "IDS_Axis"}));
    EXPECT_EQ(Labels(Properties().FindGameDetailsProperty("IDS_plane_pack")), Texts({"<Pack1>", "Unnamed"}));
    // The fallback works key by key: only "IDS_3" has a text, and its neighbours keep their keys
    // within the same enumeration.
    EXPECT_EQ(Labels(Properties().FindGameDetailsProperty("IDS_rounds")), Texts({"IDS_1", "<IDS_3>", "IDS_5", "IDS_7"}));
}
}  // namespace

// The game data's plane packs: the property lists the two of the folder itself (its mode folders
// hold no pack of their own), and every mode's folder has a folder per map holding both packs, so
// the lobby's and the match options' plane tables list the chosen pack's planes.
TEST_F(mmPropertiesTest, TheGameDataHoldsBothPacksForEveryModeAndMap)
{
    // The test reads the real data below this directory, so the variable must be set; without it
    // the test fails instead of being skipped.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    // Both folders are needed: a pack's plane is listed only if its swarm record is loaded too.
    // They are read before the registration, which builds the pack labels.
    for (const char* folder : {"global/metagame/planepacks", "global/swarms/planes"})
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath(folder),
                                                    (std::string(source) + "/data/databases/" + folder).c_str(), true))
            << folder;
    mmRegisterGameProperties();
    const ngPropertyDefinition* packs = Properties().FindGameDetailsProperty("IDS_plane_pack");
    ASSERT_NE(packs, nullptr);
    // Bare names, because the fixture's string table has no text for either pack.
    EXPECT_EQ(Labels(packs), Texts({"Default", "Escort"}));
    // Stops the test here if the map list is short, since the loops below would pass without
    // checking anything on an empty one.
    ASSERT_EQ(mmGetMapNames().size(), 4u);
    // Seven modes by four maps, 28 folders. The two packs hold the same four planes in a different
    // order, so the order is what tells pack 0 from pack 1.
    for (int32_t mode = 0; mode < 7; ++mode)
        for (const std::string& map : mmGetMapNames())
        {
            SCOPED_TRACE(std::string(mmGetGameModeFolder(mode)) + "/" + map);
            EXPECT_EQ(mmPlanePackPlaneLabels(mmGetGameModeFolder(mode), map.c_str(), 0, true),
                      Texts({"Spitfire", "Hurricane", "Blenheim", "Bf109"}));
            EXPECT_EQ(mmPlanePackPlaneLabels(mmGetGameModeFolder(mode), map.c_str(), 1, true),
                      Texts({"Spitfire", "Blenheim", "Bf109", "Hurricane"}));
            // 10 is the plane pack property's default, and no pack in these folders has that Id.
            EXPECT_TRUE(mmPlanePackPlaneLabels(mmGetGameModeFolder(mode), map.c_str(), 10, true).empty());
        }
}
