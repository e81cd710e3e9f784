/*
 * Weapon specs, weapon groups and single weapons are held in flat arrays that are built in one
 * step and updated every frame. The constructor reads the specs from the weapons folder; the Add
 * calls then queue entries and return indices, and Initialise turns the queues into objects,
 * groups before weapons. Those indices select the built objects until Clear drops everything.
 * Update processes the projectile pool, refreshes the cached active bytes when a change flag is
 * set, then steps groups and fires guns, while PrepareJobs and AddJobs hand slices of the same
 * arrays to worker jobs. Turrets and flak launchers live in blocks made by factories, which must
 * be installed before the system is constructed.
 */
#include "WeaponSystem/WS_WeaponSystem.h"
#include "AI/Network/AI_NetworkMatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Job/JOB_Batch.h"
#include "Metagame/State/ME_GameState.h"
#include "Profiling/CR_Profiler.h"
#include "String/CR_String.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_BattleCannonWeapon.h"
#include "WeaponSystem/WS_FlakLauncherWeapon.h"
#include "WeaponSystem/WS_LauncherGroups.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr uint32_t kWeaponSystemTurretPropertiesConstant = 58;
// Network game modifier that takes overheating away.
constexpr int32_t kNoOverheatModifier = 10;
// Relaxed atomics are enough for this counter because no other data is published through it; only
// the total matters.
std::atomic<uint64_t> s_turretUpdates{0};
// One default row, kept for the whole run: a registered constant may outlive any one mission.
wsTurretProperties s_turretRows[1];

const char* const kWeaponsFolder = "global/weapons";

// Read by the wsWeaponSystem constructor. A slot left null gives a system without that block,
// which is why each use of m_blocks tests the pointer first.
wsGroupBlockFactory s_blockFactories[wsGroupBlock_Count] = {};

// Builds an array of n objects in their default state, then constructs element i from entry i.
template <typename T, typename Entry, typename Make>
T* BuildArray(const std::vector<Entry>& entries, Make make)
{
    // No entries gives null rather than an empty array. The callers pair the pointer with a count
    // taken from the same list, so a null array goes with a count of 0 and is never indexed.
    if (entries.empty())
        return nullptr;
    // Array new can't pass different arguments to each element, so T needs a default constructor
    // and the real arguments arrive in the loop below. Keeping a single array allocation lets the
    // owner release it with a plain delete[].
    T* array = new T[entries.size()];
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The default object has to be destroyed before another is constructed in the same
        // storage, or whatever it acquired would never be released. Element i always comes from
        // entry i, which keeps the index returned at registration valid for the built array.
        array[i].~T();
        make(&array[i], entries[i]);
    }
    return array;
}

// Looks the folder up afresh on each call and returns null when the object manager, its root or
// the folder is absent. Callers treat null as having no weapons.
dbFolder* WeaponsFolder()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    return root != nullptr ? root->FindFolder(kWeaponsFolder) : nullptr;
}

// Truncates to fit and always terminates: with size 4, "Rocket" becomes "Roc" plus the terminator.
// A null text is copied as an empty one. The size must be at least 1, since size - 1 would wrap
// around at 0.
void CopyText(char* out, size_t size, const char* text)
{
    std::strncpy(out, text != nullptr ? text : "", size - 1);
    out[size - 1] = 0;
}

// A profile scope: the profiler keeps the name stack per thread.
struct ProfileScope
{
    // The enabled state is read once and kept in m_on, so the destructor ends a scope only if this
    // constructor began one. Asking again at the end could unbalance the name stack if profiling
    // were switched during the scope.
    explicit ProfileScope(const char* name) : m_on(crExecutionProfiling_IsEnabled())
    {
        if (m_on)
            crExecutionProfiling_Begin(name);
    }
    ~ProfileScope()
    {
        if (m_on)
            crExecutionProfiling_End();
    }
    bool m_on;
};

// With no game state object the answer is false, so callers fall back to single player rules.
bool NetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}
} // namespace

void wsWeaponSpec_Reset(wsWeaponSpec* spec)
{
    std::memset(static_cast<void*>(spec), 0, sizeof(*spec));
    // An index of -1 marks a record that has not been filled. Filled records are numbered from 1,
    // so neither -1 nor 0 comes from loading.
    spec->index = -1;
}

void wsWeaponSpec_Fill(wsWeaponSpec* spec, const wsWeaponSpecProxy& proxy, int32_t index)
{
    // Clearing first leaves no values from an earlier fill in members that are not assigned below.
    wsWeaponSpec_Reset(spec);
    CopyText(spec->name, sizeof(spec->name), proxy.GetName());
    spec->index = index;
    spec->Type = int32_t(proxy.Type);
    spec->ActiveProjectileLimit = proxy.ActiveProjectileLimit;
    spec->DamageRange = proxy.DamageRange;
    spec->VisualRange = proxy.VisualRange;
    spec->DamageStartFalloffDistance = proxy.DamageStartFalloffDistance;
    spec->ProjectileSpeed = proxy.ProjectileSpeed;
    spec->OverheatThreshold = proxy.OverheatThreshold;
    spec->OverheatRateOfFire = proxy.OverheatRateOfFire;
    spec->HeatUpRate = proxy.HeatUpRate;
    spec->CoolDownRate = proxy.CoolDownRate;
    spec->RateOfFire = proxy.RateOfFire;
    spec->AceKillRateOfFire = proxy.AceKillRateOfFire;
    spec->Damage = proxy.Damage;
    spec->ExplosiveDamage = proxy.ExplosiveDamage;
    spec->HitZoneDamage = proxy.HitZoneDamage;
    spec->Gravity = proxy.Gravity;
    spec->AmmoCount = proxy.AmmoCount;
    spec->ReloadTime = proxy.ReloadTime;
    spec->RechargeTime = proxy.RechargeTime;
    spec->ExplosionDamageRadius = proxy.ExplosionDamageRadius;
    // The model names are copied into fixed arrays inside the record, so the record does not
    // depend on the proxy's strings staying alive. Names longer than the array are cut short.
    CopyText(spec->VisualModel, sizeof(spec->VisualModel), proxy.VisualModel.c_str());
    CopyText(spec->VisualModelOnPlane, sizeof(spec->VisualModelOnPlane), proxy.VisualModelOnPlane.c_str());
    spec->SoundWeaponType = proxy.SoundWeaponType;
}

