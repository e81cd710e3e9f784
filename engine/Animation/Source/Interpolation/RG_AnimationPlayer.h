// The animation player: a play position on one animation, sampled into a pose for one skeleton
// instance, with loop and clamp play modes and a wrap callback.
#pragma once

#include <cstdint>

#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_Animation.h"

// SetTime and Step test for these two values; under any other mode the position is not limited by
// the duration.
enum rgPlayMode : int32_t
{
    rgPlayMode_Clamp = 0,
    rgPlayMode_Loop = 1,
};

// callback(user pointer, direction flag, user value)
typedef void (*rgWrapCallback)(void* user, uint8_t direction, int32_t value);

// Owns its pose and borrows the animation and instance, which must outlive their use here.
class rgAnimationPlayer
{
public:
    rgAnimationPlayer(rgSkeletonInstance* instance, rgAnimation* animation = nullptr);
    ~rgAnimationPlayer();
    // A copy would delete the same pose twice.
    rgAnimationPlayer(const rgAnimationPlayer&) = delete;
    rgAnimationPlayer& operator=(const rgAnimationPlayer&) = delete;

    void SetAnimation(rgAnimation* animation);
    void Attach(rgSkeletonInstance* instance);
    void SetInterpolation(bool on);
    // Leaves the current position alone; the mode takes effect at the next SetTime or Step.
    void SetPlayMode(int32_t mode) { m_playMode = mode; }
    void SetTime(float time);
    void Step(float delta);
    void Advance(float delta);
    void Sample();
    void SetWrapCallback(rgWrapCallback callback, int32_t value);
    void ClearWrapCallback();
    // Weight lost per unit of delta: at rate 0.5, an Advance of 1 takes the weight from 1 to 0.5.
    void SetWeightRate(float rate) { m_weightRate = rate; }

    float GetProgress() const;
    float GetTime() const { return m_time; }
    float GetTotalTime() const { return m_totalTime; }
    float GetDuration() const { return m_duration; }
    float GetWeight() const { return m_weight; }
    // The pointer stays valid until Attach or destruction.
    rgPose* GetPose() const { return m_pose; }
    rgSkeletonInstance* GetSkeletonInstance() const { return m_instance; }
    rgAnimation* GetAnimation() const { return m_animation; }

    maQuaternion SampleJointRotation(int32_t joint, float time) const;
    maQuaternion SampleJointQuaternion(int32_t joint, float time) const;
    maVector3D SampleJointTranslation(int32_t joint, float time) const;
    float SampleExtraValue(int32_t joint, uint32_t kind, float time) const;
    maVector3D SampleExtraPosition(int32_t joint, float time) const;

private:
    float m_time = 0.0f;
    // Signed running time, free of looping and clamping.
    float m_totalTime = 0.0f;
    float m_rate = 1.0f;
    // Copied from the animation when it is set, not read again during playback.
    float m_duration = 0.0f;
    float m_weight = 1.0f;
    float m_weightRate = 0.0f;
    int32_t m_playMode = rgPlayMode_Loop;
    uint8_t m_active = 1;
    rgWrapCallback m_callback;
    void* m_callbackUser;
    // Direction of the last reported wrap: 1 forward, 0 backward.
    uint8_t m_direction = 1;
    int32_t m_callbackValue = 0;
    rgPose* m_pose = nullptr;
    rgAnimation* m_animation = nullptr;
    rgSkeletonInstance* m_instance = nullptr;
    // Kept even without an animation, so that SetAnimation can apply it later.
    uint8_t m_interpolate = 1;
};

// Samples a rotation channel by its kind (6, 9); the identity for other kinds.
maQuaternion rgChannel_SampleRotation(const rgChannel& channel, float time);
