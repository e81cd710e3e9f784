#pragma once
// "AI Avoidance Info" and "Dogfighting": the computer-controlled aircraft's flying behaviour.
// The avoidance page overlays, on every frame whether or not it is open, the model boxes of the
// entities and, for aircraft, the neighbours their collision avoidance steers around. The
// dogfight page finds the one aircraft dogfighting the player and shows its state and where it is
// from the player's seat, with a button that puts the follow camera on it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class twDebugControlButton;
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

class dpDogfight : public twDebugPage
{
public:
    dpDogfight();

    void Render() override;
    // The search of the render: the player's aircraft and the aircraft dogfighting it (the later
    // one when several are), null when none; the button shows only with an opponent.
    void FindOpponent();
    // The text lines of the render.
    std::vector<std::string> BuildLines() const;
    void ToggleFollowCamera();

    const aiEntity* GetPlayer() const { return m_player; }
    const aiEntity* GetOpponent() const { return m_opponent; }
    twDebugControlButton* GetButton() const { return m_buttons[0]; }

private:
    std::vector<twDebugControlButton*> m_buttons;
    const aiEntity* m_player = nullptr;
    const aiEntity* m_opponent = nullptr;
};

// The dogfight state's word: "Evade", "Attack", "Search", "SpecialAttack" for 0, 1, 2, 4,
// "Unknown" otherwise.
const char* dpDogfight_StateName(int32_t state);
