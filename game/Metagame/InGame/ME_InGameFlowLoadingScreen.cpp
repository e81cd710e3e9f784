/*
 * Shows animated pictures and progress text while a mission loads, and reports how long the load
 * steps took. Begin picks the screens, requests their wads and turns each into a movie with a
 * stage; Draw then updates the current slot's stage, records it into a command buffer, renders
 * that buffer and prints the text over it. Step names gathered by BeginStep feed that text, and
 * UpdatePicture asks for the next picture when its time is up. The chosen indices, stages and
 * movies share one slot numbering. The destructor undoes what Begin set up, guided by flags for
 * what this object itself added.
 */
#include "Metagame/InGame/ME_InGameFlowLoadingScreen.h"

#include "Core/CO_Display.h"
#include "Core/CO_FileSystemStartup.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TestFramework.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GFX_RenderDevice.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include <ctime>

namespace
{
// Set by Begin, not by construction, so GetInstance returns null until a screen has begun.
gfxLoadingScreen* s_loadingScreen = nullptr;
// The text font, shared by every loading screen and looked up once.
pmFont* s_loadingTextFont = nullptr;
constexpr const char* kLoadScreensTable = "Loadscreens";

// Without a game state the answer is false, which selects the normal font and text.
bool LoadingScreenDemoMode()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->DemoMode;
}
} // namespace

gfxLoadingScreen* gfxLoadingScreen::GetInstance()
{
    return s_loadingScreen;
}

gfxLoadingScreen::~gfxLoadingScreen()
{
    // An object that never began has started no player and taken no slot, font or table, so there
    // is nothing to undo.
    if (!m_begun)
        return;
    if (s_loadingScreen == this)
        s_loadingScreen = nullptr;
    // The font stays managed.
    s_loadingTextFont = nullptr;
    for (uint32_t slot = 0; slot < kPictureCount; ++slot)
    {
        // The stage goes before its movie because it was created from that movie, and both go
        // before the player may be shut down.
        if (m_stages[slot] != nullptr)
            m_stages[slot]->Release();
        m_stages[slot] = nullptr;
        muloQuillaneSystem_DeleteMovie(m_movies[slot]);
        m_movies[slot] = nullptr;
    }
    // Holds what Startup returned in Begin; when that was false the player is left running for
    // whoever else uses it.
    if (m_ownsPlayer)
        sgQuillane::Shutdown();
    m_ownsPlayer = false;
    UnloadFonts();
    m_commonFonts.clear();
    // Set only when this object's own table was accepted, so a table that was already registered
    // stays in place.
    if (m_stringTableAdded)
        if (crStringTableManager* tables = crStringTableManager::GetInstance())
            tables->RemoveTable(kLoadScreensTable);
    m_stringTableAdded = false;
    const double now = double(crTime_TicksToSeconds(crTime_GetTicks()));
    crLog_Info("Startup loading phase completed in %.1f secs\n", now - m_startTime);
    // Clearing keeps a vector's capacity, so the shrink asks for the memory back as well.
    m_stepNames.clear();
    m_stepNames.shrink_to_fit();
    m_commands.ResetAndFree();
}

// Fills the three inputs of the choice from the database. They are emptied first, so after a
// failure m_screens is null, the availabilities are empty, and the choice yields -1 for each slot.
bool gfxLoadingScreen::ReadRecords()
{
    m_screens = nullptr;
    m_availability.clear();
    m_commonFonts.clear();
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/ui") : nullptr;
    if (folder == nullptr)
    {
        crLog_Error("Unable to load data from database: /global/ui");
        return false;
    }
    dbNamedObject* object = folder->FindObject("LoadScreens");
    // The type is checked before the static_cast below, which would otherwise accept an object of
    // another kind.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxLoadScreens::GetStaticObjectType()))
    {
        crLog_Error("Unable to load data from database: /global/ui/LoadScreens");
        return false;
    }
    const gfxLoadScreens* record = static_cast<const gfxLoadScreens*>(object);
    // Points into the database record instead of copying it, so the record must stay loaded while
    // m_screens is used. The availabilities are copied in the same order, so an index picked from
    // them also indexes m_screens.
    m_screens = &record->LoadScreens;
    for (size_t i = 0; i < record->LoadScreens.size(); ++i)
        m_availability.push_back(int32_t(record->LoadScreens[i].Availability));
    m_commonFonts.assign(record->CommonFonts.begin(), record->CommonFonts.end());
    return true;
}

