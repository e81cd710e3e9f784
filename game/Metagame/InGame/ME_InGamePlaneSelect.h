#pragma once
// The network game's in-game plane select and scoreboard: the movie "frontend/ig_planeSelect.qla"
// on the in-game screen base. In plane-select mode the player picks the plane of the next spawn
// while a respawn countdown runs, and the screen then asks the network controller for the
// respawn; in scoreboard mode the same movie shows the match's scoreboard. The movie reads two
// metagame tables: "PlaneSelect" (the planes the local team may fly, one per plane type) and
// "Scoreboard" (16 rows, one per player position).
//
// A mission that offers no plane for the local team leaves "PlaneSelect" empty: no plane is
// selected, and the countdown's end respawns the player with the current plane.

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "Metagame/InGame/ME_InGameQuillane.h"
#include "Metagame/InGame/ME_InGameUIMethods.h"

class fwTable;
struct pmFont;
struct pmTexture;

// A plane of the "PlaneSelect" table with its picture and its four ratings (weapons, speed,
// agility, armour) from "global/metagame/planes/<name>"; kind 2 when the plane's variant record
// ("global/metagame/planevariants/<name without its last character>") has a first value other
// than 0 (its marks are crosses), else 1 (stars).
struct meInGamePlaneRatings
{
    std::string name;
    pmTexture* picture = nullptr;
    float ratings[4] = {};
    int32_t kind = 1;
};

// The aircraft roles the plane select tells apart (the plane type's unit type).
constexpr int32_t mePlaneRole_Fighter = 1;
constexpr int32_t mePlaneRole_FighterBomber = 2;
constexpr int32_t mePlaneRole_DiveBomber = 3;
constexpr int32_t mePlaneRole_Bomber = 4;
// Whether an aircraft of the team may fly the role under the network game's modifiers 78 to 83.
bool meInGamePlaneSelect_IsRoleAllowed(int32_t team, int32_t role);
// The "Type" text of a role ("IDS_fighter", "IDS_fighter_bomber", "IDS_bomber"; empty otherwise).
const char* meInGamePlaneSelect_RoleText(int32_t role);

// The boxes the selected plane's picture and rating marks are drawn in, as fractions of the
// viewport (unit square): the 16:9 area's size and margins follow the viewport's shape.
struct mePlaneSelectLayout
{
    float pictureLeft, pictureTop, pictureWidth, pictureHeight;
    float markLeft, markTop, markWidth, markHeight;
    // The UI scale and the right edge of the rating labels.
    float uiScale, labelRight;
};
mePlaneSelectLayout meInGamePlaneSelect_Layout(uint32_t viewportWidth, uint32_t viewportHeight);

// The plane select's UI methods ("setRespawnPlane", "getRespawnTime", "hasHostSignaledGameStart",
// "getCurrentPlane", "getLocalPlayerTeam", "getLocalClientID", "isInitialSpawn",
// "IsSpectatorAvailable"), in publishing order.
meInGameUIMethodTable meInGameUI_GetPlaneSelectMethods();

class meInGamePlaneSelect : public meInGameQuillane
{
public:
    static constexpr const char* kMovie = "frontend/ig_planeSelect.qla";
    static constexpr uint32_t kScoreboardRows = 16;

    // movie: the screen's movie; empty for a screen without stage.
    explicit meInGamePlaneSelect(const char* movie = kMovie);
    // The movie already loaded (taken over).
    explicit meInGamePlaneSelect(qlnAnimation* movie);
    ~meInGamePlaneSelect() override;

    // Shows (or hides) the screen as the scoreboard.
    void SetActive(bool show) override;
    // Shows (or hides) the screen in plane-select mode; arm: the respawn countdown restarts at the
    // network respawn delay.
    void Enter(bool show, bool arm);
    // A death or a network start arrived while the pause screen was open.
    void PrepareRespawn();
    // The in-game action "ScoreboardClose": in scoreboard mode the movie gets a Start press.
    void CloseScoreboard();
    // Applies the current choice (Activate, pointer release) until the respawn is requested.
    void ChoosePlane();
    // Rebuilds the "Scoreboard" rows from the active player slots.
    void RefreshScoreboard();
    // Row writers of the "Scoreboard" table: any other table, or a row past its records, is refused
    // with an error.
    void UpdateScoreboardUser(fwTable* table, int32_t row, int32_t slot);
    void SetScoreboardEmptyRecordValue(fwTable* table, int32_t row);

    void Update() override;
    void Render() override;
    bool HandleActivate(const ctlInputData& input) override;
    void HandleCursorRelease() override;

    bool IsFirstSpawn() const { return m_firstSpawn; }
    bool IsCountdownStarted() const { return m_countdownStarted; }
    // The host's first start waits on it for every player's machine.
    const aiNetworkStartGate& GetStartGate() const { return m_startGate; }
    bool IsRespawnRequested() const { return m_respawnRequested; }
    bool IsScoreboardMode() const { return m_scoreboardMode; }
    bool IsRespawnPending() const { return m_respawnPending; }
    float GetRespawnCountdown() const { return m_respawnCountdown; }
    void SetRespawnCountdown(float seconds) { m_respawnCountdown = seconds; }
    const aiNetworkCandidateQuery& GetCandidateQuery() const { return m_candidateQuery; }
    const std::vector<meInGamePlaneRatings>& GetRatings() const { return m_ratings; }
    // The player slot of each scoreboard position after the last refresh (-1: empty).
    const std::vector<int32_t>& GetScoreboardSlots() const { return m_scoreboardSlots; }

    // The screen that exists (null when none).
    static meInGamePlaneSelect* GetCurrent() { return s_current; }

private:
    struct PlayerEntry
    {
        std::string name;
        int32_t slot;
        int32_t team;
        int32_t id;
        float kills;
        float deaths;
    };
    void Create();
    void BuildPlaneTable();
    void BuildScoreboardTable();
    void SetInputConnected(bool connected);
    // The countdown's end: the respawn request (or its fallback) and the way out of the select.
    void FinishCountdown();
    void DrawRatings(const meInGamePlaneRatings& ratings, const mePlaneSelectLayout& layout);

    bool m_firstSpawn = true;
    bool m_countdownStarted = false;
    aiNetworkStartGate m_startGate;
    bool m_respawnRequested = false;
    bool m_scoreboardMode = false;
    bool m_respawnPending = false;
    bool m_scoreboardChanged = false;
    float m_respawnCountdown = 0.0f;
    aiNetworkCandidateQuery m_candidateQuery;
    std::vector<meInGamePlaneRatings> m_ratings;
    std::string m_selectedPlane;
    pmTexture* m_selectedPicture = nullptr;
    std::vector<PlayerEntry> m_players;
    std::vector<int32_t> m_scoreboardSlots;
    pmFont* m_font = nullptr;
    pmTexture* m_star = nullptr;
    pmTexture* m_cross = nullptr;
    bool m_marksRequested = false;

    static meInGamePlaneSelect* s_current;
};