// The pool is given the effect list as soon as both exist and uses it from then on, which fixes
// the order of deletion in the destructor. Blocks are created here but stay unbuilt until
// Initialise.
wsWeaponSystem::wsWeaponSystem()
{
    LoadWeaponSpecs();
    m_pool = new wsProjectilePool();
    m_effects = new wsProjectileEffectList();
    m_pool->SetEffectList(m_effects);
    for (int32_t kind = 0; kind < wsGroupBlock_Count; ++kind)
        if (s_blockFactories[kind] != nullptr)
            m_blocks[kind] = s_blockFactories[kind]();
}

// Installing a factory affects only systems constructed afterwards, because the table is read in
// the constructor. A second install for the same kind replaces the first, and a kind out of range
// is ignored.
void wsWeaponSystem_InstallGroupBlock(wsGroupBlockKind kind, wsGroupBlockFactory factory)
{
    if (kind >= 0 && kind < wsGroupBlock_Count)
        s_blockFactories[kind] = factory;
}

wsWeaponSystem::~wsWeaponSystem()
{
    WaitForJobs();
    Clear();
    // Sounds were registered by the address of each spec, so they have to be unregistered while
    // the array still exists.
    for (int32_t i = 0; i < m_specCount; ++i)
        aiSound_UnregisterWeaponSpecSounds(&m_specs[i]);
    if (m_pool != nullptr)
        m_pool->WaitForJobs();
    // The pool goes before the effect list because it was given a pointer to that list in the
    // constructor.
    delete m_pool;
    m_pool = nullptr;
    delete m_effects;
    m_effects = nullptr;
    // Proxies must not keep pointing at freed records.
    if (dbFolder* folder = WeaponsFolder())
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            dbNamedObject* object = folder->GetObjectAt(i);
            if (object != nullptr && object->GetObjectType() == wsWeaponSpecProxy::GetStaticObjectType())
            {
                auto* proxy = static_cast<wsWeaponSpecProxy*>(object);
                // The range test clears only proxies that point into this system's own array. A
                // proxy that has been pointed at another system's record since then keeps its
                // value.
                if (proxy->spec >= m_specs && proxy->spec < m_specs + m_specCount)
                    proxy->spec = nullptr;
            }
        }
    delete[] m_specs;
}

void wsWeaponSystem::LoadWeaponSpecs()
{
    dbFolder* folder = WeaponsFolder();
    if (folder == nullptr)
        return;
    dbObjectType* proxyType = wsWeaponSpecProxy::GetStaticObjectType();
    int32_t count = 0;
    // The first pass only counts. The array must have its final size before any proxy is linked,
    // because proxies and sound registration hold addresses inside it, and growing it later would
    // move the records.
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        if (object != nullptr && object->GetObjectType() == proxyType)
            ++count;
    }
    if (count == 0)
        return;
    m_specs = new wsWeaponSpec[size_t(count)];
    for (int32_t i = 0; i < count; ++i)
        wsWeaponSpec_Reset(&m_specs[i]);
    const meGameState* state = meGameState::GetInstance();
    const bool soundOn = state != nullptr && state->IsSoundEnabled();
    // The second pass applies the same filter as the first, so the two agree on the number of
    // records. The extra bound on m_specCount keeps writes inside the array even if the folder
    // yields more matches this time.
    for (uint32_t i = 0; i < folder->GetObjectCount() && m_specCount < count; ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        if (object == nullptr || object->GetObjectType() != proxyType)
            continue;
        auto* proxy = static_cast<wsWeaponSpecProxy*>(object);
        wsWeaponSpec* spec = &m_specs[m_specCount];
        // The stored index is one more than the array position: the first proxy fills m_specs[0]
        // and gets index 1. Code that goes from a spec's index back to the array has to subtract
        // 1.
        wsWeaponSpec_Fill(spec, *proxy, m_specCount + 1);
        ++m_specCount;
        proxy->spec = spec;
        if (soundOn)
            aiSound_RegisterWeaponSpecSounds(spec);
        // Reports a data mismatch but still keeps the spec. A radius of 20 with an explosive
        // damage of 0 logs the warning; a radius of 0 with no explosive damage does not.
        if (spec->ExplosiveDamage == 0.0f && spec->ExplosionDamageRadius > 0.0f)
            crLog_Warning("WeaponSpec for %s had an explosion damage radius, but does no explosive damage.\n",
                          spec->name);
    }
}

