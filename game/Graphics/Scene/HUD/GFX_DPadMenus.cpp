/*
 * Draws two menus laid out around the direction pad and turns presses in the second one into
 * mission script calls. Both place their parts by turning one horizontal offset through quarter
 * turns, so a direction number doubles as a rotation. In the wingman menu, Open starts a timed
 * cycle, Update moves it on and sets the alpha, and Render only reads the result. In the backup
 * menu, OnDirection moves the state machine, Update returns it to idle when its time runs out, and
 * Render picks arrows and labels from the state. Game data come through the player view and the
 * feedback hooks, each hook being tested for null before use.
 */
#include "Graphics/Scene/HUD/GFX_DPadMenus.h"

#include <algorithm>
#include <cmath>

#include "Core/CO_LocalisedStrings.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"

namespace
{
constexpr float kDPadQuarterTurn = 1.5707964f;

// An offset in screen fractions turned by quarter turns, in pixels so that the screen's aspect
// keeps the angles.
maVector2D DPadTurnOffset(float x, float y, int32_t quarters)
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    // A screen size of zero would divide by zero below, so 1 stands in for it.
    const float w = screen.x > 0.0f ? screen.x : 1.0f;
    const float h = screen.y > 0.0f ? screen.y : 1.0f;
    // The double modulo brings negative turns into 0-3, since % keeps the sign in C++: -1 becomes
    // 3 and -2 becomes 2. The backup menu's arrows rely on this.
    const float angle = float(((quarters % 4) + 4) % 4) * kDPadQuarterTurn;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float px = x * w;
    const float py = y * h;
    // Turning in pixels and dividing afterwards keeps the distance equal on both axes. On a
    // 1920x1080 screen, x = 0.1 is 192 pixels; one quarter turn makes it y = 192 / 1080, about
    // 0.178.
    return maVector2D((px * c - py * s) / w, (px * s + py * c) / h);
}

// A quad of half-extents (hx, hy) at a centre, turned by quarter turns with it.
void DPadTurnedQuad(const maVector2D& centre, float hx, float hy, int32_t quarters, const gfxHUDImage* image,
                    uint32_t colour)
{
    // An image without a texture draws nothing, while a null image is allowed and gives a plain
    // coloured quad.
    if (image != nullptr && image->texture == nullptr)
        return;
    // The corners run left-top, left-bottom, right-top, right-bottom before turning. The texture
    // coordinates below must keep the same order or the image is distorted.
    const float corners[4][2] = {{-hx, -hy}, {-hx, hy}, {hx, -hy}, {hx, hy}};
    maVector2D positions[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        const maVector2D turned = DPadTurnOffset(corners[i][0], corners[i][1], quarters);
        positions[i] = maVector2D(centre.x + turned.x, centre.y + turned.y);
    }
    const maVector2D uvs[4] = {image != nullptr ? maVector2D(image->uL, image->vT) : maVector2D(0.0f, 0.0f),
                               image != nullptr ? maVector2D(image->uL, image->vB) : maVector2D(0.0f, 1.0f),
                               image != nullptr ? maVector2D(image->uR, image->vT) : maVector2D(1.0f, 0.0f),
                               image != nullptr ? maVector2D(image->uR, image->vB) : maVector2D(1.0f, 1.0f)};
    gfxHUD_DrawPolygon(positions, uvs, 4, image != nullptr ? image->texture : nullptr, colour, 1);
}

// Alpha is the low byte of the colour. The clamp comes before the conversion because a negative
// float has no defined unsigned value; fractions are cut, so 255 at a factor of 0.5 gives 127.
uint32_t DPadScaledAlpha(uint32_t rgba, float factor)
{
    const float alpha = std::clamp(float(rgba & 0xFFu) * factor, 0.0f, 255.0f);
    return gfxHUD_WithAlpha(rgba, uint32_t(alpha));
}

// Without a script hook this returns false and leaves *result untouched, so callers must
// initialise it. The argument array lives only for the duration of the call.
bool DPadCallScript(const char* name, const char* signature, std::initializer_list<int32_t> arguments, bool* result)
{
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    if (hooks.callScript == nullptr)
        return false;
    return hooks.callScript(name, signature, arguments.begin(), int32_t(arguments.size()), result);
}
} // namespace

// ---------------------------------------------------------------------------
// Wingman orders

gfxWingmen::gfxWingmen(const char* name) : gfxHUDElement(name) { m_font = gfxHUD_FindFont("Calibri"); }

