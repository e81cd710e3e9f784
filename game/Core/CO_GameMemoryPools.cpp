/*
 * Builds the game's tree of memory pools from settings records and rebuilds part of it when the
 * in-game configuration changes. The constructor makes Global from fixed sizes; LoadConfigurations
 * then needs the object database, from which it sizes Common and Game; ApplyInGameConfiguration
 * carves the pools of a configuration out of Game. The table s_settings links each pool kind to
 * its record and is shared by the lookups, the creation and the destruction. Pools inside another
 * pool are destroyed before it, and a pool that holds more than it did when created is reported as
 * leaking.
 */
#include "Core/CO_GameMemoryPools.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Debugging/CR_Debug.h"
#include "Memory/MEM_Memory.h"
#include "Memory/MEM_Space.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
// Null for a kind that has no record. Global, Common and Game point to the pool set's own records,
// the others to database objects, which must stay loaded for as long as this table names them.
const coMemoryPoolSettings* s_settings[coMemoryPoolType_Count] = {};
// Set by ReportNonEmpty and never cleared, so one leak marks the rest of the process.
bool s_leaked = false;
bool s_testRun = false;

// GetLiveAllocations casts to these two types according to m_classes, so a change here has to be
// matched where CreatePoolOfClass creates the pools.
typedef memPool_Tracked<memPool> coTrackedPool;
typedef memPool_Tracked<memDoubleEndedPool34> coTrackedDoubleEndedPool;

constexpr double k_megabyte = 1048576.0;

const char* const k_configurationFolder = "system/memorypools/configurations";

// The bytes a pool carved out of a parent costs the parent beyond its size: the pool object, its
// sub-pool slots, the block's own bookkeeping and alignment.
uint32_t coMemoryPools_CarvingCost(const coMemoryPoolSettings& settings)
{
    // Charges for the tracked double-ended class whichever class the pool will get. A record with
    // 4 sub-pools adds 32 bytes of slots where pointers take 8 bytes, plus 64 and the header.
    return uint32_t(memPool_SubPoolHeaderSize(sizeof(coTrackedDoubleEndedPool), 16) +
                    size_t(settings.MaxSubPools) * sizeof(memPool*) + 64);
}

// Decides whether a leak is only logged or is a fatal error: it is only logged in a test run and
// once the environment is shutting down.
bool coMemoryPools_IsLenient()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return s_testRun || (environment != nullptr && environment->IsShuttingDown());
}

// A missing object manager gives null, so callers treat a database that is not loaded like a
// missing folder.
dbFolder* coMemoryPools_FindFolder(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->GetRootFolder()->FindFolder(path) : nullptr;
}

// An object with the right name but another type gives null too, through the dynamic_cast.
const coInGamePoolConfiguration* coMemoryPools_FindConfiguration(const char* name)
{
    const dbFolder* folder = coMemoryPools_FindFolder(k_configurationFolder);
    return folder != nullptr ? dynamic_cast<const coInGamePoolConfiguration*>(folder->FindObject(name)) : nullptr;
}

// The six sizes of a record or of a sum, in megabytes.
struct coPoolTotals
{
    double main[3] = {};  // Win32, PS3, Xbox
    double vram[3] = {};

    void Add(const coMemoryPoolSettings& settings)
    {
        main[0] += settings.MainWin32;
        main[1] += settings.MainPS3;
        main[2] += settings.MainXbox;
        vram[0] += settings.VramWin32;
        vram[1] += settings.VramPS3;
        vram[2] += settings.VramXbox;
    }
    // Rounds to the nearest thousandth of a megabyte, which removes the noise of adding floats:
    // 12.3456 becomes 12346.1 before the floor, then 12.346.
    void Round()
    {
        for (int i = 0; i < 3; ++i)
        {
            main[i] = std::floor(main[i] / 0.001 + 0.5) * 0.001;
            vram[i] = std::floor(vram[i] / 0.001 + 0.5) * 0.001;
        }
    }
    // Takes the larger value platform by platform, so the result can belong to no single
    // configuration: main sizes (10, 8) and (6, 12) give (10, 12).
    void Maximise(const coPoolTotals& other)
    {
        for (int i = 0; i < 3; ++i)
        {
            main[i] = std::max(main[i], other.main[i]);
            vram[i] = std::max(vram[i], other.vram[i]);
        }
    }
    void Store(coMemoryPoolSettings* settings) const
    {
        settings->MainWin32 = float(main[0]);
        settings->MainPS3 = float(main[1]);
        settings->MainXbox = float(main[2]);
        settings->VramWin32 = float(vram[0]);
        settings->VramPS3 = float(vram[1]);
        settings->VramXbox = float(vram[2]);
    }
};

// The rounded sum of the settings of every kind of a configuration's stacks.
coPoolTotals coMemoryPools_SumConfiguration(const coInGamePoolConfiguration& configuration,
                                            const char* const* missionNames)
{
    coPoolTotals totals;
    for (const dbVector<coMemoryPoolType>* stack : {&configuration.FrontEndPoolStack, &configuration.InGamePoolStack})
    {
        for (coMemoryPoolType kind : *stack)
        {
            // A kind without a record adds nothing here; ApplyInGameConfiguration is what treats
            // it as an error. Records of the named missions take precedence over the default ones.
            if (const coMemoryPoolSettings* settings = coMemoryPools_GetSettings(kind, missionNames))
                totals.Add(*settings);
        }
    }
    totals.Round();
    return totals;
}

