// Turret updates in the turret job: 1,000 ship turrets (250 ships of four) tracking targets in
// their arcs, run through the job kernel (owner search, per-turret generators, the result pipe,
// the full update: aim, keep-target request, rotation, fire decision), against a plain loop that
// computes only the same turrets' aim angles.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AI/World/AI_EntityJobs.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Core/CO_TimeManager.h"
#include "Maths/MA_Quaternion.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Builds one set of raw job records and measures it in two ways. TurretMission lays out turret,
// physics, remap and presence arrays as bytes and puts their addresses into a parameter area. The
// job benchmark hands that area to the kernel, which works on the records in place. The plain
// benchmark reads the same records through typed references and calls only the aim function. The
// mission must stay where it is built, since the area and the current archive point into it.
constexpr uint32_t kShips = 250;
constexpr uint32_t kPerShip = 4;
constexpr uint32_t kTurrets = kShips * kPerShip;
constexpr uint32_t kPipeBytes = 64 * 1024;

struct TurretMission
{
    // The byte arrays are sized by the job's record strides and start zeroed. They must not be
    // resized afterwards, because the parameter area keeps their addresses.
    TurretMission()
        : turrets(kTurrets * aiJobRecord_Turret), physics(kShips * aiJobRecord_Physics), remap(kShips),
          presence(kShips), constants(64, 0), pipe(4 + kPipeBytes)
    {
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        // The same 1/30 step that the plain loop passes to the aim function, so both sides aim
        // over equal time.
        dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, 1.0f / 30.0f);
        aiTurretProperties p;
        // Yaw covers the full circle and pitch runs from -85 to 5 degrees. The targets set below
        // stand about 27 degrees above the horizon and under 700 units away, well inside the range
        // of 2000.
        p.LeftBound = -180.0f;
        p.RightBound = 180.0f;
        p.TopBound = -85.0f;
        p.BottomBound = 5.0f;
        p.MaxPitchRate = 30.0f;
        p.MaxYawRate = 30.0f;
        p.Range = 2000.0f;
        loadout.ModelName = "destroyer";
        loadout.Turrets.push_back(p);
        // Built from the loadout's address, so the loadout is filled first; it is declared before
        // the archive and so outlives it.
        archive.Build({&loadout}, false);
        aiTurretPropertiesArchive::SetCurrent(&archive);

        constants[44] = 7;
        constants[10] = uint32_t(-1);
        for (uint32_t s = 0; s < kShips; ++s)
        {
            // The index of a ship's first turret. Turrets of one ship are contiguous, so ship 3
            // starts at turret 12 and ends at 15.
            remap[s] = uint16_t(s * kPerShip);
            // The turret count sits in the low bits with the top bit set, giving 0x84 for four
            // turrets.
            presence[s] = uint8_t(0x80 | kPerShip);
            // Records are addressed by the job's stride, not by sizeof(aiPhysics), so indexing a
            // plain aiPhysics array need not give the same layout.
            aiPhysics* head = reinterpret_cast<aiPhysics*>(&physics[s * aiJobRecord_Physics]);
            head->m_entityId = s;
            head->m_trajectory.m_position = maVector3D(float(s % 16) * 100.0f, 0.0f, float(s / 16) * 100.0f);
            head->m_trajectory.m_orientation = maQuaternion_Identity;
            head->m_trajectory.m_speed = 5.0f;
            for (uint32_t k = 0; k < kPerShip; ++k)
            {
                aiTurret& t = Turret(s * kPerShip + k);
                // Fields not set below stay zero, among them the two remaining components of the
                // target's orientation.
                std::memset(static_cast<void*>(&t), 0, sizeof(aiTurret));
                t.entityId = int32_t(s);
                t.turretIndex = int32_t(k);
                t.local = maMatrix4x4_Identity;
                // Row 3 holds the translation, so a ship's turrets stand at 0, 10, 20 and 30 along
                // its z axis.
                t.local.m[3][2] = float(k) * 10.0f;
                t.flags = aiTurretFlag_Enabled;
                t.floorHeight = -100.0f;
                t.ceilingHeight = 2000.0f;
                t.targetGroundHeight = aiTurret_NoGroundHeight;
                t.engagementTimer = 5.0f;
                t.targetListId = -1;
                t.aimedAtId = -1;
                // A target flying across, 600 ahead and 300 up.
                const maVector3D& at = head->m_trajectory.m_position;
                // Target ids start at 1000, clear of the ship ids 0 to 249.
                t.target.entityId = int32_t(1000 + s);
                t.target.position[0] = at.x + float(k) * 50.0f;
                t.target.position[1] = 300.0f;
                t.target.position[2] = at.z + 600.0f;
                t.target.speed = 80.0f;
                // The components run w, x, y, z, so this is a quarter turn about y, which carries
                // +z onto +x.
                t.target.orientation[0] = 0.70710678f;
                t.target.orientation[2] = 0.70710678f; // nose along +x
                t.target.health = 100.0f;
            }
        }
        aiTurret_InstallJobRoutine();
        Job_SetPointer(area, aiJobWord_Constants, constants.data());
        Job_SetPointer(area, 3, turrets.data());
        Job_SetPointer(area, 4, remap.data());
        Job_SetPointer(area, 5, presence.data());
        Job_SetPointer(area, 6, physics.data());
        Job_SetPointer(area, aiJobWord_Pipe, pipe.data());
        // The capacity is four bytes less than the pipe's allocation, so the two must change
        // together.
        Job_SetWord(area, aiJobWord_PipeCapacity, kPipeBytes);
        Job_SetWord(area, 26, kTurrets);
        Job_SetWord(area, 27, kShips);
        Job_SetWord(area, 28, 0);
        Job_SetWord(area, 29, 0);
    }
    // The installed routines and the current archive are global. They are cleared here so that
    // nothing still points at this mission's archive once it is gone.
    ~TurretMission()
    {
        aiJobKernels_SetRoutines(nullptr);
        aiTurretPropertiesArchive::SetCurrent(nullptr);
    }
    // The only typed access to the turret bytes; i must be below kTurrets, as nothing checks it.
    aiTurret& Turret(uint32_t i) { return *reinterpret_cast<aiTurret*>(&turrets[size_t(i) * aiJobRecord_Turret]); }

    aiTurretLoadout loadout;
    aiTurretPropertiesArchive archive;
    std::vector<uint8_t> turrets;
    std::vector<uint8_t> physics;
    std::vector<uint16_t> remap;
    std::vector<uint8_t> presence;
    std::vector<uint32_t> constants;
    std::vector<uint8_t> pipe;
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
};

