/*
 * Moves a play position along one animation and turns it into joint rotations and translations in
 * a pose the player owns. Advance fades the weight, lets Step move and wrap the time, then
 * recognises a wrap by the time having jumped against the sign of the delta and reports it through
 * the callback. Sample is a separate call that reads the channels at the current time, so a caller
 * moves first and samples afterwards. The SampleJoint and SampleExtra functions take their own
 * time and touch neither the pose nor the play position.
 */
#include "Interpolation/RG_AnimationPlayer.h"

#include <cmath>

namespace
{
// Stands in when no callback is set, so Advance can call m_callback without a null test.
void rgPlayer_NoWrap(void*, uint8_t, int32_t) {}
}  // namespace

maQuaternion rgChannel_SampleRotation(const rgChannel& channel, float time)
{
    // The kind must pick the reader because the stored values differ in size: 16 bytes a key for a
    // quaternion, 8 for a packed one.
    switch (channel.GetKind())
    {
    case rgChannelType_Quaternion:
        return rgSample_Quaternion(channel.Keys(), time);
    case rgChannelType_PackedQuaternion:
        return rgSample_PackedQuaternion(channel.Keys(), time);
    default:
        return maQuaternion_Identity;
    }
}

// The wrap callback receives the player itself as its user pointer. A null instance gives a pose
// with no joints. Channels of an animation passed here keep their own interpolate bits until
// SetInterpolation or SetAnimation runs.
rgAnimationPlayer::rgAnimationPlayer(rgSkeletonInstance* instance, rgAnimation* animation)
    : m_callback(rgPlayer_NoWrap), m_callbackUser(this), m_instance(instance)
{
    m_pose = new rgPose(instance != nullptr ? instance->GetJointCount() : 0);
    if (animation != nullptr)
    {
        m_animation = animation;
        m_duration = animation->GetDuration();
    }
}

rgAnimationPlayer::~rgAnimationPlayer()
{
    // Only the pose is owned; the animation and the instance belong to the caller.
    delete m_pose;
}

// Restarts playback on another animation, or on none with duration 0. Play mode, wrap callback and
// interpolation setting carry over.
void rgAnimationPlayer::SetAnimation(rgAnimation* animation)
{
    m_pose->Reset();
    m_animation = animation;
    m_time = m_totalTime = 0.0f;
    m_rate = 1.0f;
    m_weight = 1.0f;
    m_weightRate = 0.0f;
    m_active = 1;
    m_duration = animation != nullptr ? animation->GetDuration() : 0.0f;
    // Pushes the remembered setting into the new animation's channels, so it must follow the
    // assignment of m_animation.
    SetInterpolation(m_interpolate != 0);
}

// The pose is rebuilt because the joint count may differ, which invalidates pointers obtained
// earlier from GetPose. Sample does nothing afterwards until SetAnimation supplies an animation.
void rgAnimationPlayer::Attach(rgSkeletonInstance* instance)
{
    delete m_pose;
    m_animation = nullptr;
    m_instance = instance;
    m_pose = new rgPose(instance != nullptr ? instance->GetJointCount() : 0);
}

// Writes the flag into the animation's own channel records, so other players on the same animation
// see the change too.
void rgAnimationPlayer::SetInterpolation(bool on)
{
    m_interpolate = on ? 1 : 0;
    if (m_animation == nullptr)
        return;
    if (rgChannel* c = m_animation->FindExtraChannel(-1, rgChannelType_Quaternion))
        c->SetInterpolate(on);
    if (rgChannel* c = m_animation->FindExtraChannel(-1, rgChannelType_Vector))
        c->SetInterpolate(on);
    for (uint32_t table : {uint32_t(rgTable_Rotation), uint32_t(rgTable_Translation)})
    {
        const rgChannelTable& t = m_animation->GetTable(table);
        for (uint32_t i = 0; i < t.m_count; ++i)
            t.Get(i)->SetInterpolate(on);
    }
}

