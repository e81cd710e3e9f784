#pragma once
// The objective elements of the HUD: the notices of objective state changes ("ObjectiveMessage")
// and the tape text, and "ObjectiveMarkers", which marks the entities that count for the player.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_Vector.h"

class utlSerializer;
struct pmFont;

// A box a notice or tape text drew: its centre and size (screen fractions) and colour.
struct gfxNoticeBox
{
    maVector2D centre;
    maVector2D size;
    uint32_t colour;
};

// The boxes of the typed captions: raised by E = 0.23 × (2b - a) + 2 (a the font's line height,
// b its third metric, both at the text scale), coloured with the box colour whose alpha is the
// box-alpha float (the boxes do not fade with the text).
float gfxNotice_BoxRaise(const pmFont* font, float textScale);

// "TapeTextMessager": a caption typed character by character over one box.
class gfxTapeText : public gfxMessager
{
public:
    explicit gfxTapeText(const char* name);
    bool AddMessage(const char* text, float duration, float x, float y, float maxWidth) override;
    void Render() override;
    const std::vector<gfxNoticeBox>& GetBoxes() const { return m_boxes; }

private:
    std::vector<gfxNoticeBox> m_boxes;
};

// "ObjectiveNotify" (the element "ObjectiveMessage"): a title shown at once and a body typed
// under it, each on a box of its own.
class gfxObjectiveNotify : public gfxMessager
{
public:
    explicit gfxObjectiveNotify(const char* name);

    using gfxMessager::AddMessage;
    // Typed with the title first; dropped (false, with the warning) while the player is dying in
    // a single-player game.
    bool AddMessage(const char* text, float x, float y, float maxWidth, bool twoPart);
    void Render() override;
    float GetFloatMin(int32_t index) const override;
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t index) const override;
    crString GetFloatLabel(int32_t index) const override;

    // The title and body of a two-part text: split at the first backslash followed by "n" and at
    // least one more character (the title loses its last character); false without one.
    static bool SplitTitle(const char* text, std::string* title, std::string* body);
    const std::vector<gfxNoticeBox>& GetBoxes() const { return m_boxes; }

private:
    maVector2D m_titleSize = maVector2D(0.0f, 0.0f);
    maVector2D m_bodySize = maVector2D(0.0f, 0.0f);
    std::vector<gfxNoticeBox> m_boxes;
};

// What the markers learn of one entity.
struct gfxMarkerEntity
{
    int32_t id = -1;
    int32_t type = -1;
    int32_t team = 0;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // A valid marker target: active, neither dying nor dead.
    bool valid = false;
    // Aircraft: a model skin of its own; the logic's plain flag (base icon).
    bool skinned = false;
    bool plain = false;
    // The anchor record of an anchor entity (-1 none).
    int32_t anchorId = -1;
    // Network games: held by the network controller; the player slot flying it (-1 none) and
    // whether that slot is in play; the slot's ace type (0 none); on team Axis; in a squad, in
    // the local player's own squad; a building (classification 5); a class never marked, a class
    // always marked; the player's name (empty none).
    bool networkControlled = false;
    int32_t playerSlot = -1;
    bool slotInPlay = false;
    int32_t aceType = 0;
    bool axis = false;
    bool inSquad = false;
    bool ownSquad = false;
    bool building = false;
    bool unmarkedClass = false;
    bool markedClass = false;
    char playerName[32] = {};
};

// One squad of the squad manager: its centre and radius, worked out from its members.
struct gfxMarkerSquad
{
    int32_t index = -1;
    maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    const int32_t* members = nullptr;
    int32_t memberCount = 0;
};

// The world as the markers read it; the game installs it (the HUD sits below the simulation).
// A null member finds nothing.
struct gfxObjectiveMarkerWorld
{
    bool (*findEntity)(int32_t entityId, gfxMarkerEntity* entity) = nullptr;
    // The size of the entity table.
    int32_t (*entityCapacity)() = nullptr;
    void (*visitSquads)(void* context, void (*visit)(void* context, const gfxMarkerSquad& squad)) = nullptr;
    // The anchor record's position and its show-off-screen flag; false when unknown.
    bool (*findAnchor)(int32_t anchorId, maVector3D* position, bool* showOffScreen) = nullptr;
    bool (*areFriends)(int32_t teamA, int32_t teamB) = nullptr;
    // The ace-kill sequence is idle (markers draw only then); unset: idle.
    bool (*aceKillIdle)() = nullptr;
    // Network games: the entity flying a player slot (-1 none); whether the terrain or scene
    // blocks the line between two points; the cloud layers between two heights' points.
    int32_t (*slotEntity)(int32_t slot) = nullptr;
    bool (*lineBlocked)(const maVector3D& from, const maVector3D& to) = nullptr;
    int32_t (*cloudLayersBetween)(const maVector3D& from, const maVector3D& to) = nullptr;
};
void gfxObjectiveMarkers_SetWorld(const gfxObjectiveMarkerWorld& world);
const gfxObjectiveMarkerWorld& gfxObjectiveMarkers_GetWorld();

