/*
 * Draws boxed text notices and the markers that point at entities, squads and anchors in the
 * world. The two notice elements queue text through their messager base and, on Render, draw the
 * boxes first and the current message over them. The marker element keeps lists of entities and
 * anchors and asks a set of world hooks about them, so the hooks must be set before it is
 * constructed. Its Update advances timers and visibility and regroups squads; Render then reads
 * that state and sends the quads through DrawMarker and DrawQuad.
 */
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"
#include "UTL_ScreenSpace.h"
#include "UTL_Serializer.h"

namespace
{
// While this is null, gfxObjectiveNotify::AddMessage holds nothing back.
bool (*s_objMessagesHeldHook)() = nullptr;
} // namespace

void gfxObjectiveNotify_SetMessagesHeldHook(bool (*hook)()) { s_objMessagesHeldHook = hook; }

namespace
{
// The order must match the float indices used by gfxObjectiveNotify: Render reads 0, 1, 2 and 5,
// and AddMessage takes the duration from 3.
constexpr const char* kNoticeFloatLabels[] = {"Spaceing", "Extra Height", "Extra Width", "Display Time", "Typing Delay",
                                              "Box Alpha"};

// The font of the definition's first string (the first managed font without one).
pmFont* DefinitionFont(const gfxHUDElement& element)
{
    // The constructors ask for the font once, so an element built before the managed fonts start
    // begins with a null font.
    if (!pmFont_AreManagedFontsStarted())
        return nullptr;
    const gfxHUDElementDef* definition = element.GetDefinition();
    const crString name = definition != nullptr && !definition->Strings.empty() ? element.GetString(0) : crString();
    return pmFont_FindManagedFont(name.c_str());
}

float ElementFloat(const gfxHUDElement& element, int32_t index)
{
    // An index past the definition's floats reads as 0, so a short definition still works; a
    // negative index is not caught here.
    return index < element.GetFloatCount() ? element.GetFloat(index) : 0.0f;
}
uint32_t ElementColour(const gfxHUDElement& element, int32_t index)
{
    // Colours past the end come back as opaque white, which keeps the text or box visible.
    return index < element.GetColorCount() ? element.GetColor(index) : 0xFFFFFFFFu;
}

bool FocusPaused()
{
    // A missing hook counts as not paused.
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    return hooks.gameFocusState != nullptr && hooks.gameFocusState() != 0;
}

// The floor of 1 lets callers divide by the height even when the screen size is 0.
float ViewportHeight() { return std::max(gfxHUD_GetScreenSize().y, 1.0f); }

// A box of virtual size centred on the point, in the box colour with the box alpha.
gfxNoticeBox DrawNoticeBox(const gfxHUDElement& element, float x, float y, const maVector2D& size, uint32_t colour,
                           float boxAlpha)
{
    // The size goes from virtual units to screen fractions, while x and y are fractions already.
    // The box alpha replaces the colour's own: 0x112233FF with a box alpha of 128 becomes
    // 0x11223380.
    const maVector2D fraction = gfxHUD_VirtualToScreenFraction(size);
    const uint32_t alpha = uint32_t(std::clamp(boxAlpha, 0.0f, 255.0f));
    const gfxNoticeBox box = {maVector2D(x, y), fraction, (colour & 0xFFFFFF00u) | alpha};
    gfxHUD_DrawImageCentred(x, y, fraction.x, fraction.y, element.GetImage(0), box.colour);
    return box;
}
} // namespace

// Gives the distance, in pixels, by which a notice's box is lifted above the text position;
// callers divide it by the viewport height. With scaled metrics a = 20 and b = 14 it is 0.23 * (28
// - 20) + 2 = 3.84, and without a font just the constant 2.
float gfxNotice_BoxRaise(const pmFont* font, float textScale)
{
    if (font == nullptr)
        return 2.0f;
    const float a = font->metrics.values[1] * font->settings.yScale * textScale;
    const float b = font->metrics.values[2] * font->settings.yScale * textScale;
    return 0.23f * (2.0f * b - a) + 2.0f;
}

gfxTapeText::gfxTapeText(const char* name) : gfxMessager(name)
{
    SetFont(DefinitionFont(*this));
    SetTextScale(ElementFloat(*this, 3));
}

bool gfxTapeText::AddMessage(const char* text, float duration, float x, float y, float maxWidth)
{
    return QueueText(text, duration, x, y, maxWidth, true, 4);
}

void gfxTapeText::Render()
{
    // The boxes are cleared ahead of the early return, so a frame that draws nothing also lists
    // none.
    m_boxes.clear();
    const gfxHUDMessage* message = GetCurrentMessage();
    if (GetState() == 0 || message == nullptr || FocusPaused())
        return;
    // The scale is read again each frame, before measuring, so that the box and the text follow a
    // changed float together.
    SetTextScale(ElementFloat(*this, 3));
    const maVector2D measured = gfxHUD_MeasureText(GetFont(), message->text.c_str(), GetTextScale());
    const float raise = gfxNotice_BoxRaise(GetFont(), GetTextScale()) / ViewportHeight();
    // Float 1 widens the box and float 0 heightens it, both added to the measured text in virtual
    // units.
    m_boxes.push_back(DrawNoticeBox(*this, message->x, message->y - raise,
                                    maVector2D(measured.x + ElementFloat(*this, 1), measured.y + ElementFloat(*this, 0)),
                                    ElementColour(*this, 0), ElementFloat(*this, 2)));
    // The colour table belongs to the font, not to this element, so entry 1 is set again just
    // before the message is drawn.
    if (pmFont* font = GetFont())
        pmFont_SetColorTableEntry(font, 1, ElementColour(*this, 1));
    DrawCurrentMessage(0);
}

gfxObjectiveNotify::gfxObjectiveNotify(const char* name) : gfxMessager(name)
{
    SetFont(DefinitionFont(*this));
    SetTextScale(0.85f);
}

// Only floats 0 and 1 have an editing range here; for the others minimum, maximum and step are all
// 0.
float gfxObjectiveNotify::GetFloatMin(int32_t index) const
{
    const float mins[] = {0.0f, -10.0f};
    return index >= 0 && index < 2 ? mins[index] : 0.0f;
}

float gfxObjectiveNotify::GetFloatMax(int32_t index) const
{
    const float maxes[] = {4.0f, 10.0f};
    return index >= 0 && index < 2 ? maxes[index] : 0.0f;
}

float gfxObjectiveNotify::GetFloatStep(int32_t index) const { return index >= 0 && index < 2 ? 0.1f : 0.0f; }

crString gfxObjectiveNotify::GetFloatLabel(int32_t index) const
{
    return crString(index >= 0 && index < int32_t(std::size(kNoticeFloatLabels)) ? kNoticeFloatLabels[index]
                                                                                  : "Undefined property");
}

