/*
 * Draws a network match's clock and scoreboard from values it reads through a table of function
 * pointers. Update sets the remaining time from the match clock, and Render runs the layout, the
 * frame and the text in that order. LayOut reads the match, draws the clock or banner at once, and
 * passes the other lines to Queue, which stores them and grows the box around them. DrawBlock
 * needs that finished box, and its background has to go down before the text. Queue and DrawBlock
 * use the config without a null check, so they may run only after LayOut has found one.
 */
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
gfxMultiplayerMatchWorld s_matchWorld;

constexpr int32_t kMatchAllies = 1;
constexpr int32_t kMatchAxis = 2;
// Slots and teams number their statistics separately: deaths are 2 for a slot but 1 for a team, so
// the two sets must not be mixed.
constexpr int32_t kMatchKills = 0;
constexpr int32_t kMatchDeaths = 2;
constexpr int32_t kMatchTeamKills = 0;
constexpr int32_t kMatchTeamDeaths = 1;

// Calls a reader of the match world, or gives the fallback when that reader is unset. The fallback
// must have exactly the reader's result type, since both deduce Result.
template <class Result, class... Arguments>
Result MatchRead(Result (*read)(Arguments...), Result fallback, Arguments... arguments)
{
    return read != nullptr ? read(arguments...) : fallback;
}

// In these modes deaths are scored and fewer is better; elsewhere kills are scored and more is
// better.
bool IsRoundGameMode(int32_t mode) { return mode == 2 || mode == 3; }
bool IsTeamGameMode(int32_t mode) { return mode == 1 || mode == 3; }

std::string MatchText(const char* key)
{
    return coLocalisedStrings_GetString(key).c_str();
}

// A team other than the two named ones gives an empty name.
std::string MatchTeamName(int32_t team)
{
    return team == kMatchAllies ? MatchText("IDS_alliedlowercase")
                               : team == kMatchAxis ? MatchText("IDS_axislowercase") : std::string();
}

std::string MatchPlayerName(int32_t slot)
{
    // Starts as an empty string, so an unset reader gives an empty name.
    char name[128] = "";
    if (s_matchWorld.playerName != nullptr)
        s_matchWorld.playerName(slot, name, sizeof(name));
    return name;
}

// The score line template "n - x t": the name, the score and the counted word.
std::string MatchScoreLine(const std::string& name, int32_t score, bool roundMode)
{
    const std::string word = MatchText(roundMode ? "IDS_deaths" : "IDS_kills");
    std::string line;
    // Walks the template, not the growing line, so an n, x or t inside a player's name is not
    // replaced. With the name "Ann", score 3 and the word "kills" the result is "Ann - 3 kills".
    for (const char c : std::string("n - x t"))
    {
        if (c == 'n')
            line += name;
        else if (c == 'x')
            line += std::to_string(score);
        else if (c == 't')
            line += word;
        else
            line += c;
    }
    return line;
}

// The format must take one integer and then one string, in that order. Results longer than 255
// characters are cut off.
std::string MatchFormat(const char* format, int32_t number, const std::string& text)
{
    char line[256];
    std::snprintf(line, sizeof(line), format, number, text.c_str());
    return line;
}
} // namespace

// The table is copied, so the caller's struct need not outlive the call. Installing a default one
// unsets every reader again.
void gfxMultiplayerTimer_SetWorld(const gfxMultiplayerMatchWorld& world) { s_matchWorld = world; }
const gfxMultiplayerMatchWorld& gfxMultiplayerTimer_GetWorld() { return s_matchWorld; }

// This class sets the timer's enabled state only here, so the world should be installed before the
// element is made.
gfxHUDMultiplayerTimer::gfxHUDMultiplayerTimer(const char* name) : gfxHUDObjectiveTimer(name)
{
    m_lines.reserve(4);
    SetTimerEnabled(MatchRead(s_matchWorld.networkGame, false));
    SetRemainingTime(MatchRead(s_matchWorld.timeLimit, 0.0f));
    SetBlinkTimer(0.0f);
}

void gfxHUDMultiplayerTimer::Update(float frameTime)
{
    // The time is worked out afresh from the match clock on each update, so frame time errors
    // don't add up: a limit of 600 at game time 45 gives 555. Outside a network game the value is
    // left to the base class.
    if (MatchRead(s_matchWorld.networkGame, false))
        SetRemainingTime(MatchRead(s_matchWorld.timeLimit, 0.0f) - MatchRead(s_matchWorld.gameTime, 0.0f));
    gfxHUDObjectiveTimer::Update(frameTime);
}

