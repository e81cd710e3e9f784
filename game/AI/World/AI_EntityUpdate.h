#pragma once
// The per-frame entity update's free-standing pieces: the dataflow constants and program
// sections the frame's AI program uses, the wrapping clock, the job sizing of the entity
// manager's stages of the simulation batch, and the hook through which the program gets its
// compiled operations. The update itself is aiEntityManager::Update1 / Update2 and the
// stage builders (AI_EntityManager.h).

#include <cstddef>
#include <cstdint>

struct vnPipe;

// Dataflow constants the entity update publishes.
enum aiUpdateConstant : uint32_t
{
    aiUpdateConstant_PlayerLocalStep = 3,
    aiUpdateConstant_Clock = 6,
    aiUpdateConstant_LocalPlayer = 10,
    aiUpdateConstant_Cheats = 11,
    aiUpdateConstant_GroundClearance = 12,
    aiUpdateConstant_NetworkGame = 21,
    aiUpdateConstant_PlayerFrameStep = 30,
    aiUpdateConstant_BattleCameraMode2 = 41,
    aiUpdateConstant_BattleCameraMode3 = 42,
    aiUpdateConstant_FrameNumber = 44,
    aiUpdateConstant_TurnaroundFloor = 48,
    aiUpdateConstant_TurnaroundHeight = 49,
    aiUpdateConstant_FlightControls = 51,
    aiUpdateConstant_Cutscene = 52,
    aiUpdateConstant_AceKill = 53,
    aiUpdateConstant_PrimaryWeaponRange = 54,
};

// Sections of the frame's AI program (section begin 4, end 7, with the number).
enum aiProgramSection : uint32_t
{
    aiProgramSection_Program = 59,
    aiProgramSection_Physics = 56,
    aiProgramSection_Logic = 65,
    aiProgramSection_Late = 64,
    aiProgramSection_AIJobs = 63,
};

// The instruction words the program writes beside the dataflow opcodes.
constexpr uint32_t aiProgram_DataBlockLead = 9;
constexpr uint32_t aiProgram_DataBlockTag = 10;
constexpr uint32_t aiProgram_SectionBegin = 4;
constexpr uint32_t aiProgram_SectionEnd = 7;
constexpr uint32_t aiProgram_PhaseIncrement = 8;
constexpr uint32_t aiProgram_End = 11;

constexpr int32_t aiUpdate_OperationCount = 35;
constexpr float aiUpdate_ClockWrap = 120.0f;
constexpr float aiUpdate_DefaultWeaponRange = 250.0f;
constexpr float aiUpdate_GroundClearance = 30.0f;
constexpr int32_t aiUpdate_CollisionJobBudget = 204796;
constexpr int32_t aiUpdate_CollisionBytesPerBlock = 35600;
constexpr int32_t aiUpdate_AvoidanceJobBudget = 204768;
constexpr int32_t aiUpdate_AvoidanceBytesPerEntity = 416;
constexpr int32_t aiUpdate_AvoidanceRecordSize = 208;
// Large missions can leave a job no room at all; every job still takes this many.
constexpr int32_t aiUpdate_MinEntitiesPerJob = 16;

// (clock + step) modulo 120: the program's clock runs 0 to 120 s and starts again.
float aiUpdate_AdvanceClock(float clock, float step);

// Entities per collision-to-actor job of a type of capacity c and physics element size p:
// ((204796 - c (p + 1) - constants) / 35600) x 16, floored at 16 (logged).
int32_t aiUpdate_CollisionEntitiesPerJob(int32_t capacity, int32_t elementSize, uint32_t constantsSize);
// Entities per avoidance job: ((204768 - n (s + 32)) / (p + 416)) rounded down to 16, floored
// at 16 (logged); n and s are the box tree's node count and stride.
int32_t aiUpdate_AvoidanceEntitiesPerJob(int32_t nodeCount, int32_t nodeStride, int32_t elementSize);
// ceil(total / perJob); 0 for no entities.
int32_t aiUpdate_JobCount(int32_t total, int32_t perJob);
// The main thread's per-entity steps shared among the job workers go in blocks of this many
// entities of the active list: ceil(entities / aiUpdate_EntitiesPerBlock) blocks.
constexpr size_t aiUpdate_EntitiesPerBlock = 256;
uint32_t aiUpdate_EntityBlocks(size_t entities);
// Job i covers [first, first + count): the last one only what is left.
struct aiUpdateJobRange
{
    int32_t first;
    int32_t count;
};
aiUpdateJobRange aiUpdate_JobRange(int32_t job, int32_t perJob, int32_t total);

// The frame program's compiled operations (index 0 to 34) are appended through this hook;
// the callback binding table installs itself here. Without one nothing is appended.
typedef void (*aiUpdateOperationEmitter)(void* context, int32_t index, vnPipe* pipe);
void aiUpdate_SetOperationEmitter(aiUpdateOperationEmitter emitter, void* context);
void aiUpdate_EmitOperation(int32_t index, vnPipe* pipe);

// Bytes the frame program needs besides its operations (blocks, sections, increments, end).
uint32_t aiUpdate_ProgramOverheadBytes();
