#include "Core/Main/CO_GameMain.h"

#include "Core/CO_Display.h"
#include "Core/CO_FileSystemStartup.h"
#include "Core/Main/CO_Game.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TestFramework.h"
#include "Core/Linux/CO_PlatformLinux.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlTypeFile.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "Input/CTL_Recording.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/ME_MissionLoader.h"
#include "SY_Thread.h"
#include "Network/Linux/NG_SdlVoiceCapture.h"
#include "Network/NET_Startup.h"
#include "Network/Voice/NG_VoiceInput.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "Utility/EN_Main.h"

namespace
{
// An option whose name holds "password" (any case) carries a secret.
bool coGameMain_NamesPassword(const char* option)
{
    std::string name(option);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name.find("password") != std::string::npos;
}

FILE* s_traceFile = nullptr;

// The game object's pump: the platform's, through a plain function.
// The game object's pump: the platform's signals, then the window's events.
bool coGameMain_PumpMessages()
{
    const bool quit = coMainLinux_PumpMessages();
    return coDisplay_PumpMessages() || quit;
}

// Where "writetypes" puts the type files, from the working folder.
const char* const k_typeFolder = "../../Design/Source/Types";

// A whole number from low to high (decimal digits only); false when it is something else.
bool coGameMain_ReadWholeNumber(const char* text, unsigned long low, unsigned long high, uint32_t* out)
{
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = uint32_t(value);
    return true;
}

// A value quoted in a usage error: at most 80 characters, "..." marking a cut.
std::string coGameMain_Quote(const char* value)
{
    const std::string text = value != nullptr ? value : "";
    return text.size() <= 80 ? text : text.substr(0, 77) + "...";
}

// Checks the options that take a value; prints the usage error and answers false on the first
// one that is missing or malformed.
bool coGameMain_CheckOptions(const enEnvironment& environment)
{
    static const char* const k_valueOptions[] = {
        "dataroot",   "sync",       "ProjectName", "rtu",
        "frames",     "flow",       "bootlevel",   "autotest",
        "jobWorkers", "inputReplay", "inputRecord", "breakOnAllocation",
        "tracePoolOverLifetime", "width", "height", "traceEntities", "traceInfantry", "voicecapture"};
    for (const char* name : k_valueOptions)
    {
        if (!environment.HasOption(name))
            continue;
        const char* value = environment.GetOptionValue(name);
        // The next option is no value ("-bootlevel -trace").
        if (value == nullptr || value[0] == '\0' || (value[0] == '-' && !(value[1] >= '0' && value[1] <= '9')))
        {
            enMain_PrintError("option -%s needs a value", name);
            return false;
        }
    }
    struct NumberOption
    {
        const char* name;
        unsigned long low, high;
        const char* what;
    };
    static const NumberOption k_numbers[] = {
        {"frames", 1, 0xFFFFFFFFul, "a whole number of frames"},
        {"jobWorkers", 0, 64, "a count of job workers from 0 to 64"},
        {"width", 1, 16384, "a width in pixels from 1 to 16384"},
        {"height", 1, 16384, "a height in pixels from 1 to 16384"},
    };
    for (const NumberOption& option : k_numbers)
    {
        uint32_t number = 0;
        const char* value = environment.GetOptionValue(option.name);
        if (value != nullptr && !coGameMain_ReadWholeNumber(value, option.low, option.high, &number))
        {
            enMain_PrintError("option -%s needs %s, not '%s'", option.name, option.what, coGameMain_Quote(value).c_str());
            return false;
        }
    }
    if (const char* mission = environment.GetOptionValue("bootlevel"))
    {
        if (const char* why = meMissionLoader_CheckMissionName(mission))
        {
            enMain_PrintError("option -bootlevel needs a mission name, not '%s': %s", coGameMain_Quote(mission).c_str(),
                              why);
            return false;
        }
    }
    return true;
}
}  // namespace

void coGame_TraceToFileSink(const char* line)
{
    crDebug_OutputDebugString(line);
    if (s_traceFile != nullptr)
    {
        fputs(line, s_traceFile);
        fflush(s_traceFile);
    }
}