// Walks the same stacks and records as coMemoryPools_SumConfiguration, but adds up bookkeeping
// bytes instead of megabytes. The two must select records alike, or Game would get room for other
// pools than those counted.
uint32_t coMemoryPools_ConfigurationCost(const coInGamePoolConfiguration& configuration,
                                         const char* const* missionNames)
{
    uint32_t cost = 0;
    for (const dbVector<coMemoryPoolType>* stack : {&configuration.FrontEndPoolStack, &configuration.InGamePoolStack})
    {
        for (coMemoryPoolType kind : *stack)
        {
            if (const coMemoryPoolSettings* settings = coMemoryPools_GetSettings(kind, missionNames))
                cost += coMemoryPools_CarvingCost(*settings);
        }
    }
    return cost;
}

void coMemoryPools_LogMissionTotals(const coPoolTotals& mission, const coPoolTotals& game)
{
    // These lines list PS3 first while coPoolTotals stores Win32 first. The texts and both value
    // arrays must therefore keep one common order, or sizes appear under the wrong platform.
    static const char* const k_lines[6] = {
        "\tPS3 main: %7.3f vs %7.3f (%+7.3f)\n",    "\tPS3 VRAM: %7.3f vs %7.3f (%+7.3f)\n",
        "\tWin32 main: %7.3f vs %7.3f (%+7.3f)\n",  "\tWin32 VRAM: %7.3f vs %7.3f (%+7.3f)\n",
        "\tXbox360 main: %7.3f vs %7.3f (%+7.3f)\n", "\tXbox360 VRAM: %7.3f vs %7.3f (%+7.3f)\n"};
    const double missionValues[6] = {mission.main[1], mission.vram[1], mission.main[0],
                                     mission.vram[0], mission.main[2], mission.vram[2]};
    const double gameValues[6] = {game.main[1], game.vram[1], game.main[0], game.vram[0], game.main[2], game.vram[2]};
    for (int i = 0; i < 6; ++i)
        crLog_Info(k_lines[i], missionValues[i], gameValues[i], missionValues[i] - gameValues[i]);
}

// Compares the sizes of the three platforms, whichever one is running. The two epsilons together
// allow 2^-22 megabytes, a quarter of a byte, so rounding noise cannot reject a mission that fits
// exactly.
bool coMemoryPools_Fits(const coPoolTotals& mission, const coPoolTotals& game)
{
    const double epsilon = std::ldexp(1.0, -23);
    for (int i = 0; i < 3; ++i)
    {
        if (mission.main[i] - epsilon > game.main[i] + epsilon || mission.vram[i] - epsilon > game.vram[i] + epsilon)
            return false;
    }
    return true;
}

bool coMemoryPools_OnStack(const std::vector<int32_t>& stack, int32_t kind)
{
    for (int32_t entry : stack)
    {
        if (entry == kind)
            return true;
    }
    return false;
}

bool coMemoryPools_OnStack(const dbVector<coMemoryPoolType>& stack, int32_t kind)
{
    for (coMemoryPoolType entry : stack)
    {
        if (entry == kind)
            return true;
    }
    return false;
}

// The length of the part two stacks share; everything below it must match.
size_t coMemoryPools_KeptPart(const std::vector<int32_t>& current, const dbVector<coMemoryPoolType>& next,
                              const char* what, const char* currentName, const char* nextName)
{
    // Looks from the top of the shorter length for the highest position where both stacks agree.
    // With {5, 7, 9} and {5, 7, 8, 2}, position 2 differs and position 1 agrees, so 2 pools are
    // kept. An empty stack gives 0.
    const size_t n = std::min(current.size(), next.size());
    size_t kept = 0;
    for (size_t i = n; i > 0; --i)
    {
        if (current[i - 1] == next[i - 1])
        {
            kept = i;
            break;
        }
    }
    // A pool deep in the stack cannot be exchanged while those above it stay. {5, 7, 9} and {5, 6,
    // 9} agree at the top, so 3 would be kept, and the difference at position 1 is a fatal error.
    for (size_t i = 0; i < kept; ++i)
    {
        if (current[i] != next[i])
            crDebug_FatalError("%s pools at %i don't match, %s has %s but %s has %s", what, int(i), currentName,
                               coMemoryPoolType_GetName(current[i]), nextName, coMemoryPoolType_GetName(next[i]));
    }
    return kept;
}

// The value of "breakOnAllocation" for a pool: "<pool name>:<id>" whose name part begins the
// pool's name; -1 when the option does not name it.
int32_t coMemoryPools_BreakAllocationId(const char* poolName)
{
    // The name part only has to be a prefix: "Level:42" gives 42 for a pool "Level" and also for
    // "LevelMain". An empty name, an empty number, trailing characters, a negative number or one
    // beyond 31 bits gives -1.
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("breakOnAllocation") : nullptr;
    if (value == nullptr)
        return -1;
    const char* colon = strchr(value, ':');
    if (colon == nullptr || colon == value)
        return -1;
    const size_t length = size_t(colon - value);
    if (strncmp(value, poolName, length) != 0)
        return -1;
    char* end = nullptr;
    const long id = strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != '\0' || id < 0 || id > 0x7FFFFFFF)
        return -1;
    return int32_t(id);
}

// A tracked pool of class T carved out of parent, tracking started and its break id set.
template <class T>
memPool* coMemoryPools_CreateTracked(memPool* parent, const coMemoryPoolSettings& settings, uint32_t size,
                                     int32_t breakId)
{
    // Null when the parent cannot supply the pool; CreatePoolOfClass reports that.
    T* pool = parent->CreateSubPool<T>(settings.GetName(), size, int32_t(settings.MaxSubPools), 16);
    if (pool != nullptr)
    {
        pool->StartTracking(settings.Tracked);
        pool->SetBreakId(breakId);
    }
    return pool;
}

