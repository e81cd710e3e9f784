#pragma once
// What the HUD's flight elements read of the player each update: the aircraft, its weapons,
// its target and the game around it. The game above fills it through a source function (the
// HUD never reaches into the simulation itself); without a source it stays empty (no player).

#include <cstdint>

#include "Maths/MA_Vector.h"

struct gfxHUDPlayerView
{
    // The player aircraft.
    bool hasPlayer = false;
    int32_t playerId = -1;
    bool active = false;
    bool deadOrDying = false;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D forward = maVector3D(0.0f, 0.0f, 1.0f);
    maVector3D up = maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    // Air speed (metres per second) and height above the ground (metres).
    float speed = 0.0f;
    float heightAboveGround = 0.0f;
    float health = 0.0f;
    // The regeneration state (0 none, 2 regenerating) and whether the difficulty regenerates.
    int32_t regenerationState = 0;
    bool regenerationRate = false;
    // The control value that silences the altitude warning.
    float warningSuppression = 0.0f;
    // The take-off query: false while danger must not start (on the runway).
    bool dangerAllowed = true;

    // The primary group's first weapon: its heat (0..1 while heating), heat ratio and overheat
    // threshold; heats = its heating flag.
    bool hasPrimary = false;
    bool gunHeats = false;
    float heat = 0.0f;
    float heatRatio = 0.0f;
    float overheatThreshold = 1.0f;
    // The secondary group: the weapon type of its point 0 and its ammunition (0 without one).
    bool hasSecondary = false;
    int32_t secondaryKind = 0;
    int32_t secondaryAmmo = 0;

    // The gun sight: the guns' aim point, the main camera (position, field of view in radians,
    // the zoom blend of manipulators 4 and 5), the primary spec's projectile speed and damage
    // range, the lead option (0 off, 1 on, 2 scaled by the difficulty's lead factor).
    maVector3D aimPoint = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D cameraPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D cameraForward = maVector3D(0.0f, 0.0f, 1.0f);
    float cameraFieldOfView = 1.0f;
    float zoomBlend = 0.0f;
    float projectileSpeedPrimary = 0.0f;
    float damageRange = 0.0f;
    int32_t leadOption = 0;
    float leadFactor = 1.0f;
    // The target's velocity (for the lead).
    maVector3D targetVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    // The primary group's harmonisation distance and the player's team.
    float harmonisationDistance = 0.0f;
    int32_t playerTeam = 0;
    // The sight's subject: the player, or the entity the enemy-kill zone names while it runs
    // (its position, velocity and aim point then replace the player's in the sight).
    int32_t subjectId = -1;
    int32_t subjectTeam = 0;
    maVector3D subjectPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D subjectVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    // A network game whose flight mode is limited: the secondary group keeps the sight.
    bool limitedMode = false;
    // The enemy-kill zone: running, its state and the entity it names (-1 none).
    bool enemyKillZoneActive = false;
    int32_t enemyKillZoneState = 0;
    int32_t enemyKillZoneEntity = -1;

    // Bombing: the aircraft's ranges (dive angle in degrees, speed, height above ground), its
    // flight mode, the secondary spec's projectile speed and gravity, the group's marker count
    // (salvo times per-drop count), and the physics record's hide-marker bit.
    float bombAngleRange[2] = {0.0f, 0.0f};
    float bombSpeedRange[2] = {0.0f, 0.0f};
    float bombHeightRange[2] = {0.0f, 0.0f};
    int32_t flightMode = 0;
    float projectileSpeed = 0.0f;
    float gravity = 0.0f;
    int32_t markerCount = 0;
    bool hideBombMarker = false;
    // Torpedoes: the drop window (altitude, speed, pitch: min and max) and the surface height
    // below the aircraft.
    float torpedoWindow[6] = {};
    float surfaceHeight = 0.0f;

    // The current target (id -1 none): entity type, position, name (a string key when it begins
    // with "IDS"), the network player flying it (empty none) and whether it flies for the
    // player's team. Fixed buffers: the view outlives the pools it is filled in.
    int32_t targetId = -1;
    int32_t targetType = -1;
    maVector3D targetPosition = maVector3D(0.0f, 0.0f, 0.0f);
    char targetName[64] = {};
    char targetPlayer[64] = {};
    bool targetOnPlayerTeam = false;

