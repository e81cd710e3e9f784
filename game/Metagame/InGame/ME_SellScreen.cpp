/*
 * Plays a timed sequence of full-screen images and provides the flow nodes that own the focus
 * objects drawing them. UpdateInput moves the state machine on by the time since m_stateStart, and
 * Render derives brightness from the same state and clock, so neither keeps a fade value. Both
 * nodes follow one life cycle: OnActivate creates the focus object, OnStart puts it on the focus
 * stack, OnStop takes it off and OnDeactivate deletes it. Textures are loaded and destroyed under
 * pool "FrontEnd".
 */
#include "Metagame/InGame/ME_SellScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Core/CO_GameMemoryPools.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "GameFlow/FW_FocusStack.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/TW_InputManager.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "StandardGame/UI/SG_Colour.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
// The part of a transition that has passed, 0 to 1. A transition time of zero or below counts as
// complete, which also avoids the division: a fade in is then at full brightness at once and a
// fade out is black.
float SellScreenLevel(float secondsInState, float transitionTime)
{
    if (!(transitionTime > 0.0f))
        return 1.0f;
    return std::clamp(secondsInState / transitionTime, 0.0f, 1.0f);
}

uint32_t SellScreenByte(float value)
{
    // Clamped before the conversion, since converting a negative float to unsigned is undefined.
    // The fraction is cut off: 127.5 gives 127.
    return uint32_t(std::clamp(value, 0.0f, 255.0f));
}

// Loads a texture in pool "FrontEnd" with an empty path as the load root.
pmTexture* SellScreenLoadTexture(const char* name)
{
    const coMemoryPoolScope pool(coMemoryPoolType_FrontEnd);
    // The path slot is borrowed for this one load. With none free (a negative slot) the load uses
    // root 0; either way the previous root is put back before the slot is released.
    const int32_t slot = sfFileManager_FindFreePathSlot();
    if (slot >= 0)
        sfFileManager_AddPath(slot, "");
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    pmTexture_SetLoadRoot(slot >= 0 ? slot : 0);
    pmTexture* texture = pmTexture_Load(name);
    pmTexture_SetLoadRoot(previousRoot);
    if (slot >= 0)
        sfFileManager_ReleasePathSlot(slot);
    return texture;
}

// Clears the caller's pointer, so a second release does nothing.
void SellScreenReleaseTexture(pmTexture*& texture)
{
    if (texture == nullptr)
        return;
    const coMemoryPoolScope pool(coMemoryPoolType_FrontEnd);
    pmTexture_Destroy(texture);
    texture = nullptr;
}

// The texture over the whole main viewport in the colour (0xRRGGBBAA).
void SellScreenDrawFullScreen(pmTexture* texture, uint32_t colour)
{
    pmViewport* viewport = meInGameCommon::MainViewport();
    if (texture == nullptr || viewport == nullptr)
        return;
    const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
    pmCommonShaderSymbols_SetDiffuseTexture(texture);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xffffffffu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (it == nullptr)
        return;
    const float x0 = float(rect.x);
    const float y0 = float(rect.y);
    const float x1 = x0 + float(rect.width);
    const float y1 = y0 + float(rect.height);
    // Position and texture coordinate of each corner, in fan order from the top left through top
    // right and bottom right to bottom left. A 1280 by 720 viewport at the origin runs (0,0),
    // (1280,0), (1280,720), (0,720).
    const float corners[4][4] = {{x0, y0, 0.0f, 0.0f}, {x1, y0, 1.0f, 0.0f}, {x1, y1, 1.0f, 1.0f}, {x0, y1, 0.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        pmWrite_Float2(it, corner[0], corner[1]);
        pmWrite_Colour2D(it, sgColour_ToImmediate2D(colour));
        pmWrite_Float2(it, corner[2], corner[3]);
    }
    pmImmediate2D_End();
}
} // namespace

