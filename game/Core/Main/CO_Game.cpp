#include "Core/Main/CO_Game.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Core/CO_DatabaseStartup.h"
#include "Core/CO_Display.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Core/CO_Screenshot.h"
#include "Core/CO_FatalError.h"
#include "Core/CO_FileSystemStartup.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_InputMappingStartup.h"
#include "Core/CO_TimeManager.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TestFramework.h"
#include "GFX_RenderDevice.h"
#include "DevSupport/DS_DatabaseValidation.h"
#include "DevSupport/DS_SafeArea.h"
#include "DevSupport/TW_DevSupportSystems.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ModelHandle.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_RenderEventMarkers.h"
#include "Metagame/State/ME_GameState.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"
#include "Debugging/CR_Debug.h"
#include "Debugging/CR_Exception.h"
#include "Memory/MEM_PoolTable.h"
#include "Database/DB_Folder.h"
#include "Localisation/CR_StringTable.h"
#include "FileIO/FI_TableOfContents.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_EntityManager.h"
#include "Input/TW_InputManager.h"
#include "Input/SignalManager/CTL_InputCombinators.h"
#include "Sound/SO_SoundHooks.h"
#include "Sound/SNV_OfflineCapture.h"
#include "Sound/SNV_System.h"
#include "StandardGame/SG_SaveManager.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/ME_LoadScreenFocusObject.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_RTUReceiver.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "SF_RecordReader.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_FrontEndScreens.h"
#include "FrontEnd/Screens/FE_PlaneViewModel.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_VideoFocusObject.h"
#include "GameFlow/FW_FlowNodeTypes.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "SF_FileFunctionTable.h"
#include "SF_FilenameArchive.h"
#include "UTL_ObjectFactory.h"
#include "UTL_XmlElement.h"
#include "PM_RenderTargetPool.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "Utility/EN_Main.h"
#include "Maths/MA_Scalar.h"
#include "Memory/MEM_Root.h"
#include "SY_Thread.h"

namespace
{
// The front end's two animations, cached for its start.
constexpr const char* kAutosaveAnimation = "frontend/autosave_animation.qla";
constexpr const char* kLoadingAnimation = "frontend/loading_animation.qla";
coGame* s_game = nullptr;
coFrameStatistics s_frameStatistics;

// The longest flow description file read from outside the game data.
constexpr long k_maxFlowFileBytes = 16L << 20;

// Parses a file of the operating system (not of the game data); null when it cannot be read or
// does not parse.
utlXmlElement* coGame_ParsePlatformFile(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    std::vector<char> text;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size >= 0 && size <= k_maxFlowFileBytes && fseek(file, 0, SEEK_SET) == 0)
    {
        text.resize(size_t(size));
        if (fread(text.data(), 1, text.size(), file) != text.size())
            size = -1;
    }
    fclose(file);
    if (size < 0 || size > k_maxFlowFileBytes)
        return nullptr;
    return utlXmlElement::CreateFromBuffer(text.data(), text.size(), path);
}

// The largest scene count a window adds to the running sum.
constexpr uint32_t k_maxCountedFrames = 30;

// Whether each update is one fixed step drawn ("renderAllFrames"), as the test framework says
// (it may switch it) or else the option.
bool coGame_RenderingAllFrames()
{
    const coTestFramework* framework = coTestFramework::GetInstance();
    return framework != nullptr ? framework->IsRenderingAllFrames() : enEnvironment_HasOption("renderAllFrames");
}

// The steps the updates of a "renderAllFrames" run have taken, in seconds: what such a run draws
// (a held button's repeats, the frame-rate window) follows them, not the wall clock.
double s_stepSeconds = 0.0;

// The time step one update takes.
float coGame_UpdateStep()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    const float step = time != nullptr ? time->GetTimeStep() : 0.0f;
    return step > 0.0f ? step : 1.0f / float(coGame::kFramesPerSecond);
}

// The held buttons' repeat clock: the steps taken while every frame is drawn, else the engine's.
float coGame_RepeatSeconds()
{
    return coGame_RenderingAllFrames() ? float(s_stepSeconds) : crTime_GetSeconds();
}

bool coGame_IsQuitting()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

// Whatever ended the run (the quit flag, the quit message, the frame limit), the flow's stop and
// teardown are the program's quit: no node starts anything on the way out (the front end after
// a mission, after the front end itself has gone).
void coGame_MarkQuitting()
{
    if (enEnvironment* environment = enEnvironment_GetInstance())
        environment->SetShuttingDown();
}

const char* coGame_OptionValue(const char* name)
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr ? environment->GetOptionValue(name) : nullptr;
}
}  // namespace

void coFrameStatistics_CloseWindow(coFrameStatistics* statistics, uint32_t scenes, uint32_t updates)
{
    statistics->framesLastSecond = scenes;
    statistics->frameSum += std::min(scenes, k_maxCountedFrames);
    ++statistics->windowCount;
    statistics->updatesLastSecond = updates;
}

const coFrameStatistics& coGame_GetFrameStatistics()
{
    return s_frameStatistics;
}

