#pragma once
// The start screen: the splash with the title music, the press that claims a controller and
// initialises the player profile, and the menu, which goes back to the splash after 90 s without
// input and records every input for the cheat codes of "global/cheats_win32". The movie draws
// everything and reads the screen's state from meta values.

#include <cstdint>
#include <string>

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "Metagame/State/ME_CheatSequences.h"

class muloStartScreen : public muloQuillaneFocusObject
{
public:
    static constexpr float kIdleSeconds = 90.0f;
    static constexpr float kSplashIdleSeconds = 30.0f;
    static constexpr float kTriggerChange = 0.5f;

    // The three music streams, in fade-record order.
    enum Music : uint32_t
    {
        Music_Title = 0,
        Music_PressStart,
        Music_Start,
        Music_Count
    };
    struct MusicFade
    {
        bool hasStream = false;
        bool playing = false;
        float volume = 0.0f;
        float target = 0.0f;
        float rate = 0.0f;
        bool hold = false;
    };

    muloStartScreen(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloStartScreen() override;

    // The behaviour's start and stop.
    void OnScreenStart() override;
    void OnScreenStop() override;
    void UpdateScreen() override;
    // The screen's own part of a frame (idle timer, claim, music) for a frame of dt seconds.
    void Advance(float dt);

    bool OnInputDigital(uint32_t input, const ctlInputData& data) override;
    bool OnInputStick(Axis axis, const ctlInputData& data) override;
    void OnCursorReleased() override;

    // Flow signals of the screen and its movie: held back (the latest only) until the profile
    // manager is ready.
    void PostSignal(const crString& signal, const crString& argument);
    void OnReceiveSignal(const crString& signal, const crString& argument) override { PostSignal(signal, argument); }
    // The keyboard listener: a key name recorded on the menu.
    void OnKey(const char* name);

    void SetActiveController(int32_t controller);

    float GetIdleTimer() const { return m_idleTimer; }
    const meCheatMatcher& GetCheats() const { return m_cheats; }
    bool HasDeferredSignal() const { return !m_deferredSignal.empty(); }
    const MusicFade& GetMusic(Music music) const { return m_music[music]; }
    bool GetTriggerLatch(uint32_t trigger) const { return m_triggerLatches[trigger != 0 ? 1 : 0]; }

    // The unlocks the cheats and the development shortcuts run.
    static void UnlockAllMissions();
    static void UnlockAllPlanes();

private:
    static void KeyThunk(void* screen, int32_t code, const char* name);
    void Record(const char* name);
    void ClaimIfFree(int32_t controller);
    // The press music: Activate and clicks run every step, Start the first, second and fourth.
    void OnClaimPress(bool activate);
    void IdleTimeOut();
    void UpdateMusicFade(MusicFade& fade, float dt);
    void PlayMusic(Music music);
    void StopMusic(Music music);

    float m_idleTimer = 0.0f;
    meCheatMatcher m_cheats;
    bool m_triggerLatches[2] = {};
    MusicFade m_music[Music_Count];
    bool m_titleOn = false;
    bool m_pressStartOn = false;
    bool m_startOn = false;
    bool m_autoClaimed = false;
    bool m_claimStep = false;
    std::string m_deferredSignal;
    std::string m_deferredArgument;
    int32_t m_keyListener = -1;
};

class muloStartScreenBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloStartScreenBehaviour();
    void OnDeactivate() override;
    void OnReceiveSignal(const crString& signal, const crString& argument) override;

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
};