    // The aircraft attacking the player (holding an attack on it) and how long each has held it,
    // seconds; the attack markers point at them.
    struct Attacker
    {
        int32_t entity;
        float time;
    };
    static constexpr int32_t kMaxAttackers = 16;
    Attacker attackers[kMaxAttackers] = {};
    int32_t attackerCount = 0;

    // Network games: the game state's "MinimumVisibleHUDMarkerRange" and
    // "MaximumVisibleHUDMarkerRange", and the player-name flag of the d-pad menu.
    float minimumMarkerRange = 0.0f;
    float maximumMarkerRange = 100000.0f;
    bool showPlayerNames = false;

    // The game around: network game, its mode, the ace-kill manager's state (-1 none).
    bool network = false;
    int32_t gameMode = 0;
    int32_t aceKillState = -1;
    // The ace-kill manager as the sight reads it: the zone's entities (in range), the forced
    // and ready flags, the meter and the meter threshold, the candidates ahead (count, their
    // distance and the selection distance), whether it keeps the HUD up with the player gone.
    static constexpr int32_t kMaxZoneEntities = 16;
    int32_t aceZoneEntities[kMaxZoneEntities] = {};
    int32_t aceZoneCount = 0;
    bool aceForced = false;
    bool aceReady = false;
    float aceMeter = 0.0f;
    float aceMeterThreshold = 1.0f;
    int32_t aceCandidateCount = 0;
    float aceCandidateDistance = 0.0f;
    float aceCandidateThreshold = 0.0f;
    bool aceKeepsHUD = false;
    // Network modifiers: enabled, and the lead modifier (12) on.
    bool networkModifiers = false;
    bool leadModifier = true;
    // Ace-kill tokens of a network game: the option, the slots, the player's tokens and flag.
    bool aceTokensEnabled = false;
    int32_t aceTokenSlots = 0;
    int32_t aceTokens = 0;
    bool aceTokenFlag = false;
    // The profile: distance unit (1 feet) and the show-target-information option.
    int32_t distanceUnit = 0;
    bool showTargetInfo = true;

    // The ground height near a point (crash prediction); null: no ground anywhere.
    float (*groundHeightNear)(const maVector3D& point) = nullptr;
};

// The attackers' hold times from one update to the next (the view itself is refilled every
// update).
class gfxHUDAttackerClock
{
public:
    // This update's holders in their order: one kept from the update before has its time plus the
    // step, a new one starts at 0; repeats and holders past the view's room are dropped. The list
    // goes to the view.
    void Advance(const int32_t* holders, int32_t count, float step, gfxHUDPlayerView* view);
    void Clear() { m_count = 0; }

private:
    gfxHUDPlayerView::Attacker m_attackers[gfxHUDPlayerView::kMaxAttackers] = {};
    int32_t m_count = 0;
};

// The view of this update (empty until a source filled it).
const gfxHUDPlayerView& gfxHUD_GetPlayerView();
// Tests and tools write it directly.
gfxHUDPlayerView& gfxHUD_EditPlayerView();
// The function the HUD manager calls at every update to fill the view; null clears it.
void gfxHUD_SetPlayerViewSource(void (*source)(gfxHUDPlayerView* view));
// Fills the view from the source (nothing without one).
void gfxHUD_RefreshPlayerView();

// What the flight elements start and stop in the sound and the player's feedback.
struct gfxHUDFeedbackHooks
{
    void (*lowAltitudeRumble)(bool start) = nullptr;
    void (*crashRumble)(bool start) = nullptr;
    // Calls a mission-script function with integer arguments; false when it could not run.
    // "i>b" functions answer in *result.
    bool (*callScript)(const char* name, const char* signature, const int32_t* arguments, int32_t count,
                       bool* result) = nullptr;
    // Conquest: the player's available resource points and the first backup cost (-1: no list).
    float (*resourcePoints)() = nullptr;
    float (*firstBackupCost)() = nullptr;
    // The in-game focus object's state (0 running).
    int32_t (*gameFocusState)() = nullptr;
    // A wingman's state (2 unavailable).
    int32_t (*wingmanState)(int32_t wingman) = nullptr;
};
void gfxHUD_SetFeedbackHooks(const gfxHUDFeedbackHooks& hooks);
const gfxHUDFeedbackHooks& gfxHUD_GetFeedbackHooks();
// The sound side: starts (looped) or stops the named warning sound; stopping without a name
// releases it (the level's HUD goes). A null hook plays nothing.
void gfxHUD_SetWarningSoundHook(void (*hook)(const char* name, bool play));
void (*gfxHUD_GetWarningSoundHook())(const char* name, bool play);