// Queues a notice whose display time comes from the element's float 3, not from the caller. Null
// text is treated as an empty string, and a message that arrives while the hook reports true is
// logged and dropped, not kept for later.
bool gfxObjectiveNotify::AddMessage(const char* text, float x, float y, float maxWidth, bool twoPart)
{
    const char* message = text != nullptr ? text : "";
    if (s_objMessagesHeldHook != nullptr && s_objMessagesHeldHook())
    {
        crLog_Warning("gfxObjectiveNotify::AddMessage(%s) but the player is dying, ignore.\n", message);
        return false;
    }
    gfxHUDMessage record;
    record.text = crString(message);
    record.duration = ElementFloat(*this, 3);
    record.x = x;
    record.y = y;
    record.maxWidth = maxWidth;
    record.twoPart = twoPart ? 1 : 0;
    record.typeAfterFirstLine = 1;
    return QueueMessage(record, true, 4);
}

// Splits at the first literal backslash followed by n, not at a newline character. The character
// just before the marker is dropped too: for "Go \nNow" the backslash is at 3, so the title is
// "Go" and the body "Now". When it returns false, title and body are left untouched.
bool gfxObjectiveNotify::SplitTitle(const char* text, std::string* title, std::string* body)
{
    const std::string all = text != nullptr ? text : "";
    // The bound asks for at least one character after the marker, so a text that ends in the
    // marker is not split and a body is never empty.
    for (size_t i = 0; i + 2 < all.size(); ++i)
        if (all[i] == '\\' && all[i + 1] == 'n')
        {
            *title = all.substr(0, i > 0 ? i - 1 : 0);
            *body = all.substr(i + 2);
            return true;
        }
    return false;
}

void gfxObjectiveNotify::Render()
{
    m_boxes.clear();
    const gfxHUDMessage* message = GetCurrentMessage();
    if (GetState() == 0 || message == nullptr || FocusPaused())
        return;
    pmFont* font = GetFont();
    const float scale = GetTextScale();
    // Without a font the line height is 0; the boxes are still drawn, from the extra sizes alone.
    const float lineHeight = font != nullptr ? font->metrics.values[1] * font->settings.yScale * scale : 0.0f;
    // The width is measured but the height is fixed at one line, so a part's box does not grow
    // with the number of lines in it.
    const auto measure = [&](const char* part) {
        return maVector2D(gfxHUD_MeasureText(font, part, scale).x, lineHeight);
    };
    std::string title;
    std::string body;
    // A two-part message without the marker is handled like a plain one: the whole text counts as
    // the title, and the zero body size suppresses the second box below.
    if (message->twoPart && SplitTitle(message->text.c_str(), &title, &body))
    {
        m_titleSize = measure(title.c_str());
        m_bodySize = measure(body.c_str());
    }
    else
    {
        m_titleSize = measure(message->text.c_str());
        m_bodySize = maVector2D(0.0f, 0.0f);
    }
    const float spacing = ElementFloat(*this, 0);
    const float extraHeight = ElementFloat(*this, 1);
    const float extraWidth = ElementFloat(*this, 2);
    const float boxAlpha = ElementFloat(*this, 5);
    const float raise = gfxNotice_BoxRaise(font, scale);
    const float height = ViewportHeight();
    const uint32_t boxColour = ElementColour(*this, 0);
    m_boxes.push_back(DrawNoticeBox(*this, message->x, message->y - raise / height,
                                    maVector2D(m_titleSize.x + extraWidth, m_titleSize.y + extraHeight), boxColour,
                                    boxAlpha));
    // The body box sits one spaced line below the title's. With a line height of 20, a spacing of
    // 1.5, a raise of 4 and a height of 720 its centre is (30 - 4) / 720, about 0.036, below y,
    // while the title's is 4 / 720 above it.
    if (m_bodySize.x != 0.0f || m_bodySize.y != 0.0f)
        m_boxes.push_back(DrawNoticeBox(*this, message->x, message->y + (spacing * lineHeight - raise) / height,
                                        maVector2D(m_bodySize.x + extraWidth, m_bodySize.y + extraHeight), boxColour,
                                        boxAlpha));
    if (font == nullptr)
        return;
    // The shared font's line spacing is the notice's while it draws, then the font's own again.
    const float keptSpacing = font->settings.newlineSpacing;
    font->settings.newlineSpacing = spacing;
    // The four text colours fade with the message: an alpha of 255 with GetAlpha() at 128 gives
    // 255 * 128 / 256 = 127. A negative fade is raised to 0 before the unsigned conversion, which
    // would otherwise turn it into a huge value.
    for (int32_t i = 1; i <= 4; ++i)
    {
        const uint32_t colour = ElementColour(*this, i);
        const uint32_t alpha = std::min((colour & 0xFFu) * uint32_t(std::max(GetAlpha(), 0)) / 256u, 255u);
        pmFont_SetColorTableEntry(font, i, (colour & 0xFFFFFF00u) | alpha);
    }
    // No return may be added between setting and restoring the spacing, or other users of the font
    // would keep the notice's value.
    DrawCurrentMessage(0);
    font->settings.newlineSpacing = keptSpacing;
}

// ---------------------------------------------------------------------------
// Objective markers

