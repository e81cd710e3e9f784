// The HUD script functions: messages, training messages, the optional-cutscene prompt,
// objective markers and timers, the D-pad menu, the objective health bars and their
// containers, resource meters and the letterbox. Each finds its element by name in the HUD;
// an element missing from the level's HUD changes nothing and is reported on channel "script".

#include <iterator>
#include <string>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Core/CO_LocalisedStrings.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Graphics/Scene/HUD/GFX_ResourceMeter.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
// Layout values shared by the message functions below. kMessageWidth goes with the printed
// messages and the objective message alike; the two y values serve the print functions that take
// no position from the script, with x fixed at 0.5.
constexpr float kMessageWidth = 0.6f;
constexpr float kFullScreenY = 0.22f;
constexpr float kScreenY = 0.133f;

// The element of that name and kind; reported (naming the function) when the level's HUD has
// none.
template <class Element> Element* Find(const char* name, const char* function)
{
    // dynamic_cast gives null both for a null pointer and for an element of another kind, so a
    // name that exists but belongs to a different class is reported as not found too. Callers
    // therefore have a single null case to handle.
    Element* element = dynamic_cast<Element*>(gfxHUDManager_FindElement(name));
    if (element == nullptr)
        dsReportError("script", "%s - HUD element [%s] not found\n", function, name);
    return element;
}

// These wrappers fix the element name and kind, so the functions below pass just their own name
// for the report. Each call searches the HUD again and no pointer is kept between script calls.
gfxMessager* Messager(const char* function) { return Find<gfxMessager>("Messager", function); }
gfxObjectiveHealthBars* Bars(const char* function) { return Find<gfxObjectiveHealthBars>("ObjectiveHealthBars", function); }
gfxObjectiveMarkers* Markers(const char* function) { return Find<gfxObjectiveMarkers>("ObjectiveMarkers", function); }
gfxLetterbox* Letterbox(const char* function) { return Find<gfxLetterbox>("Letterbox", function); }
// Unlike the wrappers above, the element name comes from the script, so one level can hold several
// meters and address each by its own name.
gfxResourceMeter* Meter(const char* name, const char* function) { return Find<gfxResourceMeter>(name, function); }

// Copies the text into a std::string, so the result stays valid however long the string table
// keeps its own. Callers can join it with other text or hand its c_str() to an element within the
// same expression.
std::string Localised(const char* key) { return coLocalisedStrings_GetString(key).c_str(); }

// In a network game a key without a text shows as itself.
std::string LocalisedOrKey(const char* key)
{
    // The lookup runs first and its text wins when there is one. With an unknown key, a
    // single-player game yields an empty string while a network game yields the key itself. The
    // null test guards the assignment, since a std::string cannot be assigned from a null pointer.
    std::string text = Localised(key);
    if (text.empty() && aiNetwork_IsNetworkGame() && key != nullptr)
        text = key;
    return text;
}

// Limits a value to 0..1: -0.2 gives 0, 1.5 gives 1 and 0.35 is returned unchanged.
float HudClamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// ---------------------------------------------------------------------------
// Messages and prompts

void SetHudActive(bool active)
{
    // This one works on the whole HUD and not on a named element, so it cannot go through Find and
    // has its own check and report for a HUD that does not exist.
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    if (hud == nullptr)
    {
        dsReportError("script", "SetHudActive(%s) - no HUD\n", aiScript_BoolText(active));
        return;
    }
    hud->SetActive(active);
}

// Common path of the four print functions. The text is shown as given, without a string table
// lookup, and with "DEBUG: " in front. It must not be null, because it is turned into a
// std::string. False means the messager was missing or did not take the message.
bool Print(const char* function, const char* text, float time, float x, float y)
{
    gfxMessager* messager = Messager(function);
    if (messager == nullptr)
        return false;
    return messager->AddMessage(("DEBUG: " + std::string(text)).c_str(), time, x, y, kMessageWidth);
}

bool PrintFullScreen(const char* text, float time) { return Print("PrintFullScreen", text, time, 0.5f, kFullScreenY); }
bool PrintToScreen(const char* text, float time) { return Print("PrintToScreen", text, time, 0.5f, kScreenY); }
bool PrintToScreenPosition(const char* text, float time, float x, float y)
{
    return Print("PrintToScreenPosition", text, time, x, y);
}