int32_t gfxHUDMultiplayerTimer::SlotScore(int32_t slot, int32_t mode)
{
    if (slot < 0 || slot >= kNoSlot)
        return 0;
    float score = 0.0f;
    switch (mode)
    {
    case 0: score = MatchRead(s_matchWorld.slotStatistic, 0.0f, slot, kMatchKills); break;
    // Team modes score the slot's whole team, so the slot is first mapped to its team, with 4
    // standing for none.
    case 1: score = MatchRead(s_matchWorld.teamStatistic, 0.0f, MatchRead(s_matchWorld.slotTeam, 4, slot), kMatchTeamKills); break;
    case 2: score = MatchRead(s_matchWorld.slotStatistic, 0.0f, slot, kMatchDeaths); break;
    case 3: score = MatchRead(s_matchWorld.teamStatistic, 0.0f, MatchRead(s_matchWorld.slotTeam, 4, slot), kMatchTeamDeaths); break;
    default: break;
    }
    // Statistics are floats; the cast drops any fraction.
    return int32_t(score);
}

// Stores one line for Render and widens the box to hold it. As x is the right edge and y the
// bottom, the text reaches left and up: at x 1000 with a width of 180, the box must start at 820
// or less.
void gfxHUDMultiplayerTimer::Queue(const char* text, float x, float y, uint32_t colour, float scale)
{
    const MultiplayerScoreboardHUDConfig* config = MultiplayerScoreboardHUDConfig::GetInstance();
    const maVector2D measured = gfxHUD_MeasureText(GetFont(), text, scale);
    const maVector2D size(measured.x * gfxHUD_GetScale(), measured.y * gfxHUD_GetScale());
    Line line;
    line.text = text;
    line.x = x;
    line.y = y;
    // Replaces the alpha byte and keeps red, green and blue: 0xFFFF00FF with a ColorAlpha of 0xA0
    // becomes 0xFFFF00A0.
    line.colour = (colour & 0xFFFFFF00u) | config->ColorAlpha;
    line.scale = scale;
    m_lines.push_back(line);
    m_boxMin.x = std::min(m_boxMin.x, x - size.x);
    m_boxMin.y = std::min(m_boxMin.y, y - size.y);
    m_boxMax.x = std::max(m_boxMax.x, x);
    m_boxMax.y = std::max(m_boxMax.y, y);
}