void coMemoryPools_LogConfigurationTotals(const char* name, const char* fixed, const coPoolTotals& totals)
{
    // The casts cut the megabytes instead of rounding them: 12.9 is printed as 12.
    crLog_Info("Memory pool totals for %s(%s): \tWin32:\t%u\tPS3:\t%u\tVRAM:\t%u\tXbox:\t%u\tVRAM:\t%u\n", name, fixed,
               unsigned(totals.main[0]), unsigned(totals.main[1]), unsigned(totals.vram[1]), unsigned(totals.main[2]),
               unsigned(totals.vram[2]));
}
}  // namespace

// ---------------------------------------------------------------------------

const coMemoryPoolSettings* coMemoryPools_GetSettings(int32_t kind, const char* const* missionNames)
{
    if (kind < 0 || kind >= coMemoryPoolType_Count)
        return nullptr;
    // Mission names are searched from the last to the first, so a later name overrides an earlier
    // one. With {"mp_default", "mp_x"}, a record in "mp_x" wins, then one in "mp_default", then
    // the table entry. A name without a folder is skipped.
    if (missionNames != nullptr)
    {
        // The list has no length of its own; it must end with a null pointer.
        size_t count = 0;
        while (missionNames[count] != nullptr)
            ++count;
        for (size_t i = count; i > 0; --i)
        {
            char path[256];
            crCStr_Format(path, sizeof(path), "system/memorypools/game/%s", missionNames[i - 1]);
            const dbFolder* folder = coMemoryPools_FindFolder(path);
            if (folder == nullptr)
                continue;
            for (uint32_t j = 0; j < folder->GetObjectCount(); ++j)
            {
                const coMemoryPoolSettings* settings = dynamic_cast<const coMemoryPoolSettings*>(folder->GetObjectAt(j));
                if (settings != nullptr && settings->Type == kind)
                    return settings;
            }
        }
    }
    return s_settings[kind];
}

// Gives an empty string, not null, for an unknown or unconfigured kind, so the result can be
// printed directly.
const char* coMemoryPools_GetSettingsName(int32_t kind)
{
    const coMemoryPoolSettings* settings = kind >= 0 && kind < coMemoryPoolType_Count ? s_settings[kind] : nullptr;
    return settings != nullptr ? settings->GetName() : "";
}

// Answers from the default record and not from the pools: it can be true before the pool is
// created or after it is destroyed.
bool coMemoryPools_HasMainPool(int32_t kind)
{
    const coMemoryPoolSettings* settings = coMemoryPools_GetSettings(kind, nullptr);
    return settings != nullptr && settings->GetMainSize() > 0;
}

bool coMemoryPools_HasVramPool(int32_t kind)
{
    const coMemoryPoolSettings* settings = coMemoryPools_GetSettings(kind, nullptr);
    return settings != nullptr && settings->GetVramSize() > 0;
}

bool coMemoryPools_HasLeaked()
{
    return s_leaked;
}

// Makes later leak reports log an error instead of stopping the program.
void coMemoryPools_SetTestRun(bool testRun)
{
    s_testRun = testRun;
}

void coMemoryPools_LogPoolStatistics(bool flush)
{
    if (flush)
        mem_FlushTrace();
    if (const coMemoryPools* pools = coMemoryPools::GetInstance())
    {
        for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
        {
            // Either pool of a kind may be absent, since each is created only when its size is
            // above zero.
            for (const memPool* pool : {pools->GetPool(kind), pools->GetVramPool(kind)})
            {
                if (pool != nullptr)
                    mem_LogPoolUsage(pool->GetIndex());
            }
        }
    }
    crLog_Info("Finished tracing pool statistics.\n");
}

void coMemoryPools_ValidatePools()
{
    if (const coMemoryPools* pools = coMemoryPools::GetInstance())
    {
        for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
        {
            for (const memPool* pool : {pools->GetPool(kind), pools->GetVramPool(kind)})
            {
                if (pool != nullptr)
                    mem_CheckPool(pool->GetIndex());
            }
        }
    }
}

// ---------------------------------------------------------------------------

coMemoryPools::coMemoryPools()
    : m_globalSettings(*coMemoryPoolSettings_GetStatic(0)), m_commonSettings(*coMemoryPoolSettings_GetStatic(1)),
      m_gameSettings(*coMemoryPoolSettings_GetStatic(2))
{
    // A set made after another starts from the start-up values again.
    coMemoryPoolSettings_ResetStatics();
    m_globalSettings.SetName("Global");
    m_commonSettings.SetName("Common");
    m_gameSettings.SetName("Game");
    // No kind should need a second entry on a stack, so this much room lets later switches assign
    // the stacks without allocating.
    m_frontEndStack.reserve(coMemoryPoolType_Count);
    m_inGameStack.reserve(coMemoryPoolType_Count);
    // Without a debug pool, records that ask for tracking get untracked pools instead.
    m_trackedPoolsPossible = memRoot::GetDebugPool() != nullptr;

    m_globalSettings.Type = coMemoryPoolType_Global;
    // 10 MB held the 32-bit game; this platform's pointers and the start-up WAD's front-end files
    // fill that before the save indicator's command buffer is made, and the front end's walk into
    // a mission left 12 MB too fragmented for a vehicle texture pack's 256 KB picture.
    m_globalSettings.MainWin32 = 14.0f;
    m_globalSettings.MainPS3 = 27.5f;
    m_globalSettings.MainXbox = 10.5f;
    m_globalSettings.VramWin32 = 0.0f;
    m_globalSettings.VramPS3 = 15.9f;
    m_globalSettings.VramXbox = 9.5f;
    // Common and Game get only their kind here; their sizes depend on database records and are set
    // in LoadConfigurations.
    m_commonSettings.Type = coMemoryPoolType_Common;
    m_gameSettings.Type = coMemoryPoolType_Game;

    // Empties the table, so that until LoadConfigurations runs only Global has a record.
    for (const coMemoryPoolSettings*& settings : s_settings)
        settings = nullptr;
    s_settings[coMemoryPoolType_Global] = &m_globalSettings;
    CreatePool(&m_globalSettings, memRoot::GetMainPool(), memRoot::GetVramPool());
}