// Differs from PrintToScreen in resetting the messager first. The order matters: a reset after the
// add would act on the new message as well.
bool PrintToScreenImmediate(const char* text, float time)
{
    if (gfxMessager* messager = Messager("PrintToScreenImmediate"))
        messager->Reset();
    return Print("PrintToScreenImmediate", text, time, 0.5f, kScreenY);
}

void FlushMessages()
{
    if (gfxMessager* messager = Messager("FlushMessages"))
        messager->Reset();
}

// Returns true even when the messager is missing, so a script cannot use the result to learn
// whether a message was ended. The missing element still shows up in the report.
bool RemoveMessage()
{
    if (gfxMessager* messager = Messager("RemoveMessage"))
        messager->EndCurrentMessage(false);
    return true;
}

// Shows one lasting objective text in an element of its own, "PermaMessage", apart from the
// messager used by the print functions. An empty key clears the text. The key must not be null, as
// its first character is read directly.
bool ObjectiveMessage(const char* key)
{
    gfxMessager* perma = Find<gfxMessager>("PermaMessage", "HACK_ObjectiveMessage");
    if (perma == nullptr)
        return false;
    // The reset comes before the tests below, so the old objective goes away in each case: with an
    // empty key (returns true), with designer messages disabled (returns false) and with a new
    // text. Moving it below the tests would leave an outdated objective on screen in the first
    // two.
    perma->Reset();
    if (key[0] == '\0')
        return true;
    const meGameState* state = meGameState::GetInstance();
    // Without a game state the messages count as disabled. The empty key has already returned by
    // now, so clearing succeeds whatever this setting says.
    if (state == nullptr || !state->AreDesignerObjectiveMessagesEnabled())
        return false;
    return perma->AddMessage(Localised(key).c_str(), 86400.0f, 0.5f, 0.94f, kMessageWidth);
}

// The modal form takes no time from the script and passes -1 in its place. The text of
// COM_resume_message is appended directly to the message, with no separator added here, so any
// space or line break has to come from the localised texts.
bool ShowTrainingMessageModal(const char* key)
{
    gfxTrainingMessager* training = Find<gfxTrainingMessager>("TrainingMessager", "ShowTrainingMessageModal");
    if (training == nullptr)
        return false;
    return training->AddMessage((Localised(key) + Localised("COM_resume_message")).c_str(), true, -1.0f);
}

// The non-modal form: the script supplies the time and no resume text is appended. A missing
// element gives false, the same result as a message that was not accepted.
bool ShowTrainingMessage(const char* key, float time)
{
    gfxTrainingMessager* training = Find<gfxTrainingMessager>("TrainingMessager", "ShowTrainingMessage");
    return training != nullptr && training->AddMessage(Localised(key).c_str(), false, time);
}

void ShowOptionalCutscene(const char* cutscene, bool flag)
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    // Existence is tested before the running state, so a wrong cutscene name is reported even
    // while another cutscene plays. A missing cutscene manager ends in the same report.
    if (cutscenes == nullptr || !cutscenes->HasSequence(cutscene))
    {
        dsReportError("script", "_ShowOptionalCutscene(%s, %d) - Cutscene doesn't exist", cutscene, flag ? 1 : 0);
        return;
    }
    // While a cutscene runs the request is dropped without a report and nothing here remembers it;
    // a script that still wants the prompt has to call again afterwards.
    if (cutscenes->IsRunning())
        return;
    if (gfxOptionalCutscene* prompt = Find<gfxOptionalCutscene>("OptionalCutscene", "_ShowOptionalCutscene"))
        prompt->ShowPrompt(cutscene, flag);
}

void HideOptionalCutscene()
{
    if (gfxOptionalCutscene* prompt = Find<gfxOptionalCutscene>("OptionalCutscene", "HideOptionalCutscene"))
        prompt->HidePrompt();
}

// ---------------------------------------------------------------------------
// Markers, timers and menu

void MarkAllEntities(bool mark)
{
    if (gfxObjectiveMarkers* markers = Markers("HUD_MarkAllEntities"))
        markers->SetMarkAll(mark);
}

// Tells whether a placement id currently resolves to something with a position. The id -1 counts
// as no placement and is rejected before the lookup; a missing entity manager gives false as well.
bool PlacementExists(int32_t placement)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return placement != -1 && entities != nullptr && entities->FindPositionableByPlacementId(placement, false) != nullptr;
}