bool gfxHUDMultiplayerTimer::LayOut(float width, float height)
{
    // Cleared before the early return, so that after a false result no line, banner or clock
    // remains from the previous layout.
    m_lines.clear();
    m_banner = "";
    m_drewClock = false;
    const MultiplayerScoreboardHUDConfig* config = MultiplayerScoreboardHUDConfig::GetInstance();
    if (config == nullptr || !MatchRead(s_matchWorld.networkGame, false) || MatchRead(s_matchWorld.screenCovered, false))
        return false;
    const int32_t mode = MatchRead(s_matchWorld.gameMode, 0);
    const bool roundMode = IsRoundGameMode(mode);
    // The box starts inside out, so the first queued line sets all four sides.
    m_boxMin = maVector2D(FLT_MAX, FLT_MAX);
    m_boxMax = maVector2D(-FLT_MAX, -FLT_MAX);
    pmFont* font = GetFont();
    if (font != nullptr)
        pmFont_SetScaleAndRenderStates(font, 1.0f, 1280.0f, 720.0f);
    const float lineHeight = font != nullptr ? pmFont_GetLineHeight(font) : 0.0f;
    const float verticalScale = font != nullptr ? pmFont_GetSettings(font)->yScale : 1.0f;
    const float x = width * config->Position.x;
    float y = height * config->Position.y;

    // The clock, or the sudden-death banner switching on the round clock.
    if (MatchRead(s_matchWorld.timeLimit, 0.0f) >= 1.0f)
    {
        if (MatchRead(s_matchWorld.suddenDeath, false))
        {
            const float roundClock = MatchRead(s_matchWorld.roundTime, 0.0f);
            // The toggle flips once more than 2 seconds of round clock have passed since the last
            // flip. After a flip at 10.0 the next comes at the first layout past 12.0.
            if (roundClock != m_bannerSwitchTime && roundClock - m_bannerSwitchTime > kBannerPeriod)
            {
                m_bannerToggle ^= 1;
                m_bannerSwitchTime = roundClock;
            }
            m_banner = MatchText(m_bannerToggle != 0 ? "IDS_sudden_death" : "IDS_next_kill_wins").c_str();
            m_bannerColour = m_bannerToggle != 0 ? 2 : 1;
            // Centres the banner: on a 1280 wide screen a 200 pixel text starts at 540. It
            // bypasses Queue, so it doesn't widen the scoreboard box.
            const float w = gfxHUD_MeasureText(font, m_banner.c_str(), config->FontScale).x * gfxHUD_GetScale();
            DrawTimerText(m_banner.c_str(), width * 0.5f - w * 0.5f, y, GetColor(m_bannerColour), config->FontScale, 0);
        }
        else
        {
            // The qualified call runs the base class's drawing; a plain Render() would come back
            // into this layout.
            gfxHUDObjectiveTimer::Render();
            m_drewClock = true;
        }
    }

    // The mode line; an unknown mode is reported once and has none.
    static const char* const kModeKeys[] = {"IDS_deathmatch", "IDS_teamdeathmatch", "mp_survivor", "mp_team_survivor"};
    if (mode >= 0 && mode <= 3)
        Queue(MatchText(kModeKeys[mode]).c_str(), x, y, GetColor(0), config->FontScale);
    else
    {
        // Modes 4 to 30 have a bit each. Negative modes and those from 31 up share bit 31, which
        // keeps the shift within range.
        const uint32_t bit = mode >= 0 && mode < 31 ? 1u << mode : 1u << 31;
        if ((m_reportedModes & bit) == 0)
        {
            m_reportedModes |= bit;
            crLog_Error("Unknown game mode!\n");
        }
    }
    // Moves down even when no mode line was queued, so the lines below keep their places.
    y += lineHeight * verticalScale * config->BetweenLineScale;

    // The limit: rounds, or kills (unlimited below 1).
    const int32_t limit = roundMode ? MatchRead(s_matchWorld.roundCount, 0) : MatchRead(s_matchWorld.killLimit, 0);
    // Holds the part after the slash: a limit of 20 with the word "kills" gives "20 kills", to
    // which the progress is added further down.
    std::string limitText;
    if (roundMode)
        limitText = MatchFormat("%d %s", limit, MatchText("IDS_rounds"));
    else if (limit < 1)
        limitText = MatchText("IDS_unlimited") + " " + MatchText("IDS_kills");
    else
        limitText = MatchFormat("%d %s", limit, MatchText("IDS_kills"));

    // The score lines: own and rival, the leader first (the rival on a tie).
    const int32_t localSlot = MatchRead(s_matchWorld.localSlot, 0);
    const int32_t own = SlotScore(localSlot, mode);
    std::string first, second;
    bool ownFirst = true;
    int32_t leader = 0;
    int32_t rivalTeam = kMatchAxis;
    const int32_t ownTeam = MatchRead(s_matchWorld.localTeam, 4);
    if (IsTeamGameMode(mode))
    {
        // Any own team other than the axis, including none, is set against the axis.
        rivalTeam = ownTeam == kMatchAxis ? kMatchAllies : kMatchAxis;
        const std::string ownLine = MatchScoreLine(MatchTeamName(ownTeam), own, roundMode);
        // Without rival players in play only the own line is shown, and the own score is the
        // progress.
        if (MatchRead(s_matchWorld.teamPlayersInPlay, 0, rivalTeam) > 0)
        {
            const int32_t rival = int32_t(
                MatchRead(s_matchWorld.teamStatistic, 0.0f, rivalTeam, roundMode ? kMatchTeamDeaths : kMatchTeamKills));
            const std::string rivalLine = MatchScoreLine(MatchTeamName(rivalTeam), rival, roundMode);
            // Strict comparisons put the rival first on a tie. With 2 own deaths against 3 the own
            // line leads in a round mode; with 2 kills against 3 it comes second.
            ownFirst = roundMode ? own < rival : own > rival;
            leader = ownFirst ? own : rival;
            first = ownFirst ? ownLine : rivalLine;
            second = ownFirst ? rivalLine : ownLine;
        }
        else
        {
            first = ownLine;
            leader = own;
        }
    }
    else if (mode == 0 || mode == 2)
    {
        // Gives both searches one yes or no answer: fewestDeaths returns a count of tied slots,
        // mostKills a bool.
        const auto search = [&](int32_t excluded, int32_t* slot, float* value) {
            return roundMode ? MatchRead(s_matchWorld.fewestDeaths, 0, slot, value, excluded) > 0
                             : MatchRead(s_matchWorld.mostKills, false, slot, value, excluded);
        };
        int32_t best = kNoSlot;
        float value = 0.0f;
        bool found = search(kNoSlot, &best, &value);
        // Taken before the second search, which can overwrite value: the progress belongs to the
        // best player of all, who may be the local one.
        if (found && !roundMode)
            leader = int32_t(value);
        // When the local player is the best, a second search without that slot finds the strongest
        // rival. If there is none, only the own line remains.
        if (found && best == localSlot)
        {
            best = kNoSlot;
            found = search(localSlot, &best, &value);
        }
        const std::string ownLine = MatchScoreLine(MatchPlayerName(localSlot), own, roundMode);
        if (found)
        {
            const int32_t rival = SlotScore(best, mode);
            const std::string rivalLine = MatchScoreLine(MatchPlayerName(best), rival, roundMode);
            ownFirst = roundMode ? own < rival : own > rival;
            first = ownFirst ? ownLine : rivalLine;
            second = ownFirst ? rivalLine : ownLine;
        }
        else
            first = ownLine;
    }

    // The limit line with the leader's progress (the round number in round modes).
    if (roundMode)
        leader = MatchRead(s_matchWorld.roundNumber, 1);
    const std::string limitLine = limit >= 1 ? MatchFormat("%d/%s", leader, limitText) : limitText;
    // The ratio must exceed the threshold: at 0.8 and a limit of 20, 16 kills don't warn but 17
    // do. The limit test comes first and prevents a division by zero.
    const bool warning = leader >= 1 && limit >= 1 && float(leader) / float(limit) > config->WarningThreshold;
    Queue(limitLine.c_str(), x, y, GetColor(warning ? 1 : 0), config->FontScale);

    // The survivors of the round modes.
    if (roundMode)
    {
        y += lineHeight * verticalScale * config->BetweenLineScale;
        const bool team = mode == 3;
        // Team survivor counts the rival team only, plain survivor counts all players.
        const int32_t living = team ? MatchRead(s_matchWorld.livingTeamMembers, 0, rivalTeam) : MatchRead(s_matchWorld.livingPlayers, 0);
        const int32_t count = team ? MatchRead(s_matchWorld.teamPlayersInPlay, 0, rivalTeam) : MatchRead(s_matchWorld.playerCount, 0);
        const std::string word = MatchText(!team ? "mp_survivors"
                                                 : ownTeam == kMatchAllies ? "mp_axis_survivors" : "mp_allied_survivors");
        char survivors[256];
        std::snprintf(survivors, sizeof(survivors), "%d/%d %s", living, count, word.c_str());
        // Two or fewer survivors switch to the warning colour, index 1.
        Queue(survivors, x, y, GetColor(living <= 2 ? 1 : 0), config->FontScale);
    }

    y += lineHeight * verticalScale * config->AfterGameInfoScale;
    // The text is empty in an unknown mode, which has no score lines. The player colour follows
    // the own line, whichever of the two places it takes.
    if (!first.empty())
        Queue(first.c_str(), x, y, ownFirst ? config->PlayerColor : GetColor(0), config->FontScale);
    y += lineHeight * config->BetweenLineScale;
    if (!second.empty())
        Queue(second.c_str(), x, y, ownFirst ? GetColor(0) : config->PlayerColor, config->FontScale);
    return true;
}

