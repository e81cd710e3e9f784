/*
 * Mounts the game's data: it finds the data root, starts the file system, loads the table of
 * contents and streams the start-up WAD into memory before opening it. The job manager is started
 * first because compressed chunks are inflated by jobs, and it is stopped last. A failure at any
 * step stores its reason in one shared buffer, and start-up takes down what it had started before
 * returning false. The start-up files can be read only after that, while the WAD is open. A
 * separate check runs the whole sequence with the object database and turns the result into an
 * exit code.
 */
#include "Core/CO_FileSystemStartup.h"

#include "Core/CO_DatabaseStartup.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "FileIO/Linux/FI_PlatformLinux.h"
#include "Job/JOB_Manager.h"
#include "Memory/MEM_PoolTable.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Csv.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const char* const k_projectName = "Tarnwing";
const char* const k_startupWad = "wads/startup";
const char* const k_startupWadFile = "wads/startup.wad.w32";
const char* const k_startupWadChunk = "wads/startup.wad.w32.chunk";
// One minute. It bounds the polling loop in coFileSystem_LoadStartupWad, so a request that gets no
// answer ends in an error instead of a hang.
const double k_startupWadTimeoutMs = 60000.0;

// The job manager, when this module started it (the decompression jobs need one).
bool s_startedJobManager = false;

// Why the last start-up failed, for a user who sees no log.
char s_startupError[256] = "";

// The attribute lets the compiler check the arguments against the format string. It sits on a
// declaration of its own because GCC does not accept it after the parameter list of a definition.
void coFileSystem_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs a start-up failure and keeps it as the reason start-up failed.
void coFileSystem_Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // There is one buffer, so a later failure replaces an earlier reason. coFileSystem_Startup
    // relies on its being empty to tell whether a reason was already given.
    crCStr_FormatV(s_startupError, sizeof(s_startupError), format, args);
    va_end(args);
    crLog_Error("coFileSystem_Startup - %s\n", s_startupError);
}

// The job workers of the run: the option "jobWorkers <n>" (1 to 64; 0 for one per processor),
// else 1. A simulation gives the same result for any count.
int32_t coFileSystem_JobWorkerCount()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("jobWorkers") : nullptr;
    if (option == nullptr)
        return 1;
    char* end = nullptr;
    const long count = std::strtol(option, &end, 10);
    // The whole text must be a number: "8" gives 8, while "8x", "-1", "65" and an empty value warn
    // and give 1. A 0 is passed on unchanged to the job manager's settings.
    if (end == option || *end != '\0' || count < 0 || count > 64)
    {
        crLog_Warning("coFileSystem_Startup - jobWorkers '%s' is not a count from 0 to 64: using 1\n", option);
        return 1;
    }
    return int32_t(count);
}

void coFileSystem_StartJobManager()
{
    jobManager* manager = jobManager::GetInstance();
    if (manager == nullptr)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = coFileSystem_JobWorkerCount();
        manager = jobManager::CreateInstance(settings);
        s_startedJobManager = true;
    }
    // A manager made elsewhere but not yet running is started here, yet s_startedJobManager stays
    // false, so coFileSystem_StopJobManager will not destroy it.
    if (!manager->IsStarted())
        manager->Start();
}

void coFileSystem_StopJobManager()
{
    if (s_startedJobManager)
        jobManager::DestroyInstance();
    s_startedJobManager = false;
}