namespace
{
// Each hook is tested for null before it is called, so a world with some of them unset loses only
// the features that need those hooks.
gfxObjectiveMarkerWorld s_markerWorld;

// The position of a label is the index passed to Float(), so entries can't be reordered without
// changing the calls below.
constexpr const char* kMarkerFloatLabels[] = {
    "DistanceThreshold",     "DistanceFadeThreshold",       "MarkerWidth",
    "MarkerHeight",          "MarkerNonSelectScale",        "MarkerSelectScale",
    "MarkerOffScreenScale",  "MarkerIncidentalScale",       "MarkerNonSelectAlpha",
    "MarkerSelectAlpha",     "SquadGroupDistance",          "SquadGroupRadius",
    "SquadGroupTransitionDistance", "MarkerBuildingScale",  "MarkerFlashPeriod",
    "AttackMarkerOffsetX",   "AttackMarkerOffsetY",         "AttackMarkerFadeTime",
};
constexpr float kTwoPi = 6.2831855f;

// Images of the element's definition by index.
constexpr int32_t kImageChevronNear = 22;
constexpr int32_t kImageChevronFar = 23;
constexpr int32_t kImageRing = 24;
constexpr int32_t kImageAttack = 27;

// The angle on screen from its centre towards a point, turned round when the point lies behind
// the view; facing: the cosine between the view direction and the way to the point.
float AngleFromCentre(const gfxHUDPlayerView& view, const maVector3D& position, float* facing)
{
    const maVector3D toPoint(position.x - view.cameraPosition.x, position.y - view.cameraPosition.y,
                             position.z - view.cameraPosition.z);
    // The lower limit under the root keeps the division for facing valid when the point coincides
    // with the camera.
    const float length =
        std::sqrt(std::max(toPoint.x * toPoint.x + toPoint.y * toPoint.y + toPoint.z * toPoint.z, 1e-6f));
    *facing = (view.cameraForward.x * toPoint.x + view.cameraForward.y * toPoint.y +
               view.cameraForward.z * toPoint.z) /
              length;
    maVector2D projected;
    utlScreenSpace_WorldToScreen(position, &projected);
    const maVector2D screen = gfxHUD_GetScreenSize();
    // The offsets are turned into pixels before the angle is taken, since equal fractions are
    // unequal lengths on a wide screen. On 1920 by 1080, a point at (0.75, 0.75) gives 480 and
    // 270, about 29 degrees instead of 45.
    float dx = (projected.x - 0.5f) * screen.x;
    float dy = (projected.y - 0.5f) * screen.y;
    // The projection of a point behind the camera is mirrored through the centre, so both offsets
    // are negated to point the right way.
    if (*facing < 0.0f)
    {
        dx = -dx;
        dy = -dy;
    }
    return std::atan2(dy, dx);
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Leaves out the root; limits compared with the result have to be squared too.
float SquaredDistance(const maVector3D& a, const maVector3D& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}


// One field's bytes, whichever way the serializer runs.
template <class T> void MarkerField(utlSerializer& s, T& value) { s.Serialise(&value, uint32_t(sizeof(T))); }

// A list as its count and entries of two 32-bit values; false when a read count is out of range.
template <class Entry> bool ListField(utlSerializer& s, std::vector<Entry>& list, uint32_t most)
{
    static_assert(sizeof(Entry) == 8, "two 32-bit values");
    uint32_t count = uint32_t(list.size());
    MarkerField(s, count);
    if (s.IsLoading())
    {
        // A count is checked against the list's limit and against the bytes left before any memory
        // is sized by it. With 40 bytes remaining, at most 5 entries of 8 bytes are accepted.
        if (count > most || count > s.GetRemaining() / 8u)
            return false;
        list.resize(count);
    }
    for (Entry& entry : list)
    {
        // Entries are stored as two consecutive integers in member order, so reordering the
        // members of Marker or Anchor would change the saved layout.
        int32_t* values = reinterpret_cast<int32_t*>(&entry);
        MarkerField(s, values[0]);
        MarkerField(s, values[1]);
    }
    return true;
}
} // namespace

// The struct is copied, so later changes to the caller's own struct have no effect until it is set
// again.
void gfxObjectiveMarkers_SetWorld(const gfxObjectiveMarkerWorld& world) { s_markerWorld = world; }
const gfxObjectiveMarkerWorld& gfxObjectiveMarkers_GetWorld() { return s_markerWorld; }

gfxObjectiveMarkers::gfxObjectiveMarkers(const char* name) : gfxHUDElement(name)
{
    m_markers.reserve(kMaxMarkers);
    m_anchors.reserve(kMaxAnchors);
    m_squadMarkers.reserve(10);
    // The table from entity id to squad marker gets its size here and keeps it. If the capacity
    // hook is not set by now the table is empty, and no entity is ever found to belong to a squad
    // marker.
    const int32_t capacity = s_markerWorld.entityCapacity != nullptr ? s_markerWorld.entityCapacity() : 0;
    m_squadOfEntity.assign(size_t(std::max(capacity, 0)), -1);
    const float width = float(std::max(pmRenderControl_GetRequestedWidth(), 1u));
    // Height over width, for example 720 / 1280 = 0.5625. Multiplying a size given as a fraction
    // of the height by it gives the fraction of the width with the same number of pixels.
    m_inverseAspect = float(pmRenderControl_GetRequestedHeight()) / width;
    m_labelFont = gfxHUD_FindFont("Calibri");
}

// Floats 10 to 12 are the squad distances and radius, hence the far wider range than for the
// scales, alphas and offsets.
float gfxObjectiveMarkers::GetFloatMin(int32_t index) const { return index >= 10 && index <= 12 ? -10000.0f : -1.0f; }
float gfxObjectiveMarkers::GetFloatMax(int32_t index) const { return index >= 10 && index <= 12 ? 10000.0f : 1.0f; }
float gfxObjectiveMarkers::GetFloatStep(int32_t index) const { return index == 10 || index == 11 ? 100.0f : 0.0001f; }

crString gfxObjectiveMarkers::GetFloatLabel(int32_t index) const
{
    if (index >= 0 && index < int32_t(std::size(kMarkerFloatLabels)))
        return crString(kMarkerFloatLabels[index]);
    return gfxHUDElement::GetFloatLabel(index);
}

float gfxObjectiveMarkers::Float(int32_t index) const { return index < GetFloatCount() ? GetFloat(index) : 0.0f; }

// Each use names two palette entries, and m_highVisibility picks the second; an index past the
// palette gives opaque white.
uint32_t gfxObjectiveMarkers::Colour(int32_t normal, int32_t highVisibility) const
{
    const int32_t index = m_highVisibility ? highVisibility : normal;
    return index < GetColorCount() ? GetColor(index) : 0xFFFFFFFFu;
}

// Returns true only when a new entry is made. An entity already listed keeps its kind unless that
// is -1: after (7, -1), a call with (7, 0) sets kind 0 and returns false, and a further (7, 1)
// changes nothing.
bool gfxObjectiveMarkers::AddMarker(int32_t entityId, int32_t kind)
{
    for (Marker& marker : m_markers)
        if (marker.entity == entityId)
        {
            if (marker.kind == -1)
                marker.kind = kind;
            return false;
        }
    if (m_markers.size() >= kMaxMarkers)
    {
        dsReportError("gfx", "Objective marker list exceeds limit (%d)", int32_t(kMaxMarkers));
        return false;
    }
    m_markers.push_back({entityId, kind});
    return true;
}

bool gfxObjectiveMarkers::RemoveMarker(int32_t entityId)
{
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].entity == entityId)
        {
            m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

// The result -1 has two meanings, not listed or listed with kind -1; HasMarker tells them apart.
int32_t gfxObjectiveMarkers::GetMarkerKind(int32_t entityId) const
{
    for (const Marker& marker : m_markers)
        if (marker.entity == entityId)
            return marker.kind;
    return -1;
}

bool gfxObjectiveMarkers::HasMarker(int32_t entityId) const
{
    return std::any_of(m_markers.begin(), m_markers.end(), [&](const Marker& m) { return m.entity == entityId; });
}

// An entity counts as marked through its own entry or through the anchor it is tied to, where an
// anchor id of -1 means it has none.
bool gfxObjectiveMarkers::IsMarked(int32_t entityId) const
{
    if (HasMarker(entityId))
        return true;
    gfxMarkerEntity entity;
    int32_t icon = 0;
    return s_markerWorld.findEntity != nullptr && s_markerWorld.findEntity(entityId, &entity) &&
           entity.anchorId != -1 && GetAnchorMarker(entity.anchorId, icon);
}

// Considers entries of kind 0 only and keeps the nearest of each side. A hostile one wins whatever
// its distance: with a friend at 10 and an enemy at 500, the enemy is returned. The result is -1
// if neither side has one.
int32_t gfxObjectiveMarkers::FindNearestPrimaryTarget() const
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    int32_t best[2] = {-1, -1}; // hostile, friendly
    float bestDistance[2] = {0.0f, 0.0f};
    for (const Marker& marker : m_markers)
    {
        gfxMarkerEntity entity;
        if (marker.kind != 0 || s_markerWorld.findEntity == nullptr || !s_markerWorld.findEntity(marker.entity, &entity))
            continue;
        const bool friendly =
            s_markerWorld.areFriends != nullptr && s_markerWorld.areFriends(view.playerTeam, entity.team);
        const float d = SquaredDistance(entity.position, view.position);
        const int32_t k = friendly ? 1 : 0;
        // The -1 test accepts the first candidate, whose distance can't be compared with the
        // initial 0. On equal distances the earlier entry stays.
        if (best[k] == -1 || d < bestDistance[k])
        {
            best[k] = marker.entity;
            bestDistance[k] = d;
        }
    }
    return best[0] != -1 ? best[0] : best[1];
}