// Shared by the two add functions, which differ in the icon and in the name used for the report.
// An anchor that does not resolve is skipped without a report, unlike a missing markers element.
void AddAnchorMarkerOf(const char* function, int32_t anchor, int32_t icon)
{
    gfxObjectiveMarkers* markers = Markers(function);
    if (markers != nullptr && PlacementExists(anchor))
        markers->AddAnchorMarker(anchor, icon);
}

void AddAnchorMarker(int32_t anchor)
{
    AddAnchorMarkerOf("HUD_AddAnchorMarker", anchor, gfxObjectiveMarkers::kDefaultAnchorIcon);
}
void AddAnchorMarkerSpecific(int32_t anchor, int32_t kind)
{
    AddAnchorMarkerOf("HUD_AddAnchorMarkerSpecific", anchor, kind);
}

// The placement is not checked here, so the request reaches the markers element even when the
// anchor no longer resolves, and a marker can still be taken down after its placement is gone.
void RemoveAnchorMarker(int32_t anchor)
{
    if (gfxObjectiveMarkers* markers = Markers("HUD_RemoveAnchorMarker"))
        markers->RemoveAnchorMarker(anchor);
}

// Looks the menu up as the general element type, since SetEnabled is all it needs; the kind of
// element behind the name does not matter.
void EnableDPadMenu(bool enable)
{
    if (gfxHUDElement* menu = Find<gfxHUDElement>("DPadMenu", "HUD_EnableDPadMenu"))
        menu->SetEnabled(enable);
}

void EnableMultiplayerTimer(bool enable)
{
    // The lookup asks for the multiplayer kind, but the result is held as the objective timer it
    // derives from. An ordinary objective timer under this name would be reported as not found.
    if (gfxHUDObjectiveTimer* timer = Find<gfxHUDMultiplayerTimer>("MultiplayerTimer", "HUD_EnableMultiplayerTimer"))
        timer->SetTimerEnabled(enable);
}

// Gives 0 when the element is missing, so a script cannot tell that from a timer with no seconds
// left except by the report. GetObjectiveTimer below follows the same rule.
int32_t GetMultiplayerTimer()
{
    const gfxHUDMultiplayerTimer* timer = Find<gfxHUDMultiplayerTimer>("MultiplayerTimer", "HUD_GetMultiplayerTimer");
    return timer != nullptr ? timer->GetRemainingSeconds() : 0;
}

void EnableObjectiveTimer(bool enable)
{
    if (gfxHUDObjectiveTimer* timer = Find<gfxHUDObjectiveTimer>("ObjectiveTimer", "HUD_EnableObjectiveTimer"))
        timer->SetTimerEnabled(enable);
}

int32_t GetObjectiveTimer()
{
    const gfxHUDObjectiveTimer* timer = Find<gfxHUDObjectiveTimer>("ObjectiveTimer", "HUD_GetObjectiveTimer");
    return timer != nullptr ? timer->GetRemainingSeconds() : 0;
}

void SetObjectiveTimer(int32_t time)
{
    // Scripts give whole numbers, while the timer keeps its remaining time as a float.
    if (gfxHUDObjectiveTimer* timer = Find<gfxHUDObjectiveTimer>("ObjectiveTimer", "HUD_SetObjectiveTimer"))
        timer->SetRemaining(float(time));
}

// ---------------------------------------------------------------------------
// Health bars

// The bar in use with that index, or null after the invalid-bar report (the message's format
// and values).
template <typename... Values>
gfxObjectiveHealthBar* BarOrReport(gfxObjectiveHealthBars* bars, int32_t id, const char* format, Values... values)
{
    gfxObjectiveHealthBar* bar = bars != nullptr ? bars->GetBar(id) : nullptr;
    // With the whole element missing, Bars has already reported it, so a second message about the
    // id would mislead. A null result therefore stands for either case, and callers simply stop.
    if (bar == nullptr && bars != nullptr)
        dsReportError("script", format, values...);
    return bar;
}

// Start of a bar's life as scripts see it: allocate, set the labels, activate, and recycle when
// done. The returned id is what the other HealthBar functions take; -1 means there is no bar.
int32_t AllocateBar(const char* function, int32_t kind, float maximum, float current, bool fillsUp)
{
    gfxObjectiveHealthBars* bars = Bars(function);
    return bars != nullptr ? bars->AllocateBar(kind, maximum, current, fillsUp) : -1;
}

