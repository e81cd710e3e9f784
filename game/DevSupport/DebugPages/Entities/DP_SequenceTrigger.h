#pragma once
// "Sequence Trigger": a button per scripted sequence of the mission (but "death") that plays it.

#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlButton;

class dpSequenceTrigger : public twDebugPage
{
public:
    // The buttons of the cutscene manager's sequences at load, from (100, 180), 30 apart.
    dpSequenceTrigger();

    void Update(float) override {}

    // Plays the sequence through the game's cutscene manager (priority 2, letterbox, controls
    // off, camera restored); false when it refuses or there is none.
    static bool Play(const char* name);
    const std::vector<twDebugControlButton*>& GetButtons() const { return m_buttons; }

private:
    std::vector<twDebugControlButton*> m_buttons;
    std::vector<std::string> m_names;
};
