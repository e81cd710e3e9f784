#pragma once
// "AI Avoidance Info": overlays, on every frame whether or not the page is open, the physics-scene
// boxes of the entities and, for aircraft, the neighbours their collision avoidance steers around.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Vector.h"

class twDebugControlRadioButton;

class dpAIAvoidance : public twDebugPage
{
public:
    dpAIAvoidance();
    ~dpAIAvoidance() override;

    void Update(float dt) override { m_timeStep = dt; }
    void RenderAlways() override;

    twDebugControlRadioButton* GetBoxSwitch() const { return m_boxes; }
    twDebugControlRadioButton* GetCandidateSwitch() const { return m_candidates; }
    const twDebugLineBatch* GetBoxBatch() const { return m_boxBatch.get(); }
    // Every entity's physics-scene actor that is not disabled: its world box (white, blue for an
    // inactive entity) and its collision model's bounds placed at the entity (green).
    static void AddSceneBoxes(twDebugLineBatch& batch);
    const twDebugLineBatch* GetCandidateBatch() const { return m_candidateBatch.get(); }
    // The steering lengths printed this frame, in candidate order.
    const std::vector<std::string>& GetLabels() const { return m_labels; }
    float GetTimeStep() const { return m_timeStep; }

private:
    twDebugControlRadioButton* m_boxes;
    twDebugControlRadioButton* m_candidates;
    std::unique_ptr<twDebugLineBatch> m_boxBatch;
    std::unique_ptr<twDebugLineBatch> m_candidateBatch;
    std::vector<std::string> m_labels;
    float m_timeStep = 1.0f / 30.0f;
};