// Unlike AddMarker, a full list is refused without a report, and a repeated anchor keeps its first
// icon.
bool gfxObjectiveMarkers::AddAnchorMarker(int32_t anchorId, int32_t icon)
{
    int32_t listed = 0;
    if (GetAnchorMarker(anchorId, listed) || m_anchors.size() >= kMaxAnchors)
        return false;
    m_anchors.push_back({anchorId, icon});
    return true;
}

bool gfxObjectiveMarkers::RemoveAnchorMarker(int32_t anchorId)
{
    for (size_t i = 0; i < m_anchors.size(); ++i)
        if (m_anchors[i].anchor == anchorId)
        {
            m_anchors.erase(m_anchors.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

// The icon is written only when the anchor is found, so callers must test the result before using
// it.
bool gfxObjectiveMarkers::GetAnchorMarker(int32_t anchorId, int32_t& icon) const
{
    for (const Anchor& anchor : m_anchors)
        if (anchor.anchor == anchorId)
        {
            icon = anchor.icon;
            return true;
        }
    return false;
}

// Serves both directions, as the serializer decides whether the fields are read or written. The
// order of markers, anchors and the mark-all byte is the stored format.
bool gfxObjectiveMarkers::Save(utlSerializer& serializer)
{
    // Loading works on copies, so a failed read returns false with the element's own lists
    // unchanged.
    std::vector<Marker> markers = m_markers;
    std::vector<Anchor> anchors = m_anchors;
    uint8_t markAll = m_markAll ? 1 : 0;
    if (!ListField(serializer, markers, kMaxMarkers) || !ListField(serializer, anchors, kMaxAnchors))
        return false;
    MarkerField(serializer, markAll);
    if (!serializer.IsLoading())
        return true;
    // Reading past the end shows up only as a flag on a buffer serializer, so it is tested after
    // the last field and before anything is taken over. Other serializer types have no such flag
    // to ask.
    if (const utlSerialBufferBase* buffer = dynamic_cast<const utlSerialBufferBase*>(&serializer))
        if (buffer->HasFailed())
            return false;
    m_markers.swap(markers);
    m_anchors.swap(anchors);
    m_markAll = markAll != 0;
    return true;
}

void gfxObjectiveMarkers::Reset()
{
    m_markers.clear();
    m_anchors.clear();
    m_squadMarkers.clear();
    // The entries go back to -1 but the table keeps its size, which is set only in the
    // constructor.
    std::fill(m_squadOfEntity.begin(), m_squadOfEntity.end(), -1);
}

// Ids outside the table are answered with -1, the same as an entity without a squad marker.
int32_t gfxObjectiveMarkers::GetSquadMarkerOf(int32_t entityId) const
{
    return entityId >= 0 && size_t(entityId) < m_squadOfEntity.size() ? m_squadOfEntity[size_t(entityId)] : -1;
}

// Sets what Update moves the shown value towards; targets stay within 0.15 and 1.
void gfxObjectiveMarkers::SetVisibilityTarget(int32_t slot, float target, bool clearLine)
{
    if (slot < 0 || slot >= kNetworkSlots)
        return;
    Visibility& v = m_visibility[slot];
    // When the line becomes clear after being blocked, the shown value restarts at the minimum, so
    // the marker fades up instead of appearing at its former strength.
    if (clearLine && !v.clearLine)
        v.shown = 0.15f;
    v.clearLine = clearLine ? 1 : 0;
    v.target = std::clamp(target, 0.15f, 1.0f);
}

// The order matters: new targets for the visibility values are set before those values are
// stepped, and the squads are regrouped last for the next Render.
void gfxObjectiveMarkers::Update(float frameTime)
{
    gfxHUDElement::Update(frameTime);
    const float period = Float(14);
    // The remainder keeps the phase below one period, so it doesn't lose precision over a long
    // game. A period of 0 stops the cycle.
    m_cyclePhase = period > 0.0f ? std::fmod(m_cyclePhase + frameTime, period) : 0.0f;
    m_targetTime += frameTime;
    const int32_t target = gfxHUD_GetPlayerView().targetId;
    // A change of target restarts the clock that TargetScale uses for the brief enlargement of a
    // newly chosen marker.
    if (target != m_target)
    {
        m_target = target;
        m_targetTime = 0.0f;
    }
    if (gfxHUD_GetPlayerView().network)
        UpdateNetworkVisibility();
    // The step is taken per call and does not depend on frameTime; going from 0.15 to 1 takes
    // about 84 updates.
    for (Visibility& v : m_visibility)
        v.shown = StepVisibility(v.shown, v.target);
    RebuildSquads();
}

float gfxObjectiveMarkers::VisibilityGoal(bool blocked, int32_t cloudLayers, float squaredDistance,
                                          float maximumRange, bool* clearLine)
{
    *clearLine = !blocked && cloudLayers < 5;
    if (!*clearLine)
        return 0.15f;
    // Each cloud layer takes a fifth off: two layers leave 0.6, and from five on the line no
    // longer counts as clear, which gives 0.15 above.
    float goal = 1.0f - float(std::max(cloudLayers, 0)) / 5.0f;
    const float r2 = maximumRange * maximumRange;
    if (squaredDistance > kMarkRange && r2 > 0.0f)
        goal *= 1.0f - std::min(squaredDistance - kMarkRange, r2) / r2;
    return goal;
}

void gfxObjectiveMarkers::UpdateNetworkVisibility()
{
    if (s_markerWorld.slotEntity == nullptr || s_markerWorld.findEntity == nullptr)
        return;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    for (int32_t slot = 0; slot < kNetworkSlots; ++slot)
    {
        Visibility& v = m_visibility[slot];
        // The comparison uses the value before the increment, so after a reset seven updates are
        // skipped and the eighth does the work. This spreads out the costly line and cloud tests.
        if (v.frameCounter++ <= 6)
            continue;
        v.frameCounter = 0;
        gfxMarkerEntity player;
        // If the slot's entity can't be found, the earlier target stands until the counter comes
        // round again.
        if (!s_markerWorld.findEntity(s_markerWorld.slotEntity(slot), &player))
            continue;
        const bool blocked =
            s_markerWorld.lineBlocked != nullptr && s_markerWorld.lineBlocked(view.cameraPosition, player.position);
        // With the line already blocked the cloud query is skipped, since VisibilityGoal then
        // ignores the number of layers.
        const int32_t layers = blocked || s_markerWorld.cloudLayersBetween == nullptr
                                   ? 0
                                   : s_markerWorld.cloudLayersBetween(view.cameraPosition, player.position);
        bool clearLine = false;
        const float goal = VisibilityGoal(blocked, layers, SquaredDistance(view.cameraPosition, player.position),
                                          view.maximumMarkerRange, &clearLine);
        SetVisibilityTarget(slot, goal, clearLine);
    }
}

// Entities without a player slot pass the last test directly; those with one must also be in play.
bool gfxObjectiveMarkers::IsNetworkTarget(const gfxMarkerEntity& entity)
{
    return entity.valid && !entity.networkControlled && (entity.playerSlot < 0 || entity.slotInPlay);
}

// Icons come in two sets of nine, friendly from 0 and hostile from 9. The two ace types choose a
// fixed icon by axis before the sides are looked at. Otherwise an entity of the own squad gets 2
// or 11 and any other 8 or 17, where a building also takes the given size factor.
int32_t gfxObjectiveMarkers::NetworkIconIndex(const gfxMarkerEntity& entity, bool hostile, float buildingFactor,
                                              float* sizeFactor)
{
    *sizeFactor = 1.0f;
    const int32_t base = 9 * (hostile ? 1 : 0);
    if (entity.playerSlot >= 0 && entity.aceType == 35)
        return entity.axis ? 1 : 9;
    if (entity.playerSlot >= 0 && entity.aceType == 41)
        return entity.axis ? 0 : 8;
    if (!entity.ownSquad)
    {
        if (entity.building)
            *sizeFactor = buildingFactor;
        return base + 8;
    }
    return base + 2;
}

void gfxObjectiveMarkers::RebuildSquads()
{
    // Both results are emptied before the early return, so switching grouping off also removes the
    // squads of the previous update.
    std::fill(m_squadOfEntity.begin(), m_squadOfEntity.end(), -1);
    m_squadMarkers.clear();
    const float groupDistance = Float(10);
    // The negated comparison also rejects a distance that is not a number, and it protects the
    // division by Float(10) below.
    if (s_markerWorld.visitSquads == nullptr || s_markerWorld.findEntity == nullptr || !(groupDistance > 0.0f))
        return;
    // The callback captures nothing, so it gets the element through the context pointer.
    s_markerWorld.visitSquads(this, [](void* context, const gfxMarkerSquad& squad) {
        gfxObjectiveMarkers& self = *static_cast<gfxObjectiveMarkers*>(context);
        const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
        const float f10 = self.Float(10);
        const float f12 = self.Float(12);
        const float d = std::sqrt(SquaredDistance(view.cameraPosition, squad.centre));
        // The radius allowed grows with distance, so the test is about how small the squad looks.
        // With Float(10) = 1000 and Float(11) = 50, a squad at 2000 must have a radius below 50 *
        // 2000 / 1000 = 100.
        if (!(d > f10) || !(squad.radius < self.Float(11) * d / f10))
            return;
        int32_t counted = 0;
        std::vector<int32_t> members;
        for (int32_t i = 0; i < squad.memberCount; ++i)
        {
            gfxMarkerEntity entity;
            if (!s_markerWorld.findEntity(squad.members[i], &entity) || !entity.valid)
                continue;
            members.push_back(entity.id);
            // Living members are all collected, but only marked ones within range, or marked and
            // targeted, count towards the two that are needed.
            const bool inRange = SquaredDistance(view.cameraPosition, entity.position) <= kMarkRange * kMarkRange ||
                                 entity.id == view.targetId;
            if (self.HasMarker(entity.id) && inRange)
                ++counted;
        }
        if (counted < 2)
            return;
        // The index must equal the position that push_back fills below, so nothing may return
        // between here and there.
        const int32_t index = int32_t(self.m_squadMarkers.size());
        for (int32_t id : members)
            if (id >= 0 && size_t(id) < self.m_squadOfEntity.size())
                self.m_squadOfEntity[size_t(id)] = index;
        // The squad marker fades in just past the grouping distance: with 1000 and a transition of
        // 200, a squad at 1050 has 0.25. Render gives the members' own markers the rest, 0.75.
        const float fade = f12 > 0.0f && d < f10 + f12 ? Clamp01((d - f10) / f12) : 1.0f;
        self.m_squadMarkers.push_back({squad.index, fade, squad.centre, std::move(members)});
    });
}

// A new target starts 0.4 larger and shrinks to its normal scale by time 0.25. At 0.125, with both
// factors at 1, the result is 0.2 + 1 = 1.2.
float gfxObjectiveMarkers::TargetScale(float targetTime, float selectScale, float sizeFactor)
{
    return (1.0f - Clamp01(4.0f * targetTime)) * 0.4f + selectScale * sizeFactor;
}

// The alpha rises with the square of the distance until it meets maxAlpha. With g = 100 and a
// distance of 50 it is 2500 / 10000 = 0.25, and g = 0 skips the fade and the division by zero.
float gfxObjectiveMarkers::TargetAlpha(float squaredDistance, float g, float maxAlpha)
{
    if (g == 0.0f)
        return maxAlpha;
    // The upper limit is kept at 0 or more because std::clamp needs its bounds in order.
    return std::clamp(squaredDistance / (g * g), 0.0f, std::max(maxAlpha, 0.0f));
}

// Blends the four bytes, alpha included, along a sine. Phase 0 is an even mix, a quarter period is
// fully the second colour and three quarters fully the first; a period of 0 stays on the first.
uint32_t gfxObjectiveMarkers::CycleColour(uint32_t first, uint32_t second, float phase, float period)
{
    const float w = period > 0.0f ? (std::sin(kTwoPi * phase / period) + 1.0f) * 0.5f : 0.0f;
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const float a = float((first >> shift) & 0xFFu);
        const float b = float((second >> shift) & 0xFFu);
        out |= (uint32_t((1.0f - w) * a + w * b) & 0xFFu) << shift;
    }
    return out;
}

// Moves by 0.01 per call, so 0.5 with a target of 0.8 becomes 0.51. Within 0.02 it jumps to the
// target, which stops it from swinging to and fro around it.
float gfxObjectiveMarkers::StepVisibility(float shown, float target)
{
    float next = shown;
    if (std::fabs(target - shown) <= 0.02f)
        next = target;
    else
        next = shown + (target > shown ? 0.01f : -0.01f);
    return std::clamp(next, 0.15f, 1.0f);
}

// Nearer entities get larger arrows: 1.5 up to a distance of 100, 1 from 1000 on, and 1.25 at 550.
float gfxObjectiveMarkers::ArrowScale(float distance)
{
    return 1.5f - 0.5f * Clamp01((distance - 100.0f) / 900.0f);
}

// Picks one of nine icons per side. Kind -1 gives the last, 8 or 17, and is the one case that uses
// dynamicFactor; plain gives the first, 0 or 9. Otherwise a hostile, skinned entity of kind 1 gets
// 9 + 1 + 1 = 11, or 12 when not skinned.
int32_t gfxObjectiveMarkers::IconIndex(int32_t kind, bool hostile, bool skinned, bool plain, float dynamicFactor,
                                       float* sizeFactor)
{
    const int32_t base = 9 * (hostile ? 1 : 0);
    *sizeFactor = 1.0f;
    if (kind == -1)
    {
        *sizeFactor = dynamicFactor;
        return base + 8;
    }
    if (plain)
        return base;
    return base + 1 + (kind == 1 ? 1 : 0) + (skinned ? 0 : 1);
}

// The colour's own alpha is replaced, not multiplied: 0xFF0000FF with 0.5 becomes 0xFF00007F.
uint32_t gfxObjectiveMarkers::WithAlpha(uint32_t colour, float alpha)
{
    return (colour & 0xFFFFFF00u) | uint32_t(255.0f * Clamp01(alpha));
}

void gfxObjectiveMarkers::DrawQuad(int32_t entity, int32_t image, const maVector2D& centre, float width, float height,
                                   float angle, uint32_t colour, bool onScreen)
{
    // The quad is recorded before the texture test, so m_drawn also lists quads that never reach
    // the screen.
    m_drawn.push_back({entity, image, centre, maVector2D(width, height), colour, onScreen});
    const gfxHUDImage* picture = GetImage(image);
    // An image without a texture draws nothing, whereas a missing image still gives an untextured
    // quad with coordinates from 0 to 1.
    if (picture != nullptr && picture->texture == nullptr)
        return;
    // Corners turned in pixels (the screen is not square), back to fractions.
    const maVector2D screen = gfxHUD_GetScreenSize();
    const float sw = std::max(screen.x, 1.0f), sh = std::max(screen.y, 1.0f);
    const float c = std::cos(angle), s = std::sin(angle);
    const float hw = width * sw * 0.5f, hh = height * sh * 0.5f;
    // The corners run top left, bottom left, top right, bottom right; the texture coordinates
    // below must keep that order.
    const float corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, -hh}, {hw, hh}};
    maVector2D positions[4];
    for (int32_t i = 0; i < 4; ++i)
        positions[i] = maVector2D(centre.x + (corners[i][0] * c - corners[i][1] * s) / sw,
                                  centre.y + (corners[i][0] * s + corners[i][1] * c) / sh);
    const float uL = picture != nullptr ? picture->uL : 0.0f, uR = picture != nullptr ? picture->uR : 1.0f;
    const float vT = picture != nullptr ? picture->vT : 0.0f, vB = picture != nullptr ? picture->vB : 1.0f;
    const maVector2D uvs[4] = {maVector2D(uL, vT), maVector2D(uL, vB), maVector2D(uR, vT), maVector2D(uR, vB)};
    gfxHUD_DrawPolygon(positions, uvs, 4, picture != nullptr ? picture->texture : nullptr, colour,
                       pmIm2DProjectionMode_UnitSquare);
}

