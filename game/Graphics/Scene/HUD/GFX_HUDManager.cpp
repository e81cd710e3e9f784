/*
 * Builds a level's HUD from database definitions and then updates, draws and switches its
 * elements. Create constructs the manager, which registers the element types with the object
 * factory, starts the texture pack load, and has CreateElements make one element per definition.
 * Each step Update advances the intro and then the elements, while Render draws those whose pass
 * mask and group bit allow it. The 32-bit group mask is the shared switchboard: letterbox,
 * gameplay and pause code rewrite parts of it, and bits they leave out keep their state. The free
 * functions at the end forward to the current manager, if there is one.
 */
#include "Graphics/Scene/HUD/GFX_HUDManager.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_DPadMenus.h"
#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"
#include "Graphics/Scene/HUD/GFX_Diagnostics.h"
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_FocusCameraIcons.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Graphics/Scene/HUD/GFX_ResourceMeter.h"
#include "Graphics/Scene/HUD/GFX_SpectatorModeText.h"
#include "Graphics/Scene/HUD/GFX_TargetInfo.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/EN_Environment.h"

namespace
{
// Held by value, so the caller's struct need not outlive gfxHUD_SetHooks. The pointers start null
// and are tested before each call.
gfxHUDHooks s_hooks;
// Fixed buffers: the keys outlive the pools the loader makes them in.
char s_introKeys[2][128] = {};

// One instance per element class serves as its factory function; the definition's value is the
// element's name, as CreateElements passes it.
template <class Element>
utlObject* gfxHUD_CreateElement(const utlObjectDefinition& definition)
{
    return new Element(definition.GetValue().c_str());
}

// Registered beside each create function as its check, so that an element without a name is turned
// down.
bool gfxHUD_ValidName(const utlObjectDefinition& definition) { return definition.GetValue().size() != 0; }

struct gfxHUDType
{
    const char* name;
    utlObjectCreateFunction create;
};

// Registration order; the kinds without a form of their own yet are plain elements.
const gfxHUDType kTypes[gfxHUDManager::kTypeCount] = {
    {"AceMeter", &gfxHUD_CreateElement<gfxAceMeter>},
    {"AltitudeWarning", &gfxHUD_CreateElement<gfxAltitudeWarning>},
    {"BombCrosshair", &gfxHUD_CreateElement<gfxBombCrosshair>},
    {"BombIndicator", &gfxHUD_CreateElement<gfxLevelBombingIndicator>},
    {"Crosshair", &gfxHUD_CreateElement<gfxCrosshair>},
    {"Diagnostics", &gfxHUD_CreateElement<gfxDiagnostics>},
    {"FPSCounter", &gfxHUD_CreateElement<gfxFPSCounter>},
    {"FocusCameraIcons", &gfxHUD_CreateElement<gfxFocusCameraIcons>},
    {"ImageBox", &gfxHUD_CreateElement<gfxHUDImageBox>},
    {"Letterbox", &gfxHUD_CreateElement<gfxLetterbox>},
    {"MemoryBudgets", &gfxHUD_CreateElement<gfxMemoryBudgets>},
    {"NetworkMessageLog", &gfxHUD_CreateElement<gfxNetworkMessageLog>},
    {"Messager", &gfxHUD_CreateElement<gfxMessager>},
    {"ObjectiveHealthBars", &gfxHUD_CreateElement<gfxObjectiveHealthBars>},
    {"ObjectiveMarkers", &gfxHUD_CreateElement<gfxObjectiveMarkers>},
    {"ObjectiveNotify", &gfxHUD_CreateElement<gfxObjectiveNotify>},
    {"DPadMenu", &gfxHUD_CreateElement<gfxHUDDPadMenu>},
    {"MultiplayerTimer", &gfxHUD_CreateElement<gfxHUDMultiplayerTimer>},
    {"ObjectiveTimer", &gfxHUD_CreateElement<gfxHUDObjectiveTimer>},
    {"OptionalCutscene", &gfxHUD_CreateElement<gfxOptionalCutscene>},
    {"PlayerHealthBar", &gfxHUD_CreateElement<gfxPlayerHealthBar>},
    {"SecondaryWeapon", &gfxHUD_CreateElement<gfxSecondaryWeapon>},
    {"ResourceMeter", &gfxHUD_CreateElement<gfxResourceMeter>},
    {"ProfileGraph", &gfxHUD_CreateElement<gfxProfileGraph>},
    {"Speedometer", &gfxHUD_CreateElement<gfxSpeedometer>},
    {"TorpedoIndicator", &gfxHUD_CreateElement<gfxTorpedoIndicator>},
    {"TrainingMessager", &gfxHUD_CreateElement<gfxTrainingMessager>},
    {"WeaponTemp", &gfxHUD_CreateElement<gfxWeaponTemp>},
    {"Wingmen", &gfxHUD_CreateElement<gfxWingmen>},
    {"AceKillTextDisplay", &gfxHUD_CreateElement<gfxAceKillTextDisplay>},
    {"VOMessager", &gfxHUD_CreateElement<gfxVOMessager>},
    {"VOBanterMessager", &gfxHUD_CreateElement<gfxVOBanterMessager>},
    {"TapeTextMessager", &gfxHUD_CreateElement<gfxTapeText>},
    {"TargetInfo", &gfxHUD_CreateElement<gfxTargetInfo>},
    {"SpectatorModeText", &gfxHUD_CreateElement<gfxSpectatorModeText>},
};

// Must hold the same names as kTypes. Both arrays are sized by kTypeCount: an entry too many does
// not compile, but one too few leaves a null name at the end, so change the count and both tables
// together.
const char* const kUnregisterOrder[gfxHUDManager::kTypeCount] = {
    "Wingmen",          "WeaponTemp",       "TrainingMessager",    "Speedometer",       "ProfileGraph",
    "ResourceMeter",    "TorpedoIndicator", "SecondaryWeapon",     "PlayerHealthBar",   "OptionalCutscene",
    "ObjectiveNotify",  "ObjectiveMarkers", "ObjectiveHealthBars", "NetworkMessageLog", "Messager",
    "MemoryBudgets",    "Letterbox",        "MultiplayerTimer",    "ObjectiveTimer",    "ImageBox",
    "DPadMenu",         "FocusCameraIcons", "FPSCounter",          "Diagnostics",       "Crosshair",
    "BombIndicator",    "BombCrosshair",    "AltitudeWarning",     "AceMeter",          "AceKillTextDisplay",
    "VOBanterMessager", "VOMessager",       "TapeTextMessager",    "TargetInfo",        "SpectatorModeText",
};

// Names the layout lacks are skipped by SetMessagesPaused, so the list may name more elements than
// a level has.
const char* const kPausedMessagers[] = {"Messager", "ObjectiveMessage", "TapeTextMessager", "IntroMessager",
                                        "TrainingMessager"};

// The game time step: the frame step at the game's time scale.
float gfxHUD_GameTimeStep()
{
    // Without a time manager the unscaled default step is used. A simulation scale of 0 gives a
    // step of 0, which also holds the intro timer still.
    const coTimeManager* time = coTimeManager::GetInstance();
    if (time == nullptr)
        return coTimeManager::DefaultTimeStep;
    return time->GetTimeStep() * time->GetCurrentScale(coTimeScale_Simulation);
}
} // namespace