// Loads the start-up WAD's chunk asynchronously into a memory file and opens the WAD from it.
bool coFileSystem_LoadStartupWad()
{
    // Looking the chunk up first turns a missing entry into an immediate, named error, before
    // anything is requested.
    const fiTocEntry* entry = fiAsync_FindChunk(k_startupWadChunk);
    if (entry == nullptr)
    {
        coFileSystem_Fail("the table of contents has no chunk '%s'", k_startupWadChunk);
        return false;
    }
    if (entry->m_firstPiece0 != 0)
        crLog_Info("coFileSystem_Startup - requesting '%s': %u bytes, stored compressed (first piece %u bytes)\n",
                   k_startupWadChunk, entry->m_size0, entry->m_firstPiece0);
    else
        crLog_Info("coFileSystem_Startup - requesting '%s': %u bytes, stored uncompressed\n", k_startupWadChunk,
                   entry->m_size0);

    // The block counter runs on across requests, so the log needs the difference: 10 before and 14
    // after means 4 blocks for this load.
    const uint64_t blocksBefore = fiAsync_GetDecompressedBlockCount();
    const uint64_t start = crTime_GetTicks();
    const uint32_t id = fiCachedFile_Request(k_startupWadFile, 1);
    crLog_Info("coFileSystem_Startup - request %u queued for the \"Uncached Async\" thread\n", id);
    int32_t status = 0;
    double elapsed = 0.0;
    for (;;)
    {
        // The request is served elsewhere, so this thread updates the file system, polls and
        // sleeps for a millisecond. Status 0 means still waiting, 1 means cached, and a negative
        // value means the request failed.
        fiSystem_Update();
        status = fiCachedFile_GetStatus(k_startupWadFile);
        elapsed = crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks()));
        if (status != 0 || elapsed > k_startupWadTimeoutMs)
            break;
        syThread_Sleep(1);
    }
    // Only the status decides. A request that completes on the very pass that goes over the time
    // limit still counts as loaded.
    if (status != 1)
    {
        coFileSystem_Fail("IO Error streaming startup wad %s (%s after %.1f ms)", k_startupWadFile,
                          status < 0 ? "the request failed" : "no answer", elapsed);
        return false;
    }
    const fiMemoryFile* memory = fiMemoryFile_Get(k_startupWadFile);
    crLog_Info("coFileSystem_Startup - '%s' cached in %.3f ms: memory file of %u bytes, %llu block(s) inflated by "
               "decompression jobs\n",
               k_startupWadFile, elapsed, memory != nullptr ? memory->m_size : 0u,
               static_cast<unsigned long long>(fiAsync_GetDecompressedBlockCount() - blocksBefore));
    // True means only that the file is cached; the caller opens the WAD. The memory file above is
    // fetched just for the log, so a null there does not fail the load.
    return true;
}

bool coFileSystem_IsDirectory(const char* path)
{
    return fiPlatform_IsDirectory(path);
}

// The directory of the running executable, with a trailing "/".
bool coFileSystem_ExecutableDirectory(char* out, size_t size)
{
    char path[4096];
    // When the platform cannot name the executable, the path kept by the environment is used, or
    // an empty one, which ends up as "./" below.
    if (fiPlatform_GetExecutablePath(path, sizeof(path)) < 0)
    {
        const char* argument = enEnvironment_GetExecutablePath();
        crCStr_Copy(path, argument != nullptr ? argument : "", sizeof(path));
    }
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return crCStr_Copy(out, "./", size) != nullptr;
    // Cutting after the last slash keeps it: "/opt/game/run" becomes "/opt/game/", so callers can
    // append a name directly.
    slash[1] = '\0';
    return crCStr_Format(out, size, "%s", path) >= 0;
}

// Defaults are filled in first and then overridden, so a field not set here keeps its default. The
// options are read from the process environment, which may be absent.
void coFileSystem_FillOptions(fiStartupOptions* options)
{
    fiStartupOptions_SetDefaults(options);
    const enEnvironment* environment = enEnvironment_GetInstance();
    const bool forceCD = enEnvironment_IsForceCD();
    const bool retail = enEnvironment_IsRetail();
    const char* serve = environment != nullptr ? environment->GetOptionValue("serve") : nullptr;
    const char* sync = environment != nullptr ? environment->GetOptionValue("sync") : nullptr;
    // The asset server's connections are for development machines: a retail run (for example
    // "-sync" without "-serve", or "-forceretail") ignores "serve" and "sync" as "forcecd" does.
    const bool served = !forceCD && !retail && enEnvironment_HasOption("serve");
    const bool synced = !forceCD && !retail && enEnvironment_HasOption("sync");

    options->m_flags = fiStartupFlag_AccessStats;
    if (served || synced)
    {
        options->m_flags |= fiStartupFlag_FileService;
        // "serve" wins when both options are given, here and in the file mode below.
        options->m_serverAddress = served ? serve : sync;
        const char* project = environment != nullptr ? environment->GetOptionValue("ProjectName") : nullptr;
        options->m_projectName = project != nullptr ? project : k_projectName;
    }
    // Retail and forced-CD runs have served and synced both false, so the branches below cannot
    // replace the disc mode. With none of these options the default mode stands.
    if (retail || forceCD)
        options->m_fileMode = fiFileMode_Disc;
    if (served)
        options->m_fileMode = fiFileMode_Served;
    else if (synced)
        options->m_fileMode = fiFileMode_Synced;
    options->m_maxOpenFiles = 64;
    options->m_warnOutsideWads = 0;
    options->m_maxAsyncRequests = 127;
    options->m_chunkSource = fiChunkSource_LooseFiles;
    const char* executable = enEnvironment_GetExecutablePath();
    // "fakecd" and an executable path containing "HDDBuild" switch only the chunk source. The file
    // mode is untouched, so such a run reads chunks from big files without being in disc mode.
    if (retail || enEnvironment_HasOption("fakecd") || forceCD ||
        (executable != nullptr && std::strstr(executable, "HDDBuild") != nullptr))
        options->m_chunkSource = fiChunkSource_BigFiles;
    options->m_maxAsyncStreams = 64;
    options->m_maxMemoryFiles = 32;
    options->m_maxCachedFiles = 4;
}