// Names longer than 47 characters are cut to fit the buffer, and a player without one is shown by
// slot, as NoNamePlayer_03 for slot 3.
void gfxObjectiveMarkers::DrawPlayerName(const gfxMarkerEntity& player, const maVector2D& at, float squaredDistance,
                                          uint32_t colour)
{
    char text[48];
    if (player.playerName[0] != '\0')
        std::snprintf(text, sizeof(text), "%s", player.playerName);
    else
        std::snprintf(text, sizeof(text), "NoNamePlayer_%02d", player.playerSlot);
    // The text shrinks with the squared distance: 0.6 close by, 0.5 at 5.0e6 and 0.4 from 1.0e7
    // on.
    const float scale = std::clamp(0.4f + 0.2f * (1.0e7f - squaredDistance) / 1.0e7f, 0.4f, 0.6f);
    m_labels.push_back({text, at, scale, colour});
    if (m_labelFont == nullptr)
        return;
    const maVector2D screen = gfxHUD_GetScreenSize();
    const maVector2D size = gfxHUD_MeasureText(m_labelFont, text, scale);
    const float height = screen.y > 0.0f ? size.y / screen.y : 0.0f;
    gfxHUD_DrawText(m_labelFont, text, colour, at.x, at.y - 1.4f * height, 1.0f, scale, gfxHUDAlign_Centre, -1, 0);
}