// This path is also the key for the cached file's request, status and release, so they must all
// build it here. File "Alpha" in language "english" gives "loadscreens/Alpha_english.wad.w32".
crString gfxLoadingScreen::GetWadPath(const char* file)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "loadscreens/%s_%s.wad%s", file != nullptr ? file : "",
                  coLocalisedStrings_GetLanguageName().c_str(), ".w32");
    return crString(path);
}

// Must run before anything is drawn, as it also allocates the command buffer. It blocks until each
// requested wad has arrived or failed.
void gfxLoadingScreen::Begin(uint32_t seed)
{
    m_begun = true;
    s_loadingScreen = this;
    // The UI player outlives the mission's pools: what it registers for good (its resource kinds,
    // its script heap's entry) goes into the global pool.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    m_ownsPlayer = sgQuillane::Startup();
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    // Looked up before LoadFonts runs, so the font must already be managed by then; if it is not
    // found, DrawContents prints nothing.
    if (s_loadingTextFont == nullptr)
        s_loadingTextFont = pmFont_FindManagedFont(LoadingScreenDemoMode() ? "Futura" : "TNR22");
    ReadRecords();
    // The choice keeps the availabilities read (none without the record).
    const std::vector<int32_t> availability = m_availability;
    ChooseScreens(availability, seed);
    // Allocated on the first Begin alone; a later one keeps the buffer it has.
    if (m_commands.GetCapacity() == 0)
    {
        m_commands.Init(kCommandBytes);
        m_commands.Reset();
    }
    // All wads are requested before LoadScreen waits for the first, so the later ones need not
    // queue behind its loading. A repeated choice requests its path once per slot, and each slot's
    // load releases it once.
    for (int32_t chosen : m_chosen)
    {
        if (chosen < 0 || m_screens == nullptr)
            continue;
        const crString path = GetWadPath((*m_screens)[size_t(chosen)].LoadScreenFile.c_str());
        // A screen whose wad the data lacks is reported when it is loaded, not fatal here.
        char chunk[fiMaxPath];
        crCStr_Format(chunk, sizeof(chunk), "%s.chunk", path.c_str());
        if (!fiSystem_IsStarted() || fiAsync_FindChunk(chunk) == nullptr)
            continue;
        coMemoryPools::PushPool(coMemoryPoolType_Mission);
        fiCachedFile_Request(path.c_str(), 0);
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
    }
    // Slot 0 is flagged as first because the common fonts and the string table are read from its
    // wad alone.
    for (uint32_t slot = 0; slot < kPictureCount; ++slot)
        if (m_chosen[slot] >= 0 && m_screens != nullptr)
            LoadScreen(slot, (*m_screens)[size_t(m_chosen[slot])].LoadScreenFile.c_str(), slot == 0);
}