const char* gfxWingmen::Label(int32_t item)
{
    static const char* const kLabels[8] = {"Tessar\n (Ace)",      "Brannoc\n (Veteran)", "Quillet\n (Rookie)",
                                           "Engage/\nForm Up",    "Engage/\nDefend",     "Dismiss",
                                           "Form Up",             "Call for\nBackup"};
    // An item outside 0-7 gives an empty string, never null, so the result can go straight to the
    // text drawing.
    return item >= 0 && item < 8 ? kLabels[item] : "";
}

// Opening while already fading in changes only the selection and lets the fade run on. Opening
// while shown restarts the display time, and opening while hidden or fading out starts a new fade
// from phase 0. The selection is stored unchecked; a value matching no drawn item highlights
// nothing.
void gfxWingmen::Open(int32_t selection)
{
    m_selection = selection;
    if (m_state == kHidden || m_state == kFadingOut)
    {
        m_state = kFadingIn;
        m_phase = 0.0f;
    }
    else if (m_state == kShown)
        m_phase = 0.0f;
}

// Floats 1, 2 and 3 are the fade-in, display and fade-out times. Each call makes at most one state
// change, and the phase restarts at 0 then, so time left over from a long frame is not carried on.
void gfxWingmen::Update(float frameTime)
{
    // A zero time ends its phase at once (no division by it).
    const auto ratio = [](float phase, float time) { return time > 0.0f ? phase / time : 1.0f; };
    switch (m_state)
    {
    case kFadingIn:
        m_phase += frameTime;
        m_alpha = ratio(m_phase, GetFloat(1));
        if (m_phase >= GetFloat(1))
        {
            m_state = kShown;
            m_phase = 0.0f;
        }
        break;
    case kShown:
        m_alpha = 1.0f;
        m_phase += frameTime;
        if (m_phase >= GetFloat(2))
        {
            m_state = kFadingOut;
            m_phase = 0.0f;
        }
        break;
    case kFadingOut:
        m_phase += frameTime;
        m_alpha = 1.0f - ratio(m_phase, GetFloat(3));
        if (m_phase >= GetFloat(3))
        {
            m_state = kHidden;
            m_phase = 0.0f;
        }
        break;
    default:
        break;
    }
    // The last frame of a fade can overshoot: a phase of 0.6 against a time of 0.5 gives 1.2
    // fading in and -0.2 fading out, which become 1 and 0.
    m_alpha = std::clamp(m_alpha, 0.0f, 1.0f);
}

void gfxWingmen::SlotLook(int32_t direction, bool network, int32_t* image, int32_t* colour) const
{
    *image = 0;
    *colour = 0;
    // The outputs already hold the default look here, so network play and direction 3, which has
    // no wingman, keep image 0 and colour 0.
    if (network || direction < 0 || direction > 2)
        return;
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    // Wingmen are numbered against the directions: direction 0 asks for wingman 2 and direction 2
    // for wingman 0. Only state 2 changes the look.
    if (hooks.wingmanState != nullptr && hooks.wingmanState(2 - direction) == 2)
    {
        *image = 1;
        *colour = 1;
    }
}

void gfxWingmen::Render()
{
    if (m_state == kHidden)
        return;
    const bool network = gfxHUD_GetPlayerView().network;
    const maVector2D centre = GetPosition();
    const maVector2D size = GetSize();
    for (int32_t i = 0; i < 4; ++i)
    {
        int32_t image = 0;
        int32_t colour = 0;
        SlotLook(i, network, &image, &colour);
        // The slot image is offset by minus Float 0, while the marker and label use plus Floats 4
        // and 5 with the same turn, so the signs decide which side each one lands on.
        const maVector2D offset = DPadTurnOffset(-GetFloat(0), 0.0f, i);
        DPadTurnedQuad(maVector2D(centre.x + offset.x, centre.y + offset.y), size.x, size.y, i, GetImage(image),
                       DPadScaledAlpha(GetColor(colour), m_alpha));
        if (!network && i < 3)
        {
            const maVector2D marker = DPadTurnOffset(GetFloat(4), 0.0f, i);
            DPadTurnedQuad(maVector2D(centre.x + marker.x, centre.y + marker.y), size.x, size.y, i, GetImage(1),
                           DPadScaledAlpha(GetColor(0), m_alpha));
        }
        // Network play uses the second half of the label table, items 4-7. kNoSelection is 8,
        // which equals no item, so nothing is highlighted then.
        const int32_t item = network ? i + 4 : i;
        const maVector2D label = DPadTurnOffset(GetFloat(5), 0.0f, i);
        const uint32_t textColour = DPadScaledAlpha(GetColor(m_selection == item ? 2 : 0), m_alpha);
        gfxHUD_DrawText(m_font, Label(item), textColour, centre.x + label.x, centre.y + label.y, 0.75f, 0.466f,
                        gfxHUDAlign_Centre, -1, 0);
    }
    gfxHUD_Apply2DState();
}