// With a transition of 1 second, 0.25 seconds into a fade in gives 63 (63.75 cut), and the same
// moment of a fade out gives 191.
uint32_t meSellScreen_ImageBrightness(int32_t state, float secondsInState, float transitionTime)
{
    const float level = SellScreenLevel(secondsInState, transitionTime);
    switch (state)
    {
    case meSellScreenState_FadeIn:
        return SellScreenByte(level * 255.0f);
    case meSellScreenState_Shown:
        return 255;
    case meSellScreenState_FadeOut:
        return SellScreenByte((1.0f - level) * 255.0f);
    default:
        return 0;
    }
}

uint32_t meSellScreen_TitleBrightness(int32_t state, float secondsInState, float transitionTime)
{
    // Outside the shown state the prompt fades with its image. The test on the transition time
    // also protects the division below.
    if (state != meSellScreenState_Shown || !(transitionTime > 0.0f))
        return meSellScreen_ImageBrightness(state, secondsInState, transitionTime);
    // A triangle wave: f climbs from 0 to 1 in the first half of each period and returns in the
    // second. With a period of 1 second the grey is 255 at 0, 220 at 0.25 (219.5 rounded), 184 at
    // 0.5 and 220 again at 0.75.
    const float phase = std::fmod(std::max(secondsInState, 0.0f), transitionTime) / transitionTime;
    const float f = phase < 0.5f ? 2.0f * phase : 2.0f * (1.0f - phase);
    return SellScreenByte(std::round(255.0f - 71.0f * f));
}

// ---- Focus object ----

meSellScreenFocusObject::meSellScreenFocusObject(const crString& collectionName, fwFlowNode* owner,
                                                 const crString& name)
    : meFocusObject(owner, name)
{
    m_collection = meSellScreenCollection::Find(collectionName.c_str());
    Initialise();
}

meSellScreenFocusObject::meSellScreenFocusObject(const meSellScreenCollection* collection, fwFlowNode* owner,
                                                 const crString& name)
    : meFocusObject(owner, name), m_collection(collection)
{
    Initialise();
}

void meSellScreenFocusObject::Initialise()
{
    static const meInputBinding kActions[] = {
        {"Next", ctlInputMethodOf<meSellScreenFocusObject, &meSellScreenFocusObject::OnSkip>},
        {"Pause", ctlInputMethodOf<meSellScreenFocusObject, &meSellScreenFocusObject::OnSkip>},
    };
    m_bindings = std::make_unique<meInputBindings<meSellScreenFocusObject, 8>>(this, kActions,
                                                                               uint32_t(std::size(kActions)));
    // Time spent waiting before the first update does not shorten the first fade, because the
    // Choose state ignores the clock and SetState restarts it.
    m_stateStart = crTime_GetSeconds();
    m_font = pmFont_FindManagedFont("Futura");
}

meSellScreenFocusObject::~meSellScreenFocusObject()
{
    ReleaseImage();
    // Unbound while the object is still whole, as the bindings call back into it.
    UnbindInput();
    m_bindings.reset();
    m_font = nullptr;
}

void meSellScreenFocusObject::BindInput()
{
    const twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* receiver = input != nullptr ? input->GetSignalManager(0) : nullptr;
    // Binding twice is harmless. Without an input manager or receiver nothing is bound and the
    // sequence runs on its timers alone.
    if (receiver == nullptr || m_bindings->IsBound())
        return;
    m_bindings->Bind(*receiver, 0);
}

void meSellScreenFocusObject::UnbindInput()
{
    if (m_bindings != nullptr)
        m_bindings->Unbind();
}

bool meSellScreenFocusObject::OnSkip(const ctlInputData& input)
{
    // Presses during either fade are ignored, so a skip leads to a full fade out, not a cut. The
    // state test comes before the index is used on the list.
    if (input.IsPressed() && m_state == meSellScreenState_Shown && m_collection != nullptr &&
        m_index < int32_t(m_collection->Screens.size()) && m_collection->Screens[size_t(m_index)].IsSkippable)
        SetState(meSellScreenState_FadeOut);
    return true;
}

