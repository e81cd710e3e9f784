#pragma once
// How entity state reaches the render instances ("swarms") every frame: three job batches copy
// plane, turret and ship state into the instance pools in parallel, and a main-thread pass
// covers everything the jobs do not (bomb bays, crews, taxiing sway, vehicles, trains, flak,
// searchlights).

#include <cstdint>
#include <memory>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Maths/MA_Matrix.h"

class aiEntity;
class aiEntityManager;
class gfxSwarmPlaneInstance;
class wsWeaponGroup;
struct aiSwarmPlaneIndex;

// Instances per swarm job block, and a job's local memory budget.
constexpr int32_t aiSwarm_InstancesPerJob = 80;
constexpr int32_t aiSwarm_JobMemoryBudget = 112636;
constexpr uint32_t aiSwarm_PlaneInstanceBytes = 576;
constexpr uint32_t aiSwarm_ShipInstanceBytes = 1232;
// Job budgets that come out at or below 0 are raised to this (logged).
constexpr int32_t aiSwarm_MinimumPerList = 16;

// Sizing of the planes batch: jobs per list, turrets per list and entities per list.
int32_t aiSwarm_JobsPerList(const int32_t* instanceCounts, int32_t actorTypes);
int32_t aiSwarm_TurretsPerList(int32_t entityCount, int32_t capacity);
int32_t aiSwarm_PhysicsPerList(int32_t entityCount, int32_t capacity, uint32_t constant56Size, uint32_t constantsSize,
                               uint32_t recordBytes);

// A flak gun's one turret from its world aim direction: {yaw, pitch} in the gun's own frame, as
// turret records hold them (yaw negative to the left, pitch negative upwards).
void aiSwarm_FlakTurretAngles(const maMatrix4x4& world, const maVector3D& aimDirection, float* yaw, float* pitch);

// ---------------------------------------------------------------------------
// Crew state machines. A query asks the instance to play the crew member's animation of a
// kind (own = the record's own scripted animation; atTimeZero = at time 0) and answers true
// once it has finished. Each step returns the kind to request, or -1 to request nothing.
struct aiCrewQuery
{
    virtual ~aiCrewQuery() {}
    virtual bool Play(int32_t kind, bool own, bool atTimeZero) = 0;
    // Equal chance of the two look-back kinds: true picks the first.
    virtual bool ChooseFirst() = 0;
};

// Pilot kinds 0..12 and gunner kinds 0..4 as the crew manager keeps them.
int32_t aiCrew_StepPilot(int32_t kind, bool lookBack, bool playerAircraft, float airflow, aiCrewQuery& query);
int32_t aiCrew_StepGunner(int32_t kind, aiCrewQuery& query);

// ---------------------------------------------------------------------------
// Hooks of the main-thread pass for steps of other subsystems (crew stepping, effects,
// taxiing); the defaults count their calls (the crew step's default steps the crew manager's
// records, aiCrew_StepAircraft; the others are stand-ins).
struct aiSwarmBridgeHooks
{
    // Steps the aircraft's crews with the local time step (not while paused).
    void (*stepCrews)(aiEntity& aircraft, float localTimeStep, float yawRate, float pitchRate) = nullptr;
    // Advances an entity's effects (muzzle flashes of vehicle turrets; not while paused).
    void (*stepEffects)(aiEntity& entity, float timeStep) = nullptr;
    // aiAircraftEntity::UpdateTaxiing (not while paused).
    void (*updateTaxiing)(aiEntity& aircraft, float timeStep) = nullptr;
};
// Null returns to the stand-ins; the table must outlive its use.
void aiSwarmBridge_SetHooks(const aiSwarmBridgeHooks* hooks);
// The table in use (the stand-ins until one is set).
const aiSwarmBridgeHooks& aiSwarmBridge_GetHooks();
// Calls the defaults received: 0 crews, 1 effects, 2 taxiing.
uint64_t aiSwarmBridge_GetStandInCalls(int32_t hook);
// An aircraft's Controls values the plane instance's sub-models show: the landing gear (1 down,
// 0 up) and the bomb-bay doors (0 closed, 1 open); false when its record holds neither.
bool aiSwarmBridge_ReadGroundValues(const aiEntity& entity, float* gear, float* doors);