// Works from the inside outwards: the configuration's pools inside Game, the pools inside Common,
// then Common and Game, and last Global.
coMemoryPools::~coMemoryPools()
{
    // An empty name means that no configuration was applied, so there are no stacks to destroy.
    if (!m_configurationName.empty())
    {
        crLog_Info("%i / %i at %s\n", int(m_frontEndStack.size()), int(m_inGameStack.size()),
                   m_configurationName.c_str());
        DestroyStacks(0, 0);
    }
    for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
    {
        // Pools inside Common are found by their parent, as no list of them is kept. The null
        // tests matter: the parent of a kind that was never created is null and would equal a
        // missing Common.
        const memPool* common = m_pools[coMemoryPoolType_Common];
        const memPool* vramCommon = m_vramPools[coMemoryPoolType_Common];
        if ((common != nullptr && m_parents[kind] == common) || (vramCommon != nullptr && m_vramParents[kind] == vramCommon))
            DestroyPool(kind);
    }
    DestroyPool(coMemoryPoolType_Common);
    DestroyPool(coMemoryPoolType_Game);
    // Global goes last, and only when nothing is left in it: blocks that outlive the pool set
    // (such as the log's) stay valid in the root pool.
    if (m_pools[coMemoryPoolType_Global] != nullptr &&
        m_pools[coMemoryPoolType_Global]->GetTotalCommit() <= m_baselines[coMemoryPoolType_Global])
        DestroyPool(coMemoryPoolType_Global);
    if (m_tracing)
        mem_StopTrace();
    // Lookups made after this point find no record instead of one belonging to the destroyed set.
    for (const coMemoryPoolSettings*& settings : s_settings)
        settings = nullptr;
    coMemoryPoolSettings_ResetStatics();
}

memPool* coMemoryPools::GetPool(int32_t kind) const
{
    return kind >= 0 && kind < coMemoryPoolType_Count ? m_pools[kind] : nullptr;
}

memPool* coMemoryPools::GetVramPool(int32_t kind) const
{
    return kind >= 0 && kind < coMemoryPoolType_Count ? m_vramPools[kind] : nullptr;
}

// Gives -1 when there is no pool set or the kind has no main pool.
int32_t coMemoryPools::GetPoolIndex(int32_t kind)
{
    const coMemoryPools* pools = GetInstance();
    const memPool* pool = pools != nullptr ? pools->GetPool(kind) : nullptr;
    return pool != nullptr ? pool->GetIndex() : -1;
}

// The bytes already committed in the main pool right after its creation; ReportNonEmpty counts
// only what lies above them.
size_t coMemoryPools::GetBaseline(int32_t kind) const
{
    return kind >= 0 && kind < coMemoryPoolType_Count ? m_baselines[kind] : 0;
}

// Makes the kind's pools current for main memory and VRAM. A kind without a main pool pushes
// nothing there, while one without VRAM pushes Global's VRAM pool. Each call needs a PopPool of
// the same kind, and that kind's pools must not be created or destroyed in between, or the pop
// would make a different choice than the push.
void coMemoryPools::PushPool(int32_t kind)
{
    const coMemoryPools* pools = GetInstance();
    if (pools == nullptr)
        return;
    if (const memPool* pool = pools->GetPool(kind))
        mem_PushPool(pool->GetIndex());
    const memPool* vram = pools->GetVramPool(kind);
    if (vram == nullptr)
        vram = pools->GetVramPool(coMemoryPoolType_Global);
    if (vram != nullptr)
        memVram_PushPool(vram->GetIndex());
}

// Pops only when the expected pool is on top. Otherwise it logs both names and leaves that stack
// as it is, so one unbalanced call does not remove a pool that someone else pushed.
void coMemoryPools::PopPool(int32_t kind)
{
    const coMemoryPools* pools = GetInstance();
    if (pools == nullptr)
        return;
    if (const memPool* pool = pools->GetPool(kind))
    {
        const int32_t current = mem_GetCurrentPool();
        if (current == pool->GetIndex())
            mem_PopPool();
        else
            crLog_Error("Found Memory pool %s when trying to pop %s", mem_GetPoolName(current),
                        mem_GetPoolName(pool->GetIndex()));
    }
    const memPool* vram = pools->GetVramPool(kind);
    if (vram == nullptr)
        vram = pools->GetVramPool(coMemoryPoolType_Global);
    if (vram != nullptr)
    {
        const int32_t current = memVram_GetCurrentPool();
        if (current == vram->GetIndex())
            memVram_PopPool();
        else
            crLog_Error("Found VRAM pool %s when trying to pop %s", mem_GetPoolName(current),
                        mem_GetPoolName(vram->GetIndex()));
    }
}

// Looks at main pools only. A current pool outside this set, such as the root pool, is a fatal
// error.
int32_t coMemoryPools::GetCurrentPoolType() const
{
    const int32_t current = mem_GetCurrentPool();
    for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
    {
        if (m_pools[kind] != nullptr && m_pools[kind]->GetIndex() == current)
            return kind;
    }
    crDebug_FatalError(
        "coMemoryPools::GetCurrentPoolType() couldn't find the current pool type - not sure how this is possible");
    return coMemoryPoolType_None;
}

