// The loading screens from their records and wads: the "global/ui/LoadScreens" record read or
// reported, the three screens' wads streamed as cached chunks with their placeholder movies
// (made by twui from the data's texts), the string table of the first wad, a failed stream
// reported with the slot left empty, and the placeholder movie reader over malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_Wad.h"
#include "FrontEnd/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/ME_InGameFlowLoadingScreen.h"
#include "Metagame/ME_PlanePack.h"
#include "PK_Packer.h"
#include "PM_TexturePackTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
std::string LsDataFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/loadscreens";
}

// The placeholder movie twui makes from a movie text; empty when the tool refuses it.
std::vector<uint8_t> LsBuildMovie(const std::string& source, int* exitCode = nullptr)
{
    twScopedTempDir dir;
    const std::string out = dir.Path() + "/movie.qla.w32";
    const std::string command = twBinaryDir() + "/tools/twui placeholder " + source + " " + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    if (exitCode != nullptr)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string bytes = twReadFile(out);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> LsMovieBytes(uint32_t colour, const std::string& caption)
{
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, 'P', 'H', 'L', 'D'};
    for (uint32_t word : {colour, uint32_t(caption.size())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    bytes.insert(bytes.end(), caption.begin(), caption.end());
    return bytes;
}

struct LsScreen
{
    const char* file;
    LoadScreenAvailability availability;
};

// The demo's four screens, in the data's order.
const LsScreen k_demoScreens[] = {
    {"channel", LoadScreenAvailability_Always},
    {"malta", LoadScreenAvailability_SinglePlayerOnly},
    {"ruhr", LoadScreenAvailability_Always},
    {"duel", LoadScreenAvailability_MultiplayerOnly},
};

class MeLoadingScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = std::make_unique<pmTestChunkFiles>();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        crStringTableManager::CreateInstance();
        ClearObjects();
    }
    // Every object gone; the string tables get a new folder (the manager holds its folder).
    void ClearObjects()
    {
        objects->Clear();
        crStringTableManager::GetInstance()->SetFolder(objects->GetRootFolder()->CreateFolderPath("stringtables"));
    }
    void TearDown() override
    {
        crStringTableManager::DestroyInstance();
        objects->Clear();
        m_files.reset();
    }

    // The record "global/ui/LoadScreens" with the screens given and one common font.
    gfxLoadScreens* MakeRecord(const std::vector<LsScreen>& screens)
    {
        dbFolder* ui = objects->GetRootFolder()->CreateFolderPath("global/ui");
        auto* record = static_cast<gfxLoadScreens*>(types->CreateObject("gfxLoadScreens", "LoadScreens"));
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return nullptr;
        ui->AddObject(record, false);
        record->LoadScreens.resize(screens.size());
        for (size_t i = 0; i < screens.size(); ++i)
        {
            record->LoadScreens[i].LoadScreenFile = crString(screens[i].file);
            record->LoadScreens[i].Availability = screens[i].availability;
        }
        record->CommonFonts.resize(1);
        record->CommonFonts[0].FontName = crString("Futura");
        record->CommonFonts[0].FontPath = crString("Futura");
        return record;
    }

    // A screen's wad as the data build packs it (without the font): its movie made by twui from
    // the data's text and the string table.
    void AddWad(const char* file)
    {
        std::vector<pkFile> files(2);
        files[0].m_name = std::string("frontend/") + file + ".qla.w32";
        files[0].m_data = LsBuildMovie(LsDataFolder() + "/" + file + ".txt");
        ASSERT_FALSE(files[0].m_data.empty()) << file;
        const std::string csv = twReadFile(LsDataFolder() + "/stringtables/english/loadscreen_strings.csv");
        ASSERT_FALSE(csv.empty());
        files[1].m_name = "stringtables/english/loadscreen_strings.csv";
        files[1].m_data.assign(csv.begin(), csv.end());
        pkBytes wad;
        std::string error;
        ASSERT_TRUE(pkBuildWad(files, wad, error)) << error;
        m_files->Add(std::string("loadscreens/") + file + "_english.wad.w32.chunk", wad);
    }

    std::unique_ptr<pmTestChunkFiles> m_files;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};

