/*
 * Ties the leaderboards' ids, headings and columns together in tables, defines the leaderboards
 * from them and computes the values of a match. The headings, the text table and BuildRow share
 * one column order, four totals and then four values per plane pack, so a change to one must be
 * carried through the others. The leaderboards are allocated here and handed to the manager, and
 * the release function takes them back and deletes them.
 */
#include "FrontEnd/FE_Leaderboards.h"

#include <cmath>
#include <iterator>
#include <strings.h>

#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Tracing/CR_Log.h"

namespace
{
struct LeaderboardRow
{
    int32_t id;
    int32_t nameTextId;
};
// Row order is game mode order, and ModeLeaderboardId computes these same ids instead of reading
// them, so both must change together.
constexpr LeaderboardRow k_leaderboards[feLeaderboards_Count] = {{11, 8000}, {21, 8001}, {31, 8002}, {41, 8003}};

// The plane classes and packs of the row's blocks, in column order.
const char* const k_planePacks[] = {"all_rookie_class",  "all_pilot_class",  "all_veteran_class_raf",
                                    "all_veteran_class_usaaf", "all_speed_pack", "all_rocket_pack1",
                                    "all_rocket_pack2"};
// Four totals and seven packs of four make 32; a pack added without raising the column count stops
// the build.
static_assert(4 + 4 * std::size(k_planePacks) == size_t(feLeaderboards_ColumnCount), "a row fills the columns");

constexpr int32_t k_firstHeading = 300;

// The macro gives pack k the ids 304 + 4k to 307 + 4k, so pack 6 ends at 331, the last heading.
// The array size is fixed: an entry left out would leave a null text at the end.
constexpr feLeaderboardText k_texts[feLeaderboards_TextCount] = {
    {8000, "mp_dogfight"},
    {8001, "mp_team_dogfight"},
    {8002, "mp_survivor"},
    {8003, "mp_team_survivor"},
    {8004, "IDS_trueskill_dogfight"},
    {8005, "IDS_trueskill_teamdogfight"},
    {8006, "IDS_trueskill_survivor"},
    {8007, "IDS_trueskill_teamsurvivor"},
    {300, "TotalKills"},
    {301, "TotalDeaths"},
    {302, "TotalAssists"},
    {303, "TotalTimeFlying"},
#define FE_LEADERBOARD_CLASS_TEXTS(k)                                                                            \
    {304 + 4 * (k), "Kills"}, {305 + 4 * (k), "Deaths"}, {306 + 4 * (k), "Assists"}, {307 + 4 * (k), "TimeFlying"}
    FE_LEADERBOARD_CLASS_TEXTS(0),
    FE_LEADERBOARD_CLASS_TEXTS(1),
    FE_LEADERBOARD_CLASS_TEXTS(2),
    FE_LEADERBOARD_CLASS_TEXTS(3),
    FE_LEADERBOARD_CLASS_TEXTS(4),
    FE_LEADERBOARD_CLASS_TEXTS(5),
    FE_LEADERBOARD_CLASS_TEXTS(6),
#undef FE_LEADERBOARD_CLASS_TEXTS
    {332, "TrueSkill Rank"},
    {333, "Matches"},
    {334, ""},
};
} // namespace

const feLeaderboardText* muloLeaderboard_GetTexts()
{
    return k_texts;
}

void muloLeaderboard_RegisterTexts()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    // The pointer tests come before the calls through those pointers, so a missing manager simply
    // means no texts are handed over.
    if (ui == nullptr || !ui->IsOnline() || ui->GetFlow() == nullptr || !ngUiLeaderboardManager::IsOnline())
        return;
    for (const feLeaderboardText& text : k_texts)
        ui->AddLocalisationString(text.id, crString(text.text));
}