// Matches when the spec's name contains the text, and the first hit in load order wins. If
// "RocketHeavy" was loaded before "Rocket", asking for "Rocket" returns "RocketHeavy". Use
// FindWeaponSpecProxy when the exact name matters.
const wsWeaponSpec* wsWeaponSystem::FindWeaponSpec(const char* text) const
{
    const crString wanted(text != nullptr ? text : "");
    for (int32_t i = 0; i < m_specCount; ++i)
        if (crString(m_specs[i].name).Contains(wanted))
            return &m_specs[i];
    return nullptr;
}

// Needs the whole name with matching case, and searches the database folder rather than the loaded
// records. It therefore does not depend on m_specs. The first of several equal names is returned.
const wsWeaponSpecProxy* wsWeaponSystem::FindWeaponSpecProxy(const char* name)
{
    dbFolder* folder = WeaponsFolder();
    if (folder == nullptr || name == nullptr)
        return nullptr;
    dbObjectType* proxyType = wsWeaponSpecProxy::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        if (object != nullptr && object->GetObjectType() == proxyType && std::strcmp(object->GetName(), name) == 0)
            return static_cast<const wsWeaponSpecProxy*>(object);
    }
    return nullptr;
}

// --- registration ---------------------------------------------------------------------------

int32_t wsWeaponSystem::AddMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
{
    // Only the pointer to the properties is queued, so they must stay alive until Initialise
    // passes them to the group's constructor. The result is the group's index in the built array:
    // the first call returns 0, the second 1.
    m_machineGunGroupEntries.push_back({properties, entity, role});
    return int32_t(m_machineGunGroupEntries.size()) - 1;
}

int32_t wsWeaponSystem::AddRocketLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
{
    m_rocketLauncherEntries.push_back({properties, entity, role});
    return int32_t(m_rocketLauncherEntries.size()) - 1;
}

int32_t wsWeaponSystem::AddBombLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
{
    m_bombLauncherEntries.push_back({properties, entity, role});
    return int32_t(m_bombLauncherEntries.size()) - 1;
}

int32_t wsWeaponSystem::AddFlakLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
{
    // Unlike the other launchers, these entries are not built here. The flak launcher block is
    // given the whole system in Initialise and provides the groups that GetFlakLauncher returns.
    m_flakLauncherEntries.push_back({properties, entity, role});
    return int32_t(m_flakLauncherEntries.size()) - 1;
}

int32_t wsWeaponSystem::AddMachineGunWeapon(const wsWeaponSpec* spec, float timingOffset, int32_t player,
                                            int32_t entity, int32_t role)
{
    // Machine guns have their own entry type because they also carry a timing offset and a player
    // flag. The flag is stored as an integer, and BuildWeapons treats any non-zero value as true.
    m_machineGunEntries.push_back({spec, timingOffset, player, entity, role});
    return int32_t(m_machineGunEntries.size()) - 1;
}

namespace
{
int32_t AddEntry(std::vector<wsWeaponSystem::WeaponEntry>& entries, const wsWeaponSpec* spec, int32_t entity,
                 int32_t role)
{
    entries.push_back({spec, entity, role});
    return int32_t(entries.size()) - 1;
}
} // namespace

int32_t wsWeaponSystem::AddFlakWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role)
{
    return AddEntry(m_weaponEntries[wsWeaponKind_Flak], spec, entity, role);
}

int32_t wsWeaponSystem::AddRocketWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role)
{
    return AddEntry(m_weaponEntries[wsWeaponKind_Rocket], spec, entity, role);
}

int32_t wsWeaponSystem::AddBombWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role)
{
    return AddEntry(m_weaponEntries[wsWeaponKind_Bomb], spec, entity, role);
}

int32_t wsWeaponSystem::AddBattleCannonWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role)
{
    return AddEntry(m_weaponEntries[wsWeaponKind_BattleCannon], spec, entity, role);
}

// --- life cycle ------------------------------------------------------------------------------

void wsWeaponSystem::Initialise()
{
    // The arrays below are assigned without releasing earlier ones, so Clear has to run between
    // two calls. Registration has to be finished beforehand too, except for the weapons that the
    // group constructors add during the build.
    WaitForJobs();
    // Groups first: their constructors register the weapons.
    if (m_blocks[wsGroupBlock_Turrets])
        m_blocks[wsGroupBlock_Turrets]->Build(*this);
    m_machineGunGroupCount = int32_t(m_machineGunGroupEntries.size());
    m_machineGunGroups = BuildArray<aiMachineGunGroup>(
        m_machineGunGroupEntries, [](aiMachineGunGroup* group, const GroupEntry& entry)
        { ::new (group) aiMachineGunGroup(entry.properties, entry.entity, entry.role); });
    // The extra element avoids a zero-length array, and the trailing parentheses set every byte to
    // 0. All groups therefore start inactive until RefreshGroups has asked them.
    m_machineGunGroupActive = new uint8_t[size_t(m_machineGunGroupCount) + 1]();
    m_rocketLauncherCount = int32_t(m_rocketLauncherEntries.size());
    m_rocketLaunchers = BuildArray<aiRocketLauncher>(
        m_rocketLauncherEntries, [](aiRocketLauncher* group, const GroupEntry& entry)
        { ::new (group) aiRocketLauncher(entry.properties, entry.entity, entry.role); });
    m_rocketLauncherActive = new uint8_t[size_t(m_rocketLauncherCount) + 1]();
    m_bombLauncherCount = int32_t(m_bombLauncherEntries.size());
    m_bombLaunchers = BuildArray<aiBombLauncher>(
        m_bombLauncherEntries, [](aiBombLauncher* group, const GroupEntry& entry)
        { ::new (group) aiBombLauncher(entry.properties, entry.entity, entry.role); });
    m_bombLauncherActive = new uint8_t[size_t(m_bombLauncherCount) + 1]();
    if (m_blocks[wsGroupBlock_FlakLaunchers])
        m_blocks[wsGroupBlock_FlakLaunchers]->Build(*this);

    // Must follow every group build above, since the array sizes are fixed here. A weapon
    // registered after this point would receive a handle that is beyond the count, and its lookup
    // would return null.
    BuildWeapons();

    // Groups get this second step because their weapons did not exist while their constructors
    // ran: GetRocketWeapon and its siblings can resolve a handle only after BuildWeapons has set
    // the counts.
    for (int32_t i = 0; i < m_machineGunGroupCount; ++i)
        m_machineGunGroups[i].Initialise();
    for (int32_t i = 0; i < m_rocketLauncherCount; ++i)
        m_rocketLaunchers[i].Initialise();
    if (m_blocks[wsGroupBlock_FlakLaunchers])
        m_blocks[wsGroupBlock_FlakLaunchers]->Initialise();
    for (int32_t i = 0; i < m_bombLauncherCount; ++i)
        m_bombLaunchers[i].Initialise();
    if (m_blocks[wsGroupBlock_Turrets])
        m_blocks[wsGroupBlock_Turrets]->Initialise();
    // Raising both flags makes the next Update fill the active bytes. They were just zeroed, so
    // without this the new groups would be skipped until something else reported a change.
    weaponGroupsChanged = 1;
    turretGroupsChanged = 1;
}