// Pools are nested, so one address can log several lines: one inside a pool of Common is reported
// for that pool and for Common. The end of each range is exclusive.
void coMemoryPools::GetPoolTypeOfAddress(const void* address) const
{
    const char* at = static_cast<const char*>(address);
    for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
    {
        const memPool* pool = m_pools[kind];
        if (pool == nullptr)
            continue;
        const char* base = static_cast<const char*>(pool->GetBase());
        if (at >= base && at < base + pool->GetSize())
            crLog_Info("allocation %p is in pool type %i\n", address, kind);
    }
}

// Ignores case. A null name fails the loop condition at once and gives coMemoryPoolType_None.
int32_t coMemoryPools::GetPoolTypeByName(const char* name)
{
    for (int32_t kind = 0; name != nullptr && kind < coMemoryPoolType_Count; ++kind)
    {
        if (strcasecmp(name, coMemoryPoolType_GetName(kind)) == 0)
            return kind;
    }
    return coMemoryPoolType_None;
}

void coMemoryPools::GetLiveAllocations(int32_t kind) const
{
    const memPool* pool = GetPool(kind);
    if (pool == nullptr)
        return;
    // The static_casts are unchecked, so m_classes must name the class the pool was really created
    // with. Untracked pools are reported through the always-on tracking instead.
    switch (m_classes[kind])
    {
    case PoolClass_Tracked:
        static_cast<const coTrackedPool*>(pool)->ReportLeaks();
        break;
    case PoolClass_TrackedDoubleEnded:
        static_cast<const coTrackedDoubleEndedPool*>(pool)->ReportLeaks();
        break;
    default:
        memAlwaysOnTracking_ReportLeaks(pool->GetIndex());
        break;
    }
}

// Reports a pool whose commit is above its baseline: with a baseline of 4096 bytes, a commit of
// 4096 counts as empty and 4160 as a leak. Returns true when it reported one. The format must take
// exactly one string, the pool's name.
bool coMemoryPools::ReportNonEmpty(int32_t kind, bool vram, const char* format)
{
    const memPool* pool = vram ? m_vramPools[kind] : m_pools[kind];
    const size_t baseline = vram ? m_vramBaselines[kind] : m_baselines[kind];
    if (pool == nullptr || pool->GetTotalCommit() <= baseline)
        return false;
    s_leaked = true;
    mem_LogPoolUsage(pool->GetIndex());
    // Main pools only, because m_classes does not describe the VRAM pool of a kind.
    if (!vram)
        GetLiveAllocations(kind);
    mem_FlushTrace();
    if (coMemoryPools_IsLenient())
        crLog_Error(format, mem_GetPoolName(pool->GetIndex()));
    else
        crDebug_FatalError(format, mem_GetPoolName(pool->GetIndex()));
    return true;
}

void coMemoryPools::CheckPoolIsEmpty(int32_t kind)
{
    // Also keeps the kind in range: the lookup gives null outside it, while ReportNonEmpty indexes
    // its arrays unchecked.
    if (coMemoryPools_GetSettings(kind, nullptr) == nullptr)
        return;
    ReportNonEmpty(kind, false, "Pool %s is not empty\n");
}

// Needs an entry in s_settings; for a kind without one it does nothing, even if a pool exists. A
// non-empty pool is reported first and, if the report returns, destroyed all the same. Clearing
// the pointers lets the kind be created again and makes a second call harmless.
void coMemoryPools::DestroyPool(int32_t kind)
{
    if (kind < 0 || kind >= coMemoryPoolType_Count || s_settings[kind] == nullptr)
        return;
    if (m_pools[kind] != nullptr)
    {
        ReportNonEmpty(kind, false, "Trying to destroy non-empty pool %s\n");
        m_parents[kind]->DestroySubPool(m_pools[kind]);
        m_pools[kind] = nullptr;
        m_parents[kind] = nullptr;
        m_baselines[kind] = 0;
    }
    if (m_vramPools[kind] != nullptr)
    {
        ReportNonEmpty(kind, true, "Trying to destroy non-empty VRAM pool %s\n");
        m_vramParents[kind]->DestroySubPool(m_vramPools[kind]);
        m_vramPools[kind] = nullptr;
        m_vramParents[kind] = nullptr;
        m_vramBaselines[kind] = 0;
    }
}

void coMemoryPools::CreatePool(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent)
{
    CreatePoolOfClass(settings, parent, vramParent, false);
}

// Differs from CreatePool only in asking for a double-ended pool, which Game needs so that it can
// be filled from both ends.
void coMemoryPools::CreateSubPoolOfType(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent)
{
    CreatePoolOfClass(settings, parent, vramParent, true);
}

