#pragma once
// Least form of the in-game focus object's simulation step. Once per mission it builds the
// simulation job batch "SimulationGodBatch" from the stages that exist today (1 entity
// updates, 2 collision to actors, 3 the physics scene, 5 weapons, 6 queries, 7 avoidance);
// each frame it runs the main-thread step in its order (weapon system, entity update 1 and 2, event dispatch,
// buffered building damage, swarm-batch wait, aircraft control flags, swarm actors) and
// kicks the batch for the next frame once its previous run has finished.

#include <cstdint>
#include <memory>

#include "Utility/CR_Singleton.h"

class JobBatch;

class meInGameFocusObject : public crSingleton<meInGameFocusObject>
{
public:
    meInGameFocusObject();
    // Waits for the batch's last run before the batch goes.
    ~meInGameFocusObject() override;

    // Builds the batch from the managers that exist (the entity manager, the physics scene).
    void BuildSimulationBatch();
    // One simulation step; nothing without an entity manager.
    void SimulationStep(float timeStep);
    // Waits for a kicked batch (mission end, checkpoint restore).
    void WaitForSimulationBatch();

    uint32_t GetFrameNumber() const { return m_frameNumber; }
    JobBatch* GetSimulationBatch() const { return m_batch.get(); }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

private:
    std::unique_ptr<JobBatch> m_batch;
    uint32_t m_frameNumber = 0;
    bool m_kicked = false;
    bool m_paused = false;
};

// The in-game frame number (dataflow constant 44): 0 outside the game.
uint32_t meInGame_GetFrameNumber();