void gfxHUD_SetHooks(const gfxHUDHooks& hooks) { s_hooks = hooks; }
const gfxHUDHooks& gfxHUD_GetHooks() { return s_hooks; }

void gfxHUD_SetIntroTextKeys(const char* first, const char* second)
{
    // A null key is stored as an empty one, and a key longer than 127 characters is cut to fit
    // with its terminator.
    std::snprintf(s_introKeys[0], sizeof(s_introKeys[0]), "%s", first != nullptr ? first : "");
    std::snprintf(s_introKeys[1], sizeof(s_introKeys[1]), "%s", second != nullptr ? second : "");
}

gfxHUDManager::gfxHUDManager(int32_t layoutMode) : m_layoutMode(layoutMode)
{
    const meGameState* state = meGameState::GetInstance();
    // The HUD starts active when there is no game state at all, and a network game overrides a
    // switched-off display.
    m_active = state == nullptr || state->hudDisplayed || state->IsNetworkGame();
    // Group 0 is on from the start, and group 30 too outside retail builds. SetGroupVisible
    // refuses both, so this choice holds unless SetGroupMask replaces the whole mask.
    m_groupMask = enEnvironment_IsRetail() ? 1u : 0x40000001u;
    m_factory = utlObjectFactory::GetInstance();
    // A factory made here is owned and deleted by the destructor; a shared one only has the HUD's
    // types removed from it again.
    if (m_factory == nullptr)
    {
        m_factory = new utlObjectFactory_Base();
        m_ownFactory = true;
    }
    RegisterTypes();
    // The hook looks the manager up when it fires instead of capturing this one, so it does
    // nothing when no manager exists.
    gfxHUDElementDef_SetSettingsChangedHook([] {
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            hud->ReloadElementSettings();
    });
}