int32_t HealthBarInit(float maximum, bool fillsUp)
{
    // The current value starts at the maximum whichever way the bar fills: HealthBar_Init(200)
    // gives 200 of 200. Scripts then move it with HealthBar_Damage or HealthBar_SetPercent.
    return AllocateBar("HealthBar_Init", gfxObjectiveHealthBar::kValue, maximum, maximum, fillsUp);
}

int32_t HealthBarTimer(float total, float left, bool fillsUp)
{
    // Here the start value is separate from the maximum, so a timer can begin part way: a total of
    // 60 with 45 left starts at 45 of 60.
    return AllocateBar("HealthBar_Timer", gfxObjectiveHealthBar::kTimer, total, left, fillsUp);
}

// Creates a bar tied to an entity list. The list must exist and its present members must share one
// team. Both checks run before a bar is allocated, so a refused call leaves no unused bar behind.
int32_t HealthBarAttach(int32_t listId, bool fillsUp)
{
    const char* fillsUpText = aiScript_BoolText(fillsUp);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiRuntimeEntityList* list = entities != nullptr ? entities->GetEntityList(listId) : nullptr;
    if (list == nullptr)
    {
        dsReportError("script", "HealthBar_Attach(%d, %s) - EntityList %d DOES NOT EXIST, OR IS NOT AN ENTITYLIST",
                      listId, fillsUpText, listId);
        return -1;
    }
    const aiEntity* first = nullptr;
    for (uint32_t i = 0; i < list->GetList().GetCount(); ++i)
    {
        const aiEntity* member = entities->GetEntity(list->GetList().GetMember(i));
        // A list can name entities that do not exist at the moment. They are passed over and take
        // no part in the team check.
        if (member == nullptr)
            continue;
        // Each member is compared with the first one found, which is enough to prove that all
        // teams are equal. For teams 2, 2, 3 the third member triggers the report and the call
        // returns -1.
        if (first != nullptr && member->team != first->team)
        {
            dsReportError("script", "HealthBar_Attach(%d, %s) - EntityList has mixed teams", listId, fillsUpText);
            return -1;
        }
        if (first == nullptr)
            first = member;
    }
    gfxObjectiveHealthBars* bars = Bars("HealthBar_Attach");
    // Maximum and current are passed as 0 because the script gives no numbers for this kind; the
    // bar is linked to its list through entityList below.
    const int32_t id =
        bars != nullptr ? bars->AllocateBar(gfxObjectiveHealthBar::kEntityList, 0.0f, 0.0f, fillsUp) : -1;
    // Covers both a missing element and an allocation that gave no bar. It has to precede the
    // GetBar call, whose result is dereferenced without a further check.
    if (id == -1)
        return -1;
    gfxObjectiveHealthBar& bar = *bars->GetBar(id);
    bar.entityList = listId;
    const aiEntity* player = entities->GetPlayerEntity();
    // The bar turns blue (red 0, green 0, blue 255, alpha 255) when the list's team is friendly to
    // the player. With an empty list, with no member present or without a player entity, there is
    // no team to compare and the bar keeps the colour it was allocated with.
    if (first != nullptr && player != nullptr && aiTeam_AreFriends(player->team, first->team))
        bar.barColor = 0x0000FFFFu;
    return id;
}

void HealthBarActivate(int32_t id)
{
    gfxObjectiveHealthBars* bars = Bars("HealthBar_Activate");
    gfxObjectiveHealthBar* bar = BarOrReport(bars, id, "HealthBar_Activate(%d) - Invalid HealthBar ID\n", id);
    if (bar == nullptr)
        return;
    // An unlabelled bar is reported but still activated: the message warns the script's author
    // about the call order and does not stop the bar.
    if (bar->label.size() < 1)
        dsReportError("script", "HealthBar_Activate being called no label. You may have called HealthBar_Activate "
                                "before calling HealthBar_SetLabels. Healthbar wont display correctly.");
    bars->Activate(*bar);
}

void HealthBarResetPosition(int32_t id)
{
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_ResetPosition"), id,
                                                 "HealthBar_ResetPosition(%d) - Invalid HealthBar ID\n", id))
        gfxObjectiveHealthBars::ResetPosition(*bar);
}

// Hiding sets a flag and leaves the bar allocated with its values, so HealthBar_Show brings back
// the same bar under the same id.
void HealthBarHide(int32_t id)
{
    if (gfxObjectiveHealthBar* bar =
            BarOrReport(Bars("HealthBar_Hide"), id, "HealthBar_Hide(%d) - Invalid HealthBar ID\n", id))
        bar->hidden = 1;
}