void wsWeaponSystem::BuildWeapons()
{
    m_machineGunCount = int32_t(m_machineGunEntries.size());
    m_machineGuns = BuildArray<wsMachineGunWeapon>(
        m_machineGunEntries, [](wsMachineGunWeapon* weapon, const MachineGunEntry& entry)
        { ::new (weapon) wsMachineGunWeapon(entry.spec, entry.timingOffset, entry.player != 0, entry.entity, entry.role); });
    m_machineGunActive = new uint8_t[size_t(m_machineGunCount) + 1]();
    m_machineGunFired = new uint8_t[size_t(m_machineGunCount) + 1]();

    m_flakWeapons = BuildArray<wsFlakLauncherWeapon>(
        m_weaponEntries[wsWeaponKind_Flak], [](wsFlakLauncherWeapon* weapon, const WeaponEntry& entry)
        { ::new (weapon) wsFlakLauncherWeapon(entry.spec, entry.entity, entry.role); });
    m_rocketWeapons = BuildArray<wsRocketLauncherWeapon>(
        m_weaponEntries[wsWeaponKind_Rocket], [](wsRocketLauncherWeapon* weapon, const WeaponEntry& entry)
        { ::new (weapon) wsRocketLauncherWeapon(entry.spec, entry.entity, entry.role); });
    m_bombWeapons = BuildArray<wsBombLauncherWeapon>(
        m_weaponEntries[wsWeaponKind_Bomb], [](wsBombLauncherWeapon* weapon, const WeaponEntry& entry)
        { ::new (weapon) wsBombLauncherWeapon(entry.spec, entry.entity, entry.role); });
    m_battleCannons = BuildArray<wsBattleCannonWeapon>(
        m_weaponEntries[wsWeaponKind_BattleCannon], [](wsBattleCannonWeapon* weapon, const WeaponEntry& entry)
        { ::new (weapon) wsBattleCannonWeapon(entry.spec, entry.entity, entry.role); });
    // Starts at flak because machine guns keep a separate count and separate active bytes, which
    // were set above.
    for (int32_t kind = wsWeaponKind_Flak; kind < wsWeaponKind_Count; ++kind)
    {
        m_weaponCounts[kind] = int32_t(m_weaponEntries[kind].size());
        m_weaponActive[kind] = new uint8_t[size_t(m_weaponCounts[kind]) + 1]();
    }
}

void wsWeaponSystem::FreeWeapons()
{
    delete[] m_machineGuns;
    m_machineGuns = nullptr;
    delete[] m_machineGunActive;
    m_machineGunActive = nullptr;
    delete[] m_machineGunFired;
    m_machineGunFired = nullptr;
    m_machineGunCount = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // It also restarts the numbering, so the next registered gun gets handle 0.
    std::vector<MachineGunEntry>().swap(m_machineGunEntries);
    delete[] m_flakWeapons;
    m_flakWeapons = nullptr;
    delete[] m_rocketWeapons;
    m_rocketWeapons = nullptr;
    delete[] m_bombWeapons;
    m_bombWeapons = nullptr;
    delete[] m_battleCannons;
    m_battleCannons = nullptr;
    for (int32_t kind = 0; kind < wsWeaponKind_Count; ++kind)
    {
        delete[] m_weaponActive[kind];
        m_weaponActive[kind] = nullptr;
        m_weaponCounts[kind] = 0;
        std::vector<WeaponEntry>().swap(m_weaponEntries[kind]);
    }
}

