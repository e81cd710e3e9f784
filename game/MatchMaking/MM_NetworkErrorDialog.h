#pragma once
// The network error dialog of the multiplayer front end, the drawn half of the dialog base: it
// chooses the errors it takes, plays its movie ("/global/ui/network/dialog") over the whole
// screen, answers the movie's five functions (the buttons and the error's text) and turns Cancel
// and Activate into the shown error's resolution; a few resolved errors leave the network front
// end. The network flow node makes one while the network front end runs, adds it to the error
// manager's listeners and updates it; the front end's and the in-game focus objects draw it
// after their own content (mmNetworkErrorDialog_Render). Over a mission the front end and its
// fonts are gone: the dialog holds the front end's fonts its movie names and lends them under
// their names while it draws, so it looks as it does in the front end.

#include <array>
#include <cstdint>
#include <memory>

#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_ErrorDialog.h"
#include "Scripting/PDR_NativeMethod.h"
#include "String/CR_String.h"

class mmNetworkFlowHost;
class qlnAnimation;
class qlnStage;
class utlLinearAllocator;
struct pmFont;

class mmNetworkErrorDialog : public ngUiErrorDialog
{
public:
    // The shown id with no error shown.
    static constexpr int32_t kNoError = 42;
    static constexpr uint32_t kRenderBytes = 65536;
    static constexpr uint32_t kMovieNameLength = 255;
    // The input handlers' priority on the main receiver (ahead of every screen).
    static constexpr int32_t kInputPriority = -10000;
    // Seconds the construction waits for the cached movie by default (the option
    // "networkErrorDialogWaitSeconds" sets another bound).
    static constexpr double kDefaultMovieWaitSeconds = 10.0;
    // Fonts of the movie held at most (further names are not held).
    static constexpr uint32_t kHeldFonts = 4;

    // Reads the record at "/global/ui/network/dialog" (missing or of another type: a fatal
    // error) and loads its movie; the error manager is the network system's unless one is given.
    explicit mmNetworkErrorDialog(mmNetworkFlowHost* host, ngErrorManager* manager = nullptr);
    ~mmNetworkErrorDialog() override;

    // The raised error goes to the network UI's current flow page too (as severity 3).
    void OnErrorRaised(ngError& error) override;
    // Errors that leave the network front end once resolved, then the base.
    void OnErrorResolved(ngError& error) override;
    // Once a frame. Without a movie nothing answers a label: the frame stands in for its
    // "NotifyDialogReady".
    void Update();

    bool WantsError(const ngError& error) override;
    bool CanOpen() override;
    void Open() override;
    void BeginTransition() override;
    bool IsTransitionDone() override { return m_ready; }
    void FinishTransition() override;
    void Close() override;
    bool IsClosed() override { return m_ready; }
    void OnClosed() override;
    void Render() override;

    // The movie's functions, as the movie calls them.
    void NotifyReady() { m_ready = true; }
    // Error 6, or 2, 5 and 7 without the dismiss option: one "Dismiss" whatever the buttons.
    bool IsSingleButtonMode() const;
    int32_t GetButtonCount() const;
    // The localised label; the empty text outside the buttons.
    crString GetButtonLabel(int32_t index) const;
    // The button's kind (1 dismiss, 3 retry, 0 other); 0 outside the buttons.
    int32_t GetButtonInput(int32_t index) const;
    // The localised text keyed by the shown id's error name.
    crString GetErrorText() const;

    // A text handed to the movie, kept until the next (without a machine's heap the text
    // itself is returned) and released with the dialog.
    const char* KeepReturnedText(const crString& text)
    {
        m_returnedText = text;
        return m_returnedText.c_str();
    }

    // What the input handlers do on a press of Cancel or Activate.
    void OnCancelPressed();
    void OnActivatePressed();

    // The front-end reload hook: the movie read again when its name holds the pattern.
    void Reload(const char* pattern);