void HealthBarShow(int32_t id)
{
    if (gfxObjectiveHealthBar* bar =
            BarOrReport(Bars("HealthBar_Show"), id, "HealthBar_Show(%d) - Invalid HealthBar ID\n", id))
        bar->hidden = 0;
}

void HealthBarSetLabels(int32_t id, const char* a, const char* b, const char* c, bool showTime)
{
    gfxObjectiveHealthBar* bar =
        BarOrReport(Bars("HealthBar_SetLabels"), id, "HealthBar_SetLabels(%d, %s, %s, %s, %s) - Invalid HealthBar ID\n",
                    id, a, b, c, aiScript_BoolText(showTime));
    if (bar == nullptr)
        return;
    // ChooseLabel picks one of the three keys, depending on whether this is a network game, and
    // just that one is looked up. In a network game a key without a text becomes the label itself,
    // so the bar is not left blank.
    bar->label = crString(LocalisedOrKey(gfxObjectiveHealthBars::ChooseLabel(a, b, c, aiNetwork_IsNetworkGame())).c_str());
    bar->showTime = showTime ? 1 : 0;
}

void HealthBarSetWarning(int32_t id, float level)
{
    // The level is mirrored for a bar that does not fill up: 0.25 is stored as 0.75 there, but as
    // 0.25 on a bar that fills up. Code that reads warning has to allow for this, since it is not
    // the script's number in both cases.
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_SetWarning"), id,
                                                 "HealthBar_SetWarning(%d, %f) - Invalid HealthBar ID\n", id,
                                                 double(level)))
        bar->warning = bar->fillsUp ? level : 1.0f - level;
}

void HealthBarSetFlashStep(int32_t id, float step)
{
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_SetHealthStepForFlash"), id,
                                                 "HealthBar_SetHealthStepForFlash(%d, %f) - Invalid HealthBar ID\n",
                                                 id, double(step)))
        bar->healthStep = step;
}

void HealthBarSetTarget(int32_t id, float target)
{
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_SetTarget"), id,
                                                 "HealthBar_SetTarget(%d, %f) - Invalid HealthBar ID\n", id,
                                                 double(target)))
        bar->targetValue = target;
}

void HealthBarSetPosition(int32_t, float, float) {}

void HealthBarSetSize(int32_t id, float width, float height)
{
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_SetSize"), id,
                                                 "HealthBar_SetSize(%d, %f, %f) - Invalid HealthBar ID\n", id,
                                                 double(width), double(height)))
    {
        bar->width = width;
        bar->height = height;
    }
}

void HealthBarSetScale(int32_t id, float scale)
{
    BarOrReport(Bars("HealthBar_SetScale"), id, "HealthBar_SetScale(%d, %f) - Invalid HealthBar ID\n", id,
                double(scale));
}

void HealthBarDamage(int32_t id, float amount)
{
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_Damage"), id,
                                                 "HealthBar_Damage(%d, %f) - Invalid HealthBar ID\n", id,
                                                 double(amount)))
        gfxObjectiveHealthBars::Damage(*bar, amount);
}

// Despite the name the result is a fraction as computed by ShownFraction, not a number out of 100.
// An invalid id or a missing element gives -1, which a script can test for.
float HealthBarGetPercent(int32_t id)
{
    const gfxObjectiveHealthBar* bar =
        BarOrReport(Bars("HealthBar_GetPercent"), id, "HealthBar_GetPercent(%d) - Invalid HealthBar ID\n", id);
    return bar != nullptr ? gfxObjectiveHealthBars::ShownFraction(*bar) : -1.0f;
}

void HealthBarSetPercent(int32_t id, float fraction)
{
    // Takes a fraction too: 0.5 on a bar with maximum 200 sets current to 100. The value is not
    // clamped here, so 1.5 would set 300.
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars("HealthBar_SetPercent"), id,
                                                 "HealthBar_SetPercent(%d, %f) - Invalid HealthBar ID\n", id,
                                                 double(fraction)))
        bar->current = fraction * bar->maximum;
}

