#pragma once
// Least form of the in-game pause menu. No UI movie is played yet, so the menu cannot be used:
// when it is shown after a mission failure it takes the menu's "quit" at its next update (the
// movie's hook call), which leaves the mission; shown otherwise it waits.

// The failure menu's "quit" (the movie's hook call), taken by the screen or, when the screen is
// absent, by the in-game focus object.
void mePauseScreen_QuitFailedMission();

class mePauseScreen
{
public:
    // The screen's UI methods are published while it exists.
    mePauseScreen();
    ~mePauseScreen();
    mePauseScreen(const mePauseScreen&) = delete;
    mePauseScreen& operator=(const mePauseScreen&) = delete;

    // failed: the screen was opened by a mission failure.
    void SetActive(bool show, bool failed);
    void Update();

    bool IsActive() const { return m_active; }
    bool HasQuit() const { return m_quitSent; }

private:
    bool m_active = false;
    bool m_failed = false;
    bool m_quitSent = false;
};