void coFrameProfile_Add(coFrameProfile* profile, uint64_t updateStart, const pmProfileFrame& frame, float cpuMs,
                        float renderCpuMs)
{
    if (cpuMs >= 0.0f)
        profile->cpu.push_back(cpuMs);
    if (renderCpuMs >= 0.0f)
        profile->renderCpu.push_back(renderCpuMs);
    const auto span = [](uint64_t from, uint64_t to) {
        return to >= from ? crTime_TicksToMilliseconds(crTime_TicksBetween(from, to)) : 0.0f;
    };
    profile->update.push_back(span(updateStart, frame.beginRenderTime));
    const float render = span(frame.beginRenderTime, frame.endRenderTime);
    const float prepare = std::min(render, crTime_TicksToMilliseconds(frame.prepareTicks));
    profile->render.push_back(render);
    profile->prepare.push_back(prepare);
    profile->draw.push_back(render - prepare);
    profile->present.push_back(span(frame.endRenderTime, frame.presentTime));
    profile->drawCalls.push_back(float(frame.drawCalls));
    profile->stateChanges.push_back(float(frame.stateChanges));
    profile->floorDrawCalls.push_back(float(frame.distinctDraws));
    profile->floorStateChanges.push_back(float(frame.distinctPrograms));
}

bool coFrameProfile_WriteDrawList(const char* path)
{
    FILE* file = path != nullptr && path[0] != 0 ? std::fopen(path, "w") : nullptr;
    if (file == nullptr)
        return false;
    const std::string text = pmProfile_FormatDrawList(pmProfile_GetDrawListCopy());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

float coFrameProfile_Percentile(std::vector<float> spans, float percent)
{
    if (spans.empty())
        return 0.0f;
    const size_t rank = size_t(std::ceil(double(percent) / 100.0 * double(spans.size())));
    const size_t index = std::min(spans.size() - 1, rank > 0 ? rank - 1 : 0);
    std::nth_element(spans.begin(), spans.begin() + std::ptrdiff_t(index), spans.end());
    return spans[index];
}

void coFrameProfile_Log(const coFrameProfile& profile)
{
    const struct
    {
        const char* name;
        const std::vector<float>& spans;
    } k_spans[] = {{"update", profile.update},   {"render", profile.render}, {"prepare", profile.prepare},
                   {"draw", profile.draw},       {"present", profile.present}, {"cpu", profile.cpu},
                   {"rendercpu", profile.renderCpu}};
    for (const auto& span : k_spans)
        crLog_Info("coGame::Run - frame profile %s: median %.3f ms, 99th percentile %.3f ms over %zu frame(s)\n",
                   span.name, double(coFrameProfile_Percentile(span.spans, 50.0f)),
                   double(coFrameProfile_Percentile(span.spans, 99.0f)), span.spans.size());
    crLog_Info("coGame::Run - frame profile submission: median %.0f draw calls, %.0f state changes; instanced floor "
               "%.0f draw calls, %.0f state changes\n",
               double(coFrameProfile_Percentile(profile.drawCalls, 50.0f)),
               double(coFrameProfile_Percentile(profile.stateChanges, 50.0f)),
               double(coFrameProfile_Percentile(profile.floorDrawCalls, 50.0f)),
               double(coFrameProfile_Percentile(profile.floorStateChanges, 50.0f)));
}

bool coGame_CanUpgradeProfile(int32_t version)
{
    if (version == 11)
    {
        crLog_Info("Player profile needs upgrading from v%d, can do\n", version);
        return true;
    }
    crLog_Info("Player profile needs upgrading, but CANNOT upgrade from v%d\n", version);
    return false;
}

bool coGame_UpgradeProfile(utlSerializer& loader, mePlayerProfile* profile, int32_t version)
{
    if (version != 11 || profile == nullptr)
        return false;
    crLog_Info("Upgrading player profile to v12 from v%d\n", version);
    // The record reads as it stands; the key configuration of that version is not kept.
    const bool read = profile->Serialise(loader);
    profile->ResetInputSignals();
    return read;
}

fwRootGameNode* coGame::GetRootNode() const
{
    return m_rootNode;
}

coGame* coGame::GetInstance()
{
    return s_game;
}

coGame::coGame(coMessagePumpFunction pump) : m_pump(pump)
{
    gfxFrameRateSource frameRates;
    frameRates.current = &s_frameStatistics.framesLastSecond;
    frameRates.sum = &s_frameStatistics.frameSum;
    frameRates.count = &s_frameStatistics.windowCount;
    gfxFPSCounter_SetSource(frameRates);
    coGame_ResetRequestedExitCode();
    m_lastRateSample = crTime_GetTicks();
    fwFocusStack::CreateInstance();
    // The simulation reaches the sound, and the input the network game, through hooks; they stay
    // set after the game ends.
    soSound_RegisterHooks();
    twInputManager::SetRumbleMutedHook(&aiNetwork_IsAutomatedNetworkTest);
    s_game = this;
}

coGame::~coGame()
{
    s_game = nullptr;
    // A game that started but did not run ("exit") still gives its data back.
    Shutdown();
    fwFocusStack::DestroyInstance();
}

bool coGame::Startup()
{
    // Slerps and Euler conversions read the arc cosine tables: filled before anything animates.
    maFastArcCos_Initialise();
    const char* project = coGame_OptionValue("ProjectName");
    m_projectName = project != nullptr ? project : "Tarnwing2";
    // Every language the game ships may be chosen.
    for (int32_t language = 0; language < coLocalisedStrings_FlaggedLanguages; ++language)
        coLocalisedStrings_EnableLanguage(crLanguage(language));
    if (!coFileSystem_Startup())
        return false;
    m_fileSystemStarted = true;
    // Nothing may load ahead of the start-up data.
    fiBeginBlock("dont_load_before_startup");
    return true;
}

void coGame::ConnectRealTimeUpdate()
{
    // Development runs with "rtu" or "serve" take live database updates from the tool (at the
    // "rtuport" port); the receiver connects once the database it edits is loaded.
    dbRTUReceiver* receiver =
        dbRTUReceiver_Start(dbTypeManager::Instance(), dbObjectManager::GetInstance(), dbRTUReceiver_GetPortOption());
    m_liveUpdatesConnected = receiver != nullptr && receiver->IsConnected();
}

void coGame::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    crCStr_FormatV(m_failure, sizeof(m_failure), format, args);
    va_end(args);
    crLog_Error("coGame - %s\n", m_failure);
}