gfxHUDManager::~gfxHUDManager()
{
    // Elements go first, while the factory, the pack's textures and the fonts still exist; the
    // types must be unregistered before an owned factory is deleted.
    for (gfxHUDElement* element : m_elements)
        delete element;
    m_elements.clear();
    UnregisterTypes();
    gfxHUDElementDef_SetSettingsChangedHook(nullptr);
    if (m_ownFactory)
        delete m_factory;
    if (gfxHUDImageRegistry* registry = gfxHUDImageRegistry::GetInstance())
        registry->ReleaseTexturePack();
    gfxHUD_ReleaseFonts();
    gfxHUD_ClearKeyList();
}

gfxHUDManager* gfxHUDManager::Create(int32_t layoutMode)
{
    gfxHUDManager* hud = CreateInstance(layoutMode);
    if (hud == nullptr)
        return nullptr;
    // This only starts the load: the images get their textures later, once
    // gfxHUDImageRegistry::ResolveImages has returned false.
    if (gfxHUDImageRegistry* registry = gfxHUDImageRegistry::GetInstance())
        registry->LoadTexturePack();
    // The key list and the player view are set up before CreateElements, which runs each element's
    // Init.
    gfxHUD_FetchKeyList();
    gfxHUD_RefreshPlayerView();
    hud->CreateElements();
    // Bit 9. Letterbox, gameplay and pause switching all leave this group on.
    hud->m_groupMask |= 0x200u;
    return hud;
}

void gfxHUDManager::RegisterTypes()
{
    for (const gfxHUDType& type : kTypes)
        m_factory->RegisterType(crString(type.name), type.create, &gfxHUD_ValidName);
}

void gfxHUDManager::UnregisterTypes()
{
    for (const char* name : kUnregisterOrder)
        m_factory->UnregisterType(crString(name));
}

void gfxHUDManager::CreateElements()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder("global/hud") : nullptr;
    // Without the folder the HUD simply has no elements; Create still returns the manager.
    if (folder == nullptr)
        return;
    m_elements.reserve(m_elements.size() + folder->GetObjectCount());
    const dbObjectType* definitionType = gfxHUDElementDef::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // The folder may hold objects of other types; the check also makes the static_cast below
        // valid.
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(definitionType))
            continue;
        const gfxHUDElementDef* definition = static_cast<const gfxHUDElementDef*>(object);
        // The factory hands its creators only a definition, so the element's name travels as the
        // first attribute of a temporary XML element.
        utlXmlElement context;
        context.AddAttribute(crString("name"), crString(definition->GetName()));
        utlObject* made = m_factory->Create(definition->ClassName, utlObjectDefinition(context.GetFirstAttribute()));
        // The cast gives null both when nothing was made and when the object is no HUD element.
        // Deleting made covers both cases, and the loop goes on with the next definition.
        gfxHUDElement* element = dynamic_cast<gfxHUDElement*>(made);
        if (element == nullptr)
        {
            delete made;
            crLog_Info("Failed to create HUD element %s of type %s\n", definition->GetName(),
                       definition->ClassName.c_str());
            continue;
        }
        // The layout mode is set before Init so that Init can rely on it. The element joins the
        // list only afterwards, so FindElement cannot return it during its own Init. List order is
        // also update and drawing order.
        element->SetLayoutMode(m_layoutMode);
        element->Init();
        m_elements.push_back(element);
    }
}

gfxHUDElement* gfxHUDManager::FindElement(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // With duplicate names the earliest element in the list hides the later ones.
    for (gfxHUDElement* element : m_elements)
        if (std::strcmp(element->GetName(), name) == 0)
            return element;
    return nullptr;
}

void gfxHUDManager::SetGroupVisible(int32_t group, bool visible)
{
    if (group <= 0 || group == 30 || group >= gfxHUDGroup_Count)
        return;
    // Group 6 gives bit 0x40. The early return has already limited the group to 1 to 31, without
    // 30.
    const uint32_t bit = 1u << (uint32_t(group) & 31u);
    m_groupMask = visible ? (m_groupMask | bit) : (m_groupMask & ~bit);
}

