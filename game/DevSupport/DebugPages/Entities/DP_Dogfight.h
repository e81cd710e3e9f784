#pragma once
// "Dogfighting": finds the one computer-controlled aircraft dogfighting the player and shows its
// state and where it is from the player's seat, with a button that puts the follow camera on it.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class aiEntity;
class twDebugControlButton;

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
