#pragma once
// The base of every front-end screen: a focus object that plays one UI movie on its own stage
// and turns front-end input signals into the movie's key presses, and the flow-node behaviour
// that makes it, pushes it on the focus stack and turns the movie's hooks into flow signals.

#include <cstdint>
#include <memory>
#include <string>

#include "GameFlow/FW_FlowNode.h"
#include "GameFlow/FW_FocusStack.h"
#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "StandardGame/SG_Cursor.h"
#include "UI/Core/QLN_Hook.h"

// The render buffer sits above the front end: the layer that owns it installs how a screen's
// list (a gfxTargetPoolMode) remakes the render-target pool. Without one no screen remakes it.
using muloTargetPoolRemake = void (*)(int32_t mode);
void muloQuillaneFocusObject_SetTargetPoolRemake(muloTargetPoolRemake remake);
// The front end's own list (gfxTargetPoolMode_FrontEnd).
constexpr int32_t muloTargetPoolMode_FrontEnd = 0;

class qlnAnimation;
class qlnStage;
struct pmTexture;
class utlLinearAllocator;
class muloQuillaneFocusObjectBehaviour;

// The front-end input signals, in handler order, with the key each hands the movie (-1 none)
// and its action sound (-1 none).
struct muloFrontEndInput
{
    const char* signal;
    int32_t key;
    int32_t sound;
};
constexpr uint32_t muloFrontEndInputCount = 19;
const muloFrontEndInput& muloFrontEnd_GetInput(uint32_t index);
// A press and release of the front-end input signal of that name (one that hands the movie a key)
// on the first controller's signals, as the controller's update sends them: true when a screen's
// movie took the key (false for another name, without a connected screen or when no clip took it).
bool muloFrontEnd_PressInput(const char* name);

// The movies' "setupOstrel": LAN mode on for the text "false", off for any other.
void muloFrontEnd_SetupOstrel(const char* text);

class mePlayerProfile;
// What the screens share: a meta value (empty when unset), whether it reads "true" (any case),
// a write, the game's sound switch, the player profile (null without a manager).
const char* muloFrontEnd_GetMeta(const char* name);
bool muloFrontEnd_MetaIsTrue(const char* name);
// Writes with the metagame pool current: the values outlive the screens.
void muloFrontEnd_SetMeta(const char* name, const char* value);
bool muloFrontEnd_SoundEnabled();
mePlayerProfile* muloFrontEnd_Profile();
// With "-screenshotscreens": writes the frame just drawn into "-screenshotdir" as
// "<step>_<screen>.png" and logs "<owner> - first frame of <what> written to ...".
void muloScreen_WriteFirstFrame(const char* owner, const char* what);
// "screenshotsettle <n>": the screens' shots are of their (n+1)-th shown frame, once they have
// finished appearing (0, the default, the first).
int32_t muloScreen_SettleFrames();
// "<step>_<screen>": the input step (that of the replayed recording; 0 without one) and the file
// stem of the movie (folders and extensions dropped, other than letters, digits, '_' and '-' as
// '_'; "screen" when nothing is left).
std::string muloScreen_ShotName(const char* movie, int32_t step);

// A memory pool current for a scope.
class muloPoolScope
{
public:
    explicit muloPoolScope(int32_t pool);
    ~muloPoolScope();
    muloPoolScope(const muloPoolScope&) = delete;
    muloPoolScope& operator=(const muloPoolScope&) = delete;

private:
    int32_t m_pool;
};

class muloQuillaneFocusObject : public fwFocusObject
{
public:
    static constexpr uint32_t kCommandBytes = 0x80000;
    static constexpr float kStickThreshold = 0.9f;
    // The movies' "toUppercase" keeps at most this many characters.
    static constexpr size_t kUppercaseLength = 127;
    // The pointer's image: "cursorarrow" as a square of this many pixels from its position.
    static constexpr float kCursorSize = 42.0f;
    // The stage events of the pointer's button: down, up (with the pointer's key code).
    static constexpr int32_t kCursorPressEvent = 13;
    static constexpr int32_t kCursorReleaseEvent = 12;
    static constexpr int32_t kCursorKey = 14;
    enum Axis : uint32_t
    {
        Axis_LeftX = 0,
        Axis_LeftY,
        Axis_RightX,
        Axis_RightY,
        Axis_Count
    };