bool coGame::Initialise()
{
    meGraphicsSettings* settings = meGraphicsSettings::Create();
    // The graphics library's texture records (in the Global pool), asynchronous models and packs.
    pmTexture_SetRecordPool(coMemoryPools::GetPoolIndex(coMemoryPoolType_Global));
    pmTexture_InitialiseRecordTable(256);
    pmAsyncModel_Startup(256);
    pmTexturePack_Startup(256, 2048);
    m_graphicsTablesStarted = true;
    m_initialised = true;
    // Development runs show fatal errors on screen; retail runs end with the crash report.
    if (!enEnvironment_IsRetail())
        coFatalErrorHandler_Install(1);
    fwSystemManager::CreateInstance();
    twDevSupportSystems_Register(fwSystemManager::GetInstance());
    m_devSupportSystems = twDevSupportSystems_AcquireForRun(fwSystemManager::GetInstance());
    // The serialiser's tables of paths and extensions (shaders and other assets are found through them).
    sfFileManager_InitFilenameArchive(100, 50);
    m_fileManagersStarted = true;
    utlObjectFactory* factory = utlObjectFactory::GetInstance();
    if (factory == nullptr)
    {
        factory = utlObjectFactory::CreateInstance();
        m_createdFactory = true;
    }
    fwFlowNode_RegisterTypes(factory);
    // The dataflow constants the simulation's jobs read, and the game clock that publishes the
    // time step among them.
    if (!dfConstants_IsInitialised())
    {
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        m_createdConstants = true;
    }
    if (coTimeManager::GetInstance() == nullptr)
    {
        coTimeManager::CreateInstance();
        m_createdTimeManager = true;
    }
    crLog_Info("coGame::Initialise - graphics settings, system manager and object factory made\n");
    if (!LoadStartupData())
        return false;

    // The anti-aliasing mode of the run, before the device: the render-target pool's set-up reads it.
    if (gfxAAManager::GetInstance() == nullptr)
        gfxAAManager::CreateInstance();
    gfxAAManager::GetInstance()->SetAAMode(settings->GetAntiAliasType());
    pmRenderTargetPool_SetCreationCallback(&gfxRenderBuffer_DescribeTargetPool);
    const coGraphicsSettings display{settings->screenWidth, settings->screenHeight, settings->fullScreen != 0};
    if (!coDisplay_Startup(display))
    {
        Fail("the render device did not start");
        return false;
    }
    m_displayStarted = true;
    // Fixed-step runs read every occlusion query's result (the sun's glare) in the frame after
    // it was drawn, however busy the device is: their frames never hang on its speed.
    pmQuery_SetWaitForResults(enEnvironment_HasOption("renderAllFrames"));
    ctlRepeatingInput::SetClock(&coGame_RepeatSeconds);
    // Nothing is shadowed until a level makes its scene shadow.
    slSceneShadow_SetNoReceivers();
    // The camera system drives camera 0, which the display made.
    gfxCamera_Startup();
    coScreenshot_Configure();
    StartSoundCapture();
    // After the default viewport: the render-event markers, switched on with the game data.
    pmRenderEventMarkers::CreateInstance();
    dsSafeArea::CreateInstance();

    // Behind the load screen, in the Startup pool: the game data and the front end.
    coMemoryPools::PushPool(coMemoryPoolType_Startup);
    WaitForBootSplash();
    {
        const meLoadScreenFocusObject loadScreen(&coGame::LoadGameDataCallback, &coGame::DrawBootSplashCallback, this,
                                                 5.0f);
    }
    ReleaseBootSplash();
    if (fiSystem_IsStarted())
        fiSystem_Update();
    coMemoryPools::PopPool(coMemoryPoolType_Startup);
    return !m_startFailed;
}

void coGame::StartSoundCapture()
{
    // "soundwav <file>": the mixer renders offline (no audio device) into the file.
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* path = environment != nullptr ? environment->GetOptionValue("soundwav") : nullptr;
    if (path == nullptr || path[0] == '\0')
    {
        if (environment != nullptr && environment->HasOption("soundwav"))
            crLog_Warning("coGame::Initialise - -soundwav needs a file name\n");
        return;
    }
    SNV::OutputOptions options;
    options.output = SNV::Mixer::OutputType::Offline;
    options.waitForLoads = true;
    SNV::System::SetOutputOptions(options);
    if (SNV::OfflineCapture::Begin(path))
        crLog_Info("coGame::Initialise - the mix is rendered offline into \"%s\"\n", path);
    m_soundWav = path;
}

void coGame::FinishSoundCapture()
{
    if (!SNV::OfflineCapture::IsActive())
        return;
    const uint64_t frames = SNV::OfflineCapture::GetFrames();
    if (SNV::OfflineCapture::End())
        crLog_Info("coGame::Shutdown - %.2f s of mixed sound written to \"%s\"\n",
                   double(frames) / double(SNV::OfflineCapture::Rate), m_soundWav.c_str());
    SNV::System::SetOutputOptions(SNV::OutputOptions());
}

void coGame::WaitForBootSplash()
{
    if (m_bootSplashPack == nullptr)
        return;
    m_bootSplashTexture = pmTexture_CreateNamed(m_bootSplashName);
    while (!pmTexturePack_IsDone(m_bootSplashPack))
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        syThread_Yield();
    }
    crLog_Info("coGame::Initialise - legal screen %s %s\n", m_bootSplashName,
               pmTexture_IsGood(m_bootSplashTexture) ? "ready" : "not shown");
}