// Jumps without calling the wrap callback. With a looping duration of 2, a time of -2.5 stores
// -2.5 as the total and 0.5 as the position; exactly 2 becomes 0, whereas Step would leave it at
// 2.
void rgAnimationPlayer::SetTime(float time)
{
    if (!std::isfinite(time))
        return;
    m_totalTime = time;
    m_time = std::fabs(time);
    if (m_playMode == rgPlayMode_Loop)
        m_time = m_duration > 0.0f ? std::fmod(m_time, m_duration) : 0.0f;
    else if (m_playMode == rgPlayMode_Clamp)
        m_time = std::fmax(std::fmin(m_time, m_duration), 0.0f);
}

void rgAnimationPlayer::Step(float delta)
{
    // A zero duration freezes both times, which also keeps the fmod calls below from dividing by
    // zero.
    if (m_duration == 0.0f || !std::isfinite(delta))
        return;
    m_time += delta;
    // The total is neither wrapped nor clamped; GetProgress depends on that.
    m_totalTime += delta;
    if (m_playMode == rgPlayMode_Loop)
    {
        // Wrapped into (0, duration] going forward and [0, duration) going back, as repeated
        // subtraction or addition of the duration would, in constant time.
        if (delta > 0.0f && m_time > m_duration)
        {
            // One subtraction covers an ordinary step and fmod the longer ones: with duration 2,
            // 6.5 becomes 4.5, then 0.5.
            m_time -= m_duration;
            if (m_time > m_duration)
            {
                m_time = std::fmod(m_time, m_duration);
                // A whole number of durations lands on the end, not the start: 6 becomes 4, fmod
                // gives 0, and the result is 2.
                if (m_time == 0.0f)
                    m_time = m_duration;
            }
        }
        else if (delta <= 0.0f && m_time < 0.0f)
        {
            m_time += m_duration;
            if (m_time < 0.0f)
            {
                m_time = std::fmod(m_time, m_duration);
                // fmod keeps the sign of its first argument, so a remainder may need one more
                // duration: -3.5 becomes -1.5, then 0.5.
                if (m_time < 0.0f)
                    m_time += m_duration;
            }
        }
    }
    else if (m_playMode == rgPlayMode_Clamp)
        m_time = std::fmax(std::fmin(m_time, m_duration), 0.0f);
}

void rgAnimationPlayer::Advance(float delta)
{
    // A positive weight rate fades out, a negative one fades in.
    m_weight = std::fmax(std::fmin(m_weight - m_weightRate * delta, 1.0f), 0.0f);
    const float before = m_time;
    Step(delta);
    // Needs the position from before Step. With duration 2, 1.75 plus 0.5 wraps to 0.25, which is
    // lower, so the callback runs. It runs at most once per call, however many durations the delta
    // spans.
    if (delta > 0.0f && m_time < before)
    {
        m_direction = 1;
        m_callback(m_callbackUser, m_direction, m_callbackValue);
    }
    else if (delta <= 0.0f && m_time > before)
    {
        m_direction = 0;
        m_callback(m_callbackUser, m_direction, m_callbackValue);
    }
}

void rgAnimationPlayer::SetWrapCallback(rgWrapCallback callback, int32_t value)
{
    // Null selects the empty callback, and the user pointer stays the player.
    m_callback = callback != nullptr ? callback : rgPlayer_NoWrap;
    m_callbackValue = value;
}

void rgAnimationPlayer::ClearWrapCallback()
{
    m_callback = rgPlayer_NoWrap;
    m_callbackValue = 0;
}

float rgAnimationPlayer::GetProgress() const
{
    // Counts loops as well: 5 seconds into a 2 second animation gives 2.5. Near-zero durations
    // give 0 instead of a division.
    return std::fabs(m_duration) <= 1.1920929e-7f ? 0.0f : m_totalTime / m_duration;
}

