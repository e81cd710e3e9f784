#pragma once
// The sell screens: the images of a sell-screen collection ("global/sellscreens/<name>") shown
// in turn, each faded in from black, held for its time (or until skipped with "Next" or
// "Pause") and faded out; after the last the collection's exit signal is posted to the flow
// node every frame until the flow leaves it. Also the attract mode's node (it does nothing) and
// the simple text screen (one image of "images\\" drawn over the whole viewport).

#include <cstdint>
#include <memory>

#include "GameFlow/FW_FlowNode.h"
#include "Metagame/ME_FocusObject.h"
#include "Metagame/ME_InputBindings.h"

struct ctlInputData;
struct meSellScreenCollection;
struct pmFont;
struct pmTexture;

enum meSellScreenState : int32_t
{
    meSellScreenState_Choose = 0,
    meSellScreenState_FadeIn = 1,
    meSellScreenState_Shown = 2,
    meSellScreenState_FadeOut = 3,
    meSellScreenState_Done = 4,
};

// The image's brightness (0..255) after the seconds spent in the state: rising over the fade
// in, 255 while shown, falling over the fade out, 0 otherwise.
uint32_t meSellScreen_ImageBrightness(int32_t state, float secondsInState, float transitionTime);
// The grey of a title image's "press START": the image's, except that while shown it falls from
// 255 to 184 and back once every transition time.
uint32_t meSellScreen_TitleBrightness(int32_t state, float secondsInState, float transitionTime);
// The 0xRRGGBBAA colour of a grey: the three channels at the brightness, alpha 255.
constexpr uint32_t meSellScreen_Colour(uint32_t brightness)
{
    return brightness * 0x01010100u + 255u;
}

class meSellScreenFocusObject : public meFocusObject
{
public:
    // Finds the collection of that name in "global/sellscreens" (none when missing or of another
    // type) and the font "Futura".
    meSellScreenFocusObject(const crString& collectionName, fwFlowNode* owner, const crString& name);
    // The same over a collection the caller keeps.
    meSellScreenFocusObject(const meSellScreenCollection* collection, fwFlowNode* owner, const crString& name);
    ~meSellScreenFocusObject() override;

    // "Next" and "Pause" on the input manager's first receiver skip a skippable shown image.
    void BindInput();
    void UnbindInput();
    // One step of the sequence; false (and nothing drawn) without a collection.
    bool UpdateInput() override;
    void Render() override;
    // The skip handler; the signal always counts as consumed.
    bool OnSkip(const ctlInputData& input);

    const meSellScreenCollection* GetCollection() const { return m_collection; }
    int32_t GetState() const { return m_state; }
    int32_t GetIndex() const { return m_index; }
    bool IsTitleImage() const { return m_titleImage; }
    pmTexture* GetImage() const { return m_image; }
    bool IsInputBound() const { return m_bindings != nullptr && m_bindings->IsBound(); }

private:
    void Initialise();
    void SetState(int32_t state);
    float SecondsInState() const;
    void LoadImage();
    void ReleaseImage();
    // A title image's "press START".
    void DrawPrompt(float seconds, float transition);

    const meSellScreenCollection* m_collection = nullptr;
    pmTexture* m_image = nullptr;
    pmFont* m_font = nullptr;
    std::unique_ptr<meInputBindings<meSellScreenFocusObject, 8>> m_bindings;
    int32_t m_state = meSellScreenState_Choose;
    float m_stateStart = 0.0f;
    int32_t m_index = 0;
    bool m_titleImage = false;
    // The entry whose first whole frame was last handed to "screenshotscreens".
    int32_t m_writtenIndex = -1;
};

class meSellScreenFlowNode : public fwFlowNode
{
public:
    explicit meSellScreenFlowNode(const crString& collectionName = crString("frontend"));
    ~meSellScreenFlowNode() override;

    meSellScreenFocusObject* GetFocusObject() const { return m_focusObject; }
    const crString& GetCollectionName() const { return m_collectionName; }

protected:
    void OnActivate() override;
    // Pushes pool "FrontEnd" until OnDeactivate; binds input and queues the focus object.
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;

private:
    meSellScreenFocusObject* m_focusObject = nullptr;
    crString m_collectionName;
    bool m_poolPushed = false;
};

// The attract mode: a node whose steps do nothing.
class meAttractFlowNode : public fwFlowNode
{
protected:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnStart() override {}
    void OnStop() override {}
};

// One image, "images\\<name>", over the whole main viewport.
class meNonQuillaneFocusObject : public meFocusObject
{
public:
    meNonQuillaneFocusObject(fwFlowNode* owner, const crString& imageName);
    ~meNonQuillaneFocusObject() override;
    void Render() override;

    pmTexture* GetImage() const { return m_image; }

private:
    pmTexture* m_image = nullptr;
    uint32_t m_colour = meSellScreen_Colour(255);
};

class meSimpleTextFlowNode : public fwFlowNode
{
public:
    meSimpleTextFlowNode(const crString& imageName, const crString& text);
    ~meSimpleTextFlowNode() override;

    meNonQuillaneFocusObject* GetFocusObject() const { return m_focusObject; }

protected:
    void OnActivate() override;
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;

private:
    meNonQuillaneFocusObject* m_focusObject = nullptr;
    crString m_imageName;
    crString m_text;
};
