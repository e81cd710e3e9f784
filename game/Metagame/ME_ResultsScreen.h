#pragma once
// The win/lose screen at the end of a single-player mission, shown in the in-game focus
// object's Results state. When the player confirms, or at once when there is no movie to
// show (the skip path: one blank frame, then leave), it sends "ExitGame" "DebriefScreen" to
// the in-game flow node, once. No UI movie is played yet, so a screen without one skips.

#include "String/CR_String.h"

class fwFlowNode;

class meResultsScreen
{
public:
    // movieName: the loaded movie, or empty when it did not stream (then the screen skips).
    meResultsScreen(fwFlowNode* owner, const char* movieName);
    ~meResultsScreen();

    void SetActive(bool show);
    void Update();
    void Render();
    // The Activate input; false.
    bool HandleActivate(bool pressed);
    // Sends the exit once.
    void Finish();

    bool IsActive() const { return m_active; }
    bool IsSkipping() const { return m_skip; }
    bool IsFinished() const { return m_finished; }
    // "getMissionWinStatus" is published while the screen is shown.
    bool IsWinStatusPublished() const { return m_winStatusPublished; }

private:
    fwFlowNode* m_owner;
    crString m_movieName;
    bool m_active = false;
    bool m_skip = false;
    bool m_skipDrawn = false;
    bool m_finished = false;
    bool m_winStatusPublished = false;
};