// Draws either an upright marker over a point in view or an arrow towards one out of view, never
// both. The networkPlayer argument brings in the slot's own visibility and the name; it is null
// outside network games.
void gfxObjectiveMarkers::DrawMarker(int32_t entity, const maVector3D& position, bool isTarget, int32_t image,
                                     float sizeFactor, float alphaFactor, uint32_t iconColour, uint32_t ringColour,
                                     bool drawIcon, bool ring, bool offScreenAllowed,
                                     const gfxMarkerEntity* networkPlayer)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // A network game's ranges come from the game state.
    const float nearRange = view.network ? view.minimumMarkerRange : Float(0);
    const float fadeRange = view.network ? view.minimumMarkerRange : Float(1);
    const float farRange = view.network ? view.maximumMarkerRange : kMarkRange;
    // The slot indexes m_visibility below, so it is checked at both ends.
    const bool slotted = networkPlayer != nullptr && networkPlayer->playerSlot >= 0 &&
                         networkPlayer->playerSlot < kNetworkSlots;
    // The lower limit of 1 keeps the division by s in the marker's position valid at very short
    // range.
    const float s = std::max(SquaredDistance(view.cameraPosition, position), 1.0f);
    const maVector2D layout = GetSize();
    maVector2D projected;
    const bool onScreen = utlScreenSpace_WorldToScreen(position, &projected);
    if (onScreen)
    {
        // The near limit hides only the target's marker; the far limit applies to both. Both are
        // squared because s is.
        if ((isTarget && s < nearRange * nearRange) || s > farRange * farRange)
            return;
        float scale = Float(4) * sizeFactor;
        float alpha = Float(8);
        if (isTarget)
        {
            scale = TargetScale(m_targetTime, Float(5), sizeFactor);
            alpha = TargetAlpha(s, fadeRange, Float(9));
        }
        alpha *= alphaFactor;
        // A player's marker takes its alpha from the smoothed visibility alone, in place of the
        // target and squad factors.
        if (slotted)
            alpha = m_visibility[networkPlayer->playerSlot].shown;
        const float height = layout.y * scale;
        const gfxHUDImage* picture = GetImage(image);
        const float aspect = picture != nullptr && picture->UV.w > 0.0f ? picture->UV.z / picture->UV.w : 1.0f;
        // A square icon with a height of 0.04 gets a width of 0.04 * 0.5625 = 0.0225 on a 1280 by
        // 720 screen.
        const float width = height * aspect * m_inverseAspect;
        // The marker sits above the point by most of its own height, plus a lift that dies away
        // with distance: at 100 units s is 10000 and the lift 0.01.
        const maVector2D centre(projected.x, projected.y - 100.0f / s - 0.8f * height);
        if (drawIcon)
            DrawQuad(entity, image, centre, width, height, 0.0f, WithAlpha(iconColour, alpha), true);
        if (ring)
            DrawQuad(entity, kImageRing, centre, width, height, 0.0f, WithAlpha(ringColour, alpha), true);
        if (slotted && view.showPlayerNames && (drawIcon || ring))
            DrawPlayerName(*networkPlayer, maVector2D(centre.x, centre.y - 0.5f * height), s,
                           WithAlpha(ringColour, alpha));
        return;
    }
    if (!offScreenAllowed)
        return;
    // Off screen: an arrow on the ellipse towards the entity, chevrons when it lies behind.
    float facing = 0.0f;
    const float angle = AngleFromCentre(view, position, &facing);
    // Half axes as fractions of the screen, so the arrow stays 0.35 from the centre sideways and
    // about 0.417 up or down.
    const maVector2D radii(0.7f * 0.5f, 0.8333f * 0.5f);
    const float distance = std::sqrt(SquaredDistance(view.position, position));
    const float size = layout.y * Float(6) * ArrowScale(distance) * sizeFactor;
    // An arrow has a single colour: the icon's if there is an icon, otherwise the ring's. Its
    // alpha is not faded.
    const uint32_t colour = drawIcon ? iconColour : ringColour;
    // The offset is counted in arrow sizes, so the chevrons at 0.54 and 0.76 keep their spacing
    // outside the arrow at any scale.
    const auto at = [&](float out) {
        return maVector2D(0.5f + std::cos(angle) * (radii.x + out * size * m_inverseAspect),
                          0.5f + std::sin(angle) * (radii.y + out * size));
    };
    DrawQuad(entity, image, at(0.0f), size * m_inverseAspect, size, angle, colour, false);
    // Facing is a cosine: the first chevron appears beyond 90 degrees from the view direction, the
    // second is added beyond 120.
    if (facing < 0.0f)
        DrawQuad(entity, kImageChevronNear, at(0.54f), size * m_inverseAspect, size, angle, colour, false);
    if (facing < -0.5f)
        DrawQuad(entity, kImageChevronFar, at(0.76f), size * m_inverseAspect, size, angle, colour, false);
}

