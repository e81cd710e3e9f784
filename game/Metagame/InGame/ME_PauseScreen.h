#pragma once
// The in-game pause menu: the movie "frontend/ig_pauseScreen.qla" on the in-game screen base, the
// pause screen's UI methods, and two metagame tables the movie reads: "PauseScreenOptions" (the
// profile's options, written back by "saveOptions") and "PauseScreenObjectives" (the mission's
// objectives, rebuilt at every show). Shown it pauses the game's sound, or fades it out after a
// mission failure.
//
// A screen whose movie did not load takes the failure menu's "quit" itself at its next update
// (the movie's hook call), which leaves the mission; shown otherwise it waits.

#include <cstdint>
#include <vector>

#include "Metagame/InGame/ME_InGameQuillane.h"

struct aiPlayerObjective;
struct pmTexture;

// The failure menu's "quit" (the movie's hook call), taken by the screen or, when the screen is
// absent, by the in-game focus object.
void mePauseScreen_QuitFailedMission();

// The "PauseScreenOptions" records, in table order.
enum mePauseScreenOption : uint32_t
{
    mePauseScreenOption_SoundVolume = 0,
    mePauseScreenOption_MusicVolume,
    mePauseScreenOption_SpeechVolume,
    mePauseScreenOption_Vibration,
    mePauseScreenOption_Subtitles,
    mePauseScreenOption_InvertYAxis,
    mePauseScreenOption_TargetInfo,
    mePauseScreenOption_DisableRoll,
    mePauseScreenOption_LeadBeadMode,
    mePauseScreenOption_Count
};

// The option's "CurrentSetting" (0 without the table or the record).
int32_t mePauseScreen_GetOptionSetting(uint32_t option);
// "saveOptions": the options table into the player profile, which is then applied.
void mePauseScreen_SaveOptions();

class mePauseScreen : public meInGameQuillane
{
public:
    static constexpr const char* kMovie = "frontend/ig_pauseScreen.qla";

    // movie: the screen's movie; empty for a screen without stage.
    explicit mePauseScreen(const char* movie = kMovie);
    // The movie already loaded (taken over).
    explicit mePauseScreen(qlnAnimation* movie);
    ~mePauseScreen() override;

    // failed: the screen was opened by a mission failure (the sound fades out instead of pausing).
    void SetActive(bool show, bool failed);
    void SetActive(bool show) override { SetActive(show, false); }
    void Update() override;
    void Render() override;

    // The tables' refreshes of a show.
    void FillOptions();
    void FillObjectives();
    void SetObjectiveStatuses();

    bool HasQuit() const { return m_quitSent; }

    // The backdrop's box in screen fractions (of the last draw).
    float GetBackdropWidth() const { return m_boxWidth; }
    float GetBackdropHeight() const { return m_boxHeight; }

private:
    static constexpr float kBackdropWidth = 0.63f;
    static constexpr float kBackdropHeight = 0.73f;
    // The veil and the backdrop "ig_pause_menu_back" (got at the first draw, on a device).
    void DrawBackdrop();
    pmTexture* m_backdrop = nullptr;
    float m_boxWidth = kBackdropWidth;
    float m_boxHeight = kBackdropHeight;
    float m_boxLeft = 0.185f;
    float m_boxTop = 0.5f - kBackdropHeight * 0.5f;
    void Create();

    std::vector<aiPlayerObjective*> m_activeObjectives;
    std::vector<aiPlayerObjective*> m_finishedObjectives;
    bool m_failed = false;
    bool m_quitSent = false;
};