void coGame::ReleaseBootSplash()
{
    if (m_bootSplashTexture != nullptr)
        pmTexture_Destroy(m_bootSplashTexture);
    m_bootSplashTexture = nullptr;
    if (m_bootSplashPack != nullptr)
        pmTexturePack_Destroy(m_bootSplashPack);
    m_bootSplashPack = nullptr;
    mem_Free(m_bootSplashHeader);
    m_bootSplashHeader = nullptr;
    if (m_bootSplashData != nullptr)
        memVram_Free(m_bootSplashData);
    m_bootSplashData = nullptr;
}

bool coGame::LoadStartupData()
{
    const memScopeLabel label("coGame::LoadStartupData");
    const bool files = coFileSystem_ReadStartupFiles();
    fiBeginBlock("startup");
    coMemoryPools* pools = coMemoryPools::GetInstance();
    m_databasesLoaded = true;
    if (!coDatabase_LoadSystem(coMemoryPools::GetPoolIndex(coMemoryPoolType_Global)))
    {
        crDebug_FatalError("Failed to load system database");
        return false;
    }
    if (pools != nullptr)
    {
        pools->LoadConfigurations();
        pools->ApplyInGameConfiguration("BootSplash", static_cast<const char*>(nullptr), false);
    }

    // The legal screen of the system language, else the english one.
    const char* suffix = crLocalisation_IsNorthAmericanEnglish() ? "" : "_no_esbn";
    char name[128];
    char chunk[192];
    crCStr_Format(name, sizeof(name), "legalscreen_%s%s", coLocalisedStrings_GetLanguageName().c_str(), suffix);
    crCStr_Format(chunk, sizeof(chunk), "images/%s.texpack.w32.chunk", name);
    if (fiAsync_GetChunkSizes(chunk).first == 0)
    {
        crLog_Warning("%s is an unsupported language, reverting to english\n", name);
        crCStr_Format(name, sizeof(name), "legalscreen_english%s", suffix);
        crCStr_Format(chunk, sizeof(chunk), "images/%s.texpack.w32.chunk", name);
    }
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk);
    if (sizes.first == 0)
        crLog_Error("Failed to load legal screen\n");
    else
    {
        crLog_Info("coGame::LoadStartupData - legal screen %s: %u bytes, %u of video memory\n", name, sizes.first,
                   sizes.second);
        coMemoryPools::PushPool(coMemoryPoolType_Startup);
        m_bootSplashHeader = mem_Allocate(sizes.first);
        m_bootSplashData = memVram_AllocateAligned(sizes.second > 0 ? sizes.second : 1, 1);
        m_bootSplashPack = pmTexturePack_LoadAsync(chunk, m_bootSplashHeader, m_bootSplashData, 0);
        coMemoryPools::PopPool(coMemoryPoolType_Startup);
        crCStr_Copy(m_bootSplashName, name, sizeof(m_bootSplashName));
        if (m_bootSplashPack == nullptr)
            ReleaseBootSplash();
    }
    return files;
}

void coGame::LoadGameDataCallback(void* game)
{
    static_cast<coGame*>(game)->LoadGameData();
}

void coGame::DrawBootSplashCallback(void* game)
{
    coDisplay_BeginFrame();
    if (game != nullptr)
        coDisplay_DrawSplash(static_cast<coGame*>(game)->m_bootSplashTexture);
    coDisplay_EndFrame();
}

void coGame::LoadGlobalShaders()
{
    // From here on the load guard makes loading any other shader fatal.
    gfxRenderDevice* device = coDisplay_GetDevice();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    if (shaders == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_Shaders);
    shaders->LoadGlobalShaders();
    coMemoryPools::PopPool(coMemoryPoolType_Shaders);
}

void coGame::LoadFonts()
{
    pmFont_StartupManagedFonts();
    m_fontsStarted = true;
    pmTexture_SetLoadRoot(3);
    pmFont_ManageFont(pmFont_LoadFile("gdata/fonts/TNR22.font"), "TNR22");
    pmFont_ManageFont(pmFont_LoadFile("gdata/fonts/Brevane_42.font"), "BrevaneTT");
}