void meSellScreenFocusObject::SetState(int32_t state)
{
    m_state = state;
    m_stateStart = crTime_GetSeconds();
}

float meSellScreenFocusObject::SecondsInState() const
{
    return crTime_GetSeconds() - m_stateStart;
}

// At most one state change is made per call. After the last image fades out, one call raises
// m_index past the end and the next finds it out of range, enters Done and posts the signal. An
// empty collection reaches Done on its first call.
bool meSellScreenFocusObject::UpdateInput()
{
    if (m_collection == nullptr)
        return false;
    const meSellScreenCollection& collection = *m_collection;
    const float transition = collection.TransitionTime;
    switch (m_state)
    {
    case meSellScreenState_Choose:
        if (m_index >= 0 && m_index < int32_t(collection.Screens.size()))
        {
            LoadImage();
            SetState(meSellScreenState_FadeIn);
        }
        else
        {
            SetState(meSellScreenState_Done);
        }
        break;
    case meSellScreenState_FadeIn:
        if (SecondsInState() >= transition)
            SetState(meSellScreenState_Shown);
        break;
    case meSellScreenState_Shown:
    {
        // A timeout of zero or below never expires; only OnSkip then ends the state.
        const float timeout = collection.Screens[size_t(m_index)].TimeoutTime;
        if (timeout > 0.0f && SecondsInState() >= timeout)
            SetState(meSellScreenState_FadeOut);
        break;
    }
    case meSellScreenState_FadeOut:
        if (SecondsInState() >= transition)
        {
            // The old texture stays loaded but is drawn at brightness 0 in the Choose state, until
            // LoadImage replaces it or Done releases it.
            ++m_index;
            SetState(meSellScreenState_Choose);
        }
        break;
    default:
        break;
    }
    // The done state posts in the frame it is reached and in every frame after.
    if (m_state == meSellScreenState_Done)
    {
        ReleaseImage();
        fwFlowNode::PostSignal(GetOwner(), crString(collection.GetExitSignal()),
                               crString(collection.GetExitSignalParameter()));
    }
    if (IsInputEnabled())
        if (twInputManager* input = twInputManager::GetInstance())
            input->Update();
    return true;
}

void meSellScreenFocusObject::LoadImage()
{
    // Released first, so two images are not held at the same time.
    ReleaseImage();
    const crString& file = m_collection->Screens[size_t(m_index)].TextureFile;
    // The prompt depends on the file name alone: "title" anywhere in the path, in lower case,
    // turns it on.
    m_titleImage = std::strstr(file.c_str(), "title") != nullptr;
    m_image = SellScreenLoadTexture(file.c_str());
    crLog_Info("meSellScreenFocusObject - image %d \"%s\"\n", int(m_index), file.c_str());
}

void meSellScreenFocusObject::ReleaseImage()
{
    SellScreenReleaseTexture(m_image);
}

void meSellScreenFocusObject::Render()
{
    if (m_image == nullptr || m_collection == nullptr)
        return;
    const float transition = m_collection->TransitionTime;
    // Read once, so that the image and the prompt are drawn for the same moment.
    const float seconds = SecondsInState();
    SellScreenDrawFullScreen(m_image, meSellScreen_Colour(meSellScreen_ImageBrightness(m_state, seconds, transition)));
    DrawPrompt(seconds, transition);
    // The first frame that shows an image whole is the one "screenshotscreens" writes.
    if (m_state == meSellScreenState_Shown && m_index != m_writtenIndex)
    {
        m_writtenIndex = m_index;
        muloScreen_WriteFirstFrame("meSellScreenFocusObject",
                                   m_collection->Screens[size_t(m_index)].TextureFile.c_str());
    }
}

