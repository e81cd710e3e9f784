#pragma once
// Builds the world of one mission in 71 named steps and takes it down again. The in-game flow
// calls Step once a loading-screen frame until it answers true; a waiting step sleeps 30 ms and
// leaves the index where it is. Deleting the loader unloads what the steps that ran created.

#include <cstddef>
#include <cstdint>
#include <string>

class aiMissionSpec;
class gfxLandMarkBuildings;
class utlXmlElement;
class meGraphicsSettings;

class meMissionLoader
{
public:
    static constexpr int32_t kStepCount = 71;

    meMissionLoader();
    // UnloadWorld then UnloadLevel with the index reached.
    ~meMissionLoader();

    meMissionLoader(const meMissionLoader&) = delete;
    meMissionLoader& operator=(const meMissionLoader&) = delete;

    // Runs the current step. True when the load is complete or must not be stepped again (quit
    // requested, or an IO error stopped it with the index unchanged).
    bool Step();
    bool IsComplete() const { return *m_index == kStepCount; }
    // The name of the current step ("Completed" at the end).
    const char* GetStepName() const { return GetStepName(*m_index); }
    static const char* GetStepName(int32_t index);
    int32_t GetStepIndex() const { return *m_index; }
    // True once an IO error stopped the load.
    bool HasFailed() const { return m_failed; }
    // Why the load stopped, as logged; empty when it did not stop on an error, or stopped
    // without a message.
    const std::string& GetError() const { return m_error; }
    // Completion work after the load loop; nothing unless the load is complete.
    void FinishLoad();

private:
    enum StepResult
    {
        StepResult_Done,
        StepResult_Wait, // sleep and run the same step again
        StepResult_Stop, // IO error: the load ends here
    };
    StepResult RunStep(int32_t index);
    // Logs why the mission cannot be played and stops the load.
    StepResult Refuse(const char* reason);
    // Pops "GeneralGame" when the load holds it.
    void ReleaseGeneralGame();
    // Logs the error, keeps it for GetError and stops the load.
    StepResult Fail(std::string error);
    void UnloadWorld(int32_t reached);
    void UnloadLevel(int32_t reached);

    int32_t* m_index;
    const char* m_previousBlock; // the file block before the load, back after the unload
    bool m_failed = false;
    std::string m_error;
    bool m_wadOpen = false;          // the mission wad, open from step 7 to step 9
    bool m_generalGameHeld = false;  // "GeneralGame" pushed at step 33 until step 68
    bool m_renderBufferStarted = false;  // the render buffer and full-screen passes, from step 42
};

// Mission names are file names inside the data root, never paths.
constexpr size_t meMissionLoader_kMissionNameLimit = 64;
// Null for a mission name; else why it is none (empty, too long, a path or a character that no
// mission file name has).
const char* meMissionLoader_CheckMissionName(const char* name);

// The player's graphics settings the load puts in force before the terrain and the planes load
// (null: the defaults): the texture qualities and dropped levels, the lighting quality (which
// picks the deferred path at 2) and the soldiers' detail.
void meMissionLoader_ApplyGraphicsSettings(const meGraphicsSettings* settings);

// Makes the world effects of a mission's Placements element (the mission specification's
// readEffectPlacements service while the loader releases the placements).
void meMissionLoader_ReadEffectPlacements(const utlXmlElement* placements);

// Registers every landmark placement of the mission with the landmark buildings (its name,
// position, orientation and entity id), as the loader's "Landmarks" step does before any entity
// exists; the number of buildings made (a type without a low chunk makes none).
int32_t meMissionLoader_RegisterLandmarks(const aiMissionSpec& spec, gfxLandMarkBuildings& landmarks);

// Once the placed entities exist (a load or a restart): the weapon system builds their groups,
// then the plane effects and, with sound, the entities' sound handlers take them.
void meMissionLoader_ArmPlacedEntities(bool sound);

// Tests: every pool the loader pushes (push true) and pops, in order; null stops the trace.
typedef void (*meMissionLoader_PoolTrace)(int32_t poolType, bool push, void* user);
void meMissionLoader_SetPoolTrace(meMissionLoader_PoolTrace trace, void* user);