// These values index kBarColours, so both must keep the same order. Swapping two entries in one of
// them would make a script function change the wrong colour and report under the wrong name.
enum BarColour
{
    BarColour_Bar,
    BarColour_Back,
    BarColour_Text,
    BarColour_Target,
    BarColour_Flash,
};
// Pairs a script name with a pointer to the bar member it sets, which lets one function body serve
// all the colours.
struct BarColourSlot
{
    const char* name;
    uint32_t gfxObjectiveHealthBar::*colour;
};
constexpr BarColourSlot kBarColours[] = {
    {"HealthBar_SetBarColor", &gfxObjectiveHealthBar::barColor},
    {"HealthBar_SetBackColor", &gfxObjectiveHealthBar::backColor},
    {"HealthBar_SetTextColor", &gfxObjectiveHealthBar::textColor},
    {"HealthBar_SetTargetColor", &gfxObjectiveHealthBar::targetColor},
    {"HealthBar_SetFlashColor", &gfxObjectiveHealthBar::flashColor},
};

// The four components in the order of the colour's bytes, highest first (0xRRGGBBAA).
template <BarColour Which> void HealthBarSetColour(int32_t id, int32_t c0, int32_t c1, int32_t c2, int32_t c3)
{
    const BarColourSlot& slot = kBarColours[Which];
    if (gfxObjectiveHealthBar* bar = BarOrReport(Bars(slot.name), id, "%s(%d, %d, %d, %d, %d) - Invalid HealthBar ID\n",
                                                 slot.name, id, c0, c1, c2, c3))
        bar->*slot.colour = gfxHUD_MakeColour(c0, c1, c2, c3);
}

void HealthBarRecycle(int32_t id)
{
    gfxObjectiveHealthBars* bars = Bars("HealthBar_Recycle");
    // A bar found implies that bars is not null, so the call below needs no check of its own.
    // After recycling, the script should treat the id as no longer its own, as the bar has been
    // given back.
    if (gfxObjectiveHealthBar* bar = BarOrReport(bars, id, "HealthBar_Recycle(%d,) - Invalid HealthBar ID\n", id))
        bars->Recycle(*bar);
}

// Container ids are separate from bar ids: they are resolved with GetContainer, not GetBar. As
// with bars, -1 means that none was allocated.
int32_t ContainerInit()
{
    gfxObjectiveHealthBars* bars = Bars("HealthBarContainer_Init");
    return bars != nullptr ? bars->AllocateContainer() : -1;
}

void ContainerSetPosition(int32_t id, float x, float y)
{
    gfxObjectiveHealthBars* bars = Bars("HealthBarContainer_SetPosition");
    if (bars == nullptr)
        return;
    gfxObjectiveHealthBarContainer* container = bars->GetContainer(id);
    // BarOrReport handles bars only, so the container functions carry their own check and report.
    // A missing element has already returned above, which keeps this message for ids that are
    // really wrong.
    if (container == nullptr)
    {
        dsReportError("script", "HealthBarContainer_SetPosition(%d, %f, %f) - Invalid HealthBarContainer id\n", id,
                      double(x), double(y));
        return;
    }
    container->x = x;
    container->y = y;
}

void ContainerAddHealthBar(int32_t container, int32_t bar)
{
    gfxObjectiveHealthBars* bars = Bars("HealthBarContainer_AddHealthBar");
    if (bars == nullptr)
        return;
    // The container is checked before the bar, so a call with both ids wrong reports the container
    // alone. AddToContainer is reached once both ids have resolved.
    if (bars->GetContainer(container) == nullptr)
    {
        dsReportError("script", "HealthBarContainer_AddHealthBar(%d, %d) - Invalid HealthBarContainer ID\n", container,
                      bar);
        return;
    }
    if (BarOrReport(bars, bar, "HealthBarContainer_AddHealthBar(%d, %d) - Invalid HealthBar ID\n", container, bar) ==
        nullptr)
        return;
    bars->AddToContainer(container, bar);
}

// ---------------------------------------------------------------------------
// Resource meters

void MeterSetActive(const char* name, bool active)
{
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetActive"))
        meter->SetActive(active);
}

void MeterSetValue(const char* name, float percent)
{
    // Scripts give a number out of 100 and the meter stores a fraction: 35 becomes 0.35, 150
    // becomes 1 and -5 becomes 0. Just the target changes here; the shown value is left to the
    // meter.
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetValue"))
        meter->target = HudClamp01(percent / 100.0f);
}

void MeterSetValueSnap(const char* name, float percent)
{
    // Sets the shown value together with the target, so there is no difference left between them
    // for the meter to close.
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetValueSnap"))
        meter->target = meter->shown = HudClamp01(percent / 100.0f);
}