    const crString& GetMovieName() const { return m_movieName; }
    bool IsMovieLoaded() const { return m_movie != nullptr; }
    bool HasStage() const { return m_stage != nullptr; }
    bool IsReady() const { return m_ready; }
    const crString& GetLastLabel() const { return m_lastLabel; }
    int32_t GetShownId() const { return m_shownId; }
    bool IsDismissAllowed() const { return m_dismissAllowed; }
    size_t GetInputConnectionCount() const { return m_input.GetLinkedCount(); }
    int32_t GetReloadHook() const { return m_reloadHook; }
    // The names its movie's texts use, and the front end's font held for each (null while the
    // front end has none of the name).
    uint32_t GetFontNameCount() const { return m_fontCount; }
    const crString& GetFontName(uint32_t index) const { return m_fonts[index].name; }
    pmFont* GetHeldFont(uint32_t index) const { return m_fonts[index].font; }

    mmNetworkFlowHost* GetHost() const { return m_host; }
    uint32_t GetRaisedCount() const { return m_raised; }
    uint32_t GetResolvedCount() const { return m_resolved; }
    uint32_t GetUpdateCount() const { return m_updates; }
    ngErrorID GetLastError() const { return m_lastError; }

    // The dialog drawn by mmNetworkErrorDialog_Render (the last made; null when none is up).
    static mmNetworkErrorDialog* GetActive();
    // The bound of the wait for the cached movie, in seconds (below 0: the option's or the default).
    static void SetMovieWaitSeconds(double seconds);

private:
    // Waits, within the bound, for the cached movie and loads it; false (logged) when it is
    // still loading past the bound.
    bool LoadMovie();
    void ReleaseMovie();
    void CreateStage();
    void ReleaseStage();
    void PlayLabel(const char* label);
    void TakeShownError();
    void Resolve(int32_t kind);
    void PublishFunctions();
    void WithdrawFunctions();
    void ConnectInput();
    // The names of the fonts the movie's texts use.
    void CollectFontNames();
    // Takes the front end's current font of each name (a newer one replaces the one held).
    void HoldFonts();
    void ReleaseFonts();
    // For the dialog's draw each held font is the managed one of its name (another font of the
    // name, the mission's, steps aside); then the names are as they were.
    void LendFonts();
    void TakeBackFonts();

    static bool CancelThunk(void* object, const ctlInputData& data);
    static bool ActivateThunk(void* object, const ctlInputData& data);
    static bool SwallowThunk(void* object, const ctlInputData& data);
    static void ReloadThunk(void* object, const char* pattern);

    pdrNativeMethod m_notifyReady;
    pdrNativeMethod m_buttonCount;
    pdrNativeMethod m_buttonLabel;
    pdrNativeMethod m_buttonInput;
    pdrNativeMethod m_errorText;
    crString m_movieName;
    qlnAnimation* m_movie = nullptr;
    qlnStage* m_stage = nullptr;
    std::unique_ptr<utlLinearAllocator> m_commands;
    ctlInputConnectionSet m_input;
    int32_t m_reloadHook = -1;
    crString m_lastLabel;
    bool m_labelPlayed = false;
    int32_t m_shownId = kNoError;
    bool m_dismissAllowed = false;
    bool m_ready = true;
    // The text field (its instance id; -1 none) that had keyboard input when the dialog opened.
    int32_t m_savedTextField = -1;
    crString m_returnedText;
    bool m_published = false;
    mmNetworkFlowHost* m_host;
    struct HeldFont
    {
        crString name;
        pmFont* font = nullptr;
        bool lent = false;
        pmFont* displaced = nullptr;
    };
    std::array<HeldFont, kHeldFonts> m_fonts;
    uint32_t m_fontCount = 0;
    // Frames drawn since it opened; with "screenshotscreens" the settled one is written.
    int32_t m_shownFrames = 0;
    bool m_shotWritten = false;

    uint32_t m_raised = 0;
    uint32_t m_resolved = 0;
    uint32_t m_updates = 0;
    ngErrorID m_lastError = 0;
};

// Draws the active dialog when the network system is started and the dialog is not closed.
void mmNetworkErrorDialog_Render();