// Joints without a channel keep what the pose already holds.
void rgAnimationPlayer::Sample()
{
    if (m_animation == nullptr || m_instance == nullptr)
        return;
    const int32_t joints = int32_t(m_pose->GetJointCount());
    const rgChannelTable& rotations = m_animation->GetTable(rgTable_Rotation);
    for (uint32_t i = 0; i < rotations.m_count; ++i)
    {
        const rgChannel* c = rotations.Get(i);
        const int32_t j = c->GetJoint();
        const uint32_t kind = c->GetKind();
        // The pose arrays are indexed by joint, so channels naming a joint outside this skeleton
        // must be skipped.
        if (j < 0 || j >= joints || (kind != rgChannelType_Quaternion && kind != rgChannelType_PackedQuaternion))
            continue;
        m_pose->m_rotations[uint32_t(j)] = rgChannel_SampleRotation(*c, m_time);
    }
    const rgChannelTable& translations = m_animation->GetTable(rgTable_Translation);
    for (uint32_t i = 0; i < translations.m_count; ++i)
    {
        const rgChannel* c = translations.Get(i);
        const int32_t j = c->GetJoint();
        if (j < 0 || j >= joints)
            continue;
        // A reference lets an axis channel replace one component and leave the other two, while a
        // vector channel replaces all three; the later channel in the table wins.
        maVector3D& t = m_pose->m_translations[uint32_t(j)];
        switch (c->GetKind())
        {
        case rgChannelType_TranslationX:
            t.x = rgSample_Scalar(c->Keys(), m_time);
            break;
        case rgChannelType_TranslationY:
            t.y = rgSample_Scalar(c->Keys(), m_time);
            break;
        case rgChannelType_TranslationZ:
            t.z = rgSample_Scalar(c->Keys(), m_time);
            break;
        case rgChannelType_Vector:
            t = rgSample_Vector(c->Keys(), m_time);
            break;
        default:
            break;
        }
    }
}

maQuaternion rgAnimationPlayer::SampleJointRotation(int32_t joint, float time) const
{
    const rgChannel* c = m_animation != nullptr ? m_animation->FindRotationChannel(joint) : nullptr;
    return c != nullptr ? rgChannel_SampleRotation(*c, time) : maQuaternion_Identity;
}

maQuaternion rgAnimationPlayer::SampleJointQuaternion(int32_t joint, float time) const
{
    const rgChannel* c = m_animation != nullptr ? m_animation->FindRotationChannel(joint) : nullptr;
    // Only quaternion records are read as quaternions: other kinds hold other value sizes.
    return c != nullptr && c->GetKind() == rgChannelType_Quaternion ? rgSample_Quaternion(c->Keys(), time)
                                                                    : maQuaternion_Identity;
}

maVector3D rgAnimationPlayer::SampleJointTranslation(int32_t joint, float time) const
{
    // Requests the vector kind only and falls back to a zero translation.
    const rgChannel* c = m_animation != nullptr ? m_animation->FindTranslationChannel(joint, rgChannelType_Vector) : nullptr;
    return c != nullptr ? rgSample_Vector(c->Keys(), time) : maVector3D(0, 0, 0);
}

float rgAnimationPlayer::SampleExtraValue(int32_t joint, uint32_t kind, float time) const
{
    // Admits just the three axis kinds, whose values are single floats as rgSample_Scalar expects.
    if (m_animation == nullptr || kind < rgChannelType_TranslationX || kind > rgChannelType_TranslationZ)
        return 0.0f;
    const rgChannel* c = m_animation->FindExtraChannel(joint, kind);
    return c != nullptr ? rgSample_Scalar(c->Keys(), time) : 0.0f;
}

// Each axis is looked up on its own, so a missing one yields 0 without affecting the others.
maVector3D rgAnimationPlayer::SampleExtraPosition(int32_t joint, float time) const
{
    return maVector3D(SampleExtraValue(joint, rgChannelType_TranslationX, time),
                      SampleExtraValue(joint, rgChannelType_TranslationY, time),
                      SampleExtraValue(joint, rgChannelType_TranslationZ, time));
}
