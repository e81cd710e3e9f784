#pragma once
// The weapon system: the run-time weapon specs (one per weapon record of "global/weapons"), the
// registrations of a mission's weapon groups and weapons, the arrays they are built into at
// mission start (one per class, never resized until the mission ends), the per-frame main-thread
// step and the weapon job stage of the simulation batch.

#include <cstdint>
#include <memory>
#include <vector>

#include "Job/JOB_Wait.h"
#include "Utility/CR_Singleton.h"
#include "WeaponSystem/WS_WeaponTypes.h"

class JobBatch;
class aiEntity;
class aiWeaponGroup;
class aiMachineGunGroup;
class aiBombLauncher;
class aiRocketLauncher;
class wsMachineGunWeapon;
class wsFlakLauncherWeapon;
class wsBattleCannonWeapon;
class wsRocketLauncherWeapon;
class wsBombLauncherWeapon;
class wsGroupBlock;
class wsWeaponGroup;
class wsWeaponGroupProperties;
class wsWeaponSpecProxy;
class wsProjectilePool;
class wsProjectileEffectList;
struct aiTurretHead;

// The run-time weapon record: a flat copy of one wsWeaponSpecProxy.
struct wsWeaponSpec
{
    char name[64];
    // 1 for the first record of "global/weapons"; -1 in a record never filled.
    int32_t index;
    int32_t Type;
    uint32_t ActiveProjectileLimit;
    float DamageRange;
    float VisualRange;
    float DamageStartFalloffDistance;
    float ProjectileSpeed;
    float OverheatThreshold;
    float OverheatRateOfFire;
    float HeatUpRate;
    float CoolDownRate;
    float RateOfFire;
    float AceKillRateOfFire;
    float Damage;
    float ExplosiveDamage;
    float HitZoneDamage;
    float Gravity;
    uint32_t AmmoCount;
    float ReloadTime;
    float RechargeTime;
    float ExplosionDamageRadius;
    char VisualModel[32];
    char VisualModelOnPlane[32];
    const void* SoundWeaponType;
};

// Resets a record: index -1, numbers 0, empty strings, no sound type.
void wsWeaponSpec_Reset(wsWeaponSpec* spec);
// Fills a record from its proxy (index given).
void wsWeaponSpec_Fill(wsWeaponSpec* spec, const wsWeaponSpecProxy& proxy, int32_t index);

// The fourteen 32-bit fields a weapon-spec request of the AI jobs answers with.
struct wsWeaponSpecResult
{
    int32_t weaponType = 0;
    float damageRange = 0.0f;    // metres; dataflow constant 54 for the player's primary group
    float projectileSpeed = 0.0f;
    float rateOfFire = 0.0f;
    float damage = 0.0f;
    float gravity = 0.0f;
    float explosionDamageRadius = 0.0f;
    int32_t ammunition = 0;
    float torpedoHeightMin = 0.0f;
    float torpedoHeightMax = 0.0f;
    float torpedoSpeedMin = 0.0f;
    float torpedoSpeedMax = 0.0f;
    float torpedoAngleMin = 0.0f;
    float torpedoAngleMax = 0.0f;
};
static_assert(sizeof(wsWeaponSpecResult) == 56);

// Roles of a group and of its weapons.
enum wsWeaponRole : int32_t
{
    wsWeaponRole_Primary = 0,
    wsWeaponRole_Secondary = 1,
    wsWeaponRole_Turret = 2,
    wsWeaponRole_Default = 3,
};

// Legacy group lists the entities bind their groups through (handle = index in the list).
enum wsWeaponList : int32_t
{
    wsWeaponList_MachineGun = 0,
    wsWeaponList_Launcher,
    wsWeaponList_General,
    wsWeaponList_Flak,
    wsWeaponList_Count,
};

// Weapons one weapon job covers at most.
constexpr uint32_t wsWeaponJob_BatchSize = 32;

// Weapon kinds in job-table order.
enum wsWeaponKind : int32_t
{
    wsWeaponKind_MachineGun = 0,
    wsWeaponKind_Flak,
    wsWeaponKind_BattleCannon,
    wsWeaponKind_Bomb,
    wsWeaponKind_Rocket,
    wsWeaponKind_Count,
};

// Blocks of groups whose classes live with the turret code.
enum wsGroupBlockKind : int32_t
{
    // One group per turret of every entity with turrets, built from the entity table.
    wsGroupBlock_Turrets = 0,
    // The flak guns' launchers, built from the flak launcher registrations.
    wsGroupBlock_FlakLaunchers,
    wsGroupBlock_Count,
};

class wsWeaponSystem : public crSingleton<wsWeaponSystem>
{
public:
    struct GroupEntry
    {
        const wsWeaponGroupProperties* properties;
        int32_t entity;
        int32_t role;
    };
    struct WeaponEntry
    {
        const wsWeaponSpec* spec;
        int32_t entity;
        int32_t role;
    };
    struct MachineGunEntry
    {
        const wsWeaponSpec* spec;
        float timingOffset;
        int32_t player;
        int32_t entity;
        int32_t role;
    };