    // An empty movie name gives a screen without stage.
    muloQuillaneFocusObject(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloQuillaneFocusObject() override;

    void Update() override;
    void OnReceiveSignal(const crString& signal, const crString& argument) override;
    virtual void OnChangePlane() {}
    virtual void OnPlaneAudio() {}
    virtual void OnScreenStart() { ConnectInput(); }
    virtual void OnScreenStop() { DisconnectInput(); }
    virtual void RunFrame();
    virtual void UpdateScreen();
    virtual void RenderScreen();
    // The screen draws its movie; the first such frame is the one "screenshotscreens" writes.
    virtual bool IsScreenShown() const { return true; }

    // The input handlers: a digital signal (by its index in the input table) and the sticks.
    virtual bool OnInputDigital(uint32_t input, const ctlInputData& data);
    virtual bool OnInputStick(Axis axis, const ctlInputData& data);
    virtual bool OnInputPlaneStats(const ctlInputData& data) { return data.IsReleased(); }
    // The pointer's button went down or up, the pointer moved.
    virtual void OnCursorPressed();
    virtual void OnCursorReleased();
    virtual void OnCursorMoved();

    void ConnectInput();
    void DisconnectInput();
    // The pointer's three signals (the constructor connects the input manager's, priority 0).
    void ConnectCursor(ctlSignalInterface& signals);

    // Reads "feIgnoreSound", sets it to "false"; true unless it was "true".
    static bool ConsumeIgnoreSound();
    // The behaviour's hook handler (object: the behaviour).
    static int32_t OnHookFunction(const char* hook, void* behaviour, int32_t value);

    fwFlowNode* GetOwner() const { return m_owner; }
    qlnStage* GetStage() const { return m_stage; }
    qlnAnimation* GetAnimation() const { return m_animation; }
    bool HasCommandBuffer() const { return m_commands != nullptr; }
    bool GetStickLatch(Axis axis) const { return m_latches[axis]; }
    uint32_t GetFrameCount() const { return m_frames; }
    size_t GetConnectionCount() const { return m_bindings.GetLinkedCount(); }
    const sgCursor& GetCursor() const { return m_cursor; }
    // Whether the pointer's moves and clicks reach the movie (screens whose movie takes no mouse
    // switch it off).
    void SetPointerForwarding(bool forward) { m_forwardPointer = forward; }
    bool IsPointerForwarded() const { return m_forwardPointer; }
    // The pointer's last position inside the UI area (where the stage is drawn).
    float GetCursorUIX() const { return m_cursorUIX; }
    float GetCursorUIY() const { return m_cursorUIY; }
    // The input module holds the mouse: the pointer is drawn.
    static bool IsCursorShown();

    // Action sounds played by front-end screens since program start (tests).
    static uint32_t GetActionSoundCount();

    // What the screen draws: its movie, the movie hidden (advanced, not drawn), nothing at all.
    enum RenderMode : int32_t
    {
        Render_Movie = 0,
        Render_MovieHidden = 1,
        Render_Nothing = 2,
    };
    // A value other than the three draws the movie.
    void SetRenderMode(int32_t mode);
    int32_t GetRenderMode() const { return m_renderMode; }

    // The multiplayer plane customisation: its switch, the colour edited last (any index is
    // kept; the three colours are 0 to 2) and the preview plane read again from the profile.
    // Turning it on shows a screen of its own: its first frame is written again.
    void SetPlaneCustomisation(bool on);
    bool IsPlaneCustomisation() const { return m_planeCustomisation; }
    // The screen shows something new of its own (new rows in its table): with
    // "screenshotscreens" its frame is written again once it has settled.
    void WriteFrameAgain();
    void SetEditedColour(int32_t index) { m_editedColour = index; }
    int32_t GetEditedColour() const { return m_editedColour; }
    void ReloadPreviewPlane();
    uint32_t GetPreviewReloadCount() const { return m_previewReloads; }
    // The floor that draws the preview plane reloads it (null: only counted).
    typedef void (*PreviewReloadHook)(muloQuillaneFocusObject& screen);
    static PreviewReloadHook SetPreviewReloadHook(PreviewReloadHook hook);
    // The preview plane itself, drawn behind the movie while the customisation is on (the floor
    // that draws planes sets it; null: none): one frame of its update, its draw, whether it is in
    // place with everything it wears (the customisation's first frame waits for it), and its
    // release when the customisation goes off or the screen goes.
    struct PreviewPlaneHooks
    {
        void (*update)();
        void (*render)();
        bool (*shown)();
        void (*release)();
    };
    static const PreviewPlaneHooks* SetPreviewPlaneHooks(const PreviewPlaneHooks* hooks);
    bool IsPreviewPlaneShown() const { return m_previewPlane; }
    // Drawn over every screen after its own content, whatever its render mode (the network
    // error dialog, which a higher floor sets; null: nothing).
    typedef void (*OverlayHook)();
    static OverlayHook SetOverlayHook(OverlayHook hook);

protected:
    // Plays the action sound when the movie handled the key and sound is allowed.
    void PlayKeySound(int32_t sound);

private:
    template <uint32_t Input>
    static bool DigitalThunk(void* object, const ctlInputData& data);
    template <uint32_t Input>
    static bool StickThunk(void* object, const ctlInputData& data);
    static bool PlaneStatsThunk(void* object, const ctlInputData& data);

    // With the option "screenshotscreens": the frame just presented as PNG.
    void WriteFirstFrame() const;
    void DrawCursor() const;
    static void DrawOverlay();
    void UpdatePreviewPlane();
    void RenderPreviewPlane();
    void ReleasePreviewPlane();
    // The frame may be written: the screen is shown, and the preview plane when there is one.
    bool IsFrameReady() const;

    fwFlowNode* m_owner;
    crString m_movie;
    qlnStage* m_stage = nullptr;
    qlnAnimation* m_animation = nullptr;
    std::unique_ptr<utlLinearAllocator> m_commands;
    float m_width;
    float m_height;
    float m_expected = 0.0f;
    float m_elapsed = 0.0f;
    uint64_t m_lastUpdate;
    bool m_latches[Axis_Count] = {};
    ctlInputConnectionSet m_bindings;
    uint32_t m_frames = 0;
    bool m_firstFrameWritten = false;
    int32_t m_shownFrames = 0;
    bool m_forwardPointer = true;
    sgCursor m_cursor;
    pmTexture* m_cursorTexture = nullptr;
    float m_cursorUIX = 0.0f;
    float m_cursorUIY = 0.0f;
    int32_t m_renderMode = Render_Movie;
    bool m_planeCustomisation = false;
    int32_t m_editedColour = 0;
    uint32_t m_previewReloads = 0;
    bool m_previewPlane = false;
};

class muloQuillaneFocusObjectBehaviour : public fwFlowNodeBehaviour
{
public:
    static constexpr float kGotoHookSeconds = 1.0f;