int32_t coGameMain(int argc, char** argv)
{
    const uint64_t start = crTime_GetTicks();
    enEnvironment* environment = enEnvironment_GetInstance();
    if (environment != nullptr && !coGameMain_CheckOptions(*environment))
        return enMain_UsageError;
    // A recording the run was asked to replay must be there: a run on other input is no replay.
    if (const char* replay = environment != nullptr ? environment->GetOptionValue("inputReplay") : nullptr)
    {
        FILE* file = std::fopen(replay, "rb");
        const bool readable = file != nullptr && std::fgetc(file) != EOF;
        const int reason = errno;
        if (file != nullptr)
            std::fclose(file);
        if (!readable)
        {
            enMain_PrintError("cannot read the input recording '%s'%s%s", coGameMain_Quote(replay).c_str(),
                              file == nullptr ? ": " : " (empty, or a folder)", file == nullptr ? std::strerror(reason) : "");
            return 1;
        }
        // A file that is no recording would replay nothing: the run would wait on its first screen.
        ctlInputRecording recording;
        crString error;
        if (!recording.Read(replay, &error))
        {
            enMain_PrintError("option -inputReplay needs an input recording, not '%s': %s",
                              coGameMain_Quote(replay).c_str(), error.c_str());
            return enMain_UsageError;
        }
        ctlReplay_SetPointerHook(&twDebug_ReplayPointer);
        ctlReplay_SetTypingHook(&twDebug_ReplayTyping);
    }
    if (const char* source = environment != nullptr ? environment->GetOptionValue("voicecapture") : nullptr)
    {
        // A looped sound in place of a microphone, for machines without one.
        std::string error;
        if (!ngVoiceInput_UseLoopSource(source, error))
        {
            enMain_PrintError("option -voicecapture needs \"tone\" or an 8000 Hz mono 16-bit WAV file, not '%s': %s",
                              coGameMain_Quote(source).c_str(), error.c_str());
            return enMain_UsageError;
        }
    }
    uint32_t frameLimit = 0;
    if (const char* frames = environment != nullptr ? environment->GetOptionValue("frames") : nullptr)
        coGameMain_ReadWholeNumber(frames, 1, 0xFFFFFFFFul, &frameLimit);

    // Start-up: "trace" forces logging on; with "tofile" the log also goes to "log.txt".
    crLogOutputSink previousSink = nullptr;
    bool sinkInstalled = false;
    if (enEnvironment_HasOption("trace"))
    {
        if (environment != nullptr)
            environment->SetLoggingForced(true);
        if (enEnvironment_HasOption("tofile"))
        {
            s_traceFile = fopen("log.txt", "w");
            if (s_traceFile != nullptr)
            {
                previousSink = crLog_SetOutputSink(coGame_TraceToFileSink);
                sinkInstalled = true;
            }
            else
            {
                crLog_Warning("coGameMain - could not create log.txt\n");
            }
        }
    }

    const syThreadInfo* info = syThread_GetCurrentInfo();
    crLog_Info("coGameMain - started on \"%s\"%s\n", info != nullptr ? info->name : "?",
               syThread_IsMainThread() ? " (the main thread)" : "");
    crLog_Info("coGameMain - executable \"%s\", %d argument(s), %s mode\n", enEnvironment_GetExecutablePath(), argc,
               enEnvironment_IsRetail() ? "retail" : "development");
    char commandLine[512] = "";
    for (int i = 1; i < argc; ++i)
    {
        crCStr_Append(commandLine, sizeof(commandLine), i > 1 ? " " : "");
        // The value of an option that names a password is never logged.
        const bool secret = i > 1 && argv[i - 1] != nullptr && argv[i - 1][0] == '-' &&
                            coGameMain_NamesPassword(argv[i - 1] + 1);
        crCStr_Append(commandLine, sizeof(commandLine), secret ? "****" : argv[i] != nullptr ? argv[i] : "");
    }
    crLog_Info("coGameMain - arguments: %s\n", commandLine);
    if (enEnvironment_HasOption("trace"))
        crLog_Info("coGameMain - option \"trace\": logging forced on\n");
    if (sinkInstalled)
        crLog_Info("coGameMain - option \"tofile\": the log is also written to log.txt\n");
    // Refused before logging was up (standard error has it already).
    if (net_GetOptionRefusal()[0] != '\0')
        crLog_Error("coGameMain - %s\n", net_GetOptionRefusal());

    // Test mode: a Lua script drives the game and a report gives the verdict. The framework's
    // script memory stays in the root pool, which outlives the game's pools.
    const bool testMode = enEnvironment_HasOption("testmode") || enEnvironment_HasOption("autotest");
    bool testFailed = false;
    if (testMode)
        coTestFramework::CreateInstance();

    // A quit request also stops a script that never returns.
    luaScriptEngine_SetInterruptCheck(coMainLinux_PumpMessages);

    // The game's pools come first; everything the game makes goes to Global unless it says otherwise.
    coMemoryPools::CreateInstance();
    coMemoryPools::PushPool(coMemoryPoolType_Global);

    int32_t result = 0;
    {
        // Voice capture, should a voice manager open it, is SDL2's unless "voicecapture" named
        // the looped sound it captures.
        if (const char* source = environment != nullptr ? environment->GetOptionValue("voicecapture") : nullptr)
            crLog_Info("coGameMain - voice capture from \"%s\", looped\n", coGameMain_Quote(source).c_str());
        else
            ngSdlVoiceCapture_Register();
        coGame game(coGameMain_PumpMessages);
        game.SetFrameLimit(frameLimit);
        bool started = game.Startup();
        if (started && enEnvironment_HasOption("writetypes"))
        {
            // From the working folder, not the data root the file system reads from.
            char folder[512] = "";
            char directory[384];
            if (getcwd(directory, sizeof(directory)) != nullptr)
                crCStr_Format(folder, sizeof(folder), "%s/%s", directory, k_typeFolder);
            else
                crCStr_Copy(folder, k_typeFolder, sizeof(folder));
            fiBeginBlock("");
            crLog_Info("coGameMain - option \"writetypes\": writing the type files into %s\n", folder);
            dbXmlTypeWriter_WriteTypeFolders(dbTypeManager::Instance(), folder);
            fiEndBlock();
        }
        if (!started)
            result = 1;
        else if (enEnvironment_HasOption("writetypes"))
            crLog_Info("coGameMain - option \"writetypes\": no frames run\n");
        else if (enEnvironment_HasOption("exit"))
            crLog_Info("coGameMain - option \"exit\": started up; no frames run\n");
        else if (testMode)
        {
            coMemoryPools_SetTestRun(true);
            coTestFramework::GetInstance()->BeginReport();
            coTestFramework::GetInstance()->InstallHooks();
            if (!game.RunTests())
                testFailed = true;
        }
        else if (game.Run() == coRunEnd_NotRun)
        {
            started = false;
            result = 1;
        }
        // A run that asked to end with a failure (a mission that could not load).
        if (result == 0 && coGame_GetRequestedExitCode() != 0)
            result = coGame_GetRequestedExitCode();
        // A mission run cut short by a quit signal did not pass.
        if (const int signal = coMainLinux_GetQuitSignal(); signal != 0 && enEnvironment_HasOption("bootlevel"))
        {
            crLog_Info("coGameMain - the mission run was ended by signal %d\n", signal);
            result = coMainLinux_SignalExitCode(signal);
        }
        // The file and job threads stop on every path, also when no frame ran.
        game.Shutdown();
        // The log says why in a development run; a retail run gets the reason on one line.
        if (!started && !enEnvironment_IsLoggingEnabled())
        {
            const char* reason = game.GetFailure()[0] != '\0' ? game.GetFailure() : coFileSystem_GetStartupError();
            enMain_PrintError("%s", reason[0] != '\0' ? reason : "the game data did not load");
        }
    }
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    crLog_Info("coGameMain - shut down after %.3f ms\n",
               crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks())));

    // The run is over: other subsystems' loops test this flag.
    if (environment != nullptr)
        environment->SetShuttingDown();
    // Every pool goes; one still holding memory is reported now that the game is quitting.
    coMemoryPools::DestroyInstance();

    if (testMode)
    {
        coTestFramework* framework = coTestFramework::GetInstance();
        framework->UninstallHooks();
        framework->WriteShutdownLeakVerdict(coMemoryPools_HasLeaked());
        framework->EndReport();
        coTestFramework::DestroyInstance();
        if (testFailed)
            result = -1;
    }

    luaScriptEngine_SetInterruptCheck(nullptr);
    if (sinkInstalled)
    {
        crLog_SetOutputSink(previousSink);
        fclose(s_traceFile);
        s_traceFile = nullptr;
    }
    return result;
}
