#pragma once
// The win/lose screen at the end of a single-player mission, shown in the in-game focus
// object's Results state: the movie on the in-game screen base over a black frame. When the
// player confirms, or at once for a mission without results (the skip path: one blank frame, then
// leave), it sends "ExitGame" "DebriefScreen" to the in-game flow node, once.

#include "Metagame/InGame/ME_InGameQuillane.h"

class fwFlowNode;

class meResultsScreen : public meInGameQuillane
{
public:
    // movieName: the loaded movie, or empty for a screen that skips.
    meResultsScreen(fwFlowNode* owner, const char* movieName);
    // The movie already loaded (taken over).
    meResultsScreen(fwFlowNode* owner, qlnAnimation* movie);
    ~meResultsScreen() override;

    void SetActive(bool show) override;
    void Update() override;
    void Render() override;
    // A press sends the exit (and action sound 0); the input is left to the others.
    bool HandleActivate(const ctlInputData& input) override;
    // Sends the exit once.
    void Finish();

    bool IsSkipping() const { return m_skip; }
    bool IsFinished() const { return m_finished; }
    // "getMissionWinStatus" is published while the screen is shown.
    bool IsWinStatusPublished() const { return m_winStatusPublished; }

private:
    fwFlowNode* m_owner;
    bool m_noMovie = false;
    bool m_skip = false;
    bool m_skipDrawn = false;
    bool m_finished = false;
    bool m_winStatusPublished = false;
};
