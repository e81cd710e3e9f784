// Animations being authored: channels and animations held in memory (key tables in vectors),
// the operations that prepare them (key removal and reduction, Euler merging, packing and
// compression, bind- and first-key-relative keys, root motion, moving channels) and the writer
// that turns them into animation images. Angle and compressed channels live only here: their
// records hold addresses, so images never carry them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Interpolation/RG_Animation.h"

class rgSkeletonPrototype;

class rgEditChannel
{
public:
    uint32_t GetKind() const { return rgDescriptor_Kind(m_descriptor); }
    int32_t GetJoint() const { return rgDescriptor_Joint(m_descriptor); }
    int32_t GetKeyCount() const { return int32_t(m_ticks.size()); }
    float GetKeyTime(int32_t i) const { return float(m_ticks[size_t(i)]) * rgTick_Seconds; }
    // Floats per key of the kind's value table (0 for packed and compressed kinds).
    uint32_t GetComponents() const;
    rgChannelKeys Keys() const;
    // Replaces the key times (seconds, stored as rounded ticks).
    void SetKeyTimes(const std::vector<float>& seconds);

    // The per-class operations.
    void RemoveRepeatedKeys();
    void ReduceKeys(float tolerance);
    bool IsConstantDefault() const;
    std::unique_ptr<rgEditChannel> Clone() const;  // null for the compressed kind

    // Samplers by kind.
    maQuaternion SampleQuaternion(float time) const;
    maVector3D SampleVector(float time) const;
    float SampleScalar(float time) const;
    float SampleAngle(float time) const;

    uint32_t m_descriptor = rgChannel_DefaultDescriptor;
    std::string m_name;
    std::vector<uint16_t> m_ticks;
    std::vector<float> m_values;    // kinds 0-5 and 8: one float a key; 6: w x y z; 7: x y z
    std::vector<uint64_t> m_packed; // kind 9
    std::vector<uint32_t> m_angleTables[2];  // kinds 0-2: kept and copied, not read
    int32_t m_angleMode = 1;
    std::vector<uint8_t> m_stream;  // kind 10: the coded coefficient stream
    std::unique_ptr<rgBlockTransform> m_work;
};
using rgEditChannelPtr = std::unique_ptr<rgEditChannel>;

class rgEditAnimation
{
public:
    std::vector<rgEditChannelPtr> m_tables[rgTable_Count];
    std::string m_name;
    float m_duration = 0.0f;
    uint32_t m_spare = 0;
    int32_t m_motionRotation = -1;
    int32_t m_motionTranslation = -1;
    uint32_t m_version = rgAnimation_Version;
    int32_t m_refCount = 0;

    rgEditChannel* FindChannel(uint32_t table, int32_t joint, uint32_t kind) const;
    maQuaternion GetMotionRotation(float time) const;
    maVector3D GetMotionTranslation(float time) const;
};
using rgEditAnimationPtr = std::unique_ptr<rgEditAnimation>;

// An editable copy of a loaded animation.
rgEditAnimationPtr rgEditAnimation_FromImage(const rgAnimation& animation);
// The image of an animation (offsets, this machine's byte order); empty with the reason in
// *error when a channel cannot be written (angle and compressed kinds, more than 32767 keys,
// key values that are not numbers).
std::vector<uint8_t> rgEditAnimation_BuildImage(const rgEditAnimation& animation, std::string* error);
// The image copied into one block of the current pool and fixed up (free with mem_Free).
rgAnimation* rgEditAnimation_CreateImage(const rgEditAnimation& animation);

// Channels from key lists (times in seconds); the interpolate flag is on.
rgEditChannelPtr rgChannel_CreateQuaternion(int32_t joint, const std::string& name, const std::vector<float>& times,
                                            const std::vector<maQuaternion>& values);
rgEditChannelPtr rgChannel_CreateVector(int32_t joint, const std::string& name, const std::vector<float>& times,
                                        const std::vector<maVector3D>& values);
rgEditChannelPtr rgChannel_CreateScalar(uint32_t kind, int32_t joint, const std::string& name,
                                        const std::vector<float>& times, const std::vector<float>& values);
rgEditChannelPtr rgChannel_CreateAngle(uint32_t kind, int32_t joint, const std::string& name,
                                       const std::vector<float>& times, const std::vector<float>& angles,
                                       int32_t mode = 1);
rgEditChannelPtr rgChannel_PackQuaternions(const rgEditChannel& channel);
rgEditChannelPtr rgChannel_CompressQuaternions(const rgEditChannel& channel);
rgEditChannelPtr rgChannel_MergeEulerAngles(const rgEditChannel& c0, const rgEditChannel& c1, const rgEditChannel& c2);
rgEditChannelPtr rgChannel_ResampleEulerAngles(const rgEditChannel& c0, const rgEditChannel& c1,
                                               const rgEditChannel& c2, float step, float start, float end);
rgEditChannelPtr rgChannel_MergeVectorComponents(const rgEditChannel* x, const rgEditChannel* y, const rgEditChannel* z);
void rgChannel_MakeRelativeToFirstKey(rgEditChannel* channel);
// Writes 16 keys (w x y z each) back into a quaternion channel from key first on.
void rgChannel_ScatterBlock(rgEditChannel* channel, int32_t first, const float block[64]);

void rgAnimation_RemoveRepeatedKeys(rgEditAnimation* animation);
void rgAnimation_RemoveRepeatedKeysExceptProps(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton);
void rgAnimation_ReduceKeys(rgEditAnimation* animation, const float* rotationTolerances,
                            const float* translationTolerances, const float* auxiliaryTolerances, int32_t jointCount);
void rgAnimation_MakeRelativeToFirstKey(rgEditAnimation* animation);
void rgAnimation_MakeTranslationsBindRelative(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton,
                                              bool honourExclusion);
void rgAnimation_RemoveBindRotations(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton);
void rgAnimation_MergeTranslationComponents(rgEditAnimation* animation);
rgEditAnimationPtr rgAnimation_CopyWithQuaternionRotations(const rgEditAnimation& animation);
rgEditAnimationPtr rgAnimation_CopyWithoutConstantChannels(const rgEditAnimation& animation);
rgEditAnimationPtr rgAnimation_CopyWithPackedRotations(const rgEditAnimation& animation);
rgEditAnimationPtr rgAnimation_CopyWithCompressedRotations(const rgEditAnimation& animation);
// Appends "motionOffset" and "motionRotation" to the extra table; false when the animation has no
// duration or cannot be sampled (it must be writable as an image).
bool rgAnimation_ExtractRootMotion(rgEditAnimation* animation, rgSkeletonPrototype* skeleton, int32_t jointA,
                                   int32_t jointB);
void rgAnimation_RemoveRootMotion(const rgSkeletonPrototype& skeleton, rgEditAnimation* animation, int32_t joint);
void rgAnimation_RemoveRootMotionByName(const rgSkeletonPrototype& skeleton, rgEditAnimation* animation,
                                        const char* name);
void rgAnimation_MoveChannelsNamed(rgEditAnimation* animation, const char* name);
void rgAnimation_MoveNonJointChannels(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton);

maQuaternion maQuaternion_Inverse(const maQuaternion& q);
maQuaternion maQuaternion_FromArc(const maVector3D& u, const maVector3D& v);
float rgRoundDownToStep(float value, float step);
float rgTruncate(float value);