void coMemoryPools::CreatePoolOfClass(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent,
                                      bool doubleEnded)
{
    // The kind indexes the member arrays below, so a record without a valid one is refused here.
    const int32_t kind = settings->Type;
    if (kind < 0 || kind >= coMemoryPoolType_Count)
    {
        crLog_Error("coMemoryPools::CreatePool - %s has no pool kind (%d)\n", settings->GetName(), kind);
        return;
    }
    const char* name = settings->GetName();
    const uint32_t mainSize = settings->GetMainSize();
    const int32_t slots = int32_t(settings->MaxSubPools);
    // No parent or a size of zero means that the kind has no main pool, which is not an error.
    if (parent != nullptr && mainSize > 0)
    {
        // Storing a second pool over the first would lose the pointer that is needed to destroy
        // it.
        if (m_pools[kind] != nullptr)
            crDebug_FatalError("Trying to create an already-created memory pool of type %d - could be bad\n", kind);
        memPool* pool = nullptr;
        // Tracking needs both the record's wish and a debug pool. In each branch m_classes has to
        // be set to match the class created, since the leak report casts by it.
        if (settings->Tracked != 0 && m_trackedPoolsPossible)
        {
            const int32_t breakId = coMemoryPools_BreakAllocationId(name);
            if (doubleEnded)
            {
                pool = coMemoryPools_CreateTracked<coTrackedDoubleEndedPool>(parent, *settings, mainSize, breakId);
                m_classes[kind] = PoolClass_TrackedDoubleEnded;
            }
            else
            {
                pool = coMemoryPools_CreateTracked<coTrackedPool>(parent, *settings, mainSize, breakId);
                m_classes[kind] = PoolClass_Tracked;
            }
        }
        else if (doubleEnded)
        {
            pool = parent->CreateSubPool<memDoubleEndedPool34>(name, mainSize, slots, 16);
            m_classes[kind] = PoolClass_DoubleEnded;
        }
        else
        {
            pool = parent->CreateSubPool<memPool>(name, mainSize, slots, 16);
            m_classes[kind] = PoolClass_Plain;
        }
        if (pool == nullptr)
        {
            crDebug_FatalError("Could not create memory pool %s of %u bytes in %s\n", name, mainSize,
                               mem_GetPoolName(parent->GetIndex()));
            return;
        }
        m_pools[kind] = pool;
        m_parents[kind] = parent;
        // Read right after creation, so that what the pool itself has committed is not taken for a
        // leak later.
        m_baselines[kind] = pool->GetTotalCommit();
        // Fallback is only ever switched off here; a record that allows it leaves the pool's
        // setting untouched.
        if (!settings->MainCanFallback)
            mem_SetPoolFallbackAllowed(pool->GetIndex(), false);
    }

    const uint32_t vramSize = settings->GetVramSize();
    if (vramParent != nullptr && vramSize > 0)
    {
        char vramName[mem_PoolNameSize];
        // The prefix keeps the two pools of a record apart in logs: "Level" has the VRAM pool
        // "VRAM-Level".
        crCStr_Format(vramName, sizeof(vramName), "VRAM-%s", name);
        // The object and its slots come from Global.
        PushPool(coMemoryPoolType_Global);
        // The Tracked setting plays no part for VRAM: the choice is only between a double-ended
        // and a plain external pool.
        memPool* pool = doubleEnded ? static_cast<memPool*>(vramParent->CreateExternalSubPool<memDoubleEndedPool34>(
                                          vramName, vramSize, slots, 16))
                                    : vramParent->CreateExternalSubPool<memExternalSubPool>(vramName, vramSize, slots, 16);
        // Popped before the result is tested, so the pool stack is balanced on the failing path
        // too.
        PopPool(coMemoryPoolType_Global);
        if (pool == nullptr)
        {
            crDebug_FatalError("Could not create memory pool %s of %u bytes\n", vramName, vramSize);
            return;
        }
        m_vramPools[kind] = pool;
        m_vramParents[kind] = vramParent;
        m_vramBaselines[kind] = pool->GetTotalCommit();
        if (!settings->VramCanFallback)
            mem_SetPoolFallbackAllowed(pool->GetIndex(), false);
    }
}

