// The game's string keys in place of the online UI's texts: the table's ids and forms, and what
// the registration does with and without the online UI's flow.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <map>
#include <set>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FI_TestSupport.h"
#include "MatchMaking/MM_NetworkTextKeys.h"
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "Localisation/CR_StringTable.h"

namespace
{
// One entry per id, in the four ranges; the keys shared by two ids are the known four.
TEST(mmNetworkTextKeys, OneHundredAndTwoIdsInTheirRanges)
{
    size_t count = 0;
    const mmNetworkTextKey* table = mmNetworkTextKeys_GetTable(&count);
    ASSERT_EQ(count, 102u);
    std::set<uint32_t> ids;
    std::set<std::string> keys;
    std::set<std::string> shared;
    int localised = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const mmNetworkTextKey& entry = table[i];
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        const bool inRange = (entry.id >= 1000 && entry.id <= 1020) || (entry.id >= 2000 && entry.id <= 2042) ||
                             (entry.id >= 5000 && entry.id <= 5018) || (entry.id >= 6001 && entry.id <= 6064);
        EXPECT_TRUE(inRange) << entry.id;
        if (!keys.insert(entry.key).second)
            shared.insert(entry.key);
        localised += entry.localised ? 1 : 0;
    }
    EXPECT_EQ(localised, 5);
    EXPECT_EQ(shared, (std::set<std::string>{"IDS_quit", "IDS_stats_uc", "IDS_ranked", "IDS_game_mode"}));
    // The ids the kit keeps its own texts for are not in the table.
    for (uint32_t kept : {2038u, 2040u, 2041u, 6007u, 6014u, 6049u, 6053u, 6057u})
        EXPECT_EQ(ids.count(kept), 0u) << kept;
}

// With the flow, each id reads the game's key, or for the five localised ones the language's text
// of the key (the empty text here: no string table is loaded); ids outside the table keep the
// kit's texts. Without the flow nothing happens and nothing fails.
TEST(mmNetworkTextKeys, TheFlowsTextsBecomeTheGamesKeys)
{
    mmRegisterNetworkTextKeys();
    Ostrel::UIFlow flow;
    Ostrel::Localization& texts = flow.GetLocalization();
    const std::string kept = texts.GetMessage(2038).CStr();
    const std::string username = texts.GetMessage(Ostrel::UIFieldID::Username).CStr();
    EXPECT_NE(username, "IDS_username");
    mmRegisterNetworkTextKeys();
    EXPECT_STREQ(texts.GetMessage(2005).CStr(), "IDS_ok");
    EXPECT_STREQ(texts.GetMessage(2042).CStr(), "IDS_start_game");
    EXPECT_STREQ(texts.GetMessage(1000).CStr(), "IDS_username");
    EXPECT_STREQ(texts.GetMessage(5018).CStr(), "IDS_JoinGame");
    EXPECT_STREQ(texts.GetMessage(6064).CStr(), "IDS_not_available");
    EXPECT_STREQ(texts.GetMessage(6055).CStr(), "") << "localised, not the key";
    EXPECT_EQ(texts.GetMessage(2038).CStr(), kept);
}

// The game's string tables of each language hold every key of the table; registered with a
// language's tables loaded, the five localised ids read that language's texts and the others
// their keys.
TEST(mmNetworkTextKeys, EachLanguageHoldsTheKeysAndTheLocalisedIdsReadItsTexts)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    size_t count = 0;
    const mmNetworkTextKey* table = mmNetworkTextKeys_GetTable(&count);
    struct Language
    {
        const char* folder;
        const char* male;
    };
    for (const Language& language : {Language{"english", "Male"}, Language{"german", "M\xC3\xA4nnlich"}})
    {
        SCOPED_TRACE(language.folder);
        dbObjectManager* objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        dbTypeManager::Instance()->ResolveAll();
        crStringTableManager* strings = crStringTableManager::CreateInstance();
        strings->SetFolder(objects->GetRootFolder()->CreateFolderPath("/test/textkeys/strings"));
        struct Released
        {
            ~Released() { crStringTableManager::DestroyInstance(); }
        } released;
        const std::string path =
            std::string(source) + "/data/wads/feglobal/feglobal/stringtables/" + language.folder + "/frontend.csv";
        crStringTable* frontEnd = crStringTable_Load("frontend", path.c_str());
        ASSERT_NE(frontEnd, nullptr);
        ASSERT_TRUE(strings->AddTable(frontEnd));
        for (size_t i = 0; i < count; ++i)
        {
            const crString* text = strings->FindString(table[i].key);
            EXPECT_TRUE(text != nullptr && !text->empty()) << table[i].key;
        }

        Ostrel::UIFlow flow;
        mmRegisterNetworkTextKeys();
        Ostrel::Localization& texts = flow.GetLocalization();
        EXPECT_STREQ(texts.GetMessage(6055).CStr(), language.male);
        for (size_t i = 0; i < count; ++i)
        {
            const crString* text = strings->FindString(table[i].key);
            const std::string expected = table[i].localised ? std::string(text != nullptr ? text->c_str() : "")
                                                            : std::string(table[i].key);
            EXPECT_EQ(texts.GetMessage(table[i].id).CStr(), expected) << table[i].id;
        }
    }
}