// ---------------------------------------------------------------------------
// Direction-pad menu

gfxHUDDPadMenu::gfxHUDDPadMenu(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
    SetEnabled(true);
}

// Also serves as the close step when Update runs out of time. The times read from the element's
// floats are kept, as is the enabled flag.
void gfxHUDDPadMenu::Reset()
{
    m_state = kIdle;
    m_choice = 0;
    m_elapsed = 0.0f;
    m_fade = 0.0f;
}

bool gfxHUDDPadMenu::CanRequestBackup()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (view.gameMode != 5 && view.gameMode != 6)
        return false;
    if (!view.hasPlayer)
    {
        dsReportError("DPad Menu", "gfxHUDDPadMenu::CanRequestBackup player entity not found!");
        return false;
    }
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    // A missing cost hook counts as -1, and any negative cost refuses the request. A missing
    // points hook counts as 0 points, which still meets a cost of 0.
    const float cost = hooks.firstBackupCost != nullptr ? hooks.firstBackupCost() : -1.0f;
    if (cost < 0.0f)
        return false;
    const float points = hooks.resourcePoints != nullptr ? hooks.resourcePoints() : 0.0f;
    return points >= cost;
}

// The menu stays at full strength for m_fadeIn and then fades out over m_display, whatever the
// names suggest. With 4 and 1 the total is 5: up to 4 seconds the fade is 0, at 4.25 the remaining
// 0.75 gives a fade of 0.25 and an alpha factor of 0.75, and at 5 the menu resets.
void gfxHUDDPadMenu::Update(float frameTime)
{
    if (!IsEnabled())
        return;
    m_fadeIn = GetFloat(2);
    m_display = GetFloat(3);
    m_elapsed += frameTime;
    // The states after a sent command drop the m_fadeIn part, so their total is m_display alone,
    // measured on the same running m_elapsed.
    const bool acknowledged = m_state >= 6 && m_state <= 9;
    const float total = m_display + (acknowledged ? 0.0f : m_fadeIn);
    if (m_elapsed >= total)
    {
        Reset();
        return;
    }
    // std::clamp needs its upper bound to be no lower than its lower one; the max guarantees that
    // if the display time is negative.
    m_fade = m_display - std::clamp(total - m_elapsed, 0.0f, std::max(m_display, 0.0f));
}

float gfxHUDDPadMenu::GetAlphaFactor() const { return m_display > 0.0f ? 1.0f - m_fade / m_display : 1.0f; }

// Presses are ignored while the menu is disabled or the game focus state is not 0. Otherwise the
// open states handle the press and return; only idle falls out of the switch to the opening logic
// below.
void gfxHUDDPadMenu::OnDirection(int32_t direction)
{
    if (!IsEnabled())
        return;
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    if (hooks.gameFocusState != nullptr && hooks.gameFocusState() != 0)
        return;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const int32_t player = view.playerId;
    switch (m_state)
    {
    case kChooseBackup:
        if (direction == 1)
            return;
        // The choice numbers follow the labels in Render: direction 2 (fighter) is 1, direction 3
        // (fighter-bomber) is 2 and direction 0 (bomber) is 3. Changing one side means changing
        // the other.
        m_choice = direction == 0 ? 3 : direction == 2 ? 1 : 2;
        m_state = kConfirmBackup;
        return;
    case kConfirmBackup:
        if (direction == 1)
        {
            m_state = kChooseBackup;
            m_choice = 0;
        }
        else if (direction == 3)
        {
            // The first script argument selects the command: 0 requests the chosen backup, 1
            // dismisses it and 2 gives an order on the target. The call's outcome is not examined,
            // so the state advances even without a script hook.
            DPadCallScript("conquest_BackupEvent_Bridge", "iii", {0, player, m_choice}, nullptr);
            m_state = kBackupSent;
        }
        return;
    case kGiveOrder:
        // Direction 1 switches back and forth between giving an order and confirming a dismissal;
        // directions 0 and 2 do nothing in either state.
        if (direction == 1)
            m_state = kConfirmDismissal;
        else if (direction == 3)
        {
            DPadCallScript("conquest_BackupEvent_Bridge", "iii", {2, player, view.targetId >= 0 ? view.targetId : -1},
                       nullptr);
            m_state = kOrdered;
        }
        return;
    case kConfirmDismissal:
        if (direction == 1)
            m_state = kGiveOrder;
        else if (direction == 3)
        {
            DPadCallScript("conquest_BackupEvent_Bridge", "iii", {1, player, -1}, nullptr);
            m_state = kDismissed;
        }
        return;
    case 6:
    case 7:
    case 8:
    case 9:
        return;
    default:
        break;
    }
    // From idle only direction 3 opens a menu; the others just restart the timer.
    if (direction != 3)
    {
        m_elapsed = 0.0f;
        return;
    }
    bool hasBackup = false;
    // Existing backup takes precedence over requesting more. Both the call's success and its
    // answer must be true, so a missing hook counts as having none.
    if (DPadCallScript("conquest_DoesPlayerHaveBackup", "i>b", {player}, &hasBackup) && hasBackup)
    {
        m_state = kGiveOrder;
        return;
    }
    if ((view.gameMode == 5 || view.gameMode == 6) && CanRequestBackup())
    {
        m_state = kChooseBackup;
        m_elapsed = 0.0f;
        return;
    }
    // Reached when the player has no backup and cannot request any. Without a HUD or a messager
    // element the press passes silently.
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        if (gfxMessager* messager = hud->FindElementOf<gfxMessager>("Messager"))
        {
            messager->Reset();
            messager->AddMessage(coLocalisedStrings_GetString("mp_no_rp").c_str(), 6.0f, 0.5f, 0.1333f, 0.6f);
        }
}