// Waits for the slot's wad, opens it in place of the current one and builds the slot's movie and
// stage. The result says whether the wad opened, not whether a stage exists, so drawing code must
// still check the stage.
bool gfxLoadingScreen::LoadScreen(uint32_t slot, const char* file, bool first)
{
    if (slot >= kPictureCount)
        return false;
    const crString path = GetWadPath(file);
    // Never requested (no file system): nothing will arrive.
    if (!fiSystem_IsStarted() || !fiCachedFile_IsKnown(path.c_str()))
    {
        crLog_Error("IO Error streaming loading screen %s", path.c_str());
        return false;
    }
    int32_t status;
    // Zero means still pending, negative failed and positive arrived. The loop drives the file
    // system itself, so the wait does not depend on another caller updating it; the short sleep
    // keeps it from spinning.
    while ((status = fiCachedFile_GetStatus(path.c_str())) == 0)
    {
        fiSystem_Update();
        syThread_Sleep(1);
    }
    if (status < 0)
    {
        crLog_Error("IO Error streaming loading screen %s", path.c_str());
        fiCachedFile_Release(path.c_str());
        return false;
    }
    coMemoryPools::PushPool(coMemoryPoolType_GeneralGame);
    const crString language = coLocalisedStrings_GetLanguageName();
    char name[fiMaxPath];
    // The same name as GetWadPath gives, without its extensions.
    crCStr_Format(name, sizeof(name), "loadscreens/%s_%s", file, language.c_str());
    // The block in force before the screen's files, given back afterwards.
    const char* previousBlock = fiGetCurrentBlock();
    // The screen's wad takes the place of the current one (the start-up WAD in the game).
    const bool wadWasOpen = fiWad_IsOpen();
    const bool opened = fiOpenWad(name, false) > 0;
    if (!opened)
        crLog_Error("IO Error streaming loading screen %s", path.c_str());
    fiBeginBlock("loadscreens");
    if (opened && first)
    {
        LoadFonts();
        char table[fiMaxPath];
        crCStr_Format(table, sizeof(table), "stringtables/%s/loadscreen_strings.csv", language.c_str());
        crStringTableManager* tables = crStringTableManager::GetInstance();
        // An existing table of this name is kept, and m_stringTableAdded stays as it was, so the
        // destructor does not remove somebody else's table.
        if (tables != nullptr && tables->FindTable(kLoadScreensTable) == nullptr)
        {
            crStringTable* loaded = crStringTable_Load(kLoadScreensTable, table);
            m_stringTableAdded = loaded != nullptr && tables->AddTable(loaded);
            // A table the manager did not take still belongs to this function; when the load
            // failed the pointer is null and the delete does nothing.
            if (!m_stringTableAdded)
                delete loaded;
        }
    }
    if (opened)
    {
        // Frees what an earlier load left in this slot, stage before movie, so that reloading a
        // slot does not leak.
        if (m_stages[slot] != nullptr)
            m_stages[slot]->Release();
        m_stages[slot] = nullptr;
        muloQuillaneSystem_DeleteMovie(m_movies[slot]);
        char movie[fiMaxPath];
        crCStr_Format(movie, sizeof(movie), "frontend/%s.qla", file);
        m_movies[slot] = muloQuillaneSystem_NullWhenEmpty(muloQuillaneSystem_LoadMovie(movie, false, false));
        qlnInstanceManager* instances = qlnInstanceManager::GetInstance();
        // Without a movie the slot keeps a null stage, and the drawing methods skip it.
        if (m_movies[slot] != nullptr && instances != nullptr)
        {
            m_stages[slot] = instances->CreateStage(
                m_movies[slot],
                muloQuillaneSystem_MovieParameters(m_movies[slot], float(pmRenderControl_GetWidescreenWidth()),
                                                   float(pmRenderControl_GetWidescreenHeight())));
            if (m_stages[slot] != nullptr)
                m_stages[slot]->SetStateFlag(false);
        }
        fiCloseWad();
    }
    // Opening closes the current wad, also when the screen's does not open.
    if (wadWasOpen)
        coFileSystem_ReopenStartupWad();
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    fiCachedFile_Release(path.c_str());
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
    fiBeginBlock(previousBlock);
    coMemoryPools::PopPool(coMemoryPoolType_GeneralGame);
    return opened;
}

void gfxLoadingScreen::LoadFonts()
{
    for (const gfxFontNameAndPath& font : m_commonFonts)
    {
        char path[fiMaxPath];
        crCStr_Format(path, sizeof(path), "fonts/%s.font", font.FontPath.c_str());
        pmFont* loaded = pmFont_LoadFile(path);
        if (loaded == nullptr)
            continue;
        pmFont_ManageFont(loaded, font.FontName.c_str());
        // Not taken (no managed fonts, or the name is taken): ours to free.
        if (pmFont_FindManagedFont(font.FontName.c_str()) != loaded)
        {
            pmFont_Destroy(loaded);
            continue;
        }
        // Records just the fonts this object registered, so UnloadFonts leaves fonts managed by
        // others alone.
        m_commonFontNames.push_back(font.FontName);
    }
}

void gfxLoadingScreen::UnloadFonts()
{
    for (const crString& name : m_commonFontNames)
        pmFont_UnmanageFont(name.c_str());
    m_commonFontNames.clear();
}

// Called once per Draw, before the stage is recorded, so the commands show the updated state.
void gfxLoadingScreen::UpdateStage()
{
    if (qlnStage* stage = GetStage(m_slot))
    {
        stage->Update();
        stage->SetStateValue(0);
    }
}

// Records the stage without rendering it; RenderStage draws the recorded commands afterwards. The
// reset drops the last frame's commands, which would otherwise pile up in the fixed-size buffer.
void gfxLoadingScreen::DrawStage(float width, float height)
{
    qlnStage* stage = GetStage(m_slot);
    if (stage == nullptr || m_commands.GetCapacity() == 0)
        return;
    m_commands.Reset();
    stage->SetRenderParameters(muloQuillaneSystem_MovieParameters(m_movies[m_slot], width, height));
    stage->BuildRootScene(&m_commands, width, height);
    sgQuillane::Core::WalkCommandBuffer(m_commands, &m_lastCommands);
}