void BM_Turrets_Job(benchmark::State& state)
{
    TurretMission mission;
    JobKernelArgs args{mission.area, nullptr, nullptr, 2};
    for (auto _ : state)
    {
        // The turrets are not reset between iterations, so each update continues from the state
        // the last one left.
        AI_TurretUpdateJob(&args);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTurrets);
}
BENCHMARK(BM_Turrets_Job);

void BM_Turrets_PlainAimAngles(benchmark::State& state)
{
    TurretMission mission;
    // The constructor sets no projectile speed, so it is read from the built archive's first
    // entry, once and outside the timing.
    const float projectileSpeed = mission.archive.GetProperties(0)->projectileSpeed;
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kTurrets; ++i)
        {
            const aiTurret& t = mission.Turret(i);
            // The inverse of the remap table: turret 7 belongs to ship 1.
            const aiPhysics& head =
                *reinterpret_cast<const aiPhysics*>(&mission.physics[(i / kPerShip) * aiJobRecord_Physics]);
            maMatrix4x4 entityWorld;
            // Rebuilt for every turret, so a ship's matrix is computed four times in each pass.
            maMatrix4x4_FromQuaternionAndPosition(&entityWorld, head.m_trajectory.m_orientation,
                                                  head.m_trajectory.m_position);
            maMatrix4x4 world;
            maMatrix4x4_Multiply(&world, entityWorld, t.local);
            // Turret 7 is the fourth on ship 1, which stands at x = 100, so its muzzle is at (100,
            // 0, 30).
            const maVector3D muzzle(world.m[3][0], world.m[3][1], world.m[3][2]);
            const maVector3D target(t.target.position[0], t.target.position[1], t.target.position[2]);
            maVector3D forward;
            maQuaternion_GetZAxis(&forward, maQuaternion(t.target.orientation[0], t.target.orientation[1],
                                                         t.target.orientation[2], t.target.orientation[3]));
            // The target's nose points along +x at speed 80, so this comes to about (80, 0, 0).
            const maVector3D velocity(forward.x * t.target.speed, forward.y * t.target.speed,
                                      forward.z * t.target.speed);
            float pitch = 0.0f, yaw = 0.0f;
            aiTurret_ComputeAimAngles(1.0f / 30.0f, muzzle, head.m_trajectory.GetVelocity(), world, target, velocity,
                                      projectileSpeed, &pitch, &yaw);
            // Summing both angles gives the results a use, which keeps the compiler from removing
            // the calculation.
            sink += pitch + yaw;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTurrets);
}
BENCHMARK(BM_Turrets_PlainAimAngles);
} // namespace
BENCHMARK_MAIN();