// Groups are released before the weapons they registered, so no group outlives its weapons. Specs,
// pool, effects and the block objects stay, which allows a new round of registration and
// Initialise. Every index and handle given out earlier is invalid afterwards.
void wsWeaponSystem::Clear()
{
    WaitForJobs();
    if (m_blocks[wsGroupBlock_Turrets])
        m_blocks[wsGroupBlock_Turrets]->Clear();
    delete[] m_machineGunGroups;
    m_machineGunGroups = nullptr;
    delete[] m_machineGunGroupActive;
    m_machineGunGroupActive = nullptr;
    m_machineGunGroupCount = 0;
    std::vector<GroupEntry>().swap(m_machineGunGroupEntries);
    delete[] m_rocketLaunchers;
    m_rocketLaunchers = nullptr;
    delete[] m_rocketLauncherActive;
    m_rocketLauncherActive = nullptr;
    m_rocketLauncherCount = 0;
    std::vector<GroupEntry>().swap(m_rocketLauncherEntries);
    delete[] m_bombLaunchers;
    m_bombLaunchers = nullptr;
    delete[] m_bombLauncherActive;
    m_bombLauncherActive = nullptr;
    m_bombLauncherCount = 0;
    std::vector<GroupEntry>().swap(m_bombLauncherEntries);
    if (m_blocks[wsGroupBlock_FlakLaunchers])
        m_blocks[wsGroupBlock_FlakLaunchers]->Clear();
    std::vector<GroupEntry>().swap(m_flakLauncherEntries);
    FreeWeapons();
    for (auto& list : m_lists)
        list.clear();
}

// Affects only the projectiles. Groups, weapons and their active bytes keep their state; dropping
// those is the task of Clear.
void wsWeaponSystem::Reset()
{
    if (m_pool == nullptr)
        return;
    if (m_pool->AreJobsRunning())
        m_pool->WaitForJobs();
    m_pool->ResetToStart();
}

// --- lookups ---------------------------------------------------------------------------------

aiMachineGunGroup* wsWeaponSystem::GetMachineGunGroup(int32_t index) const
{
    return index >= 0 && index < m_machineGunGroupCount ? &m_machineGunGroups[index] : nullptr;
}

aiRocketLauncher* wsWeaponSystem::GetRocketLauncher(int32_t index) const
{
    return index >= 0 && index < m_rocketLauncherCount ? &m_rocketLaunchers[index] : nullptr;
}

aiBombLauncher* wsWeaponSystem::GetBombLauncher(int32_t index) const
{
    return index >= 0 && index < m_bombLauncherCount ? &m_bombLaunchers[index] : nullptr;
}

// Flak launchers are held by their block, so the range check uses the block's count. Without an
// installed block every index gives null.
aiWeaponGroup* wsWeaponSystem::GetFlakLauncher(int32_t index) const
{
    const wsGroupBlock* block = m_blocks[wsGroupBlock_FlakLaunchers].get();
    return block != nullptr && index >= 0 && index < block->GetCount() ? block->GetGroup(index) : nullptr;
}

wsGroupBlock* wsWeaponSystem::GetGroupBlock(wsGroupBlockKind kind) const
{
    return kind >= 0 && kind < wsGroupBlock_Count ? m_blocks[kind].get() : nullptr;
}

uint8_t wsWeaponSystem::IsRocketLauncherActive(int32_t index) const
{
    return index >= 0 && index < m_rocketLauncherCount ? m_rocketLauncherActive[index] : 0;
}

uint8_t wsWeaponSystem::IsBombLauncherActive(int32_t index) const
{
    return index >= 0 && index < m_bombLauncherCount ? m_bombLauncherActive[index] : 0;
}

wsMachineGunWeapon* wsWeaponSystem::GetMachineGunWeapon(int32_t handle) const
{
    return handle >= 0 && handle < m_machineGunCount ? &m_machineGuns[handle] : nullptr;
}

wsFlakLauncherWeapon* wsWeaponSystem::GetFlakWeapon(int32_t handle) const
{
    return handle >= 0 && handle < m_weaponCounts[wsWeaponKind_Flak] ? &m_flakWeapons[handle] : nullptr;
}

wsRocketLauncherWeapon* wsWeaponSystem::GetRocketWeapon(int32_t handle) const
{
    return handle >= 0 && handle < m_weaponCounts[wsWeaponKind_Rocket] ? &m_rocketWeapons[handle] : nullptr;
}

wsBombLauncherWeapon* wsWeaponSystem::GetBombWeapon(int32_t handle) const
{
    return handle >= 0 && handle < m_weaponCounts[wsWeaponKind_Bomb] ? &m_bombWeapons[handle] : nullptr;
}

wsBattleCannonWeapon* wsWeaponSystem::GetBattleCannonWeapon(int32_t handle) const
{
    return handle >= 0 && handle < m_weaponCounts[wsWeaponKind_BattleCannon] ? &m_battleCannons[handle] : nullptr;
}

// Machine guns are counted apart from m_weaponCounts, so reading that array directly for their
// kind would miss them. An unknown kind counts as 0.
int32_t wsWeaponSystem::GetWeaponCount(wsWeaponKind kind) const
{
    if (kind == wsWeaponKind_MachineGun)
        return m_machineGunCount;
    return kind > 0 && kind < wsWeaponKind_Count ? m_weaponCounts[kind] : 0;
}

// Returns the array without its element type, so a caller has to step through it by the size of
// the real weapon class, as AddJobs does with kSizes. The pointer is null for a kind that has no
// weapons.
void* wsWeaponSystem::WeaponArray(wsWeaponKind kind) const
{
    switch (kind)
    {
    case wsWeaponKind_MachineGun:
        return m_machineGuns;
    case wsWeaponKind_Flak:
        return m_flakWeapons;
    case wsWeaponKind_BattleCannon:
        return m_battleCannons;
    case wsWeaponKind_Bomb:
        return m_bombWeapons;
    case wsWeaponKind_Rocket:
        return m_rocketWeapons;
    default:
        return nullptr;
    }
}