TEST_F(MeLoadingScreen, RecordsAreReadOrTheirAbsenceReported)
{
    struct Case
    {
        const char* what;
        int kind; // 0 no folder, 1 empty folder, 2 record of another type, 3 the record
        const char* error;
    };
    const Case cases[] = {
        {"no folder", 0, "Unable to load data from database: /global/ui"},
        {"no record", 1, "Unable to load data from database: /global/ui/LoadScreens"},
        {"another type", 2, "Unable to load data from database: /global/ui/LoadScreens"},
        {"the record", 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearObjects();
        if (c.kind >= 1)
            objects->GetRootFolder()->CreateFolderPath("global/ui");
        if (c.kind == 2)
            objects->FindObject("global/ui")->AddObject(types->CreateObject("mePlanePack", "LoadScreens"), false);
        if (c.kind == 3)
            MakeRecord({std::begin(k_demoScreens), std::end(k_demoScreens)});
        twLogCapture log;
        gfxLoadingScreen screen(false);
        EXPECT_EQ(screen.ReadRecords(), c.error == nullptr);
        if (c.error != nullptr)
        {
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
            EXPECT_FALSE(screen.IsAvailable(0));
            continue;
        }
        EXPECT_EQ(log.Text().find("Unable to load"), std::string::npos) << log.Text();
        const bool available[] = {true, true, true, false};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(screen.IsAvailable(i), available[i]) << i;
    }
}

// Without a record the screen chooses nothing, loads nothing and still logs the whole load.
TEST_F(MeLoadingScreen, WithoutARecordNothingIsChosenAndTheLoadTimeIsLogged)
{
    m_files->Mount();
    twLogCapture log;
    {
        gfxLoadingScreen screen(false);
        screen.Start(0.0);
        screen.Begin(7);
        EXPECT_EQ(gfxLoadingScreen::GetInstance(), &screen);
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_EQ(screen.GetScreen(slot), -1);
            EXPECT_EQ(screen.GetMovie(slot), nullptr);
        }
        EXPECT_EQ(screen.GetBackground(), 0x000000FFu);
    }
    EXPECT_EQ(gfxLoadingScreen::GetInstance(), nullptr);
    EXPECT_NE(log.Text().find("Startup loading phase completed in "), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("IO Error streaming"), std::string::npos) << log.Text();
}

TEST_F(MeLoadingScreen, TheChosenScreensComeFromTheirWadsAndAFailedStreamLeavesItsSlotEmpty)
{
    EXPECT_STREQ(gfxLoadingScreen::GetWadPath("channel").c_str(), "loadscreens/channel_english.wad.w32");
    struct Case
    {
        const char* what;
        bool network;
        std::vector<const char*> wads; // the wads in the table of contents
        const char* missing;           // the screen whose stream fails, or null
    };
    const Case cases[] = {
        {"single player, every wad", false, {"channel", "malta", "ruhr"}, nullptr},
        {"network, the duel's wad missing", true, {"channel", "malta", "ruhr"}, "duel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_files.reset();
        m_files = std::make_unique<pmTestChunkFiles>();
        ClearObjects();
        MakeRecord({std::begin(k_demoScreens), std::end(k_demoScreens)});
        for (const char* wad : c.wads)
            AddWad(wad);
        m_files->Mount();
        twLogCapture log;
        {
            gfxLoadingScreen screen(c.network);
            screen.Start(0.0);
            screen.Begin(3);
            // Three screens of the mode, all distinct: each of the mode's three once.
            std::vector<int32_t> chosen;
            for (uint32_t slot = 0; slot < 3; ++slot)
                chosen.push_back(screen.GetScreen(slot));
            std::sort(chosen.begin(), chosen.end());
            EXPECT_EQ(chosen, (c.network ? std::vector<int32_t>{0, 2, 3} : std::vector<int32_t>{0, 1, 2}));
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                const char* file = k_demoScreens[screen.GetScreen(slot)].file;
                const muloMovie* movie = screen.GetMovie(slot);
                if (c.missing != nullptr && std::string(file) == c.missing)
                {
                    EXPECT_EQ(movie, nullptr);
                    continue;
                }
                ASSERT_NE(movie, nullptr) << file;
                EXPECT_STREQ(movie->name.c_str(), file);
                EXPECT_NE(movie->caption.c_str()[0], '\0');
                EXPECT_EQ(movie->background & 0xFFu, 0xFFu);
            }
            const std::string text = log.Text();
            if (c.missing != nullptr)
            {
                EXPECT_EQ(twCountOf(text, "IO Error streaming loading screen "), 1) << text;
                EXPECT_NE(text.find(std::string("IO Error streaming loading screen loadscreens/") + c.missing +
                                    "_english.wad.w32"),
                          std::string::npos)
                    << text;
            }
            else
                EXPECT_EQ(text.find("IO Error streaming"), std::string::npos) << text;
            // The common font is not in these wads: reported, and the load goes on.
            EXPECT_NE(text.find("fonts/Futura.font.w32"), std::string::npos) << text;
            EXPECT_TRUE(screen.GetCommonFontNames().empty());
            // The first wad that arrived brought the string table (the first slot's, unless it
            // was the missing one).
            const bool firstLoaded = screen.GetMovie(0) != nullptr;
            crStringTable* table = crStringTableManager::GetInstance()->FindTable("Loadscreens");
            EXPECT_EQ(table != nullptr, firstLoaded);
            if (table != nullptr)
            {
                const crString* loading = crStringTableManager::GetInstance()->FindString("LOADSCREEN_LOADING");
                ASSERT_NE(loading, nullptr);
                EXPECT_STREQ(loading->c_str(), "Loading...");
            }
            // Every wad closed and its cached file released.
            EXPECT_FALSE(fiWad_IsOpen());
            for (const char* wad : c.wads)
                EXPECT_FALSE(fiCachedFile_IsKnown(gfxLoadingScreen::GetWadPath(wad).c_str())) << wad;
            // The background follows the current slot; a slot without a movie is black.
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                const muloMovie* movie = screen.GetMovie(screen.GetCurrentSlot());
                EXPECT_EQ(screen.GetBackground(), movie != nullptr ? movie->background : 0x000000FFu);
                screen.NextScreen();
            }
        }
        EXPECT_EQ(crStringTableManager::GetInstance()->FindTable("Loadscreens"), nullptr);
        EXPECT_NE(log.Text().find("Startup loading phase completed in "), std::string::npos);
    }
}