void coGame::LoadGameData()
{
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    fiEndBlock();
    fiBeginBlock("gdata");
    if (!coDatabase_LoadCore(coMemoryPools::GetPoolIndex(coMemoryPoolType_Startup)))
        crDebug_FatalError("Failed to load all core database files!  Is QVServe running?");
    coGame_CreateStringTableManager(dbObjectManager::Instance()->GetRootFolder());
    // Data that must not ship, checked on development set-ups (never from disc data).
    if (dsDatabaseValidation_IsWanted())
        dsDatabaseValidation_Run();
    ConnectRealTimeUpdate();
    gfxCamera_LoadSettings();
    LoadGlobalShaders();
    LoadFonts();

    fwRecordSetLinkerPool::CreateInstance(fwRecordSetLinkerPool::kDefaultCapacity);
    // The input configuration is adjusted before the input manager builds its chain from it.
    if (coGame_AdjustInputMappingRecord() < 0)
        crLog_Warning("coGame::LoadGameData - no input configuration \"Win32InputMapping\"\n");
    twInputManager::CreateInstance()->Initialise();
    // The network message registry, before anything can make the network system.
    ngMarshallingRegistrar::Initialise();
    // The save service's tick, then the profile manager that makes the service.
    m_saveFocusObject = new sgSaveFocusObject();
    fwFocusStack::GetInstance()->PushBack(m_saveFocusObject, false);
    mePlayerProfileManager* profiles = mePlayerProfileManager::CreateInstance(0);
    profiles->SetUpgradeCallbacks(&coGame_CanUpgradeProfile, &coGame_UpgradeProfile);
    // The game state: the database made it from "GameState" (else it is made here with its
    // construction values), then the command line says what to play.
    if (meGameState::GetInstance() == nullptr)
    {
        crLog_Warning("coGame::LoadGameData - no database object \"GameState\"\n");
        meGameState::CreateInstance();
        m_createdGameState = true;
    }
    meGameState::GetInstance()->ApplyCommandLine();
    // A press build's unlocks, once the game state says it is one.
    profiles->ApplyPressUnlocks();
    m_rootNode = new meGameFlowNode();
    // A developer's flow below the root, which the root boots in place of the front end: the
    // description "flow" names. The front end itself comes with the front end's start.
    const char* option = coGame_OptionValue("flow");
    if (option != nullptr && !LoadFlowDescription(option, true))
        m_startFailed = true;
    else
        m_rootNode->Activate();
    m_soundFocusObject = new meSoundFocusObject(m_rootNode, "SoundFocusObject");
    fwFocusStack::GetInstance()->PushBack(m_soundFocusObject, false);
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    aiNetworkGameVariables::CreateInstance();
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    aiLogicPropertiesArchive::CreateInstance();
    if (pmRenderEventMarkers* markers = pmRenderEventMarkers::GetInstance())
        markers->SetEnabled(1);

    coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
    if (!coLocalisedStrings_LoadLanguageTable())
        crLog_Warning("coGame::LoadGameData - no system string table for %s\n",
                      coLocalisedStrings_GetLanguageName().c_str());
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
    fiEndBlock();
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    if (!m_startFailed && !StartFrontEnd())
        m_startFailed = true;
}

bool coGame::StartFrontEnd()
{
    coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
    if (!muloQuillaneSystem_OpenGlobalWad(false))
    {
        coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
        return false;
    }
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("feLanguage", coLocalisedStrings_GetLanguageName().c_str());
    // The UI host (its construction registers the UI resource types).
    m_ownsUiHost = sgQuillane::Startup();
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration("StartScreen", static_cast<const char*>(nullptr), false);
    // The save indicator and the loading animation read their movies from the cache.
    muloQuillaneSystem_CacheScreen(kAutosaveAnimation);
    muloQuillaneSystem_CacheScreen(kLoadingAnimation);
    // The save indicator reads its movie directly: from the cache once it is in.
    muloQuillaneSystem_WaitForCachedScreens();
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->CreateSaveIndicator();
    muloQuillaneSystem_UncacheScreen(kAutosaveAnimation);
    muloQuillaneSystem_InitialiseLoadAnimation();
    muloQuillaneSystem_UncacheScreen(kLoadingAnimation);
    // The plane screens show their plane through the plane renderer.
    muloPlaneViewModel_Install();
    // Later reads of the start-up data are not confined to the front end's files.
    fiEndBlock();
    m_rootNode->StartFrontEnd();
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
    m_frontEndStarted = true;
    // A refused front end: a run that would open on it has nothing to show and ends with the
    // reason; another (a boot level, a developer start) runs on and says why where there is no log.
    const crString& refusal = m_rootNode->GetFrontEndRefusal();
    if (m_rootNode->GetFrontEndNode() == nullptr && !refusal.empty())
    {
        if (m_rootNode->StartsInFrontEnd())
        {
            Fail("%s", refusal.c_str());
            return false;
        }
        if (!enEnvironment_IsLoggingEnabled())
            enMain_PrintError("%s", refusal.c_str());
    }
    crLog_Info("coGame::StartFrontEnd - front end started (language %s)\n",
               coLocalisedStrings_GetLanguageName().c_str());
    return true;
}

void coGame::ShutdownFrontEnd()
{
    if (!m_frontEndStarted)
    {
        crLog_Warning("Trying to shutdown coGame front end without starting it\n");
        return;
    }
    coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
    muloCommonPlaneScreen_SetModelHooks(nullptr);
    if (crStringTableManager* manager = crStringTableManager::GetInstance())
        manager->RemoveTable("quillane_system");
    muloQuillaneSystem_ReleaseLoadAnimation();
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->ReleaseSaveIndicator();
    if (m_rootNode != nullptr)
        m_rootNode->ShutdownFrontEnd();
    muloQuillaneSystem_Shutdown();
    muloQuillaneSystem_ReleaseNetworkErrorStrings();
    // The UI resource types registered by the host's start go with it.
    sfTypeRegistry::Instance().Clear();
    if (m_ownsUiHost)
        sgQuillane::Shutdown();
    m_ownsUiHost = false;
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
    m_frontEndStarted = false;
}