// A kind or handle out of range is ignored here, and IsWeaponActive reports 0 for it, so callers
// may pass the -1 of an unset handle.
void wsWeaponSystem::SetWeaponActive(wsWeaponKind kind, int32_t handle, uint8_t active)
{
    if (kind == wsWeaponKind_MachineGun)
        SetMachineGunWeaponActive(handle, active);
    else if (kind > 0 && kind < wsWeaponKind_Count && handle >= 0 && handle < m_weaponCounts[kind])
        m_weaponActive[kind][handle] = active;
}

uint8_t wsWeaponSystem::IsWeaponActive(wsWeaponKind kind, int32_t handle) const
{
    if (kind == wsWeaponKind_MachineGun)
        return IsMachineGunWeaponActive(handle);
    return kind > 0 && kind < wsWeaponKind_Count && handle >= 0 && handle < m_weaponCounts[kind]
               ? m_weaponActive[kind][handle]
               : 0;
}

void wsWeaponSystem::SetMachineGunWeaponActive(int32_t handle, uint8_t active)
{
    if (handle >= 0 && handle < m_machineGunCount)
        m_machineGunActive[handle] = active;
}

uint8_t wsWeaponSystem::IsMachineGunWeaponActive(int32_t handle) const
{
    return handle >= 0 && handle < m_machineGunCount ? m_machineGunActive[handle] : 0;
}

uint8_t wsWeaponSystem::IsMachineGunGroupActive(int32_t index) const
{
    return index >= 0 && index < m_machineGunGroupCount ? m_machineGunGroupActive[index] : 0;
}

// --- per frame -------------------------------------------------------------------------------

void wsWeaponSystem::WaitForJobs()
{
    // The flag is cleared after the wait, so several calls in a row cost one wait at most and the
    // later ones return at once.
    if (m_jobsKicked)
    {
        m_jobsDone.Wait();
        m_jobsKicked = 0;
    }
}

// Caches each group's own answer in one byte. Update and UpdateAttachedWeapons read just these
// bytes, so a group that changes its state is noticed only after weaponGroupsChanged has been
// raised.
void wsWeaponSystem::RefreshGroups()
{
    // The weapon jobs read the active bytes: they must have finished before the bytes change.
    WaitForJobs();
    for (int32_t i = 0; i < m_machineGunGroupCount; ++i)
        m_machineGunGroupActive[i] = m_machineGunGroups[i].RefreshActive() ? 1 : 0;
    for (int32_t i = 0; i < m_rocketLauncherCount; ++i)
        m_rocketLauncherActive[i] = m_rocketLaunchers[i].RefreshActive() ? 1 : 0;
    if (m_blocks[wsGroupBlock_FlakLaunchers])
        m_blocks[wsGroupBlock_FlakLaunchers]->RefreshActive();
    for (int32_t i = 0; i < m_bombLauncherCount; ++i)
        m_bombLauncherActive[i] = m_bombLaunchers[i].RefreshActive() ? 1 : 0;
    weaponGroupsChanged = 0;
}

void wsWeaponSystem::RefreshTurretGroups()
{
    WaitForJobs();
    if (m_blocks[wsGroupBlock_Turrets])
        m_blocks[wsGroupBlock_Turrets]->RefreshActive();
    turretGroupsChanged = 0;
}

void wsWeaponSystem::Update(float timeStep)
{
    ProfileScope scope("wsWeaponSystem::Update");
    if (m_pool != nullptr)
    {
        // Results of the projectile jobs are taken in before any group moves or fires, so new
        // shots start from a pool that is no longer being worked on.
        m_pool->WaitForJobs();
        m_pool->SendNearMissMessages();
        m_pool->ProcessResults(timeStep);
    }
    // Both refreshes come before the group loops, so a change reported since the last frame takes
    // effect in this one.
    if (turretGroupsChanged)
        RefreshTurretGroups();
    if (weaponGroupsChanged)
        RefreshGroups();
    WaitForJobs();

    {
        ProfileScope groups("wsWeaponSystem::WeaponGroupsUpdate");
        for (int32_t i = 0; i < m_machineGunGroupCount; ++i)
            if (m_machineGunGroupActive[i])
                m_machineGunGroups[i].Update(timeStep, timeStep);
        for (int32_t i = 0; i < m_rocketLauncherCount; ++i)
            if (m_rocketLauncherActive[i])
                m_rocketLaunchers[i].Update(timeStep, timeStep);
        for (int32_t i = 0; i < m_bombLauncherCount; ++i)
            if (m_bombLauncherActive[i])
                m_bombLaunchers[i].Update(timeStep, timeStep);
    }
    // Groups have been updated by now. The fired bytes belong to the array that AddJobs passes to
    // the machine gun jobs, and FireWeapon itself runs here on the calling thread, for guns that
    // are both active and marked as fired.
    for (int32_t i = 0; i < m_machineGunCount; ++i)
        if (m_machineGunActive[i] && m_machineGunFired[i])
            m_machineGuns[i].FireWeapon();
    // Flak reloads on the main thread as well as in its job.
    const uint8_t* flakActive = m_weaponActive[wsWeaponKind_Flak];
    for (int32_t i = 0; i < m_weaponCounts[wsWeaponKind_Flak]; ++i)
        if (flakActive[i])
            m_flakWeapons[i].Step(timeStep);

    if (m_blocks[wsGroupBlock_Turrets])
    {
        ProfileScope turrets("wsWeaponSystem::TurretWeaponsUpdate");
        m_blocks[wsGroupBlock_Turrets]->Update(timeStep);
    }

    if (aiEntityManager* entities = aiEntityManager::GetInstance())
        entities->UpdateFlakBatteries(timeStep);
}

