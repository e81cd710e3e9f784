#pragma once
// The two screens around a mission. The briefing plays the mission's own briefing movie with its
// spoken briefing and subtitles, the subtitle clock following the speech as it plays; it stays
// blank while the speech starts (until the stream's first notification, or a time-out). The
// debriefing answers its movie's questions about the mission just flown from the statistics.

#include <cstdint>

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"

class muloSubtitlePlayer;

// The spoken briefing's stream, made by the sound side. Start: the stream of the sound properties
// at the path, playing, at the speech volume, calling notify(user) at its events (null: none).
// Position: its channel's playing position in milliseconds; false when the channel is gone.
struct muloBriefingDialogueHooks
{
    void* (*start)(const char* path, void (*notify)(void* user), void* user);
    bool (*position)(void* stream, uint32_t* milliseconds);
    void (*release)(void* stream);
};
// Null: no spoken briefing (the briefing shows at once, the subtitles on frame time).
void muloMissionBriefing_SetDialogueHooks(const muloBriefingDialogueHooks* hooks);
const muloBriefingDialogueHooks* muloMissionBriefing_GetDialogueHooks();

class muloMissionBriefing : public muloQuillaneFocusObject
{
public:
    // How long the briefing waits for the speech's first notification before it shows anyway.
    static constexpr float kDefaultReadyTimeout = 5.0f;
    static void SetReadyTimeout(float seconds);
    static float GetReadyTimeout();

    muloMissionBriefing(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloMissionBriefing() override;

    void UpdateScreen() override;
    void RenderScreen() override;
    // The first frame shown is the first drawn once ready, not a blank one while the speech starts.
    bool IsScreenShown() const override { return m_ready; }
    // The stream's notification.
    void OnDialogueNotified();

    bool IsReady() const { return m_ready; }
    bool HasDialogue() const { return m_dialogue != nullptr; }
    muloSubtitlePlayer* GetSubtitlePlayer() const { return m_subtitles; }
    uint32_t GetRenderCount() const { return m_renders; }
    // The spoken briefing's and the subtitles' database paths for a mission code.
    static crString DialoguePath(const char* code);
    static crString SubtitlesPath(const char* code);

private:
    void* m_dialogue = nullptr;
    muloSubtitlePlayer* m_subtitles = nullptr;
    uint32_t m_lastPositionMs = 0;
    float m_waited = 0.0f;
    bool m_ready = true;
    bool m_timedOut = false;
    uint32_t m_renders = 0;
};

class muloMissionBriefingBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloMissionBriefingBehaviour();
    // The movie is "frontend/<feCurrentMission>.qla".
    void OnActivate() override;
    void OnDeactivate() override;

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
};

class muloMissionDebriefing : public muloQuillaneFocusObject
{
public:
    using muloQuillaneFocusObject::muloQuillaneFocusObject;
    // The four script methods and the debriefing's sound phase live from start to stop.
    void OnScreenStart() override;
    void OnScreenStop() override;
};

class muloMissionDebriefingBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloMissionDebriefingBehaviour();

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
    // The pool stays as the screen before left it.
    int32_t GetTargetPoolMode() const override { return -1; }
};