// The LAN pages of the game data label their items with the keys of the same ids: a menu item or
// field its own id's key, an action the key of 2000 + its number, a column one of the keys.
TEST(mmNetworkTextKeys, TheLanPagesLabelTheirItemsWithTheKeysOfTheirIds)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    size_t count = 0;
    const mmNetworkTextKey* table = mmNetworkTextKeys_GetTable(&count);
    std::map<uint32_t, std::string> keys;
    std::set<std::string> known;
    for (size_t i = 0; i < count; ++i)
    {
        keys[table[i].id] = table[i].key;
        known.insert(table[i].key);
    }
    auto keyOf = [&](uint32_t id) { return keys.count(id) != 0 ? keys[id] : std::string("(no key)"); };

    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/textkeys/lan");
    struct Emptied
    {
        dbFolder* folder;
        ~Emptied() { folder->DeleteObjects(); }
    } emptied{folder};
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, folder,
                                                (std::string(source) + "/data/databases/global/ui/network/lan").c_str(),
                                                false));
    const dbObjectType* pageType = ngUiLanPageData::GetStaticObjectType();
    int32_t pages = 0;
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(pageType))
            continue;
        ++pages;
        SCOPED_TRACE(object->GetName());
        const ngUiLanPageData& record = *static_cast<const ngUiLanPageData*>(object);
        for (const ngUiMenuItem& item : record.MenuItems)
            EXPECT_EQ(std::string(item.Label.c_str()), keyOf(item.ID)) << item.ID;
        for (const ngUiFieldItem& field : record.FieldItems)
            EXPECT_EQ(std::string(field.Label.c_str()), keyOf(field.ID)) << field.ID;
        for (const ngUiActionItem& action : record.ActionItems)
            EXPECT_EQ(std::string(action.Label.c_str()), keyOf(2000 + action.ID)) << action.ID;
        for (const ngUiTableColumn& column : record.Table.Header)
            EXPECT_EQ(known.count(column.Label.c_str()), 1u) << column.Label.c_str();
    }
    EXPECT_EQ(pages, 13);
}
} // namespace

// Every text key the multiplayer movies name (the online screen's rows among them) is in the
// front-end string table of each language the data holds.
TEST(mmNetworkTextKeys, TheMultiplayerMoviesKeysAreInEveryLanguage)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path root(source);
    std::set<std::string> keys = {"IDS_JoinGame", "IDS_HostGame", "IDS_Ranked", "IDS_Unranked_PS3",
                                  "IDS_MultiplayerOptions", "IDS_CustomisePlane"};
    const std::regex key("IDS_[A-Za-z0-9_]+");
    for (const auto& entry : std::filesystem::directory_iterator(root / "data/movies/frontend"))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("mp_", 0) != 0)
            continue;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator at(text.begin(), text.end(), key), end; at != end; ++at)
            keys.insert(at->str());
    }
    ASSERT_GT(keys.size(), 6u);
    size_t languages = 0;
    for (const auto& folder : std::filesystem::directory_iterator(root / "data/wads/feglobal/feglobal/stringtables"))
    {
        ++languages;
        SCOPED_TRACE(folder.path().filename().string());
        std::ifstream file(folder.path() / "frontend.csv");
        const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(table.empty());
        for (const std::string& name : keys)
            EXPECT_NE(table.find("\"" + name + "\","), std::string::npos) << name;
    }
    EXPECT_GE(languages, 2u);
}