// Needs a viewport on the stack and commands still unread, so DrawStage has to come first within
// the frame.
void gfxLoadingScreen::RenderStage()
{
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    pmViewport* viewport = pmViewportStack_GetTop();
    if (core == nullptr || viewport == nullptr || GetStage(m_slot) == nullptr || m_commands.GetUnread() == 0)
        return;
    sgQuillane::BeginUIViewport(viewport);
    core->RenderCommandBuffer(m_commands, -1);
    sgQuillane::EndUIViewport(viewport);
    // Leaves no shader set on the immediate 2D drawing before DrawContents prints its text.
    pmImmediate2D_SetShader(nullptr);
}

void gfxLoadingScreen::DrawContents(float width, float height)
{
    pmFont* font = s_loadingTextFont;
    if (font == nullptr)
        return;
    pmFont_SetScaleAndRenderStates(font, 0.8f, -1.0f, -1.0f);
    const uint32_t white = 0xFFFFFFFFu;
    const bool demo = LoadingScreenDemoMode();
    // Retail builds show text in demo mode only; elsewhere the step list is drawn.
    if (!demo && enEnvironment_IsRetail())
        return;
    const std::vector<crString> lines = GetTextLines(demo);
    // In a 1280 by 720 viewport the demo line starts at 128, 648. The step list starts at 64, 64
    // with 20 between lines, so a tenth line lands at y 244.
    float x = demo ? 0.1f * width : 64.0f;
    float y = demo ? 0.9f * height : 64.0f;
    for (const crString& line : lines)
    {
        pmFont_PrintAt(font, line.c_str(), x, y, white);
        y += 20.0f;
    }
}

// The time must come from the same clock as the destructor's crTime ticks in seconds, since the
// total logged there is their difference.
void gfxLoadingScreen::Start(double now)
{
    m_startTime = now;
    m_stepStart = now;
    m_pictureStart = now;
    m_stepNames.clear();
    m_stepNames.reserve(10);
}

// The last entry is the step now running, without a time. Starting the next one rewrites it with
// its duration: "AI" begun at 12.0 and followed at 14.5 becomes "AI 2.5 secs".
void gfxLoadingScreen::BeginStep(const char* stepName, double now)
{
    if (!m_stepNames.empty())
    {
        char text[256];
        crCStr_Format(text, sizeof(text), "%s %.1f secs", m_stepNames.back().c_str(), now - m_stepStart);
        m_stepNames.back() = crString(text);
    }
    m_stepNames.push_back(crString(stepName != nullptr ? stepName : ""));
    m_stepStart = now;
}

void gfxLoadingScreen::UpdatePicture(double now)
{
    if (now - m_pictureStart >= double(kPictureSeconds))
    {
        NextScreen();
        // Counted from now instead of from the moment the change was due, so a long stall causes
        // one change and not several in a row.
        m_pictureStart = now;
    }
}

void gfxLoadingScreen::ChooseScreens(const std::vector<int32_t>& availability, uint32_t seed)
{
    m_availability = availability;
    utlRandom_Seed(&m_random, seed);
    // Every slot is cleared before the first pick, because PickScreen reads m_chosen to avoid
    // repeats and old choices would count as taken.
    for (int32_t& chosen : m_chosen)
        chosen = -1;
    for (int32_t& chosen : m_chosen)
        chosen = PickScreen();
    m_slot = 0;
}

// m_network decides which restricted screens qualify, so it has to be set before the screens are
// chosen. An index outside the list is unavailable, which covers -1.
bool gfxLoadingScreen::IsAvailable(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_availability.size())
        return false;
    const int32_t availability = m_availability[size_t(index)];
    const int32_t mode = m_network ? LoadScreenAvailability_MultiplayerOnly : LoadScreenAvailability_SinglePlayerOnly;
    return availability == mode || availability == LoadScreenAvailability_Always;
}

// Walks the whole list once from a random start and returns the first available screen not yet
// chosen. With 4 screens and start 3 the order is 3, 0, 1, 2. If every available screen is already
// chosen, the first one met is repeated; if none is available the result is -1.
int32_t gfxLoadingScreen::PickScreen()
{
    const uint32_t count = uint32_t(m_availability.size());
    // Checked first because count - 1 would wrap round and the modulo below would divide by zero.
    if (count == 0)
        return -1;
    const uint32_t start = utlRandom_UIntUpTo(&m_random, count - 1);
    int32_t repeat = -1;
    for (uint32_t step = 0; step < count; ++step)
    {
        const int32_t i = int32_t((start + step) % count);
        if (!IsAvailable(i))
            continue;
        bool chosen = false;
        for (int32_t c : m_chosen)
            chosen = chosen || c == i;
        if (!chosen)
            return i;
        if (repeat < 0)
            repeat = i;
    }
    return repeat;
}