// Call it after the object database is loaded and before the first ApplyInGameConfiguration.
// Common is sized, created and filled at once; Game is only created, at the largest size a
// configuration needs, and stays empty until one is applied. Global is the current pool
// throughout.
void coMemoryPools::LoadConfigurations()
{
    PushPool(coMemoryPoolType_Global);

    // Common: the sum of the records of "common", which it holds.
    coPoolTotals commonTotals;
    m_commonSettings.MaxSubPools = 0;
    // The records are remembered because their pools can be created only after Common itself,
    // whose size depends on all of them.
    std::vector<const coMemoryPoolSettings*> common;
    uint32_t commonCost = 0;
    if (const dbFolder* folder = coMemoryPools_FindFolder("system/memorypools/common"))
    {
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            const coMemoryPoolSettings* settings = dynamic_cast<const coMemoryPoolSettings*>(folder->GetObjectAt(i));
            // Skips objects of other types and records whose kind would index outside s_settings.
            if (settings == nullptr || settings->Type < 0 || settings->Type >= coMemoryPoolType_Count)
                continue;
            s_settings[settings->Type] = settings;
            commonTotals.Add(*settings);
            ++m_commonSettings.MaxSubPools;
            commonCost += coMemoryPools_CarvingCost(*settings);
            common.push_back(settings);
        }
    }
    commonTotals.Store(&m_commonSettings);
    // The fixed 1024 bytes, and room for the pools' bookkeeping and that of Common's own space.
    m_commonSettings.ExtraMainBytes = 0;
    m_commonSettings.ExtraMainBytes =
        int32_t(1024 + commonCost + memSpace_GetOverhead(m_commonSettings.GetMainSize() + commonCost + 1024));
    s_settings[coMemoryPoolType_Common] = &m_commonSettings;
    CreatePool(&m_commonSettings, memRoot::GetMainPool(), memRoot::GetVramPool());
    for (const coMemoryPoolSettings* settings : common)
        CreatePool(settings, m_pools[coMemoryPoolType_Common], m_vramPools[coMemoryPoolType_Common]);

    // Game: room for every configuration.
    m_gameSettings.MaxSubPools = 0;
    // The default records become the fallback that coMemoryPools_GetSettings returns when no
    // mission overrides a kind. Game gets one sub-pool slot for each of them.
    if (const dbFolder* folder = coMemoryPools_FindFolder("system/memorypools/game/default"))
    {
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            const coMemoryPoolSettings* settings = dynamic_cast<const coMemoryPoolSettings*>(folder->GetObjectAt(i));
            if (settings == nullptr || settings->Type < 0 || settings->Type >= coMemoryPoolType_Count)
                continue;
            s_settings[settings->Type] = settings;
            ++m_gameSettings.MaxSubPools;
        }
    }
    coPoolTotals game;
    uint32_t gameCost = 0;
    if (const dbFolder* folder = coMemoryPools_FindFolder(k_configurationFolder))
    {
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            const coInGamePoolConfiguration* configuration =
                dynamic_cast<const coInGamePoolConfiguration*>(folder->GetObjectAt(i));
            if (configuration == nullptr)
                continue;
            const char* fixed = configuration->FixedSubconfiguration.c_str();
            // A configuration with a fixed subconfiguration is measured with the records of that
            // folder; an empty name means the default records alone.
            const char* names[2] = {fixed, nullptr};
            const coPoolTotals totals = coMemoryPools_SumConfiguration(*configuration, fixed[0] != '\0' ? names : nullptr);
            coMemoryPools_LogConfigurationTotals(configuration->GetName(), fixed, totals);
            // The largest value is taken, not the sum, because only one configuration is applied
            // at a time. Size and bookkeeping cost are maximised separately and may come from
            // different configurations, which can only make Game larger.
            game.Maximise(totals);
            gameCost = std::max(gameCost, coMemoryPools_ConfigurationCost(*configuration, fixed[0] != '\0' ? names : nullptr));
        }
    }
    game.Store(&m_gameSettings);
    // The fixed 2048 bytes, and room for the bookkeeping of the largest configuration's pools.
    m_gameSettings.ExtraMainBytes = int32_t(2048 + gameCost);

    const coInGamePoolConfiguration* inLevel = coMemoryPools_FindConfiguration("InLevel");
    if (inLevel == nullptr)
        crDebug_FatalError("Couldn't find memory pool configuration 'InLevel'");
    const coInGamePoolConfiguration* networkInLevel = coMemoryPools_FindConfiguration("NetworkInLevel");
    if (networkInLevel == nullptr)
        crDebug_FatalError("Couldn't find memory pool configuration 'NetworkInLevel'");

    // Every mission must fit into the Game pool with its configuration.
    bool allFit = true;
    const bool traceAll = enEnvironment_HasOption("traceAllMissionTotals");
    if (const dbFolder* missions = coMemoryPools_FindFolder("system/memorypools/game");
        missions != nullptr && inLevel != nullptr && networkInLevel != nullptr)
    {
        for (const dbFolder* folder : missions->GetSubFolders())
        {
            const char* mission = folder->GetName();
            // These folders are not measured as missions. "default" already filled the table
            // above, and "mp_default" is the layer beneath each network mission below.
            if (strcasecmp(mission, "default") == 0 || strcasecmp(mission, "default_xbox_debug") == 0 ||
                strcasecmp(mission, "mp_default") == 0)
                continue;
            const bool network = strncasecmp(mission, "mp_", 3) == 0;
            // The mission comes last because the lookup starts at the end of the list: "mp_x"
            // overrides "mp_default", which overrides the default records.
            const char* networkNames[3] = {"mp_default", mission, nullptr};
            const char* names[2] = {mission, nullptr};
            const coInGamePoolConfiguration* configuration = network ? networkInLevel : inLevel;
            const coPoolTotals totals = coMemoryPools_SumConfiguration(*configuration, network ? networkNames : names);
            const bool fits = coMemoryPools_Fits(totals, game);
            if (!fits)
            {
                crLog_Error("Mission '%s' won't fit into memory with %s pool configuration!\n", mission,
                            configuration->GetName());
                allFit = false;
            }
            // Missions that fit are listed only when "traceAllMissionTotals" is given.
            if (!fits || traceAll)
            {
                crLog_Info("Pool totals for mission '%s' %s pool configuration follow:\n", mission,
                           configuration->GetName());
                coMemoryPools_LogMissionTotals(totals, game);
            }
        }
    }
    // Raised after the loop, so that each mission that does not fit has been logged by then.
    if (!allFit)
        crDebug_FatalError(
            "One or more missions have a pool configuration that won't fit into memory when in-game! Check output for "
            "details.");

    // Game comes last because its size is known only now. It needs the double-ended class:
    // SetGameAllocationEnd casts to it without a check.
    s_settings[coMemoryPoolType_Game] = &m_gameSettings;
    CreateSubPoolOfType(&m_gameSettings, memRoot::GetMainPool(), memRoot::GetVramPool());
    PopPool(coMemoryPoolType_Global);
}

// Destroys from the top of each stack down to the kept part, the reverse of the order of creation.
// With 4 pools and 2 kept, entries 3 and 2 go. The stack vectors are left as they are;
// ApplyInGameConfiguration assigns them afterwards.
void coMemoryPools::DestroyStacks(size_t keptFrontEnd, size_t keptInGame)
{
    for (size_t i = m_frontEndStack.size(); i > keptFrontEnd; --i)
        DestroyPool(m_frontEndStack[i - 1]);
    for (size_t i = m_inGameStack.size(); i > keptInGame; --i)
        DestroyPool(m_inGameStack[i - 1]);
}

// Chooses the end of Game, in main memory and VRAM, from which the next pools are carved.
void coMemoryPools::SetGameAllocationEnd(int32_t end)
{
    // Game is always a double-ended pool (tracked or not: both derive from it).
    for (memPool* pool : {m_pools[coMemoryPoolType_Game], m_vramPools[coMemoryPoolType_Game]})
    {
        if (pool != nullptr)
            static_cast<memDoubleEndedPool34*>(pool)->SetAllocationEnd(end);
    }
}

