/*
 * Advances a sequence clock, acts on the keyframes whose start time it has passed and reports when
 * nothing is left to play. SetSequence has to come first, since it rewinds the clock and clears
 * the done bits by which Update passes over finished keyframes. Update keeps a running camera
 * change going, then hands the open normal keyframes to ProcessKeyframe, which calls back into the
 * manager for scripts and camera work.
 */
#include "StandardGame/CS_CutsceneExecutor.h"

#include <cstring>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"

namespace
{
// A camera change with a duration up to this has no time limit and lasts until another camera
// keyframe or sequence replaces it.
constexpr float kLastingChangeEpsilon = 0.0001f;
}

void csCutsceneExecutor::SetSequence(sequenceData* sequence)
{
    currentSequence = sequence;
    cameraChangeCount = 0;
    activeCameraChange = nullptr;
    sequenceTime = 0.0f;
    std::memset(doneKeyframes, 0, sizeof(doneKeyframes));
}

void csCutsceneExecutor::ClearSequence()
{
    currentSequence = nullptr;
    activeCameraChange = nullptr;
}

bool csCutsceneExecutor::IsDone(int32_t index) const
{
    if (index < 0 || index >= kMaxKeyframes)
        return false;
    // Each word holds 32 keyframes: index 37 is bit 5 of word 1.
    return (doneKeyframes[index >> 5] & (1u << (index & 31))) != 0;
}

void csCutsceneExecutor::MarkDone(int32_t index)
{
    if (index >= 0 && index < kMaxKeyframes)
        doneKeyframes[index >> 5] |= 1u << (index & 31);
}

bool csCutsceneExecutor::Update(float frameSeconds, csCutsceneManager* manager, bool forceFinish)
{
    if (currentSequence == nullptr)
        return true;
    sequenceTime += frameSeconds;

    // Runs before the keyframes, so a change taken below is applied once in this update and
    // continues from the next.
    if (activeCameraChange != nullptr)
    {
        const float elapsed = sequenceTime - activeCameraChange->appliedAt;
        if (activeCameraChange->duration > kLastingChangeEpsilon && elapsed > activeCameraChange->duration)
            activeCameraChange = nullptr;
        else if (manager != nullptr)
            manager->ApplyCameraChange(activeCameraChange, elapsed, cameraFlag, cameraContext, cameraChangeCount, true);
    }

    bool allDone = true;
    bool cameraTaken = false;
    // Keyframes past the done bits are not played (the manager refuses such sequences).
    int32_t count = int32_t(currentSequence->Keyframes.size());
    if (count > kMaxKeyframes)
        count = kMaxKeyframes;
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsDone(i))
            continue;
        const csSeqKeyframe& keyframe = currentSequence->Keyframes[size_t(i)];
        // Other types must not hold the sequence open, so they count as done without being played
        // here.
        if (keyframe.keyframeType != csKeyframeType_Normal)
        {
            MarkDone(i);
            continue;
        }
        ProcessKeyframe(keyframe, manager, i, cameraTaken, true);
        // Cleared even if the keyframe has just been marked done, so the sequence finishes in the
        // next update at the earliest unless forced.
        allDone = false;
    }

    if (forceFinish || (allDone && sequenceTime > currentSequence->totalDuration))
    {
        sequenceTime = 0.0f;
        return true;
    }
    return false;
}

void csCutsceneExecutor::ProcessKeyframe(const csSeqKeyframe& keyframe, csCutsceneManager* manager, int32_t index,
                                         bool& cameraTaken, bool markDone)
{
    if (!(sequenceTime > keyframe.startTime))
        return;
    dbNamedObject* section = keyframe.sectionObject;
    const dbObjectType* type = section != nullptr ? section->GetObjectType() : nullptr;

    // A ranged keyframe calls its script on every update inside its window. With a window of 1.0
    // to 1.05 and a clock stepping from 0.98 to 1.08, it is marked done without a call.
    if (!keyframe.oneShot)
    {
        if (sequenceTime < keyframe.endTime)
        {
            if (type != nullptr && type->IsA(luaFunctions::GetStaticObjectType()) && manager != nullptr)
                manager->RunKeyframeFunction(static_cast<luaFunctions*>(section), this);
        }
        else if (markDone)
            MarkDone(index);
        return;
    }

    // A one-shot without a section acts as a pause: it stays open until its end time has passed.
    if (section == nullptr)
    {
        if (sequenceTime > keyframe.endTime && markDone)
            MarkDone(index);
        return;
    }
    if (type != nullptr && type->IsA(luaFunctions::GetStaticObjectType()))
    {
        if (manager != nullptr)
            manager->RunKeyframeFunction(static_cast<luaFunctions*>(section), this);
    }
    else if (type != nullptr && type->IsA(csMethodCall::GetStaticObjectType()))
    {
        dbObjectManager::Instance()->CallMethod(static_cast<csMethodCall*>(section)->MethodCall.c_str());
    }
    else if (type != nullptr && type->IsA(changeCamera::GetStaticObjectType()))
    {
        changeCamera* change = static_cast<changeCamera*>(section);
        // The first camera change due in an update wins; later ones in that update are marked done
        // without being applied.
        if (!cameraTaken)
        {
            cameraTaken = true;
            if (change->IsContinuous())
            {
                activeCameraChange = change;
                // Counted from the planned start, not the current time: fired at 2.03 for a start
                // of 2.0, the change is already 0.03 in.
                change->appliedAt = keyframe.startTime;
            }
            else
                activeCameraChange = nullptr;
            if (manager != nullptr)
                manager->ApplyCameraChange(change, sequenceTime - keyframe.startTime, cameraFlag, cameraContext,
                                           cameraChangeCount, false);
            ++cameraChangeCount;
        }
    }
    else
        return;
    if (markDone)
        MarkDone(index);
}

void csCutsceneExecutor::RunBeginKeyframe(csCutsceneManager* manager)
{
    if (currentSequence == nullptr || currentSequence->beginKeyframe == nullptr)
        return;
    // A flag of its own, so this keyframe does not compete with the camera changes in Update.
    bool cameraTaken = false;
    ProcessKeyframe(*currentSequence->beginKeyframe, manager, -1, cameraTaken, false);
}

void csCutsceneExecutor::RunEndKeyframe(csCutsceneManager* manager)
{
    if (currentSequence == nullptr || currentSequence->endKeyframe == nullptr)
        return;
    bool cameraTaken = false;
    ProcessKeyframe(*currentSequence->endKeyframe, manager, -1, cameraTaken, false);
}