// "ObjectiveMarkers": icons over the entities that count for the player (objective targets, the
// current target, far squads as one icon, anchor points), arrows towards them off screen.
class gfxObjectiveMarkers : public gfxHUDElement
{
public:
    static constexpr uint32_t kMaxMarkers = 100;
    static constexpr uint32_t kMaxAnchors = 10;
    static constexpr int32_t kDefaultAnchorIcon = 21;
    static constexpr int32_t kNetworkSlots = 16;
    // Beyond this distance nothing is marked on screen (single player).
    static constexpr float kMarkRange = 100000.0f;

    struct Marker
    {
        int32_t entity;
        int32_t kind; // -1 dynamic, 0 primary, 1 secondary
    };
    struct Anchor
    {
        int32_t anchor;
        int32_t icon;
    };
    struct SquadMarker
    {
        int32_t squad;
        float fade;
        maVector3D centre;
        std::vector<int32_t> members;
    };
    struct Visibility
    {
        uint8_t clearLine = 1;
        float target = 1.0f;
        float shown = 0.0f;
        uint32_t frameCounter = 0;
    };
    // What the last render drew (tests read it): the entity (-1 a squad or anchor), the image
    // index, the centre and size in screen fractions, the colour, on screen or an arrow.
    struct Drawn
    {
        int32_t entity;
        int32_t image;
        maVector2D centre;
        maVector2D size;
        uint32_t colour;
        bool onScreen;
    };

    explicit gfxObjectiveMarkers(const char* name);

    // The developer's switch: while set no marker is drawn.
    void SetHideMarkers(bool hide) { m_hideMarkers = hide; }
    bool IsHidingMarkers() const { return m_hideMarkers; }