TEST(MeLoadingScreenMovie, ThePlaceholderReaderRefusesMalformedFiles)
{
    const std::vector<uint8_t> good = LsMovieBytes(0x11223344u, "Malta");
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason; // null: reads
    };
    std::vector<Case> cases = {
        {"good", good, nullptr},
        {"empty caption", LsMovieBytes(0x000000FFu, ""), nullptr},
        {"empty file", {}, "shorter"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 5), "shorter"},
        {"byte-order flag", good, "byte-order"},
        {"version 2", good, "version"},
        {"another block", good, "placeholder"},
        {"caption cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "length"},
        {"bytes after the caption", good, "length"},
        {"caption over the limit", LsMovieBytes(0, std::string(muloMovie_MaxCaption + 1, 'x')), "length"},
        {"zero byte in the caption", LsMovieBytes(0, std::string("Ma\0ta", 5)), "zero byte"},
        {"length word wraps", good, "length"},
    };
    cases[4].bytes[0] = 1;
    cases[5].bytes[1] = 2;
    cases[6].bytes[5] = 'X';
    cases[8].bytes.push_back('!');
    cases[11].bytes[13] = 0xFF;
    cases[11].bytes[14] = 0xFF;
    cases[11].bytes[15] = 0xFF;
    cases[11].bytes[16] = 0xFF;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        muloMovie movie;
        movie.background = 0xABCDEF01u;
        char error[128] = {};
        const bool read = muloMovie_Parse(c.bytes.data(), c.bytes.size(), &movie, error, sizeof(error));
        EXPECT_EQ(read, c.reason == nullptr) << error;
        if (c.reason != nullptr)
        {
            EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
            EXPECT_EQ(movie.background, 0xABCDEF01u);
        }
    }
    muloMovie movie;
    ASSERT_TRUE(muloMovie_Parse(good.data(), good.size(), &movie, nullptr, 0));
    EXPECT_EQ(movie.background, 0x11223344u);
    EXPECT_STREQ(movie.caption.c_str(), "Malta");
}

TEST(MeLoadingScreenMovie, TheUiToolWritesMoviesFromTextAndRefusesBadLines)
{
    twScopedTempDir dir;
    struct Case
    {
        const char* what;
        const char* text;
        int exitCode;
        uint32_t colour;
        const char* caption;
    };
    const Case cases[] = {
        {"colour and caption", "# a comment\nbackground 38 52 78\r\ncaption The Channel, 1940\n", 0, 0x26344EFFu,
         "The Channel, 1940"},
        {"defaults", "", 0, 0x000000FFu, ""},
        {"value over 255", "background 256 0 0\n", 1, 0, nullptr},
        {"two values", "background 1 2\n", 1, 0, nullptr},
        {"four values", "background 1 2 3 4\n", 1, 0, nullptr},
        {"unknown line", "title Malta\n", 1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string source = dir.Path() + "/movie.txt";
        FILE* file = std::fopen(source.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::fclose(file);
        int exitCode = -1;
        const std::vector<uint8_t> bytes = LsBuildMovie(source, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode);
        if (c.exitCode != 0)
        {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        muloMovie movie;
        char error[128] = {};
        ASSERT_TRUE(muloMovie_Parse(bytes.data(), bytes.size(), &movie, error, sizeof(error))) << error;
        EXPECT_EQ(movie.background, c.colour);
        EXPECT_STREQ(movie.caption.c_str(), c.caption);
    }
}
} // namespace