void wsWeaponSystem::UpdateAttachedWeapons()
{
    // Repeats the check from Update so that the loops below don't rely on old active bytes when
    // this is called first. The flag is cleared by the refresh, so the work is not done twice.
    if (weaponGroupsChanged)
        RefreshGroups();
    // The frame's weapon instances go back before the launchers take their attached ones.
    gfxSwarmWeapons_ResetInstances(-1);
    for (int32_t i = 0; i < m_rocketLauncherCount; ++i)
        if (m_rocketLauncherActive[i])
            m_rocketLaunchers[i].UpdateAttachedModels();
    for (int32_t i = 0; i < m_bombLauncherCount; ++i)
        if (m_bombLauncherActive[i])
            m_bombLaunchers[i].UpdateAttachedModels();
}

void wsWeaponSystem::PrepareJobs(float)
{
    const meGameState* state = meGameState::GetInstance();
    const bool network = NetworkGame();
    // IsCheatActive is false in a network game, which covers the retail rule.
    noOverheatCheat = state != nullptr && state->IsCheatActive(meCheat_NoOverheat) ? 1 : 0;
    // Checking for a network game first means the modifier is never queried outside one, and the
    // value is then 0.
    noOverheatModifier =
        network && aiNetwork_IsModifierActive(kNoOverheatModifier) ? 1 : 0;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    // Only manager states 2 and 3 raise this value. Any other state, or no manager at all, leaves
    // it at 0. Like the two values above, it is read by the jobs through the address set in
    // AddJobs, so it has to be written before they start.
    aceKillFire = aceKill != nullptr && (aceKill->state == 2 || aceKill->state == 3) ? 1 : 0;
    m_jobsKicked = 1;
}

void wsWeaponSystem::DebugDraw()
{
    if (m_pool != nullptr)
        m_pool->DebugDraw();
}

void wsWeaponSystem::AddJobs(JobBatch& batch)
{
    // Rounds up to whole batches. If the batch size were 16, 33 weapons would give (33 + 15) / 16
    // = 3 jobs, taking 16, 16 and 1 weapons, while 0 weapons would give no job.
    auto jobsFor = [](int32_t count) { return (uint32_t(count) + wsWeaponJob_BatchSize - 1) / wsWeaponJob_BatchSize; };
    // The total has to be known first because the job list is requested with its size. The loop
    // covers every weapon kind, while the jobs are added below from an explicit list, so a new
    // kind must be added to both tables as well.
    uint32_t expected = 0;
    for (int32_t kind = 0; kind < wsWeaponKind_Count; ++kind)
        expected += jobsFor(GetWeaponCount(wsWeaponKind(kind)));
    batch.AddJobList(expected);
    const uint32_t* constants = dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
    uint32_t added = 0;
    for (uint32_t job = 0; job < jobsFor(m_machineGunCount); ++job)
    {
        const uint32_t first = job * wsWeaponJob_BatchSize;
        Job* added_job = batch.AddJob(&wsWeaponJobTypes[wsWeaponKind_MachineGun]);
        // A refused job ends this kind only. Its remaining weapons get no job in this batch, and
        // the count check at the end logs the difference.
        if (added_job == nullptr)
            break;
        added_job->SetPointer(wsMachineGunJob_ConstantsWord, constants);
        added_job->SetPointer(wsMachineGunJob_CheatWord, &noOverheatCheat);
        added_job->SetPointer(wsMachineGunJob_ModifierWord, &noOverheatModifier);
        added_job->SetPointer(wsMachineGunJob_AceKillWord, &aceKillFire);
        // The active, weapon and fired pointers are all advanced by the same first index, so entry
        // n of each slice describes the same gun.
        added_job->SetPointer(wsMachineGunJob_ActiveWord, m_machineGunActive + first);
        added_job->SetPointer(wsMachineGunJob_WeaponsWord, m_machineGuns + first);
        added_job->SetPointer(wsMachineGunJob_FiredWord, m_machineGunFired + first);
        // The last job takes just what is left, which keeps it from running past the end of the
        // arrays.
        added_job->SetWord(wsMachineGunJob_CountWord,
                           std::min<uint32_t>(wsWeaponJob_BatchSize, uint32_t(m_machineGunCount) - first));
        ++added;
    }
    // The other kinds in job-table order: flak, battle cannon, bomb, rocket.
    static const wsWeaponKind kKinds[] = {wsWeaponKind_Flak, wsWeaponKind_BattleCannon, wsWeaponKind_Bomb,
                                          wsWeaponKind_Rocket};
    // Sizes must stay in the same order as kKinds. They give the stride for the untyped weapon
    // array, so a swapped pair would point jobs into the middle of objects.
    static const size_t kSizes[] = {sizeof(wsFlakLauncherWeapon), sizeof(wsBattleCannonWeapon),
                                    sizeof(wsBombLauncherWeapon), sizeof(wsRocketLauncherWeapon)};
    for (size_t k = 0; k < 4; ++k)
    {
        const wsWeaponKind kind = kKinds[k];
        auto* weapons = static_cast<uint8_t*>(WeaponArray(kind));
        for (uint32_t job = 0; job < jobsFor(m_weaponCounts[kind]); ++job)
        {
            const uint32_t first = job * wsWeaponJob_BatchSize;
            Job* added_job = batch.AddJob(&wsWeaponJobTypes[kind]);
            if (added_job == nullptr)
                break;
            added_job->SetPointer(wsWeaponJob_ConstantsWord, constants);
            added_job->SetPointer(wsWeaponJob_ActiveWord, m_weaponActive[kind] + first);
            // The array is addressed in bytes, so the first index is multiplied by the element
            // size: index 16 with objects of 200 bytes starts at byte 3200.
            added_job->SetPointer(wsWeaponJob_WeaponsWord, weapons + size_t(first) * kSizes[k]);
            added_job->SetWord(wsWeaponJob_CountWord,
                               std::min<uint32_t>(wsWeaponJob_BatchSize, uint32_t(m_weaponCounts[kind]) - first));
            ++added;
        }
    }
    if (added != expected)
        crLog_Error("Problem setting up weapon job list.  There were supposed to be %d jobs, but %d were added\n",
                    int32_t(expected), int32_t(added));
    batch.AddSignalEvent(&m_jobsDone);
    crLog_Info("GodBatch, Stage 5: The wsWeaponSystem set has been added\n");
    m_jobsKicked = 0;
}

