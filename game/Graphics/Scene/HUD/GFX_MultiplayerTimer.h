#pragma once
// The network match's clock and scoreboard ("MultiplayerTimer"): the objective timer's countdown
// to the time limit (or, in sudden death, a banner that switches every 2 s of the round clock)
// and a framed block of the mode, the limit and the leader's progress, the survivors and two
// score lines (the local player or team and the strongest rival). The match is read through a
// world the game installs; without one there is no network game and nothing draws.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Graphics/Scene/HUD/GFX_MultiplayerScoreboardConfig.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

// What the scoreboard reads of the network match; each unset read answers 0, false or "" (no
// network game).
struct gfxMultiplayerMatchWorld
{
    bool (*networkGame)() = nullptr;
    // The in-game screen shows its scoreboard or plane selection (states 2 and 3).
    bool (*screenCovered)() = nullptr;
    // 0 deathmatch, 1 team deathmatch, 2 survivor, 3 team survivor, 4-6 others.
    int32_t (*gameMode)() = nullptr;
    float (*timeLimit)() = nullptr;
    int32_t (*killLimit)() = nullptr;
    int32_t (*roundCount)() = nullptr;
    int32_t (*roundNumber)() = nullptr;
    float (*roundTime)() = nullptr;
    float (*gameTime)() = nullptr;
    bool (*suddenDeath)() = nullptr;
    int32_t (*localSlot)() = nullptr;
    // The player aircraft's team and a slot entity's team (4: none).
    int32_t (*localTeam)() = nullptr;
    int32_t (*slotTeam)(int32_t slot) = nullptr;
    // The slot's player name into the buffer.
    void (*playerName)(int32_t slot, char* buffer, size_t size) = nullptr;
    // A slot's "Kills" / "Deaths" statistic; a team's statistic (0 kills, 1 deaths).
    float (*slotStatistic)(int32_t slot, int32_t id) = nullptr;
    float (*teamStatistic)(int32_t team, int32_t id) = nullptr;
    int32_t (*teamPlayersInPlay)(int32_t team) = nullptr;
    int32_t (*livingPlayers)() = nullptr;
    int32_t (*livingTeamMembers)(int32_t team) = nullptr;
    int32_t (*playerCount)() = nullptr;
    // Fewest deaths over the slots in use (the number of tied slots, 0 none) and most kills over
    // the slots in play (false: none), the excluded slot passed over (16: none).
    int32_t (*fewestDeaths)(int32_t* slot, float* value, int32_t excluded) = nullptr;
    bool (*mostKills)(int32_t* slot, float* value, int32_t excluded) = nullptr;
};
void gfxMultiplayerTimer_SetWorld(const gfxMultiplayerMatchWorld& world);
const gfxMultiplayerMatchWorld& gfxMultiplayerTimer_GetWorld();

class gfxHUDMultiplayerTimer : public gfxHUDObjectiveTimer
{
public:
    static constexpr float kBannerPeriod = 2.0f;
    static constexpr int32_t kNoSlot = 16;

    // One queued line: its right edge x and baseline y in pixels.
    struct Line
    {
        crString text;
        float x = 0.0f;
        float y = 0.0f;
        uint32_t colour = 0;
        float scale = 1.0f;
    };

    explicit gfxHUDMultiplayerTimer(const char* name);

    // In a network game the remaining time is the limit less the game time, then the countdown.
    void Update(float frameTime) override;
    void Render() override;

    // The score of a slot in a mode (0 for a slot of 16 or more and modes outside 0-3).
    static int32_t SlotScore(int32_t slot, int32_t mode);

    // Lays the block out for a W x H viewport into the line queue and the box (switching the
    // banner on the round clock; the banner itself is drawn at once); false when nothing is
    // drawn (no network game, no config, the screen covered).
    bool LayOut(float width, float height);
    const std::vector<Line>& GetLines() const { return m_lines; }
    maVector2D GetBoxMin() const { return m_boxMin; }
    maVector2D GetBoxMax() const { return m_boxMax; }
    // The banner of the last layout ("" when none) and its colour index (2 or 1).
    const crString& GetBanner() const { return m_banner; }
    int32_t GetBannerColourIndex() const { return m_bannerColour; }
    bool GetBannerToggle() const { return m_bannerToggle != 0; }
    // Whether the last layout drew the objective timer's clock.
    bool DrewClock() const { return m_drewClock; }

private:
    void Queue(const char* text, float x, float y, uint32_t colour, float scale);
    void DrawBlock(float width) const;

    std::vector<Line> m_lines;
    uint8_t m_bannerToggle = 1;
    float m_bannerSwitchTime = 0.0f;
    maVector2D m_boxMin = maVector2D(0.0f, 0.0f);
    maVector2D m_boxMax = maVector2D(0.0f, 0.0f);
    crString m_banner;
    int32_t m_bannerColour = 0;
    bool m_drewClock = false;
    // Unknown game modes already reported (one error each).
    uint32_t m_reportedModes = 0;
};
