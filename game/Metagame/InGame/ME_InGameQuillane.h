#pragma once
// The base of the UI-movie screens inside a mission (pause, results, plane select): one movie on
// its own stage with a render-command allocator, the menu actions bound while the screen is
// shown, and the UI pointer. The in-game focus object owns the screens and forwards its update,
// render and state changes to them.

#include <cstdint>
#include <memory>

#include "Metagame/ME_InputBindings.h"
#include "StandardGame/SG_Cursor.h"
#include "String/CR_String.h"

class qlnAnimation;
class qlnStage;
class utlLinearAllocator;
struct ctlInputData;

class meInGameQuillane
{
public:
    static constexpr uint32_t kCommandBytes = 0x80000;
    static constexpr uint32_t kBindingCapacity = 56;
    // Controller indices the input layer reports (8 bits).
    static constexpr uint32_t kControllerCount = 256;

    // The movie's path with its extension, without the cache suffix
    // ("frontend/ig_pauseScreen.qla"); an empty name gives a screen without stage.
    explicit meInGameQuillane(const crString& movieName);
    // A movie already loaded (taken over; null gives a screen without stage).
    explicit meInGameQuillane(qlnAnimation* movie);
    virtual ~meInGameQuillane();
    meInGameQuillane(const meInGameQuillane&) = delete;
    meInGameQuillane& operator=(const meInGameQuillane&) = delete;

    virtual void Update();
    virtual void Render();
    // Shown: the menu actions and the pointer are connected to the input manager's receiver at
    // priority 0 and the pointer starts at the game state's position; hidden: both disconnected
    // and the pointer's position stored back. Nothing when the state does not change.
    virtual void SetActive(bool active);

    // The menu actions: a press hands the movie its key and, when the movie took it, plays the
    // action sound; true when the input was consumed.
    virtual bool HandleActivate(const ctlInputData& input);
    virtual bool HandleCancel(const ctlInputData& input);
    virtual bool HandleUp(const ctlInputData& input);
    virtual bool HandleDown(const ctlInputData& input);
    virtual bool HandleLeft(const ctlInputData& input);
    virtual bool HandleRight(const ctlInputData& input);
    // One key per deflection past 0.9 (exactly 0.9 is centred), per controller.
    virtual bool HandleLeftAnalogX(const ctlInputData& input);
    virtual bool HandleLeftAnalogY(const ctlInputData& input);
    virtual bool HandleAlt1(const ctlInputData& input);
    virtual bool HandleAlt2(const ctlInputData& input);
    virtual bool HandlePageLeft(const ctlInputData& input);
    virtual bool HandlePageRight(const ctlInputData& input);
    virtual bool HandleStart(const ctlInputData& input);
    virtual bool HandleSelect(const ctlInputData& input);
    // The pointer's click and movement, handed to the stage.
    virtual void HandleCursorPress();
    virtual void HandleCursorRelease();
    virtual void HandleCursorMove();

    bool IsActive() const { return m_active; }
    // While set, the update does nothing (the device is lost).
    void SetDeviceLost(bool lost) { m_deviceLost = lost; }
    bool IsDeviceLost() const { return m_deviceLost; }
    qlnStage* GetStage() const { return m_stage; }
    const sgCursor& GetCursor() const { return m_cursor; }
    sgCursor& GetCursor() { return m_cursor; }
    uint32_t GetConnectedActionCount() const { return m_bindings->GetLinkedCount(); }
    bool GetStickLatch(bool vertical, uint8_t controller) const
    {
        return vertical ? m_verticalLatch[controller] : m_horizontalLatch[controller];
    }

protected:
    // Hands the key to the stage; true when the movie handled it.
    virtual bool SendKey(int32_t key);
    // The key of a handled press, then its sound when the sound gate opens.
    bool PressKey(const ctlInputData& input, int32_t key, int32_t sound);
    // Reads "feIgnoreSound" and sets it to "false": the sound plays when it was not "true" and the
    // game state's sound is on.
    static bool SoundGateOpens();

private:
    void Create(qlnAnimation* movie);
    // With the option "screenshotscreens": the frame of the first drawing as PNG.
    void WriteFirstFrame() const;
    bool HandleStick(const ctlInputData& input, bool* latches, int32_t negativeKey, int32_t positiveKey);
    void StoreCursorPosition() const;

    std::unique_ptr<meInputBindings<meInGameQuillane, kBindingCapacity>> m_bindings;
    bool m_horizontalLatch[kControllerCount] = {};
    bool m_verticalLatch[kControllerCount] = {};
    qlnAnimation* m_movie = nullptr;
    qlnStage* m_stage = nullptr;
    std::unique_ptr<utlLinearAllocator> m_commands;
    bool m_active = false;
    bool m_deviceLost = false;
    bool m_firstFrameWritten = false;
    int32_t m_shownFrames = 0;
    crString m_movieName;
    sgCursor m_cursor;
};