void muloLeaderboard_DefineLeaderboards()
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    if (manager == nullptr)
        return;
    for (const LeaderboardRow& row : k_leaderboards)
    {
        auto* leaderboard = new ngUiLeaderboard(row.id, row.nameTextId);
        for (int32_t column = 0; column < feLeaderboards_ColumnCount; ++column)
            leaderboard->AddColumn(k_firstHeading + column, column == 0 ? 0 : column + 1, false);
        manager->AddLeaderboard(leaderboard);
    }
    crLog_Info("muloLeaderboard - %d leaderboard(s) defined\n", int(manager->GetLeaderboardCount()));
    if (ngUiLeaderboardManager::IsOnline())
        crLog_Info("muloLeaderboard - online, the kit's current leaderboard is %d\n",
                   int(manager->GetCurrentLeaderboardID()));
}

void muloLeaderboard_ReleaseLeaderboards()
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    while (manager != nullptr && manager->GetLeaderboardCount() > 0)
    {
        // Taken out before it is deleted, so the manager does not keep a pointer to freed memory.
        // The count is read again on each pass.
        ngUiLeaderboard* last = manager->GetLeaderboard(manager->GetLeaderboardCount() - 1);
        manager->RemoveLeaderboard(last);
        delete last;
    }
}

// With 5 kills, 2 deaths, 1 assist, 90 seconds and "all_pilot_class", the row starts 5, 2, 1, 2,
// repeats these at indexes 8 to 11 and is zero elsewhere. A null or unknown pack fills only the
// totals. Non-finite input is passed through; ZeroNonFinite can clear it.
std::vector<float> muloLeaderboard_BuildRow(float kills, float deaths, float assists, float secondsFlying,
                                            const char* planePack)
{
    const float values[4] = {kills, deaths, assists, std::ceil(secondsFlying / 60.0f)};
    std::vector<float> row;
    row.reserve(size_t(feLeaderboards_ColumnCount));
    row.assign(values, values + 4);
    for (const char* pack : k_planePacks)
    {
        const bool match = planePack != nullptr && strcasecmp(planePack, pack) == 0;
        for (float value : values)
            row.push_back(match ? value : 0.0f);
    }
    return row;
}

int32_t muloLeaderboard_ModeLeaderboardId(int32_t gameMode)
{
    // Mode 2 gives 11 + 20 = 31. The range test keeps other modes from producing an id that no
    // leaderboard has.
    return gameMode >= 0 && gameMode < feLeaderboards_Count ? 11 + 10 * gameMode : 0;
}

uint32_t muloLeaderboard_PlayTimeMinutes(double seconds)
{
    // The negated comparison catches NaN as well as zero and negative times; the second test
    // catches infinity.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return 0;
    const double minutes = std::ceil(seconds / 60.0);
    // Converting a double too large for the type is undefined, so the value is capped first. 61
    // seconds give 2 minutes.
    return minutes >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(minutes);
}

// Five kills towards a target of 10 give 0.5, and one death in four rounds 0.75. The result is not
// clamped: 12 kills give 1.2, and more deaths than rounds a negative value.
float muloLeaderboard_PerformanceValue(int32_t gameMode, float kills, float deaths, int32_t dogfightTarget,
                                       int32_t roundCount)
{
    switch (gameMode)
    {
    case 0:
    case 1:
        return dogfightTarget >= 1 ? kills / float(dogfightTarget) : 0.0f;
    case 2:
    case 3:
        // No rounds would divide by zero.
        return roundCount >= 1 ? 1.0f - deaths / float(roundCount) : 0.0f;
    default:
        return 0.0f;
    }
}

// Changes its arguments in place, and the count covers the performance value and the row together.
int32_t muloLeaderboard_ZeroNonFinite(float& performance, std::vector<float>& row)
{
    int32_t replaced = 0;
    auto zero = [&replaced](float& value) {
        if (!std::isfinite(value))
        {
            value = 0.0f;
            ++replaced;
        }
    };
    zero(performance);
    for (float& value : row)
        zero(value);
    return replaced;
}
