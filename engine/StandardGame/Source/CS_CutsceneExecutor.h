#pragma once
// Plays one cutscene sequence: keeps its time, fires its keyframes as the time passes their start
// times, keeps a lasting camera change alive and says when the sequence is finished. The
// cutscene manager owns one for story cutscenes; other owners drive their own the same way.

#include <cstdint>

#include "Effects/Events/SL_EffectEventHandler.h"

struct sequenceData;
class changeCamera;
class csSeqKeyframe;
class csCutsceneManager;

// The effect callbacks keep the base behaviour: graphics owners hand a player to effects.
class csCutsceneExecutor : public slEffectEventHandler
{
public:
    static constexpr int32_t kDoneWords = 8;
    static constexpr int32_t kMaxKeyframes = kDoneWords * 32;

    csCutsceneExecutor() = default;
    ~csCutsceneExecutor() override {}

    // Makes the sequence current: time 0, no camera change, every keyframe not done.
    void SetSequence(sequenceData* sequence);
    void ClearSequence();
    // Advances the time and fires what is due; true when the sequence is finished (the time is
    // then back at 0). Call only while a sequence is set.
    bool Update(float frameSeconds, csCutsceneManager* manager, bool forceFinish);
    // Acts on one keyframe when its start time has passed; index -1 has no done bit.
    void ProcessKeyframe(const csSeqKeyframe& keyframe, csCutsceneManager* manager, int32_t index, bool& cameraTaken,
                         bool markDone);
    void RunBeginKeyframe(csCutsceneManager* manager);
    void RunEndKeyframe(csCutsceneManager* manager);

    bool IsDone(int32_t index) const;

    sequenceData* currentSequence = nullptr;
    changeCamera* activeCameraChange = nullptr;
    float sequenceTime = 0.0f;
    uint32_t doneKeyframes[kDoneWords] = {};
    int32_t ownerEntityId = -1;
    int32_t priority = 0;
    bool silent = false;
    uint8_t cameraFlag = 0;
    void* cameraContext = nullptr;
    int32_t cameraChangeCount = 0;
    uint8_t notifyFlag = 0;

private:
    void MarkDone(int32_t index);
};
