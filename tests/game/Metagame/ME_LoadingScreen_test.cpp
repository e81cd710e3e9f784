// The loading screens from their records and wads: the "global/ui/LoadScreens" record read or
// reported, the three screens' wads streamed as cached chunks with their UI movies (built by twui
// from the data's XML) played on root stages, the string table of the first wad, a failed stream
// or a damaged movie reported with the slot left empty.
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
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/InGame/ME_InGameFlowLoadingScreen.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "PK_Packer.h"
#include "PM_TexturePackTestSupport.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"

namespace
{
std::string LsDataFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/loadscreens";
}

// The UI movie twui builds from a movie's XML; empty when the tool refuses it.
std::vector<uint8_t> LsBuildMovie(const std::string& source)
{
    twScopedTempDir dir;
    const std::string out = dir.Path() + "/movie.qla.w32";
    const std::string command = twBinaryDir() + "/tools/twui movie build " + source + " " + out + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    const std::string bytes = twReadFile(out);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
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
    // A damaged movie loses its last bytes.
    void AddWad(const char* file, bool damaged = false)
    {
        std::vector<pkFile> files(2);
        files[0].m_name = std::string("frontend/") + file + ".qla.w32";
        files[0].m_data = LsBuildMovie(LsDataFolder() + "/" + file + ".qla.xml");
        ASSERT_FALSE(files[0].m_data.empty()) << file;
        if (damaged)
            files[0].m_data.resize(files[0].m_data.size() / 2);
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
            EXPECT_EQ(screen.GetStage(slot), nullptr);
        }
        // Nothing to draw: no stage advances and no commands are written.
        screen.Draw();
        EXPECT_EQ(screen.GetLastCommands().commands, 0u);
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
        const char* damaged;           // the screen whose movie is cut short, or null
    };
    const Case cases[] = {
        {"single player, every wad", false, {"channel", "malta", "ruhr"}, nullptr, nullptr},
        {"network, the duel's wad missing", true, {"channel", "malta", "ruhr"}, "duel", nullptr},
        {"single player, malta's movie damaged", false, {"channel", "malta", "ruhr"}, nullptr, "malta"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_files.reset();
        m_files = std::make_unique<pmTestChunkFiles>();
        ClearObjects();
        MakeRecord({std::begin(k_demoScreens), std::end(k_demoScreens)});
        for (const char* wad : c.wads)
            AddWad(wad, c.damaged != nullptr && std::string(wad) == c.damaged);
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
                const qlnAnimation* movie = screen.GetMovie(slot);
                qlnStage* stage = screen.GetStage(slot);
                if ((c.missing != nullptr && std::string(file) == c.missing) ||
                    (c.damaged != nullptr && std::string(file) == c.damaged))
                {
                    EXPECT_EQ(movie, nullptr);
                    EXPECT_EQ(stage, nullptr);
                    continue;
                }
                ASSERT_NE(movie, nullptr) << file;
                ASSERT_NE(stage, nullptr) << file;
                EXPECT_EQ(movie->m_width, 1280.0f);
                // A root stage stops on its last frame; nothing has played yet.
                EXPECT_FALSE(stage->GetStateFlag());
                EXPECT_EQ(stage->GetCurrentFrame(), 0u);
            }
            const std::string text = log.Text();
            if (c.damaged != nullptr)
            {
                EXPECT_NE(text.find(std::string("IO Error streaming frontend/") + c.damaged + ".qla.w32"),
                          std::string::npos)
                    << text;
            }
            if (c.missing != nullptr)
            {
                EXPECT_EQ(twCountOf(text, "IO Error streaming loading screen "), 1) << text;
                EXPECT_NE(text.find(std::string("IO Error streaming loading screen loadscreens/") + c.missing +
                                    "_english.wad.w32"),
                          std::string::npos)
                    << text;
            }
            else if (c.damaged == nullptr)
            {
                EXPECT_EQ(text.find("IO Error streaming"), std::string::npos) << text;
            }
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
            // Each frame the current screen's stage plays one frame (state value 0 after it) and its
            // commands go to the UI host: the two headers, the stage header, the root transform
            // and the spinner's instance; the screen's own slot only.
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                qlnStage* stage = screen.GetStage(screen.GetCurrentSlot());
                for (uint32_t frame = 1; frame <= 3; ++frame)
                {
                    screen.UpdateStage();
                    screen.DrawStage(640.0f, 360.0f);
                    if (stage == nullptr)
                        continue;
                    // Two frames, then it stops on the last while the counter runs on.
                    EXPECT_EQ(stage->GetCurrentFrame(), frame);
                    EXPECT_EQ(stage->GetStateValue(), 0u);
                    EXPECT_EQ(stage->FindFrameLabel("loading"), 1u);
                    const sgQuillane::CommandWalk& walk = screen.GetLastCommands();
                    EXPECT_FALSE(walk.malformed);
                    EXPECT_EQ(walk.stageHeaders, 1u);
                    EXPECT_EQ(walk.instances, 1u);
                    EXPECT_EQ(walk.transforms, 2u);
                    EXPECT_EQ(walk.frameWidth, 1280.0f);
                    EXPECT_EQ(walk.viewportWidth, 640.0f);
                    EXPECT_EQ(walk.viewportHeight, 360.0f);
                }
                for (uint32_t other = 0; other < 3; ++other)
                {
                    if (other != screen.GetCurrentSlot() && screen.GetStage(other) != nullptr)
                    {
                        EXPECT_EQ(screen.GetStage(other)->GetCurrentFrame(), other < slot ? 3u : 0u);
                    }
                }
                screen.NextScreen();
            }
        }
        // The screen started the UI player and took it down with its stages.
        EXPECT_EQ(sgQuillane::Core::GetInstance(), nullptr);
        EXPECT_EQ(crStringTableManager::GetInstance()->FindTable("Loadscreens"), nullptr);
        EXPECT_NE(log.Text().find("Startup loading phase completed in "), std::string::npos);
    }
}

} // namespace