void coMemoryPools::ApplyInGameConfiguration(const char* name, const char* missionName, bool flag)
{
    // Wraps the single name in the null-terminated list the other overload expects; a null name
    // leaves just the default records.
    const char* names[2] = {missionName, nullptr};
    ApplyInGameConfiguration(name, missionName != nullptr ? names : nullptr, flag);
}

// Switches Game to another configuration: it finds the part both share, destroys the old pools
// above it, creates the new ones and records the new state. The steps depend on this order, as the
// comparison reads the old stacks and the new pools need the room of the old.
void coMemoryPools::ApplyInGameConfiguration(const char* name, const char* const* missionNames, bool)
{
    const coInGamePoolConfiguration* next = coMemoryPools_FindConfiguration(name);
    if (next == nullptr)
    {
        crDebug_FatalError("Failed to find in-game memory pool config %s", name);
        return;
    }
    // Only the configuration's name is compared, without regard to case; the same name with other
    // missions changes nothing.
    if (!m_configurationName.empty() && strcasecmp(m_configurationName.c_str(), name) == 0)
        return;

    // A pool traced over its lifetime: does it leave or enter with this switch?
    int32_t traced = coMemoryPoolType_None;
    if (const enEnvironment* environment = enEnvironment_GetInstance())
    {
        if (const char* tracedName = environment->GetOptionValue("tracePoolOverLifetime"))
            traced = GetPoolTypeByName(tracedName);
    }
    bool tracedLeaves = false;
    bool tracedEnters = false;
    if (traced != coMemoryPoolType_None)
    {
        // The two stacks count as one here: a pool that is in both configurations neither leaves
        // nor enters, even if it moved from one stack to the other.
        const bool onCurrent = coMemoryPools_OnStack(m_frontEndStack, traced) || coMemoryPools_OnStack(m_inGameStack, traced);
        const bool onNext =
            coMemoryPools_OnStack(next->FrontEndPoolStack, traced) || coMemoryPools_OnStack(next->InGamePoolStack, traced);
        tracedLeaves = onCurrent && !onNext;
        tracedEnters = onNext && !onCurrent;
    }

    const bool current = !m_configurationName.empty();
    // Tracing stops before any pool is destroyed. m_tracing also covers a trace that the option
    // started at an earlier switch.
    if (current && (m_tracing || tracedLeaves))
    {
        if (s_testRun)
            crLog_Error("Memory pool configuration %s has tracing enabled\n", m_configurationName.c_str());
        mem_StopTrace();
        crLog_Info("Stopped tracing memory pools.\n");
    }

    // For the first configuration the current stacks are empty, so both kept parts are 0 and
    // everything is created.
    const size_t keptFrontEnd = coMemoryPools_KeptPart(m_frontEndStack, next->FrontEndPoolStack, "Front end",
                                                       m_configurationName.c_str(), name);
    const size_t keptInGame =
        coMemoryPools_KeptPart(m_inGameStack, next->InGamePoolStack, "In game", m_configurationName.c_str(), name);
    if (current)
        DestroyStacks(keptFrontEnd, keptInGame);

    // One stack of the new configuration, how many of its lowest pools stay, and the end of Game
    // it grows from.
    struct Part
    {
        const dbVector<coMemoryPoolType>* stack;
        size_t kept;
        int32_t end;
    };
    // The front end grows from the bottom of Game and the in-game pools from the top, so one stack
    // can change its upper pools without moving the other.
    const Part parts[2] = {{&next->FrontEndPoolStack, keptFrontEnd, memDoubleEndedPool34::kBottom},
                           {&next->InGamePoolStack, keptInGame, memDoubleEndedPool34::kTop}};
    for (const Part& part : parts)
    {
        SetGameAllocationEnd(part.end);
        // Starts above the kept part. Kept pools retain the size they were created with, whatever
        // the new mission's records say.
        for (size_t i = part.kept; i < part.stack->size(); ++i)
        {
            const int32_t kind = (*part.stack)[i];
            const coMemoryPoolSettings* settings = coMemoryPools_GetSettings(kind, missionNames);
            if (settings == nullptr)
            {
                crDebug_FatalError("Memory pool config %s referring to non-configured pool type %i", name, kind);
                continue;
            }
            // The mission's record sizes the pool; the settings table names it for destruction.
            if (s_settings[kind] == nullptr)
                s_settings[kind] = settings;
            CreatePool(settings, m_pools[coMemoryPoolType_Game], m_vramPools[coMemoryPoolType_Game]);
        }
    }
    // Left at the bottom, so that what is carved from Game later does not land at the in-game end.
    SetGameAllocationEnd(memDoubleEndedPool34::kBottom);

    // Recorded only once the pools exist. The name and the stacks are copies, which the next
    // switch and the destructor use to find what to destroy.
    m_configurationName = name;
    m_frontEndStack.assign(next->FrontEndPoolStack.begin(), next->FrontEndPoolStack.end());
    m_inGameStack.assign(next->InGamePoolStack.begin(), next->InGamePoolStack.end());
    m_tracing = next->TraceAllocations;
    if (m_tracing || tracedEnters)
    {
        mem_StartTrace();
        // A pool named by the option goes before the configuration's own TraceSinglePool. An empty
        // name sets no single pool for the trace.
        const char* pool = tracedEnters ? coMemoryPoolType_GetName(traced) : next->TraceSinglePool.c_str();
        if (pool[0] != '\0')
        {
            mem_SetTracePool(pool);
            crLog_Info("Memory pool tracing started on pool %s.\n", pool);
        }
        else
        {
            crLog_Info("Memory pool tracing started.\n");
        }
        // Also set when only the option started the trace, so that the next switch or the
        // destructor stops it.
        m_tracing = true;
    }
}
