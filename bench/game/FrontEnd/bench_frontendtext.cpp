// The busiest front-end screen ("frontend/options.qla": 33 text fields, its title, the eleven
// option rows with their labels and values' places and the help bar) on llvmpipe at 1280 x 720:
// the screen's update and draw with its words (the data's Futura and Calibri fonts, the English
// front-end strings), against the same screen with its texts removed (no font to draw them in and
// no strings: the shapes alone). "text_over_shapes" is the ratio of the two frames of one run; the
// words must cost at most twice the shapes they sit on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_frontendservices.h"
#include "bench_screenframe.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FlowNode.h"
#include "Localisation/CR_StringTable.h"
#include "PM_Font.h"
#include "PM_Screenshot.h"
#include "SF_FilenameArchive.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "Tracing/CR_Log.h"
#include "UI/Stage/QLN_Stage.h"

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr const char* kMovie = "frontend/options.qla";
constexpr const char* kFonts[] = {"Futura", "Calibri"};

void Quiet(const char*) {}


// The file root the engine reads: the movies, the fonts and the strings under lower-case names.
std::string MakeRoot()
{
    char pattern[] = "/tmp/tw_bench_text_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "";
    const std::filesystem::path root(pattern);
    std::error_code error;
    std::filesystem::create_symlink(TW_BENCH_BUILD_DIR "/data/movies/frontend", root / "frontend", error);
    std::filesystem::create_directories(root / "fonts", error);
    for (const char* font : kFonts)
    {
        std::string lower = font;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::create_symlink(std::string(TW_BENCH_BUILD_DIR "/data/stage/startup/gdata/fonts/") + font +
                                            ".font.w32",
                                        root / "fonts" / (lower + ".font.w32"), error);
    }
    std::filesystem::create_symlink(TW_BENCH_SOURCE_DIR "/data/wads/feglobal/feglobal/stringtables/english/frontend.csv",
                                    root / "frontend.csv", error);
    return root.string();
}

struct TextBench : benchScreen::HeadlessDevice
{
    TextBench()
    {
        crLog_SetOutputSink(Quiet);
        Open(kWidth, kHeight);
        if (!ready)
            return;
        root = MakeRoot();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        fiSetRootPath(root.c_str());
        sfFileManager_InitFilenameArchive(32, 8);
        dbTypeManager* types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        crStringTableManager::CreateInstance()->SetFolder(objects->GetRootFolder()->CreateFolderPath("stringtables"));
        pmFont_StartupManagedFonts();
        for (const char* name : kFonts)
        {
            char path[64];
            std::snprintf(path, sizeof(path), "fonts/%s.font", name);
            fonts.push_back(pmFont_LoadFile(path));
        }
        muloQuillaneSystem_SetServices(&benchFrontEnd::kInMemoryServices);
        sgQuillane::Startup();
        muloQuillaneSystem_CacheScreen(kMovie);
        ready = fonts[0] != nullptr && fonts[1] != nullptr;
    }
    ~TextBench()
    {
        delete screen;
        muloQuillaneSystem_UncacheAllScreens();
        sgQuillane::Shutdown();
        muloQuillaneSystem_SetServices(nullptr);
        if (HasContext())
        {
            Words(false);
            for (pmFont* font : fonts)
                if (font != nullptr)
                    pmFont_Destroy(font);
            pmFont_ShutdownManagedFonts();
            crStringTableManager::DestroyInstance();
            objects->Clear();
            sfFileManager_FreeFilenameArchive();
            fiSystem_Shutdown();
        }
        Close();
        if (!root.empty())
            std::filesystem::remove_all(root);
    }

    // The screen made anew, with its words (the fonts managed, the strings loaded) or without.
    void Words(bool on)
    {
        delete screen;
        screen = nullptr;
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] != nullptr)
            {
                if (on && !pmFont_IsManagedFont(kFonts[i]))
                    pmFont_ManageFont(fonts[i], kFonts[i]);
                else if (!on && pmFont_IsManagedFont(kFonts[i]))
                    pmFont_UnmanageFont(kFonts[i]);
            }
        crStringTableManager* strings = crStringTableManager::GetInstance();
        if (on && strings->FindTable("frontend") == nullptr)
            strings->AddTable(crStringTable_Load("frontend", "frontend.csv"));
        else if (!on && strings->FindTable("frontend") != nullptr)
            strings->RemoveTable("frontend");
        screen = new muloQuillaneFocusObject(&owner, kMovie, float(kWidth), float(kHeight));
        // The screen has appeared: its scripts ran and set its words.
        for (int frame = 0; frame < 12; ++frame)
            screen->UpdateScreen();
    }

    std::string root;
    dbObjectManager* objects = nullptr;
    std::vector<pmFont*> fonts;
    fwFlowNode owner;
    muloQuillaneFocusObject* screen = nullptr;
};

TextBench& Bench()
{
    static TextBench bench;
    return bench;
}

double& ShapesSeconds()
{
    static double seconds = 0.0;
    return seconds;
}

void Frames(benchmark::State& state, bool words)
{
    TextBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError("no headless GL device, movie or font");
        return;
    }
    bench.Words(words);
    if (bench.screen->GetStage() == nullptr)
    {
        state.SkipWithError("the movie did not load");
        return;
    }
    const double seconds = benchScreen::RunFrames(state, [&bench] {
        bench.device->BeginScene();
        bench.screen->UpdateScreen();
        bench.screen->RenderScreen();
        bench.EndFrame();
    });
    // TW_BENCH_SHOTS=<folder> keeps a picture of each kind of frame.
    if (const char* shots = std::getenv("TW_BENCH_SHOTS"))
    {
        bench.device->BeginScene();
        bench.screen->RenderScreen();
        char path[512];
        pmScreenshot_WriteNamed(shots, words ? "options_words" : "options_shapes", path, sizeof(path));
        bench.EndFrame();
    }
    if (!words)
        ShapesSeconds() = seconds;
    else if (ShapesSeconds() > 0.0)
        state.counters["text_over_shapes"] = seconds / ShapesSeconds();
}

// The plain loop: the screen's shapes without a word on them.
void BM_OptionsShapesOnly(benchmark::State& state)
{
    Frames(state, false);
}

void BM_OptionsWithWords(benchmark::State& state)
{
    Frames(state, true);
}
} // namespace

BENCHMARK(BM_OptionsShapesOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_OptionsWithWords)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_MAIN();