    wsWeaponSystem();
    ~wsWeaponSystem() override;

    // Life cycle.
    void Initialise();
    void Clear();
    void Reset();

    // Registration; each returns the new entry's index.
    int32_t AddMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    int32_t AddRocketLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    int32_t AddBombLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    int32_t AddFlakLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    int32_t AddMachineGunWeapon(const wsWeaponSpec* spec, float timingOffset, int32_t player, int32_t entity,
                                int32_t role);
    int32_t AddFlakWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role);
    int32_t AddRocketWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role);
    int32_t AddBombWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role);
    int32_t AddBattleCannonWeapon(const wsWeaponSpec* spec, int32_t entity, int32_t role);

    // Lookups.
    int32_t GetWeaponSpecCount() const { return m_specCount; }
    const wsWeaponSpec* GetWeaponSpec(int32_t index) const { return &m_specs[index]; }
    // The first spec whose name contains the text; null when none.
    const wsWeaponSpec* FindWeaponSpec(const char* text) const;
    // The weapon record of "global/weapons" with exactly this name; null when none.
    static const wsWeaponSpecProxy* FindWeaponSpecProxy(const char* name);

    aiMachineGunGroup* GetMachineGunGroup(int32_t index) const;
    int32_t GetMachineGunGroupCount() const { return m_machineGunGroupCount; }
    aiRocketLauncher* GetRocketLauncher(int32_t index) const;
    int32_t GetRocketLauncherCount() const { return m_rocketLauncherCount; }
    aiBombLauncher* GetBombLauncher(int32_t index) const;
    int32_t GetBombLauncherCount() const { return m_bombLauncherCount; }
    // The flak launcher block's group (null without the block or out of range).
    aiWeaponGroup* GetFlakLauncher(int32_t index) const;
    const std::vector<GroupEntry>& GetFlakLauncherEntries() const { return m_flakLauncherEntries; }
    wsGroupBlock* GetGroupBlock(wsGroupBlockKind kind) const;
    uint8_t IsRocketLauncherActive(int32_t index) const;
    uint8_t IsBombLauncherActive(int32_t index) const;

    wsMachineGunWeapon* GetMachineGunWeapon(int32_t handle) const;
    int32_t GetMachineGunWeaponCount() const { return m_machineGunCount; }
    // Built weapons by handle; null out of range.
    wsFlakLauncherWeapon* GetFlakWeapon(int32_t handle) const;
    wsRocketLauncherWeapon* GetRocketWeapon(int32_t handle) const;
    wsBombLauncherWeapon* GetBombWeapon(int32_t handle) const;
    wsBattleCannonWeapon* GetBattleCannonWeapon(int32_t handle) const;
    int32_t GetWeaponCount(wsWeaponKind kind) const;
    void SetMachineGunWeaponActive(int32_t handle, uint8_t active);
    uint8_t IsMachineGunWeaponActive(int32_t handle) const;
    uint8_t IsMachineGunGroupActive(int32_t index) const;
    // The active bytes of the other kinds (the jobs and the update skip inactive weapons).
    void SetFlakWeaponActive(int32_t handle, uint8_t active) { SetWeaponActive(wsWeaponKind_Flak, handle, active); }
    void SetRocketWeaponActive(int32_t handle, uint8_t active) { SetWeaponActive(wsWeaponKind_Rocket, handle, active); }
    void SetBombWeaponActive(int32_t handle, uint8_t active) { SetWeaponActive(wsWeaponKind_Bomb, handle, active); }
    void SetBattleCannonWeaponActive(int32_t handle, uint8_t active)
    {
        SetWeaponActive(wsWeaponKind_BattleCannon, handle, active);
    }
    void SetWeaponActive(wsWeaponKind kind, int32_t handle, uint8_t active);
    uint8_t IsWeaponActive(wsWeaponKind kind, int32_t handle) const;

    wsProjectilePool* GetProjectilePool() const { return m_pool; }
    wsProjectileEffectList* GetProjectileEffectList() const { return m_effects; }

    // Per frame.
    void Update(float timeStep);
    void UpdateAttachedWeapons();
    void PrepareJobs(float timeStep);
    void DebugDraw();
    // Once per mission: stage 5 of the simulation batch.
    void AddJobs(JobBatch& batch);
    // Waits for the weapon jobs of the last kick, when there are any.
    void WaitForJobs();

    // Machine-gun switches the job reads.
    uint8_t noOverheatCheat = 0;
    uint8_t noOverheatModifier = 0;
    uint8_t aceKillFire = 0;

    // Dirty marks set by the entity code.
    uint8_t weaponGroupsChanged = 0;
    uint8_t turretGroupsChanged = 0;

    // Legacy group lists (entities still bind their groups through these handles).
    static wsWeaponList ListForKind(int32_t kind);
    int32_t CreateGroup(int32_t list, const wsWeaponGroupProperties& specification, int32_t entityId, int32_t flag);
    wsWeaponGroup* Resolve(int32_t list, int32_t handle) const;
    int32_t GetGroupCount(int32_t list) const;

    // Set when component storage moved: the entities re-resolve their handles.
    bool rebindPending = false;