void gfxHUDDPadMenu::Render()
{
    if (!IsEnabled() || m_state < kChooseBackup || m_state > 9)
        return;
    // What one state shows. The counts are needed because unfilled array entries are zero, and 0
    // is itself a valid direction.
    struct Look
    {
        int32_t arrows[3];
        int32_t arrowCount;
        // Arrows drawn with their alpha scaled by Float 5. In the choosing and confirming looks
        // these are the directions that OnDirection ignores, and they carry no label.
        int32_t highlighted[2];
        int32_t highlightedCount;
        const char* labels[4];
    };
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const char* order = view.targetId < 0 ? "mp_dpad_order"
                        : view.targetOnPlayerTeam ? "mp_dpad_attack"
                                                  : "mp_dpad_defend";
    Look look{};
    switch (m_state)
    {
    case kChooseBackup:
        look = {{3, 2, 0}, 3, {1}, 1, {"mp_dpad_requestbomber", nullptr, "mp_dpad_requestfighter", "mp_dpad_requestfbomber"}};
        break;
    case kConfirmBackup:
    // A sent state shares the look of the state it came from, so the menu does not change its
    // arrows or labels while it runs out.
    case kBackupSent:
        look = {{3, 1}, 2, {2, 0}, 2, {nullptr, "mp_dpad_change", nullptr, "mp_dpad_confirm"}};
        break;
    case kConfirmDismissal:
    case kDismissed:
        look = {{3, 1}, 2, {2, 0}, 2, {nullptr, "mp_dpad_changeorder", nullptr, "mp_dpad_confirmorder"}};
        break;
    default:
        look = {{3, 1}, 2, {2, 0}, 2, {nullptr, "mp_dpad_dismiss", nullptr, order}};
        break;
    }
    const float alpha = GetAlphaFactor();
    const uint32_t colour = GetColor(0);
    const maVector2D centre = GetPosition();
    const maVector2D size = GetSize();
    const auto drawArrow = [&](int32_t direction, float factor) {
        // The half turn taken off here cancels the minus sign on the offset, putting the arrow on
        // the same side as its label. Direction 0 becomes two quarter turns, which takes -Float 0
        // to +Float 0, just as the label sits at +Float 1 unturned.
        const int32_t quarters = direction - 2;
        const maVector2D offset = DPadTurnOffset(-GetFloat(0), 0.0f, quarters);
        DPadTurnedQuad(maVector2D(centre.x + offset.x, centre.y + offset.y), size.x, size.y, quarters, GetImage(0),
                       DPadScaledAlpha(colour, alpha * factor));
    };
    for (int32_t i = 0; i < look.arrowCount; ++i)
        drawArrow(look.arrows[i], 1.0f);
    for (int32_t i = 0; i < look.highlightedCount; ++i)
        drawArrow(look.highlighted[i], GetFloat(5));
    for (int32_t direction = 0; direction < 4; ++direction)
    {
        if (look.labels[direction] == nullptr)
            continue;
        // Only the label's position is turned; the text itself stays upright.
        const maVector2D offset = DPadTurnOffset(GetFloat(1), 0.0f, direction);
        gfxHUD_DrawText(m_font, coLocalisedStrings_GetString(look.labels[direction]).c_str(), DPadScaledAlpha(colour, alpha),
                        centre.x + offset.x, centre.y + offset.y, 0.75f, GetFloat(4), gfxHUDAlign_Centre, -1, 0);
    }
    gfxHUD_Apply2DState();
}