void gfxHUDMultiplayerTimer::DrawBlock(float width) const
{
    const MultiplayerScoreboardHUDConfig* config = MultiplayerScoreboardHUDConfig::GetInstance();
    if (m_lines.empty())
        return;
    const pmFont* font = GetFont();
    const pmFontGlyph* g = font != nullptr ? pmFont_GetGlyph(font, 'g') : nullptr;
    // The glyph offset of 'g' adjusts the measured top edge; without a font or glyph the edge
    // stays as measured.
    const float top = m_boxMin.y + (g != nullptr ? g->yOffset : 0.0f);
    const float margin = config->BackgroundFeather * width;
    const float left = m_boxMin.x - margin;
    const float right = m_boxMax.x + margin;
    const float upper = top - margin;
    const float lower = m_boxMax.y + margin;
    const float border = config->BorderSize;
    const auto rect = [](float x, float y, float w, float h, uint32_t colour) {
        gfxHUD_DrawImageRect(x, y, w, h, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, colour, pmIm2DProjectionMode_TopLeftPixels);
    };
    // The fill is inset by the border and the side strips stop short of the top and bottom ones,
    // so no pixel is covered twice, which would show with translucent colours. A 200 x 100 frame
    // with border 1 has a 198 x 98 fill and sides 98 high.
    rect(left + border, upper + border, right - left - 2.0f * border, lower - upper - 2.0f * border,
         config->BackgroundColor);
    rect(left, upper, right - left, border, config->BorderColor);
    rect(left, lower - border, right - left, border, config->BorderColor);
    rect(left, upper + border, border, lower - upper - 2.0f * border, config->BorderColor);
    rect(right - border, upper + border, border, lower - upper - 2.0f * border, config->BorderColor);
}

void gfxHUDMultiplayerTimer::Render()
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    // Pushed before LayOut because that call already draws the clock or banner. The pop below runs
    // whether or not there was anything to draw.
    pmMatrixStack_PushIdentity();
    if (LayOut(screen.x, screen.y))
    {
        DrawBlock(screen.x);
        // Right alignment matches the right edge that Queue stored and measured the box from.
        for (const Line& line : m_lines)
            DrawTimerText(line.text.c_str(), line.x, line.y, line.colour, line.scale, gfxHUDAlign_Right);
    }
    // The queue is empty after Render, so GetLines has something to return only after a direct
    // call of LayOut.
    m_lines.clear();
    pmMatrixStack_PopMatrix();
    gfxHUD_Apply2DState();
}