void MeterSetSegments(const char* name, int32_t count)
{
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetNumberOfSegments"))
        meter->segments = count;
}

void MeterBind(const char* name, bool bind)
{
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_BindToLocalPlayerResourcePoints"))
        meter->boundToPlayerResources = bind;
}

void MeterSetCaption(const char* name, const char* key)
{
    // The caption goes through the same rule as bar labels: the localised text, or in a network
    // game the key itself when there is none. Outside a network game an unknown key leaves the
    // caption empty.
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetCaption"))
        meter->caption = LocalisedOrKey(key);
}

void MeterSetSegmentCaption(const char* name, int32_t segment, const char* key)
{
    if (gfxResourceMeter* meter = Meter(name, "ResourceMeter_SetSegmentCaption"))
        meter->SetSegmentCaption(segment, LocalisedOrKey(key));
}

// ---------------------------------------------------------------------------
// Letterbox

void LetterboxShow()
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_Show"))
        bars->ShowBars();
}

void LetterboxHide()
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_Hide"))
        bars->HideBars();
}

void LetterboxSetSlide(bool slide)
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetSlide"))
        bars->SetSlide(slide);
}

void LetterboxSetFade(bool fade)
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetFade"))
        bars->SetFade(fade);
}

void LetterboxSetHeight(float height)
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetHeight"))
        bars->SetHeight(height);
}

void LetterboxSetColour(int32_t colour)
{
    // Script integers are signed, so a colour with its top bit set arrives as a negative number.
    // The conversion keeps the 32 bits as they are: -1 becomes 0xFFFFFFFF.
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetColor"))
        bars->SetColor(uint32_t(colour));
}

void LetterboxSetTime(float time)
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetTime"))
        bars->SetTime(time);
}

void LetterboxSetHideEnabled(bool enabled)
{
    if (gfxLetterbox* bars = Letterbox("Letterbox_SetHideEnabled"))
        bars->SetHideEnabled(enabled);
}