private:
    void LoadWeaponSpecs();
    void RefreshGroups();
    void RefreshTurretGroups();
    void BuildWeapons();
    void FreeWeapons();
    void* WeaponArray(wsWeaponKind kind) const;

    int32_t m_specCount = 0;
    wsWeaponSpec* m_specs = nullptr;
    wsProjectilePool* m_pool = nullptr;
    wsProjectileEffectList* m_effects = nullptr;

    std::vector<GroupEntry> m_machineGunGroupEntries;
    aiMachineGunGroup* m_machineGunGroups = nullptr;
    int32_t m_machineGunGroupCount = 0;
    uint8_t* m_machineGunGroupActive = nullptr;
    std::vector<GroupEntry> m_rocketLauncherEntries;
    aiRocketLauncher* m_rocketLaunchers = nullptr;
    int32_t m_rocketLauncherCount = 0;
    uint8_t* m_rocketLauncherActive = nullptr;
    std::vector<GroupEntry> m_flakLauncherEntries;
    std::vector<GroupEntry> m_bombLauncherEntries;
    aiBombLauncher* m_bombLaunchers = nullptr;
    int32_t m_bombLauncherCount = 0;
    uint8_t* m_bombLauncherActive = nullptr;
    // Turret groups and flak launchers (null when no factory is installed).
    std::unique_ptr<wsGroupBlock> m_blocks[wsGroupBlock_Count];

    std::vector<MachineGunEntry> m_machineGunEntries;
    wsMachineGunWeapon* m_machineGuns = nullptr;
    int32_t m_machineGunCount = 0;
    uint8_t* m_machineGunActive = nullptr;
    uint8_t* m_machineGunFired = nullptr;
    std::vector<WeaponEntry> m_weaponEntries[wsWeaponKind_Count];
    // Flak, battle-cannon, bomb and rocket weapons (the machine guns are kept above).
    wsFlakLauncherWeapon* m_flakWeapons = nullptr;
    wsBattleCannonWeapon* m_battleCannons = nullptr;
    wsBombLauncherWeapon* m_bombWeapons = nullptr;
    wsRocketLauncherWeapon* m_rocketWeapons = nullptr;
    int32_t m_weaponCounts[wsWeaponKind_Count] = {};
    uint8_t* m_weaponActive[wsWeaponKind_Count] = {};

    JobEvent m_jobsDone;
    uint8_t m_jobsKicked = 0;
    // Parameter areas point at these switches for the whole mission.

    std::vector<std::unique_ptr<wsWeaponGroup>> m_lists[wsWeaponList_Count];
};

// A block of groups the weapon system drives at the fixed points of its life cycle; the
// turret code supplies the turret groups and the flak launchers this way.
class wsGroupBlock
{
public:
    virtual ~wsGroupBlock() = default;
    // Mission start, before the weapon arrays are built: construct the groups (their constructors
    // register their weapons). The flak launcher block builds one group per registration.
    virtual void Build(wsWeaponSystem& system) = 0;
    // Once every weapon exists: the groups resolve their weapon handles.
    virtual void Initialise() = 0;
    // When the dirty mark of the block's kind is set: recompute the groups' active bytes (and
    // their weapons').
    virtual void RefreshActive() = 0;
    // Each frame after the weapons have fired (turret groups only; flak launchers are fired by
    // their flak guns).
    virtual void Update(float timeStep) = 0;
    // Mission end: free every group.
    virtual void Clear() = 0;
    virtual int32_t GetCount() const = 0;
    virtual aiWeaponGroup* GetGroup(int32_t index) const = 0;
};
using wsGroupBlockFactory = std::unique_ptr<wsGroupBlock> (*)();
// Installs the maker of a block; every weapon system created afterwards holds one block of that
// kind. Install it before the weapon system exists (a namespace-scope initialiser in a file the
// game always links will do); null uninstalls.
void wsWeaponSystem_InstallGroupBlock(wsGroupBlockKind kind, wsGroupBlockFactory factory);

// Least form of what the entity update needs beside the weapon groups.
float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback);

// One row of the turret properties (dataflow constant 58).
struct wsTurretProperties
{
    float yawRate = 1.0f;
    float pitchRate = 1.0f;
    float minPitch = 0.0f;
    float maxPitch = 1.5f;
    float range = 500.0f;
    float minYaw = -3.14159265f;
    float maxYaw = 3.14159265f;
    float reserved[1] = {};
};
static_assert(sizeof(wsTurretProperties) == 32);

// The per-turret routine of "AI_TurretUpdateJob" and of the turret bindings. Least form: counts
// the call and changes nothing.
void wsTurret_Update(aiTurretHead* turret, void* ownerPhysics, const uint32_t* constants);
uint64_t wsTurret_GetUpdateCount();
void wsTurret_ResetUpdateCount();

// The weapon system's per-step update (the in-game step calls it).
void wsWeaponSystem_Update(wsWeaponSystem& system, float timeStep);
// Registers the turret property rows (one default row) as dataflow constant 58.
void wsTurretProperties_Register();