bool gfxHUDManager::IsGroupVisible(int32_t group) const
{
    // Unlike the setter this accepts groups 0 and 30; the range test comes first because shifting
    // by 32 or more is undefined.
    return group >= 0 && group < gfxHUDGroup_Count && ((m_groupMask >> uint32_t(group)) & 1u) != 0;
}

void gfxHUDManager::SetLetterboxMode(bool on, bool notifyElement)
{
    m_letterbox = on;
    gfxLetterbox* letterbox = notifyElement ? FindElementOf<gfxLetterbox>("Letterbox") : nullptr;
    if (on)
    {
        // Keeps groups 0, 9 and 19 to 31 and clears the rest. The earlier state is not saved, so
        // switching off cannot restore it exactly.
        m_groupMask &= 0xFFF80201u;
        if (letterbox != nullptr)
            letterbox->ShowBars();
    }
    else
    {
        // Turns on groups 1 to 18 except 5 and 9. Starting from 0x7FFFF, letterbox on gives 0x201
        // and off gives 0x7FFDF: group 5 stays dark until something else shows it.
        m_groupMask |= 0x7FDDEu;
        if (letterbox != nullptr)
            letterbox->HideBars();
    }
}

void gfxHUDManager::ApplyGameplayGroups()
{
    // While a cutscene runs the mask is left as it is, so the groups set by the letterbox mode are
    // not overwritten.
    if (s_hooks.cutsceneRunning != nullptr && s_hooks.cutsceneRunning())
        return;
    // Gameplay groups need a finished intro (state 4) and a gameplay view. An unset gameplayView
    // hook counts as no, which leads to the clearing branch below.
    if (m_introState == 4 && s_hooks.gameplayView != nullptr && s_hooks.gameplayView())
    {
        m_groupMask |= 1u << 2;
        if (s_hooks.flightHudHidden != nullptr && s_hooks.flightHudHidden())
            m_groupMask &= ~(1u << 6);
        else
            m_groupMask |= 1u << 6;
        // Groups 1, 3, 4, 7, 8 and 10 to 18. Group 6 was decided just above, and group 5 is left
        // to whoever switches bombing.
        m_groupMask |= 0x7FD9Au;
    }
    else
        m_groupMask &= 0xFFF81231u;
}

// Groups 0, 5 and 19 to 31 keep their state, group 9 is forced on and the others go dark. Nothing
// is remembered for the resume, so the gameplay groups have to be applied again afterwards.
void gfxHUDManager::ApplyPausedGroups() { m_groupMask = (m_groupMask & 0xFFF80221u) | 0x200u; }

// A small state machine that takes at most one transition per call: 0 arms the timer, 1 counts it
// down and posts the caption, 2 waits for the messager, 3 passes on to 4, where it rests.
// ApplyGameplayGroups withholds the gameplay groups until 4.
void gfxHUDManager::UpdateIntro()
{
    switch (m_introState)
    {
    case 0:
        m_introTimer = 1.0f;
        m_introState = 1;
        break;
    case 1:
        m_introTimer -= gfxHUD_GameTimeStep();
        // The timer must fall below zero, not just reach it: with steps of 0.25 the fourth call
        // leaves exactly 0 and the fifth moves on.
        if (m_introTimer < 0.0f)
        {
            // One key is enough for a caption. With both empty, or without an IntroMessager
            // element, none is shown and the intro still advances.
            if (s_introKeys[0][0] != '\0' || s_introKeys[1][0] != '\0')
            {
                const crString first = coLocalisedStrings_GetString(s_introKeys[0]);
                const crString second = coLocalisedStrings_GetString(s_introKeys[1]);
                char text[512];
                std::snprintf(text, sizeof(text), "\\c1%s, %s", first.c_str(), second.c_str());
                if (gfxMessager* intro = FindElementOf<gfxMessager>("IntroMessager"))
                    intro->AddMessage(text, 4.0f, 0.5f, 0.5f, 0.6f);
            }
            m_introState = 2;
        }
        break;
    case 2:
    {
        const gfxMessageBase* messager = FindElementOf<gfxMessageBase>("Messager");
        // A missing messager counts as idle, so a layout without one does not hold the intro here
        // forever.
        if (messager == nullptr || messager->GetState() == 0)
            m_introState = 3;
        break;
    }
    case 3:
        m_introState = 4;
        break;
    default:
        break;
    }
}