// --- legacy group lists ----------------------------------------------------------------------

wsWeaponList wsWeaponSystem::ListForKind(int32_t kind)
{
    // Anything not named here falls into the general list. No kind leads to the flak list, so a
    // caller that wants it has to pass wsWeaponList_Flak to CreateGroup itself.
    switch (kind)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Cannon:
    case wsWeaponType_Jazz:
        return wsWeaponList_MachineGun;
    case wsWeaponType_Rocket:
        return wsWeaponList_Launcher;
    default:
        return wsWeaponList_General;
    }
}

// Creates a handle object and queues the real group behind it, so it has to be called before
// Initialise for that group to be built. The returned handle is a position in the chosen list, not
// the index of the built group. After one direct AddRocketLauncher call, the first launcher
// created here has handle 0 but built index 1.
int32_t wsWeaponSystem::CreateGroup(int32_t list, const wsWeaponGroupProperties& specification, int32_t entityId,
                                    int32_t flag)
{
    if (list < 0 || list >= wsWeaponList_Count)
        return -1;
    auto group = std::make_unique<wsWeaponGroup>(&specification, entityId, flag);
    // The weapon system builds and fires the group the handle forwards to.
    switch (list)
    {
    case wsWeaponList_MachineGun:
        group->SetBuiltGroup(wsBuiltGroup_MachineGun, AddMachineGunGroup(&specification, entityId, flag));
        break;
    case wsWeaponList_Launcher:
        group->SetBuiltGroup(wsBuiltGroup_RocketLauncher, AddRocketLauncher(&specification, entityId, flag));
        break;
    case wsWeaponList_General:
        // Bombs, torpedoes, flares and any other secondary kind.
        group->SetBuiltGroup(wsBuiltGroup_BombLauncher, AddBombLauncher(&specification, entityId, flag));
        break;
    case wsWeaponList_Flak:
        group->SetBuiltGroup(wsBuiltGroup_FlakLauncher, AddFlakLauncher(&specification, entityId, flag));
        break;
    default:
        break;
    }
    // The lists hold owning pointers, so a group's address stays the same when the vector grows.
    // Groups are only appended, which keeps earlier handles valid until Clear.
    m_lists[list].push_back(std::move(group));
    return int32_t(m_lists[list].size()) - 1;
}

// The returned pointer is still owned by the list and must not be deleted or kept past Clear. A
// bad list or handle, including the -1 from a failed CreateGroup, gives null.
wsWeaponGroup* wsWeaponSystem::Resolve(int32_t list, int32_t handle) const
{
    if (list < 0 || list >= wsWeaponList_Count || handle < 0 || size_t(handle) >= m_lists[list].size())
        return nullptr;
    return m_lists[list][size_t(handle)].get();
}

int32_t wsWeaponSystem::GetGroupCount(int32_t list) const
{
    return list >= 0 && list < wsWeaponList_Count ? int32_t(m_lists[list].size()) : 0;
}

// --- entity update support -------------------------------------------------------------------

float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback)
{
    // Only the first weapon point decides the range, even if later ones reach further. With a
    // fallback of 500, a first spec with range 1200 gives 1200. A range of 0, a null spec or an
    // empty list of points gives 500.
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    if (properties == nullptr || properties->WeaponPoints.empty())
        return fallback;
    const wsWeaponSpecProxy* proxy = properties->WeaponPoints[0].WeaponSpec;
    return proxy != nullptr && proxy->DamageRange > 0.0f ? proxy->DamageRange : fallback;
}

void wsTurret_Update(aiTurretHead*, void*, const uint32_t*)
{
    // Turrets may be stepped on several workers at once.
    s_turretUpdates.fetch_add(1, std::memory_order_relaxed);
}

uint64_t wsTurret_GetUpdateCount()
{
    return s_turretUpdates.load(std::memory_order_relaxed);
}

void wsTurret_ResetUpdateCount()
{
    s_turretUpdates.store(0, std::memory_order_relaxed);
}

void wsWeaponSystem_Update(wsWeaponSystem& system, float timeStep)
{
    system.Update(timeStep);
}

void wsTurretProperties_Register()
{
    // The store is created once, on the first call, and refers to s_turretRows. Both have static
    // lifetime because the constant table keeps using the registered address after this function
    // returns.
    static dfStore store(1, sizeof(wsTurretProperties), s_turretRows);
    // Nothing is registered while the constant table is not initialised, and no error is reported.
    // The call then has to be repeated once the table is ready.
    if (dfConstants_IsInitialised())
        dfConstants_RegisterLarge(kWeaponSystemTurretPropertiesConstant, &store);
}
