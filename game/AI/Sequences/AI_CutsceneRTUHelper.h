#pragma once
// The database object that cutscene keyframes and the live-edit tool call methods on
// ("/RTUHelper/aiCutsceneRTUHelper"): plays and pauses sequences for the editor, shakes and zooms
// the cutscene camera, sets clip planes and depth of field, ends the cutscene, plays the sounds
// the level's sequences use (made ahead of time) and switches engine sounds off and on.

#include <vector>

#include "Database/DB_NamedObject.h"
#include "String/CR_String.h"

class aiCutsceneRTUHelper : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiCutsceneRTUHelper() = default;
    ~aiCutsceneRTUHelper() override;
    aiCutsceneRTUHelper(const aiCutsceneRTUHelper&) = delete;
    aiCutsceneRTUHelper& operator=(const aiCutsceneRTUHelper&) = delete;

    // ---- The methods keyframes call ----
    bool PlaySequenceRTU(crString name, float time);
    bool PauseSequenceRTU(crString name);
    bool ShakeRangePos(float a, float b, float c, float d);
    bool ShakeRangeTarget(float a, float b, float c, float d);
    bool ShakeFreqRange(float a, float b);
    bool ShakeDuration(float seconds);
    bool SetClipPlanes(float nearPlane, float farPlane);
    bool SetFOV(float degrees);
    bool SetFOVOverTime(float fromDegrees, float toDegrees, float time, int blendType);
    bool StartDepthOfFieldInterpolationToDepth(float depth, float p1, float p2, float time);
    bool SetDepthOfFieldParametersWithDepth(float depth, float p1, float p2);
    bool RestoreDepthOfFieldOverTime(float time);
    bool End();
    bool PlaySound(crString name);
    bool PlayAnimatedLandmark(crString name, float value);
    bool DisableEngineSounds();
    bool EnableEngineSounds();

    // ---- Sounds ----
    // Adds the sound of that name once (only with sound enabled and when "global/sound/<name>"
    // gives a sample).
    void PreloadSound(const char* name);
    void PlaySound(const char* name);
    size_t GetSoundCount() const { return m_sounds.size(); }

    // The game-time pause the editor toggles.
    static bool IsGamePaused();
    static void SetGamePaused(bool paused);

private:
    struct Sound
    {
        crString name;
        void* sample;
    };
    void SetEngineSounds(bool enabled);

    std::vector<Sound> m_sounds;
};