void gfxObjectiveMarkers::Render()
{
    m_drawn.clear();
    m_labels.clear();
    if (m_hideMarkers)
        return;
    if (s_markerWorld.aceKillIdle != nullptr && !s_markerWorld.aceKillIdle())
        return;
    if (s_markerWorld.findEntity == nullptr)
        return;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // Without the hook nobody is a friend, so every entity is treated as hostile.
    const auto friends = [&](int32_t team) {
        return s_markerWorld.areFriends != nullptr && s_markerWorld.areFriends(view.playerTeam, team);
    };
    const float period = Float(14);
    const uint32_t hostileRing = Colour(2, 14);

    // The aircraft attacking the player: arrows from the centre, fading in over Floats[17]
    // (at once without a fade time).
    const maVector2D attackRadii(Float(15) * 0.5f, Float(16) * 0.5f);
    const float attackSize = GetSize().y * 1.5f;
    // The count is capped at the array's size, which keeps the index within the attackers array.
    for (int32_t i = 0; i < std::min(view.attackerCount, gfxHUDPlayerView::kMaxAttackers); ++i)
    {
        const gfxHUDPlayerView::Attacker& attacker = view.attackers[i];
        gfxMarkerEntity entity;
        if (!s_markerWorld.findEntity(attacker.entity, &entity))
            continue;
        float facing = 0.0f;
        const float angle = AngleFromCentre(view, entity.position, &facing);
        const float fade = Float(17);
        // With a fade time of 2, an attacker listed for 0.5 is drawn at 0.25; WithAlpha limits
        // values above 1.
        const float alpha = fade > 0.0f ? attacker.time / fade : 1.0f;
        const maVector2D at(0.5f + std::cos(angle) * attackRadii.x, 0.5f + std::sin(angle) * attackRadii.y);
        DrawQuad(attacker.entity, kImageAttack, at, attackSize * m_inverseAspect, attackSize, angle,
                 WithAlpha(hostileRing, alpha), false);
    }

    // Squads seen from afar, one marker each.
    for (const SquadMarker& squad : m_squadMarkers)
    {
        int32_t kind = -1;
        int32_t living = 0;
        bool isTarget = false;
        bool hostile = false;
        for (int32_t id : squad.members)
        {
            gfxMarkerEntity entity;
            if (!s_markerWorld.findEntity(id, &entity) || !entity.valid)
                continue;
            ++living;
            hostile = !friends(entity.team);
            isTarget = isTarget || id == view.targetId;
            // The squad takes the lowest kind among its marked members: -1, 1 and 0 give 0. It
            // stays -1 if none has a kind.
            const int32_t k = GetMarkerKind(id);
            if (HasMarker(id) && k != -1 && (kind == -1 || k < kind))
                kind = k;
        }
        // The groups date from the last Update, so members may have gone since then and are
        // counted again here.
        if (living < 2)
        {
            crLog_Warning("Trying to render a squad marker for a squad with < 2 active & alive members");
            continue;
        }
        const float sizeFactor = kind == -1 ? Float(7) : 1.0f;
        const uint32_t icon = hostile ? Colour(8, 8) : Colour(0, 12);
        // A squad has no entity id, so -1 is passed, and it gets a ring and an off-screen arrow
        // only when one of its members is the target.
        DrawMarker(-1, squad.centre, isTarget, hostile ? 29 : 30, sizeFactor, 1.0f, icon,
                   hostile ? hostileRing : Colour(0, 12), true, isTarget, isTarget);
    }

    // One entity's marker.
    const auto drawEntity = [&](const gfxMarkerEntity& entity, int32_t kind, int32_t networkImage = -1,
                                float networkSizeFactor = 1.0f) {
        const int32_t squad = GetSquadMarkerOf(entity.id);
        const float far = Float(10) + Float(12);
        // Beyond the transition the squad marker stands in for its members. Nearer than that both
        // are drawn, with fades that add up to 1.
        if (squad != -1 && SquaredDistance(view.cameraPosition, entity.position) > far * far)
            return;
        const bool hostile = !friends(entity.team);
        const bool isTarget = entity.id == view.targetId;
        float sizeFactor = networkSizeFactor;
        const int32_t image = networkImage >= 0
                                  ? networkImage
                                  : IconIndex(kind, hostile, entity.skinned, entity.plain, Float(7), &sizeFactor);
        const float alphaFactor =
            squad != -1 && size_t(squad) < m_squadMarkers.size() ? 1.0f - m_squadMarkers[size_t(squad)].fade : 1.0f;
        uint32_t icon = Colour(0, 12);
        uint32_t ringColour = Colour(0, 12);
        // A friend shows an icon by itself only with kind 0, and a targeted friend gets one
        // through the argument to DrawMarker. An enemy needs a kind other than -1 for its icon,
        // and as target gets the ring.
        bool drawIcon = kind == 0;
        bool ring = false;
        if (hostile)
        {
            ringColour = hostileRing;
            icon = kind == 1 ? Colour(10, 22) : Colour(7, 19);
            drawIcon = kind != -1;
            ring = isTarget;
            maVector2D projected;
            // A hostile target out of view pulses. DrawMarker colours the arrow by the icon if
            // there is one and by the ring otherwise, so the colour that will be used is the one
            // cycled.
            if (isTarget && !utlScreenSpace_WorldToScreen(entity.position, &projected))
            {
                if (kind == -1)
                    ringColour = CycleColour(hostileRing, Colour(9, 21), m_cyclePhase, period);
                else
                    icon = CycleColour(icon, hostileRing, m_cyclePhase, period);
            }
        }
        const bool offScreenAllowed = isTarget || kind != -1 || (networkImage >= 0 && entity.ownSquad);
        DrawMarker(entity.id, entity.position, isTarget, image, sizeFactor, alphaFactor, icon,
                   ringColour, drawIcon || (isTarget && !hostile), ring, offScreenAllowed,
                   networkImage >= 0 ? &entity : nullptr);
    };

    if (!m_markAll && !view.network)
    {
        // Entries whose entity is gone leave the list.
        for (size_t i = 0; i < m_markers.size();)
        {
            gfxMarkerEntity entity;
            if (!s_markerWorld.findEntity(m_markers[i].entity, &entity) || !entity.valid)
            {
                // Erasing moves the next entry to this index, so the loop continues without
                // advancing.
                m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
                continue;
            }
            drawEntity(entity, m_markers[i].kind);
            ++i;
        }
        gfxMarkerEntity target;
        // A target that is not in the list still gets a marker, with kind -1; a listed one was
        // drawn by the loop above.
        if (view.targetId != -1 && !HasMarker(view.targetId) && s_markerWorld.findEntity(view.targetId, &target) &&
            target.valid)
            drawEntity(target, -1);
    }
    else
    {
        const int32_t capacity = s_markerWorld.entityCapacity != nullptr ? s_markerWorld.entityCapacity() : 0;
        for (int32_t id = 0; id < capacity; ++id)
        {
            gfxMarkerEntity entity;
            if (id == view.playerId || !s_markerWorld.findEntity(id, &entity))
                continue;
            if (!view.network)
            {
                // Unlisted entities come back with kind -1, so friends among them show nothing
                // unless targeted.
                if (entity.valid)
                    drawEntity(entity, GetMarkerKind(id));
                continue;
            }
            // Network games: every entity the rules let through, icons by ace type and squad.
            const bool isTarget = id == view.targetId;
            // An entity needs one reason to be shown, being in the own squad, the target, in a
            // player slot or of a marked class, and none of the exclusions.
            if (!IsNetworkTarget(entity) || entity.type == 11 || entity.type == 16 || entity.unmarkedClass ||
                !(entity.ownSquad || isTarget || entity.playerSlot >= 0 || entity.markedClass))
                continue;
            const int32_t kind = entity.type >= 0 && entity.type <= 2 && !entity.inSquad ? 0 : -1;
            float sizeFactor = 1.0f;
            const int32_t image = NetworkIconIndex(entity, !friends(entity.team), Float(13), &sizeFactor);
            drawEntity(entity, kind, image, sizeFactor);
        }
    }

    // Anchors.
    if (s_markerWorld.findAnchor != nullptr)
        for (const Anchor& anchor : m_anchors)
        {
            maVector3D position;
            bool offScreen = false;
            if (!s_markerWorld.findAnchor(anchor.anchor, &position, &offScreen))
                continue;
            // The tests run in order, so 10 must be handled before the range up to 15: icon 5
            // takes the first colour, 10 the second and 12 the third. An icon such as 20 keeps
            // this default.
            uint32_t colour = Colour(6, 18);
            if (anchor.icon <= 7)
                colour = Colour(3, 15);
            else if (anchor.icon == 10)
                colour = Colour(0, 12);
            else if (anchor.icon <= 15)
                colour = Colour(1, 13);
            else if (anchor.icon == 31)
                colour = Colour(23, 11);
            maVector2D projected;
            const float height = GetSize().y * Float(4);
            // An anchor in view is drawn centred on its point, without the lift that entities get;
            // out of view, the flag filled in by findAnchor decides whether an arrow is wanted.
            if (utlScreenSpace_WorldToScreen(position, &projected))
                DrawQuad(-1, anchor.icon, projected, height * m_inverseAspect, height, 0.0f, colour, true);
            else if (offScreen)
                DrawMarker(-1, position, false, anchor.icon, 1.0f / std::max(GetSize().y * Float(6), 1e-6f),
                           1.0f, colour, colour, true, false, true);
        }
    gfxHUD_Apply2DState();
}

gfxObjectiveNotify* gfxObjectiveNotify_Find()
{
    // The cast gives null when no element has this name or when it is of another type, so callers
    // must test the result.
    return dynamic_cast<gfxObjectiveNotify*>(gfxHUDManager_FindElement("ObjectiveMessage"));
}

gfxObjectiveMarkers* gfxObjectiveMarkers_Find()
{
    return dynamic_cast<gfxObjectiveMarkers*>(gfxHUDManager_FindElement("ObjectiveMarkers"));
}