void gfxHUDManager::Update(float frameTime)
{
    // The intro runs first, so a caption it posts is already there when the messager updates in
    // the same step. The player view is refreshed next, before the elements that may read it.
    UpdateIntro();
    gfxHUD_RefreshPlayerView();
    for (gfxHUDElement* element : m_elements)
        element->Update(frameTime);
}

void gfxHUDManager::UpdatePaused(float frameTime)
{
    // While paused only the training messager moves on, and only when it is not idle; other
    // elements stay frozen.
    gfxMessageBase* training = FindElementOf<gfxMessageBase>("TrainingMessager");
    if (training != nullptr && training->GetState() != 0)
        training->Update(frameTime);
}

void gfxHUDManager::Render(int32_t pass)
{
    if (!m_active || !m_showHUD)
        return;
    // Lets elements ask which pass is running through GetCurrentPass; 3 stands for outside
    // rendering, both initially and after each call.
    m_currentPass = pass;
    if (pass == 2)
    {
        // Clears the diffuse texture left bound by earlier drawing, before the first element
        // draws.
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        for (gfxHUDElement* element : m_elements)
            if ((element->GetRenderPassMask() & 2u) != 0 && IsGroupVisible(int32_t(element->GetGroup())))
                element->Render();
    }
    else
    {
        // Any pass other than 2 is drawn flat. The identity matrix pushed here must be popped at
        // the end, so no early return may be added in between.
        gfxHUD_Apply2DState();
        pmMatrixStack_PushIdentity();
        for (gfxHUDElement* element : m_elements)
        {
            const bool shown = (element->GetRenderPassMask() & uint32_t(pass)) != 0 &&
                               IsGroupVisible(int32_t(element->GetGroup()));
            // Always-draw and edited elements ignore both the pass mask and the group mask here;
            // in pass 2 those two exceptions do not apply.
            if (shown || element->IsAlwaysDraw() || element->GetEditFlag() != 0)
                element->Render();
            if (element->GetEditFlag() != 0)
                element->RenderAllImages();
        }
        pmRenderState_ApplyDefaults();
        pmMatrixStack_PopMatrix();
    }
    m_currentPass = 3;
}

void gfxHUDManager::Reset(bool restartIntro)
{
    for (gfxHUDElement* element : m_elements)
        element->Reset();
    // Only the state needs resetting, since state 0 sets the timer again on the next Update.
    if (restartIntro)
        m_introState = 0;
}

void gfxHUDManager::SetMessagesPaused(bool paused)
{
    for (const char* name : kPausedMessagers)
        if (gfxMessageBase* messager = FindElementOf<gfxMessageBase>(name))
            messager->SetPaused(paused);
}

void gfxHUDManager::ReloadElementSettings()
{
    // Reached through the settings-changed hook set in the constructor; it rereads settings in
    // place and does not run Init again.
    for (gfxHUDElement* element : m_elements)
        element->ReadSettings();
}

void gfxHUDManager_SetLetterboxMode(bool on)
{
    // Changes the flag and the groups only: with false for notifyElement, the Letterbox element is
    // not told to show or hide its bars.
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetLetterboxMode(on, false);
}

void gfxHUDManager_SetDamageSource(int32_t entityId)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetDamageSource(entityId);
}

void gfxHUDManager_SetGroupVisible(int32_t group, bool visible)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetGroupVisible(group, visible);
}

bool gfxHUD_SerialiseCheckpoint(utlSerializer& serializer)
{
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    // Having no HUD counts as success, so a checkpoint does not fail for lack of one.
    if (hud == nullptr)
        return true;
    // The three calls must keep this order, because the same code both writes and reads the data.
    // The first refusal ends the pass, so later elements are not touched.
    if (gfxObjectiveHealthBars* bars = hud->FindElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars"))
        if (!bars->Save(serializer))
            return false;
    if (gfxObjectiveMarkers* markers = hud->FindElementOf<gfxObjectiveMarkers>("ObjectiveMarkers"))
        if (!markers->Save(serializer))
            return false;
    if (gfxHUDObjectiveTimer* timer = hud->FindElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer"))
        return timer->Save(serializer);
    return true;
}

gfxHUDElement* gfxHUDManager_FindElement(const char* name)
{
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    return hud != nullptr ? hud->FindElement(name) : nullptr;
}