std::vector<crString> gfxLoadingScreen::GetTextLines(bool demo) const
{
    std::vector<crString> lines;
    if (demo)
    {
        char text[32] = "Loading game";
        // The dots follow the number of steps begun, cycling from none to three: 5 steps give one
        // dot, 8 give none.
        const size_t dots = m_stepNames.size() % 4;
        for (size_t i = 0; i < dots; ++i)
            crCStr_Append(text, sizeof(text), ".");
        lines.push_back(crString(text));
        return lines;
    }
    // Keeps the ten newest steps: with 13 names the list starts at index 3.
    const size_t first = m_stepNames.size() > 10 ? m_stepNames.size() - 10 : 0;
    lines.assign(m_stepNames.begin() + std::ptrdiff_t(first), m_stepNames.end());
    return lines;
}

// Mixes the given clock with the local wall time. At 10 minutes and 20 seconds past the hour,
// 125.7 seconds give 125 % 31 = 1.
uint32_t gfxLoadingScreen_Seed(double clockSeconds)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint32_t whole = clockSeconds > 0.0 ? uint32_t(uint64_t(clockSeconds)) : 0u;
    // The added 1 keeps the divisor from being zero exactly on the hour.
    return whole % uint32_t(local.tm_sec + local.tm_min + 1);
}

void gfxLoadingScreen::Draw()
{
    // Comes before the device checks, so the movie's update also runs when nothing can be drawn.
    UpdateStage();
    if (coDisplay_GetDevice() == nullptr)
        return;
    gfxRenderDevice* device = gfxRenderDevice_Get();
    if (device == nullptr || pmRenderControl_IsHidden())
    {
        // An empty frame keeps the display's begin and end paired and going while there is nothing
        // to render to.
        coDisplay_BeginFrame();
        coDisplay_EndFrame();
        return;
    }
    coDisplay_BeginFrame();
    const float width = float(device->GetViewportWidth());
    const float height = float(device->GetViewportHeight());
    // The movie is drawn in the centred 16:9 UI area, the text over the whole viewport.
    DrawStage(float(pmRenderControl_GetWidescreenWidth()), float(pmRenderControl_GetWidescreenHeight()));
    RenderStage();
    DrawContents(width, height);
    coDisplay_EndFrame();
}

// Returns the number of frames presented, which is 0 without a device or while the window is
// hidden.
int32_t meInGameFlow_PresentEmptyFrames()
{
    if (coDisplay_GetDevice() == nullptr || pmRenderControl_IsHidden())
        return 0;
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        coDisplay_BeginFrame();
        coDisplay_EndFrame();
    }
    return 2;
}

// Logs a step over 1 second and, during a test, also writes one failure whose number falls as the
// time grows: 1.5 seconds gives 3, 5 seconds gives 2, 12 seconds gives 1. Exactly 1.0 is not slow.
// The result does not depend on a test running, so callers can count slow steps either way.
bool meInGameFlow_ReportLoadStep(const char* stepName, float seconds, bool testRunning)
{
    const bool slow = seconds > 1.0f;
    if (slow)
        crLog_Warning("Load step [%s] took longer than a second ( %0.3f )\n", stepName, double(seconds));
    coTestFramework* framework = testRunning ? coTestFramework::GetInstance() : nullptr;
    if (framework != nullptr && slow)
    {
        char text[256];
        // Tested from the longest limit down, so a step is reported once, under the highest limit
        // it passed.
        if (seconds > 10.0f)
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 10 secs ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 1);
        }
        else if (seconds > 2.0f)
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 2 secs ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 2);
        }
        else
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 1 sec ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 3);
        }
    }
    return slow;
}

// Sums up the whole load in a single entry, a failure or a pass, and writes nothing unless a
// report is open.
void meInGameFlow_ReportLoad(int32_t slowSteps)
{
    coTestFramework* framework = coTestFramework::GetInstance();
    if (framework == nullptr || !framework->IsReportOpen())
        return;
    if (slowSteps > 0)
    {
        char text[128];
        crCStr_Format(text, sizeof(text), "%i load steps took longer than 1 second", slowSteps);
        framework->WriteFailure(text, 2);
    }
    else
    {
        framework->WritePass("All load steps took less than 1 sec");
    }
}