    void Reset() override;
    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t index) const override;
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t index) const override;
    crString GetFloatLabel(int32_t index) const override;

    // False when the entity is listed already (a dynamic entry then takes the kind) or the list
    // is full (reported on "gfx").
    bool AddMarker(int32_t entityId, int32_t kind);
    bool RemoveMarker(int32_t entityId);
    // The entity's kind, -1 without an entry.
    int32_t GetMarkerKind(int32_t entityId) const;
    bool HasMarker(int32_t entityId) const;
    // An entry of its own or, for an anchor entity, its anchor listed.
    bool IsMarked(int32_t entityId) const;
    uint32_t GetMarkerCount() const { return uint32_t(m_markers.size()); }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    // The primary-objective entity nearest to the player not friendly to the player's team (else
    // the nearest friendly one); -1 without a primary entry.
    int32_t FindNearestPrimaryTarget() const;

    void SetMarkAll(bool mark) { m_markAll = mark; }
    bool IsMarkAll() const { return m_markAll; }

    // False when listed already or ten are listed (silently).
    bool AddAnchorMarker(int32_t anchorId, int32_t icon);
    bool RemoveAnchorMarker(int32_t anchorId);
    bool GetAnchorMarker(int32_t anchorId, int32_t& icon) const;
    uint32_t GetAnchorMarkerCount() const { return uint32_t(m_anchors.size()); }

    // Markers, anchors and the mark-all flag, written or read in one pass (little-endian); a
    // read that does not fit changes nothing and returns false.
    bool Save(utlSerializer& serializer);

    const std::vector<SquadMarker>& GetSquadMarkers() const { return m_squadMarkers; }
    // The entity's squad-marker index, -1 none (or beyond the table).
    int32_t GetSquadMarkerOf(int32_t entityId) const;
    float GetCyclePhase() const { return m_cyclePhase; }
    float GetTargetTime() const { return m_targetTime; }
    int32_t GetTarget() const { return m_target; }
    const Visibility& GetVisibility(int32_t slot) const { return m_visibility[slot]; }
    // A network player's visibility goal (0.15 blocked .. 1 clear).
    void SetVisibilityTarget(int32_t slot, float target, bool clearLine);
    const std::vector<Drawn>& GetDrawn() const { return m_drawn; }
    // A network player's name the last render put above its icon: the text, its label point
    // (screen fractions), scale and colour.
    struct Label
    {
        std::string text;
        maVector2D at;
        float scale;
        uint32_t colour;
    };
    const std::vector<Label>& GetLabels() const { return m_labels; }
    // A network player's visibility goal from its line of sight: 0.15 (and a blocked line) when
    // the terrain or scene blocks it or five or more cloud layers lie between; else 1 - layers / 5,
    // scaled down beyond the squared distance 100000 over the maximum marker range r (r ≤ 0: not
    // scaled).
    static float VisibilityGoal(bool blocked, int32_t cloudLayers, float squaredDistance, float maximumRange,
                                bool* clearLine);
    // The icon of an entity in a network game, and its size factor.
    static int32_t NetworkIconIndex(const gfxMarkerEntity& entity, bool hostile, float buildingFactor,
                                    float* sizeFactor);
    // A valid marker target in a network game: valid, not held by the network controller, and a
    // player aircraft only while its slot is in play.
    static bool IsNetworkTarget(const gfxMarkerEntity& entity);

    // The target icon's scale: 0.4 larger when it has just changed, settled after 0.25 s.
    static float TargetScale(float targetTime, float selectScale, float sizeFactor);
    // The target icon's alpha: the squared distance over g², at most maxAlpha (maxAlpha when g
    // is 0).
    static float TargetAlpha(float squaredDistance, float g, float maxAlpha);
    // Per-byte blend towards the second colour by (sin(2π phase / period) + 1) / 2.
    static uint32_t CycleColour(uint32_t first, uint32_t second, float phase, float period);
    // One frame of a shown visibility towards its goal (0.01 a frame, snapping within 0.02),
    // kept within 0.15..1.
    static float StepVisibility(float shown, float target);
    // The arrow size factor: 1.5 at 100 units and nearer, 1 at 1000 and beyond.
    static float ArrowScale(float distance);
    // The icon of an entity marker in a single-player game, and its size factor.
    static int32_t IconIndex(int32_t kind, bool hostile, bool skinned, bool plain, float dynamicFactor,
                             float* sizeFactor);
    // A colour with its alpha byte replaced by 255 × alpha.
    static uint32_t WithAlpha(uint32_t colour, float alpha);

private:
    bool m_hideMarkers = false;
    void RebuildSquads();
    // Every eighth frame of a slot, its player's line of sight gives the visibility goal.
    void UpdateNetworkVisibility();
    // Draws one marker of an entity or squad at the position; false when nothing was drawn.
    void DrawMarker(int32_t entity, const maVector3D& position, bool isTarget, int32_t image, float sizeFactor,
                    float alphaFactor, uint32_t iconColour, uint32_t ringColour, bool drawIcon, bool ring,
                    bool offScreenAllowed, const gfxMarkerEntity* networkPlayer = nullptr);
    // A network player's name above its icon (at: the label point), sized by the squared distance.
    void DrawPlayerName(const gfxMarkerEntity& player, const maVector2D& at, float squaredDistance, uint32_t colour);
    void DrawQuad(int32_t entity, int32_t image, const maVector2D& centre, float width, float height, float angle,
                  uint32_t colour, bool onScreen);
    uint32_t Colour(int32_t normal, int32_t highVisibility) const;
    float Float(int32_t index) const;

    std::vector<Marker> m_markers;
    std::vector<Anchor> m_anchors;
    bool m_markAll = false;
    Visibility m_visibility[kNetworkSlots];
    std::vector<int32_t> m_squadOfEntity;
    std::vector<SquadMarker> m_squadMarkers;
    float m_inverseAspect = 0.5625f;
    float m_cyclePhase = 0.0f;
    int32_t m_target = -1;
    float m_targetTime = 0.0f;
    bool m_highVisibility = false;
    std::vector<Drawn> m_drawn;
    std::vector<Label> m_labels;
    pmFont* m_labelFont = nullptr;
};

// Whether objective messages are held back now (the local player dying in a single-player
// game); the entity manager's file sets it. Unset: never.
void gfxObjectiveNotify_SetMessagesHeldHook(bool (*hook)());

// The elements of the running HUD, null without a manager or without the element.
gfxObjectiveNotify* gfxObjectiveNotify_Find();
gfxObjectiveMarkers* gfxObjectiveMarkers_Find();