// The bomb-bay requests in a plane instance's flags: opening, closing and closing again by itself
// once open (a bomb drop's).
constexpr uint32_t aiBombBay_Open = 0x1;
constexpr uint32_t aiBombBay_Close = 0x2;
constexpr uint32_t aiBombBay_AutoClose = 0x4;
// Door speed in door openings a second: a player's aircraft, every other.
constexpr float aiBombBay_PlayerRate = 1.5f;
constexpr float aiBombBay_Rate = 0.5f;
// One step of the doors: while opening the value (0 closed, 1 open) moves towards 1 by the step
// times the rate and, open, turns to closing when asked to close by itself; while closing it moves
// back to 0, where the request ends. flags keeps the requests.
void aiSwarmBridge_StepBombBayDoors(uint32_t* flags, float* doors, float timeStep, bool player);
// Whether an aircraft's selected group drops bombs this frame (a bomb group that is firing).
bool aiSwarmBridge_DropsBombs(const wsWeaponGroup* selected);

// ---------------------------------------------------------------------------
// The player's aircraft on the ground sways a little as it taxies (visual only: only the instance
// matrix and the player's record take it). One frame, with ratio the taxi pitch over the type's
// taxi angle: unless frozen the timer grows by the step; whenever it reaches 0.3 x ratio it
// restarts and new targets are drawn from random, pitch in [-0.02, 0.02] and roll in [-0.01, 0.01],
// both times speed / 5 below a speed of 5, else times the ratio clamped to [0.3, 1]; then the pitch
// moves towards its target by (0.9 - 0.7 x ratio) of the difference and the roll by (0.8 - 0.7 x
// ratio).
struct aiPlayerSwayRecord;
struct utlRandom;
void aiSwarmBridge_StepGroundSway(aiPlayerSwayRecord& sway, float ratio, float speed, float timeStep, bool frozen,
                                  utlRandom* random);
// A model point rolled about its Z axis by -roll, then pitched about its X axis by -pitch.
maMatrix4x4 aiSwarmBridge_GroundTilt(float pitch, float roll);
// The airborne bob's roll about the model's Z axis: -sin(phase) x amplitude x (1 - gear) x 1.5.
float aiSwarmBridge_BobRoll(float phase, float amplitude, float gear);

// ---------------------------------------------------------------------------
class aiSwarmActorBridge
{
public:
    explicit aiSwarmActorBridge(aiEntityManager& manager);
    ~aiSwarmActorBridge();
    aiSwarmActorBridge(const aiSwarmActorBridge&) = delete;
    aiSwarmActorBridge& operator=(const aiSwarmActorBridge&) = delete;

    // Once, at the end of the entity manager's construction.
    void BuildSwarmActorBatches();
    // Update2: kicks the planes, ships and vehicles batches.
    void KickSwarmActorBatches();
    // After the network updates: waits for each batch that was kicked.
    void WaitSwarmActorBatches();
    // Entity classes that take or release instances outside that order wait for their pool's
    // batch themselves, only when it was kicked.
    void WaitPlanesBatch();
    void WaitShipsBatch();
    void WaitVehiclesBatch();
    // The wait of the batch whose jobs read the tables of entities of this type and write their
    // instances (planes for aircraft, ships for ships, vehicles for the rest), before the calling
    // thread changes them; nothing on a thread other than the one that kicked it.
    void WaitBatchOfType(int32_t entityType);

    // The main-thread pass; while paused transforms are still written but crews, effects and
    // animations do not advance.
    void UpdateSwarmActors(bool paused, float timeStep);

    JobBatch* GetPlanesBatch() const { return m_planes.get(); }
    JobBatch* GetShipsBatch() const { return m_ships.get(); }
    JobBatch* GetVehiclesBatch() const { return m_vehicles.get(); }

    // Plane scaling of the debug page (on at start).
    static void SetPlaneScaling(bool on);

private:
    void UpdateAircraft(aiEntity& entity, bool paused, float timeStep);
    void UpdateGroundEntity(aiEntity& entity, bool paused, float timeStep);
    // Places an aircraft's instance on the ground (taxi pitch, the player's sway) or adds the local
    // player's airborne bob.
    void PlaceAircraft(aiEntity& entity, gfxSwarmPlaneInstance& instance, bool paused, float timeStep);

    aiEntityManager& m_manager;
    std::unique_ptr<JobBatch> m_planes;
    std::unique_ptr<JobBatch> m_ships;
    std::unique_ptr<JobBatch> m_vehicles;
    // The plane jobs' index of each aircraft table, with what it is built from; rebuilt as the
    // planes batch is kicked.
    struct PlaneIndexSource
    {
        std::unique_ptr<aiSwarmPlaneIndex> index;
        const uint8_t* status = nullptr;
        const uint8_t* physics = nullptr;
        uint32_t stride = 0;
        uint32_t capacity = 0;
    };
    std::vector<PlaneIndexSource> m_planeIndexes;
    // The player's sway targets; its own generator, so that nothing else's draws move.
    std::unique_ptr<utlRandom> m_swayRandom;
    bool m_planesKicked = false;
    bool m_shipsKicked = false;
    bool m_vehiclesKicked = false;
};