bool coGame::LoadFlowDescription(const char* path, bool platformFile)
{
    // The tree is parsed in the first pool of the pool table and freed before anything else.
    const int32_t previousPool = utlXml_TemporaryPool;
    utlXml_TemporaryPool = 0;
    utlXmlElement* document =
        platformFile ? coGame_ParsePlatformFile(path) : utlXmlElement::CreateFromFile(path);
    utlXml_TemporaryPool = previousPool;
    if (document == nullptr)
    {
        Fail("the flow description '%s' could not be read", path);
        return false;
    }
    const utlXmlElement* top = document->GetFirstChild();
    const char* nameAttribute = top != nullptr ? top->GetAttribute("name") : nullptr;
    const crString name(nameAttribute != nullptr && nameAttribute[0] != '\0' ? nameAttribute : "flow");
    // A developer's flow may hold front-end screens: their behaviours are known while it is read.
    utlObjectFactory* factory = utlObjectFactory::GetInstance();
    muloQuillaneSystem_RegisterBehaviours(factory);
    muloFrontEndScreens_RegisterBehaviours(factory);
    muloVideoFocusObject_RegisterBehaviour(factory);
    utlObject* object = top != nullptr ? factory->CreateFromElement(top) : nullptr;
    muloQuillaneSystem_UnregisterBehaviours(factory);
    document->Destroy();
    delete document;
    if (!fwFlowNode::IsFlowNode(object))
    {
        delete object;
        Fail("the flow description '%s' does not describe a flow node", path);
        return false;
    }
    // The root does not own the tree; the root boots into it.
    m_flowTree = static_cast<fwFlowNode*>(object);
    m_rootNode->AddChild(m_flowTree, name, false);
    m_rootNode->SetBootChild(name);
    crLog_Info("coGame::LoadGameData - flow description '%s': node '%s' with %zu child node(s)\n", path,
               name.c_str(), m_flowTree->GetChildren().size());
    return true;
}

const char* coGame::ActiveFlowPath(char* path, size_t size) const
{
    crCStr_Copy(path, "root", size);
    for (const fwFlowNode* node = m_rootNode->GetActiveChild(); node != nullptr; node = node->GetActiveChild())
    {
        crCStr_Append(path, size, " > ");
        crCStr_Append(path, size, node->GetName().c_str());
    }
    return path;
}

coRunEnd coGame::Run()
{
    if (!Initialise())
    {
        Shutdown();
        return coRunEnd_NotRun;
    }
    m_rootNode->Start();
    char path[256] = "";
    crLog_Info("coGame::Run - active flow: %s\n", ActiveFlowPath(path, sizeof(path)));
    m_lastRateSample = crTime_GetTicks();
    m_updatesInWindow = 0;
    m_frameCount = 0;
    // The read-out only reads the render control's clock: the simulation is the same with it. Like
    // the other developer options it needs no "serve" (every run without one counts as retail).
    m_profileFrames = enEnvironment_HasOption("frameProfile");
    m_frameProfile = coFrameProfile();
    // The draw list's covered pixels cost a query a draw and a wait a frame: only when it is asked for.
    pmProfile_SetCoverage(m_profileFrames && enEnvironment_HasOption("frameDrawList"));
    if (m_frameLimit != 0)
        crLog_Info("coGame::Run - running %u frame(s)\n", m_frameLimit);
    else
        crLog_Info("coGame::Run - running frames until the game quits\n");

    const uint64_t frameTicks = crTime_GetFrequency() / kFramesPerSecond;
    coRunEnd end = m_pump() ? coRunEnd_QuitMessage : coRunEnd_QuitFlag;
    while (end != coRunEnd_QuitMessage)
    {
        const uint64_t frameStart = crTime_GetTicks();
        if (!Update())
            break;
        ++m_frameCount;
        if (m_frameLimit != 0 && m_frameCount >= m_frameLimit)
        {
            end = coRunEnd_FrameLimit;
            break;
        }
        if (m_pump())
        {
            end = coRunEnd_QuitMessage;
            break;
        }
        // Nothing presents frames yet: the loop keeps its own pace, except with "renderAllFrames",
        // where frames follow each other at once (each is one fixed simulation step).
        const bool allFrames = coGame_RenderingAllFrames();
        const uint64_t spent = crTime_TicksBetween(frameStart, crTime_GetTicks());
        if (!allFrames && spent < frameTicks)
            std::this_thread::sleep_for(
                std::chrono::microseconds(uint64_t(crTime_TicksToMilliseconds(frameTicks - spent) * 1000.0f)));
    }
    static const char* const k_reasons[] = {"", "the quit flag", "the quit message", "the frame limit"};
    crLog_Info("coGame::Run - stopped after %u frame(s) by %s\n", m_frameCount, k_reasons[end]);
    crLog_Info("coGame::Run - active flow at the end: %s\n", ActiveFlowPath(path, sizeof(path)));
    if (m_profileFrames)
    {
        coFrameProfile_Log(m_frameProfile);
        const enEnvironment* environment = enEnvironment_GetInstance();
        if (const char* path = environment != nullptr ? environment->GetOptionValue("frameDrawList") : nullptr)
            if (!coFrameProfile_WriteDrawList(path))
                crLog_Error("coGame::Run - the frame's draw list could not be written to \"%s\"\n", path);
    }

    coGame_MarkQuitting();
    m_rootNode->Stop();
    Shutdown();
    return end;
}

namespace
{
// The test framework's view of the game during a test run.
coMessagePumpFunction s_testPump = nullptr;
bool s_testStartedRoot = false;

bool coGame_TestPump() { return s_testPump == nullptr || !s_testPump(); }

void coGame_TestFrame()
{
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
    pmAsyncModel_UpdateAll();
    if (twInputManager* input = twInputManager::GetInstance())
        input->Update();
    fwFocusStack::GetInstance()->Update();
    fwFlowNode_ProcessPendingActivations();
    // A scene the frame began (the in-game view's) ends with it, as in the main loop: left open,
    // no later frame begins one and the viewport markers of every frame pile up in it.
    if (const gfxRenderDevice* device = gfxRenderDevice_Get(); device != nullptr && device->IsInScene())
        coDisplay_EndFrame(2);
}

void coGame_TestResetSceneCount() { coDisplay_TakeSceneCount(); }

void coGame_TestStartRoot()
{
    coGame* game = coGame::GetInstance();
    if (game != nullptr && game->GetRootNode() != nullptr)
    {
        game->GetRootNode()->Start();
        s_testStartedRoot = true;
    }
}

void coGame_TestStopRoot()
{
    coGame* game = coGame::GetInstance();
    if (s_testStartedRoot && game != nullptr && game->GetRootNode() != nullptr)
        game->GetRootNode()->Stop();
    s_testStartedRoot = false;
}

void coGame_TestPostRootSignal(const char* signal, const char* argument)
{
    coGame* game = coGame::GetInstance();
    if (game != nullptr && game->GetRootNode() != nullptr)
        fwFlowNode::PostSignal(game->GetRootNode(), crString(signal), crString(argument));
}

bool coGame_TestIsMissionLoaded()
{
    return aiEntityManager::GetInstance() != nullptr;
}
} // namespace