// Reads a whole file of the open WAD; empty when it is missing.
bool coFileSystem_ReadWhole(const char* path, std::vector<char>& data)
{
    fiFile file;
    if (!file.Open(path, fiOpen_Existing, fiKind_Read))
        return false;
    data.resize(static_cast<size_t>(file.GetSize()));
    // A short read counts as a failure, although the vector keeps its full size; callers must go
    // by the result.
    return file.Read(data.data(), data.size()) == data.size();
}
}

// A "dataroot" option is taken as it stands; without one the root is "data" beside the executable,
// so "/opt/game/run" gives "/opt/game/data". The result is true only when that path is an existing
// directory.
bool coFileSystem_FindDataRoot(char* out, size_t size)
{
    // The caller reports the root it got, also when none could be made.
    if (size != 0)
        out[0] = '\0';
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("dataroot") : nullptr;
    if (option != nullptr)
        crCStr_Copy(out, option, size);
    else
    {
        char directory[fiMaxPath];
        if (!coFileSystem_ExecutableDirectory(directory, sizeof(directory)) ||
            crCStr_Format(out, size, "%sdata", directory) < 0)
            return false;
    }
    return coFileSystem_IsDirectory(out);
}

bool coFileSystem_Startup()
{
    s_startupError[0] = '\0';
    char root[fiMaxPath];
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("dataroot") : nullptr;
    // The length is tested before the search, because coFileSystem_FindDataRoot does not look at
    // the result of its copy and could not report a path that did not fit.
    if (option != nullptr && std::strlen(option) > coFileSystem_MaxDataRootLength)
    {
        coFileSystem_Fail("the data root given with -dataroot is too long (%zu characters, at most %zu)",
                          std::strlen(option), coFileSystem_MaxDataRootLength);
        return false;
    }
    if (!coFileSystem_FindDataRoot(root, sizeof(root)))
    {
        coFileSystem_Fail("no data root at '%s' (give one with -dataroot <dir>)", root);
        return false;
    }

    // From here on every failure has something to undo. The two returns above come before anything
    // was started and need no clean-up.
    coFileSystem_StartJobManager();
    fiStartupOptions options;
    coFileSystem_FillOptions(&options);
    fiSystem_Startup(&options);
    // Fixed-step runs ("renderAllFrames") see every read over at its first poll: the frames they
    // draw then never hang on the reader thread's speed.
    fiAsync_SetWaitForRequests(enEnvironment_HasOption("renderAllFrames"));
    // The root is set before the table of contents is loaded, since that and all later names are
    // given without it.
    fiSetRootPath(root);
    crLog_Info("coFileSystem_Startup - data root '%s', file mode %d, chunk source %d\n", fiGetRootPath(),
               options.m_fileMode, options.m_chunkSource);

    // The chunk source picks the table that matches it. The big files are opened from
    // "final/chunks" in either case.
    const char* toc = options.m_chunkSource == fiChunkSource_BigFiles ? "final/chunks" : "chunks/chunks";
    if (!fiAsync_LoadTableOfContents(toc) || !fiAsync_OpenBigFiles("final/chunks"))
    {
        coFileSystem_Fail("the table of contents '%s' or its big files did not load", toc);
        // No WAD or memory file exists yet, so only the file system and the job manager are taken
        // down, in the order coFileSystem_Shutdown uses.
        fiSystem_Shutdown();
        coFileSystem_StopJobManager();
        return false;
    }
    crLog_Info("coFileSystem_Startup - table of contents '%s': %u chunks, %u big-file names\n", toc,
               fiAsync_GetTocChunkCount(), fiAsync_GetTocBigFileCount());
    for (int32_t i = 0; i < fiMaxBigFiles; ++i)
    {
        const fiBigFileSlot* slot = fiAsync_GetBigFileSlot(i);
        if (slot->m_handle != nullptr && options.m_chunkSource == fiChunkSource_BigFiles)
            crLog_Info("coFileSystem_Startup - big-file slot %d: %s\n", i,
                       slot->m_continuations < 0 ? "continuation file" : "big file");
    }
    // The WAD opens by its name: fiOpen finds it among the memory files before the disc.
    size_t indexBytes = 0;
    // An index size of 0 stands for both failures: the stream did not arrive, or the WAD did not
    // open.
    if (coFileSystem_LoadStartupWad())
        indexBytes = fiOpenWad(k_startupWad, false);
    if (indexBytes == 0)
    {
        // A reason already set by the loader is more exact and is kept; the general one is for a
        // WAD that was cached but would not open.
        if (s_startupError[0] == '\0')
            coFileSystem_Fail("the start-up WAD '%s' did not open", k_startupWadFile);
        coFileSystem_Shutdown();
        return false;
    }
    crLog_Info("coFileSystem_Startup - start-up WAD open from memory: %u files (%zu bytes of index)\n",
               fiWad_GetEntryCount(), indexBytes);
    return true;
}