constexpr aiScriptFamily ScriptFunctionsHudF = aiScriptFamily_Hud;
// Connects the functions above to the names scripts call them by. The strings are the interface to
// the scripts, so renaming a C++ function is harmless while changing a string breaks the scripts
// that use it. Some names differ on purpose from the function, such as HACK_ObjectiveMessage and
// _ShowOptionalCutscene, and the reports above repeat the script's form.
constexpr aiScriptFunctionEntry kHudFamily[] = {
    // Messages and prompts
    aiScriptEntry<&SetHudActive>("SetHudActive", ScriptFunctionsHudF),
    aiScriptEntry<&PrintFullScreen>("PrintFullScreen", ScriptFunctionsHudF),
    aiScriptEntry<&PrintToScreen>("PrintToScreen", ScriptFunctionsHudF),
    aiScriptEntry<&PrintToScreenPosition>("PrintToScreenPosition", ScriptFunctionsHudF),
    aiScriptEntry<&PrintToScreenImmediate>("PrintToScreenImmediate", ScriptFunctionsHudF),
    aiScriptEntry<&FlushMessages>("FlushMessages", ScriptFunctionsHudF),
    aiScriptEntry<&RemoveMessage>("RemoveMessage", ScriptFunctionsHudF),
    aiScriptEntry<&ObjectiveMessage>("HACK_ObjectiveMessage", ScriptFunctionsHudF),
    aiScriptEntry<&ShowTrainingMessageModal>("ShowTrainingMessageModal", ScriptFunctionsHudF),
    aiScriptEntry<&ShowTrainingMessage>("ShowTrainingMessage", ScriptFunctionsHudF),
    aiScriptEntry<&ShowOptionalCutscene>("_ShowOptionalCutscene", ScriptFunctionsHudF),
    aiScriptEntry<&HideOptionalCutscene>("HideOptionalCutscene", ScriptFunctionsHudF),
    // Markers, timers and menu
    aiScriptEntry<&MarkAllEntities>("HUD_MarkAllEntities", ScriptFunctionsHudF),
    aiScriptEntry<&AddAnchorMarker>("HUD_AddAnchorMarker", ScriptFunctionsHudF),
    aiScriptEntry<&AddAnchorMarkerSpecific>("HUD_AddAnchorMarkerSpecific", ScriptFunctionsHudF),
    aiScriptEntry<&RemoveAnchorMarker>("HUD_RemoveAnchorMarker", ScriptFunctionsHudF),
    aiScriptEntry<&EnableDPadMenu>("HUD_EnableDPadMenu", ScriptFunctionsHudF),
    aiScriptEntry<&EnableMultiplayerTimer>("HUD_EnableMultiplayerTimer", ScriptFunctionsHudF),
    aiScriptEntry<&GetMultiplayerTimer>("HUD_GetMultiplayerTimer", ScriptFunctionsHudF),
    aiScriptEntry<&EnableObjectiveTimer>("HUD_EnableObjectiveTimer", ScriptFunctionsHudF),
    aiScriptEntry<&GetObjectiveTimer>("HUD_GetObjectiveTimer", ScriptFunctionsHudF),
    aiScriptEntry<&SetObjectiveTimer>("HUD_SetObjectiveTimer", ScriptFunctionsHudF),
    // Health bars
    aiScriptEntry<&HealthBarInit>("HealthBar_Init", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarTimer>("HealthBar_Timer", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarAttach>("HealthBar_Attach", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarActivate>("HealthBar_Activate", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarResetPosition>("HealthBar_ResetPosition", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarHide>("HealthBar_Hide", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarShow>("HealthBar_Show", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetLabels>("HealthBar_SetLabels", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetWarning>("HealthBar_SetWarning", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetFlashStep>("HealthBar_SetHealthStepForFlash", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetTarget>("HealthBar_SetTarget", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetPosition>("HealthBar_SetPosition", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetSize>("HealthBar_SetSize", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetScale>("HealthBar_SetScale", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarDamage>("HealthBar_Damage", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarGetPercent>("HealthBar_GetPercent", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetPercent>("HealthBar_SetPercent", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetColour<BarColour_Bar>>("HealthBar_SetBarColor", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetColour<BarColour_Back>>("HealthBar_SetBackColor", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetColour<BarColour_Text>>("HealthBar_SetTextColor", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetColour<BarColour_Target>>("HealthBar_SetTargetColor", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarSetColour<BarColour_Flash>>("HealthBar_SetFlashColor", ScriptFunctionsHudF),
    aiScriptEntry<&HealthBarRecycle>("HealthBar_Recycle", ScriptFunctionsHudF),
    aiScriptEntry<&ContainerInit>("HealthBarContainer_Init", ScriptFunctionsHudF),
    aiScriptEntry<&ContainerSetPosition>("HealthBarContainer_SetPosition", ScriptFunctionsHudF),
    aiScriptEntry<&ContainerAddHealthBar>("HealthBarContainer_AddHealthBar", ScriptFunctionsHudF),
    // Resource meters
    aiScriptEntry<&MeterSetActive>("ResourceMeter_SetActive", ScriptFunctionsHudF),
    aiScriptEntry<&MeterSetValue>("ResourceMeter_SetValue", ScriptFunctionsHudF),
    aiScriptEntry<&MeterSetValueSnap>("ResourceMeter_SetValueSnap", ScriptFunctionsHudF),
    aiScriptEntry<&MeterSetSegments>("ResourceMeter_SetNumberOfSegments", ScriptFunctionsHudF),
    aiScriptEntry<&MeterBind>("ResourceMeter_BindToLocalPlayerResourcePoints", ScriptFunctionsHudF),
    aiScriptEntry<&MeterSetCaption>("ResourceMeter_SetCaption", ScriptFunctionsHudF),
    aiScriptEntry<&MeterSetSegmentCaption>("ResourceMeter_SetSegmentCaption", ScriptFunctionsHudF),
    // Letterbox
    aiScriptEntry<&LetterboxShow>("Letterbox_Show", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxHide>("Letterbox_Hide", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetSlide>("Letterbox_SetSlide", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetFade>("Letterbox_SetFade", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetHeight>("Letterbox_SetHeight", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetColour>("Letterbox_SetColor", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetTime>("Letterbox_SetTime", ScriptFunctionsHudF),
    aiScriptEntry<&LetterboxSetHideEnabled>("Letterbox_SetHideEnabled", ScriptFunctionsHudF),
};
// Adding or removing an entry stops the build until this count is changed too, so an entry cannot
// be lost unnoticed.
static_assert(std::size(kHudFamily) == 63);
} // namespace

// The one function here visible to other source files, as the rest sits in the unnamed namespace.
// The span refers to an array with static lifetime, so the caller may keep it without copying.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetHudFamily() { return kHudFamily; }