bool coGame::RunTests()
{
    if (!Initialise())
        return false;
    crException_SetReportUnhandled(false);
    if (coTestFramework* framework = coTestFramework::GetInstance())
    {
        s_testPump = m_pump;
        coTestHost host = {};
        host.pump = coGame_TestPump;
        host.runFrame = coGame_TestFrame;
        host.isQuitting = coGame_IsQuitting;
        host.resetSceneCount = coGame_TestResetSceneCount;
        host.getSceneCount = coDisplay_TakeSceneCount;
        host.startRoot = coGame_TestStartRoot;
        host.stopRoot = coGame_TestStopRoot;
        host.postRootSignal = coGame_TestPostRootSignal;
        host.isMissionLoaded = coGame_TestIsMissionLoaded;
        host.timeStep = 1.0f / float(kFramesPerSecond);
        host.simulationScale = 1.0f;
        framework->SetHost(host);
        framework->InstallHooks();
        const enEnvironment* environment = enEnvironment_GetInstance();
        const crString script =
            coTestFramework_ScriptPath(environment != nullptr ? environment->GetOptionValue("autotest") : nullptr);
        crLog_Info("coGame::RunTests - running %s\n", script.c_str());
        framework->RunTestScript(script.c_str());
        framework->SetHost(coTestHost());
        s_testPump = nullptr;
    }
    Shutdown();
    return true;
}

bool coGame::Update()
{
    const uint64_t updateStart = crTime_GetTicks();
    const double updateCpuStart = m_profileFrames ? crTime_GetThreadMilliseconds() : 0.0;
    const int32_t profileIndex = pmProfile_GetCurrentIndex();
    crExecutionProfiling_Begin("main");
    const memScopeLabel label("main");
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
    pmAsyncModel_UpdateAll();
    if (coGame_IsQuitting())
    {
        crExecutionProfiling_End();
        return false;
    }
    fwFlowNode_ProcessPendingActivations();
    if (coGame_IsQuitting())
    {
        crExecutionProfiling_End();
        return false;
    }
    // The main window's focus changed in the last frame's events: the root hears of a gain, and
    // of a loss in retail runs.
    if (const bool focused = pmRenderControl_IsApplicationActive(); focused != m_windowFocused && m_rootNode != nullptr)
    {
        m_windowFocused = focused;
        if (focused)
            m_rootNode->OnFocusGained();
        else if (enEnvironment_IsRetail())
            m_rootNode->OnFocusLost();
    }
    // Input first, so that this frame's signals reach the screens before they update.
    if (twInputManager* input = twInputManager::GetInstance())
        input->Update();
    // Front-end screens present their own frames; the in-game frame is left open for the present
    // below.
    const uint32_t presentsBefore = pmRenderControl_GetStats().presents;
    fwFocusStack::GetInstance()->Update();
    const bool screenPresented = pmRenderControl_GetStats().presents != presentsBefore;
    // Over everything the screens drew.
    if (dsSafeArea* safeArea = dsSafeArea::GetInstance())
        safeArea->Render();
    fwFlowNode_DispatchSignals();
    // The screens draw between these once they exist; the frame is presented either way. A frame a
    // screen presented itself this update is this update's frame: an empty one after it would be
    // what the screenshot options read.
    if (m_displayStarted)
    {
        if (!screenPresented)
        {
            coDisplay_BeginFrame();
            coDisplay_EndFrame();
        }
        // A present moved the profile ring on: the frame just presented is the one begun here.
        if (m_profileFrames && pmProfile_GetCurrentIndex() != profileIndex)
        {
            const pmProfileFrame& frame = *pmProfile_GetFrame(profileIndex);
            const double cpuEnd = crTime_GetThreadMilliseconds();
            coFrameProfile_Add(&m_frameProfile, updateStart, frame, float(cpuEnd - updateCpuStart),
                               float(std::max(0.0, cpuEnd - frame.beginRenderCpuMs)));
        }
        // The main loop's frames count for the screenshot options (the load screens' do not).
        coScreenshot_OnPresented(m_frameCount + 1);
        if (const aiMission* mission = aiMission::GetInstance())
            coScreenshot_OnGameTime(mission->GetMissionTime(), mission->GetStatus() != aiMissionStatus_Running);
    }
    // The offline mix follows the frame's fixed step, whatever the wall clock did.
    if (SNV::OfflineCapture::IsActive())
    {
        if (const coTimeManager* time = coTimeManager::GetInstance())
            SNV::OfflineCapture::Advance(double(time->GetTimeStep()));
        // Where the mission's clock lies in the mix, once a mission runs.
        const aiMission* mission = aiMission::GetInstance();
        if (mission != nullptr && mission != m_mixedMission)
            crLog_Info("coGame::Update - mission time %.3f s at %.3f s of the offline mix\n", mission->GetMissionTime(),
                       double(SNV::OfflineCapture::GetFrames()) / double(SNV::OfflineCapture::Rate));
        m_mixedMission = mission;
    }

    ++m_updatesInWindow;
    const uint64_t now = crTime_GetTicks();
    // Every frame drawn, the window is a second of steps: the counter reads the same on any machine.
    bool windowEnds = false;
    if (coGame_RenderingAllFrames())
    {
        const float step = coGame_UpdateStep();
        s_stepSeconds += double(step);
        windowEnds = float(m_updatesInWindow) * step >= 1.0f - 0.5f * step;
    }
    else
        windowEnds = crTime_TicksToSeconds(crTime_TicksBetween(m_lastRateSample, now)) >= 1.0f;
    if (windowEnds)
    {
        coFrameStatistics_CloseWindow(&s_frameStatistics, coDisplay_TakeSceneCount(), m_updatesInWindow);
        crLog_Info("coGame::Update - %u update(s) in the last second\n", m_updatesInWindow);
        m_updatesInWindow = 0;
        m_lastRateSample = now;
    }
    crExecutionProfiling_End();
    if (crExecutionProfiler* profiler = crExecutionProfiler::GetInstance())
        profiler->EndFrame();
    if (m_liveUpdatesConnected)
        dbRTUReceiver::GetInstance()->Update();
    return !coGame_IsQuitting();
}