void meSellScreenFocusObject::DrawPrompt(float seconds, float transition)
{
    pmViewport* viewport = meInGameCommon::MainViewport();
    if (!m_titleImage || m_font == nullptr || viewport == nullptr)
        return;
    const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
    static const char kPrompt[] = "press START";
    // The scale is set before measuring, so the measured width is that of the text as printed.
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, -1.0f, -1.0f);
    pmFontStringSize size = {};
    pmFont_MeasureString(&size, m_font, kPrompt, 0);
    // One fifth of the free width lies left of the text: 280 pixels of text in a 1280 pixel
    // viewport start at x 200. At a height of 720, y is 576.
    const float x = 0.2f * (float(rect.width) - size.width);
    const float y = 0.8f * float(rect.height);
    pmFont_PrintAt(m_font, kPrompt, x, y,
                   meSellScreen_Colour(meSellScreen_TitleBrightness(m_state, seconds, transition)));
}

// ---- Flow node ----

meSellScreenFlowNode::meSellScreenFlowNode(const crString& collectionName) : m_collectionName(collectionName) {}

meSellScreenFlowNode::~meSellScreenFlowNode()
{
    delete m_focusObject;
}

void meSellScreenFlowNode::OnActivate()
{
    // Covers a node activated again without a deactivation between; deleting null does nothing.
    delete m_focusObject;
    m_focusObject = new meSellScreenFocusObject(m_collectionName, this, crString("SellScreen"));
}

void meSellScreenFlowNode::OnStart()
{
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration("FrontEnd", static_cast<const char*>(nullptr), true);
    // The flag pairs one push with one pop, even if OnStart runs again before OnDeactivate.
    if (!m_poolPushed)
    {
        coMemoryPools::PushPool(coMemoryPoolType_FrontEnd);
        m_poolPushed = true;
    }
    if (m_focusObject == nullptr)
        return;
    m_focusObject->BindInput();
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(m_focusObject, false);
}

void meSellScreenFlowNode::OnStop()
{
    if (m_focusObject == nullptr)
        return;
    // Input is released before the object leaves the stack, so a stopped screen no longer receives
    // skips. The object itself survives until OnDeactivate.
    m_focusObject->UnbindInput();
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(m_focusObject, true);
}

void meSellScreenFlowNode::OnDeactivate()
{
    // Deleted before the pool is popped, so its image is destroyed while the pool is still pushed.
    delete m_focusObject;
    m_focusObject = nullptr;
    // The pool OnStart pushed (the stack holds 64: a node entered again must not grow it).
    if (m_poolPushed)
    {
        coMemoryPools::PopPool(coMemoryPoolType_FrontEnd);
        m_poolPushed = false;
    }
}

// ---- Simple text screen ----

meNonQuillaneFocusObject::meNonQuillaneFocusObject(fwFlowNode* owner, const crString& imageName)
    : meFocusObject(owner, crString("SimpleText"))
{
    // An image name "a.tga" becomes "images\a.tga".
    crString path("images\\");
    path += imageName;
    m_image = SellScreenLoadTexture(path.c_str());
}

meNonQuillaneFocusObject::~meNonQuillaneFocusObject()
{
    SellScreenReleaseTexture(m_image);
}

void meNonQuillaneFocusObject::Render()
{
    // m_colour starts as opaque white, which leaves the image untinted; a null image draws
    // nothing.
    SellScreenDrawFullScreen(m_image, m_colour);
}

meSimpleTextFlowNode::meSimpleTextFlowNode(const crString& imageName, const crString& text)
    : m_imageName(imageName), m_text(text)
{
}

meSimpleTextFlowNode::~meSimpleTextFlowNode()
{
    delete m_focusObject;
}

// Same life cycle as the sell screen node, but with no input binding, pool push or exit signal:
// this focus object does not move the flow on by itself.
void meSimpleTextFlowNode::OnActivate()
{
    delete m_focusObject;
    m_focusObject = new meNonQuillaneFocusObject(this, m_imageName);
}

void meSimpleTextFlowNode::OnStart()
{
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->PushBack(m_focusObject, false);
}

void meSimpleTextFlowNode::OnStop()
{
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusObject, true);
}

void meSimpleTextFlowNode::OnDeactivate()
{
    // The pointer is cleared so that the destructor does not delete the object again.
    delete m_focusObject;
    m_focusObject = nullptr;
}
