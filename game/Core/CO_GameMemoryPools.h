#pragma once
// The game's pool set: one pool per pool kind, carved out of the root pools. Global exists from
// construction; the common pools and the Game pool come from the system database; the front-end
// and mission pools come and go with the pool configuration the game is in.

#include <cstdint>
#include <vector>

#include "Core/CO_MemoryPoolTypes.h"
#include "Utility/CR_Singleton.h"

class memPool;
class dbFolder;

class coMemoryPools : public crSingleton<coMemoryPools>
{
public:
    coMemoryPools();
    ~coMemoryPools() override;

    memPool* GetPool(int32_t kind) const;
    memPool* GetVramPool(int32_t kind) const;
    // The pool-table index of the kind's pool; -1 when there is no pool set or no such pool.
    static int32_t GetPoolIndex(int32_t kind);
    // Makes the kind's pool (and its video-memory pool, or the default one) current on this thread.
    static void PushPool(int32_t kind);
    // Pops what PushPool pushed; a pool that is not current is reported and left alone.
    static void PopPool(int32_t kind);

    int32_t GetCurrentPoolType() const;
    void GetPoolTypeOfAddress(const void* address) const;
    static int32_t GetPoolTypeByName(const char* name);
    void GetLiveAllocations(int32_t kind) const;
    void CheckPoolIsEmpty(int32_t kind);
    void DestroyPool(int32_t kind);
    size_t GetBaseline(int32_t kind) const;

    // Reads "system/memorypools": the common pools, the Game pool and the fit of every mission.
    void LoadConfigurations();
    // Switches to the named configuration; missionNames is null-terminated (null: none).
    void ApplyInGameConfiguration(const char* name, const char* const* missionNames, bool flag);
    void ApplyInGameConfiguration(const char* name, const char* missionName, bool flag);

    void CreatePool(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent);
    // The same with double-ended pools.
    void CreateSubPoolOfType(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent);

    const char* GetConfigurationName() const { return m_configurationName.c_str(); }
    const std::vector<int32_t>& GetFrontEndStack() const { return m_frontEndStack; }
    const std::vector<int32_t>& GetInGameStack() const { return m_inGameStack; }
    bool IsTracing() const { return m_tracing; }

private:
    enum PoolClass : uint8_t
    {
        PoolClass_Plain,
        PoolClass_Tracked,
        PoolClass_DoubleEnded,
        PoolClass_TrackedDoubleEnded,
    };

    void CreatePoolOfClass(const coMemoryPoolSettings* settings, memPool* parent, memPool* vramParent,
                           bool doubleEnded);
    // Checks a pool against its baseline before it goes; true when it holds more.
    bool ReportNonEmpty(int32_t kind, bool vram, const char* format);
    void DestroyStacks(size_t keptFrontEnd, size_t keptInGame);
    void SetGameAllocationEnd(int32_t end);

    bool m_trackedPoolsPossible = false;
    memPool* m_pools[coMemoryPoolType_Count] = {};
    memPool* m_vramPools[coMemoryPoolType_Count] = {};
    memPool* m_parents[coMemoryPoolType_Count] = {};
    memPool* m_vramParents[coMemoryPoolType_Count] = {};
    size_t m_baselines[coMemoryPoolType_Count] = {};
    size_t m_vramBaselines[coMemoryPoolType_Count] = {};
    PoolClass m_classes[coMemoryPoolType_Count] = {};
    crString m_configurationName;
    std::vector<int32_t> m_frontEndStack;
    std::vector<int32_t> m_inGameStack;
    bool m_tracing = false;

    // The start-up records the set-up fills (coMemoryPoolSettings_GetStatic 0, 1, 2).
    coMemoryPoolSettings& m_globalSettings;
    coMemoryPoolSettings& m_commonSettings;
    coMemoryPoolSettings& m_gameSettings;
};

// The settings of a kind: the last mission folder (of the null-terminated list) that has a record
// of that kind, else the settings table's entry.
const coMemoryPoolSettings* coMemoryPools_GetSettings(int32_t kind, const char* const* missionNames);
const char* coMemoryPools_GetSettingsName(int32_t kind);
bool coMemoryPools_HasMainPool(int32_t kind);
bool coMemoryPools_HasVramPool(int32_t kind);
void coMemoryPools_LogPoolStatistics(bool flush);
void coMemoryPools_ValidatePools();

// Set when a pool was destroyed or checked while it still held memory.
bool coMemoryPools_HasLeaked();
// During a test run non-empty pools are errors rather than fatal.
void coMemoryPools_SetTestRun(bool testRun);

// Holds a kind pushed for the rest of a block: pushed at construction, popped at destruction.
class coMemoryPoolScope
{
public:
    explicit coMemoryPoolScope(int32_t kind) : m_kind(kind) { coMemoryPools::PushPool(kind); }
    ~coMemoryPoolScope() { coMemoryPools::PopPool(m_kind); }
    coMemoryPoolScope(const coMemoryPoolScope&) = delete;
    coMemoryPoolScope& operator=(const coMemoryPoolScope&) = delete;
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};