void coGame::Shutdown()
{
    coGame_MarkQuitting();
    // Each step undoes one made object; after a failed start-up the rest are skipped.
    if (m_frontEndStarted)
        ShutdownFrontEnd();
    if (mePlayerProfileManager::GetInstance() != nullptr)
        crLog_Info("coGame::Shutdown - player-profile manager\n");
    if (m_saveFocusObject != nullptr)
    {
        fwFocusStack::GetInstance()->Remove(m_saveFocusObject, true);
        delete m_saveFocusObject;
        m_saveFocusObject = nullptr;
    }
    mePlayerProfileManager::DestroyInstance();
    if (twInputManager::GetInstance() != nullptr)
        crLog_Info("coGame::Shutdown - input manager\n");
    twInputManager::DestroyInstance();
    if (m_soundFocusObject != nullptr)
    {
        fwFocusStack::GetInstance()->Remove(m_soundFocusObject, true);
        delete m_soundFocusObject;
        m_soundFocusObject = nullptr;
    }
    ReleaseBootSplash();
    if (m_graphicsTablesStarted)
    {
        pmTexturePack_Shutdown();
        pmAsyncModel_Shutdown();
        pmTexture_ShutdownRecordTable();
    }
    m_graphicsTablesStarted = false;
    // Deactivated first, so that its systems and behaviours are released.
    if (m_rootNode != nullptr && m_rootNode->IsActive())
        m_rootNode->Deactivate();
    delete m_rootNode;
    m_rootNode = nullptr;
    delete m_flowTree;
    m_flowTree = nullptr;
    ngMarshallingRegistrar::Shutdown();
    // The database's game state goes with the database.
    if (meGameState* state = meGameState::GetInstance())
        state->ReleaseMissionSpec();
    if (m_createdGameState)
        meGameState::DestroyInstance();
    m_createdGameState = false;
    fwRecordSetLinkerPool::DestroyInstance();
    // The file threads, then the job threads.
    if (m_fileSystemStarted)
    {
        crLog_Info("coGame::Shutdown - file system and job manager\n");
        coFileSystem_Shutdown();
    }
    m_fileSystemStarted = false;
    if (m_fontsStarted)
    {
        pmFont_UnmanageFont("TNR22");
        pmFont_ShutdownManagedFonts();
    }
    m_fontsStarted = false;
    aiLogicPropertiesArchive::DestroyInstance();
    aiNetworkGameVariables::DestroyInstance();
    coScreenshot_Finish();
    FinishSoundCapture();
    if (m_displayStarted)
    {
        crLog_Info("coGame::Shutdown - render device\n");
        dsSafeArea::DestroyInstance();
        pmRenderEventMarkers::DestroyInstance();
        gfxCamera_Shutdown();
        coDisplay_Shutdown();
        pmQuery_SetWaitForResults(false);
        ctlRepeatingInput::SetClock(nullptr);
    }
    m_displayStarted = false;
    pmRenderTargetPool_SetCreationCallback(nullptr);
    gfxAAManager::DestroyInstance();
    if (m_fileManagersStarted)
        sfFileManager_FreeFilenameArchive();
    m_fileManagersStarted = false;
    if (utlObjectFactory* factory = utlObjectFactory::GetInstance(); factory != nullptr && m_initialised)
        fwFlowNode_UnregisterTypes(factory);
    if (m_createdFactory)
        utlObjectFactory::DestroyInstance();
    m_createdFactory = false;
    // The receiver goes before the managers it edits through.
    dbRTUReceiver_Stop();
    m_liveUpdatesConnected = false;
    if (m_databasesLoaded)
    {
        crLog_Info("coGame::Shutdown - string tables and database objects\n");
        coDatabase_Shutdown();
    }
    m_databasesLoaded = false;
    if (m_createdTimeManager)
        coTimeManager::DestroyInstance();
    m_createdTimeManager = false;
    if (m_createdConstants)
        dfConstants_Shutdown();
    m_createdConstants = false;
    if (m_initialised)
    {
        delete m_devSupportSystems;
        m_devSupportSystems = nullptr;
        fwSystemManager::DestroyInstance();
        crLog_Info("coGame::Shutdown - system manager and graphics settings\n");
    }
    m_initialised = false;
    meGraphicsSettings::Destroy();
}