    muloQuillaneFocusObjectBehaviour() = default;
    ~muloQuillaneFocusObjectBehaviour() override;

    void SetAttribute(const crString& name, const crString& value) override;
    void OnActivate() override;
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;
    virtual void OnReceiveSignal(const crString& signal, const crString& argument);
    // The front-end manager's notification: the screen read again from disk, the cache as it was.
    void ReloadScreen();
    // The movie's hook: true when it was acted on (a dropped "goto" answers false).
    bool HandleHook(const char* hook);
    // The movie of the screen that a "goto" hook leads to when it cannot be shown (not in the
    // data, or its load failed); empty when it can or the hook leads elsewhere.
    crString MissingMovieOfTarget(const char* hook) const;

    const crString& GetFile() const { return m_file; }
    const crString& GetConfiguration() const { return m_configuration; }
    // The pool's name as given and its index (34 for an unknown name).
    const crString& GetPool() const { return m_poolName; }
    int32_t GetPoolIndex() const { return m_pool; }
    muloQuillaneFocusObject* GetFocusObject() const { return m_focusObject; }
    int32_t GetManagerSlot() const { return m_managerSlot; }

protected:
    // Makes the screen's focus object; screens make their own.
    virtual muloQuillaneFocusObject* CreateFocusObject(float width, float height);
    // The render-target pool list (gfxTargetPoolMode) the screen's activation remakes the pool
    // with, before its focus object is made; -1 keeps the pool as it is. The front end's by
    // default (muloTargetPoolMode_FrontEnd).
    virtual int32_t GetTargetPoolMode() const;
    // Remakes the render-target pool with the list (gfxTargetPoolMode) through the installed
    // remake; -1 is left as it is.
    static void RemakeTargetPool(int32_t mode);

private:
    muloQuillaneFocusObject* m_focusObject = nullptr;
    crString m_file;
    crString m_configuration = crString("FrontEnd");
    crString m_poolName = crString("FrontEnd");
    int32_t m_pool = 5;
    bool m_poolPushed = false;
    qlnHookInstallation m_previousHook{};
    int32_t m_managerSlot = -1;
    bool m_hookCalled = false;
    double m_hookTime = 0.0;
};