// Opens the WAD again without streaming it: the memory file from start-up still answers to the
// name until coFileSystem_Shutdown releases it. As at start-up, an index of 0 bytes means failure.
bool coFileSystem_ReopenStartupWad()
{
    // Its index lives as long as the file system, outside the pool of whoever asks.
    const memRootPoolScope root;
    return fiOpenWad(k_startupWad, false) > 0;
}

// The order matters: the WAD is closed before the memory file it reads from is released, and the
// job manager goes last, after the file system whose decompression jobs use it.
// coFileSystem_Startup also calls this when the WAD fails to open.
void coFileSystem_Shutdown()
{
    fiCloseWad();
    if (fiSystem_IsStarted())
        fiCachedFile_Release(k_startupWadFile);
    fiSystem_Shutdown();
    coFileSystem_StopJobManager();
}

// Needs the start-up WAD to be open. A missing file does not stop the rest, so one run logs
// everything that can be read, and the result is false if any of the three failed.
bool coFileSystem_ReadStartupFiles()
{
    bool ok = true;
    std::vector<char> data;

    // Names are found whatever their letter case and separator style.
    if (coFileSystem_ReadWhole("Startup\\Boot.txt", data))
    {
        const char* text = data.data();
        // The data has no terminating zero, so the search is bounded by its size and the log
        // prints by length. "Hello\nmore" prints 5 characters; text without a newline is printed
        // whole.
        const void* newline = std::memchr(text, '\n', data.size());
        const int length = newline != nullptr ? static_cast<int>(static_cast<const char*>(newline) - text)
                                              : static_cast<int>(data.size());
        crLog_Info("coFileSystem_ReadStartupFiles - startup/boot.txt (%zu bytes): %.*s\n", data.size(), length, text);
    }
    else
        ok = false;

    if (coFileSystem_ReadWhole("startup/stringtables/system.csv", data))
    {
        utlCSVParser::Rows rows;
        const bool parsed = utlCSVParser::Parse(data.data(), data.size(), rows);
        crLog_Info("coFileSystem_ReadStartupFiles - startup/stringtables/system.csv: %zu rows%s\n", rows.size(),
                   parsed ? "" : " (truncated)");
        // Starts at 1, so the first row is included in the count above but not listed. Rows with
        // fewer than two fields are passed over, as both are read below.
        for (size_t i = 1; i < rows.size(); ++i)
        {
            if (rows[i].size() >= 2)
                crLog_Info("coFileSystem_ReadStartupFiles -   %s = \"%s\"\n", rows[i][0].c_str(), rows[i][1].c_str());
        }
    }
    else
        ok = false;

    const uint64_t settings = fiGetFileSize("startup/settings.xml");
    crLog_Info("coFileSystem_ReadStartupFiles - startup/settings.xml: %llu bytes\n",
               static_cast<unsigned long long>(settings));
    // A size of 0 counts as missing, so an empty settings file fails the check too.
    if (settings == 0)
        ok = false;
    if (!ok)
    {
        // The reason is the same whichever file failed; the lines logged above show which ones
        // were read.
        crCStr_Copy(s_startupError, "the start-up WAD lacks some of its files", sizeof(s_startupError));
        crLog_Error("coFileSystem_ReadStartupFiles - %s\n", s_startupError);
    }
    return ok;
}

// Returns the shared buffer itself, so the text changes with the next failure and is emptied by
// the next coFileSystem_Startup. Copy it to keep it.
const char* coFileSystem_GetStartupError()
{
    return s_startupError;
}

int coFileSystem_RunStartupCheck()
{
    // A failed start-up has already cleaned up after itself, so there is nothing to shut down
    // here.
    if (!coFileSystem_Startup())
        return 1;
    bool ok = coFileSystem_ReadStartupFiles();
    // The object database loads from the mounted data.
    ok = coDatabase_Startup() && ok;
    // The database goes first and the file system it was loaded through second. Both shutdowns run
    // whatever the checks found, and the exit code is 0 only when all of them passed.
    coDatabase_Shutdown();
    coFileSystem_Shutdown();
    return ok ? 0 : 1;
}
