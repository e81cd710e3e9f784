// Reads each input as an animation image: an image the fix-up accepts has every table, channel,
// key time and key value inside it, so sampling every channel at times around its keys, playing
// it on a skeleton, and copying it back to an editable form and an image stay inside the data.

#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Fixes up the input as an animation in an aligned block, then uses the result in three ways:
// sampling its channels directly, playing it on a skeleton built here, and converting it to an
// editable form and back to an image. The sampled values are added to one shared sink. A refused
// image ends the run early, after a check that its bytes are unchanged. The block has to outlive
// the other steps, because they all work on the animation obtained from it.
void QuietAnimationLog(const char*) {}

// Being volatile, the sink makes each addition a real read and write, so the compiler cannot drop
// the sampling as unused work.
volatile float s_animationSink;
void Touch(const maQuaternion& q)
{
    s_animationSink = s_animationSink + q.w + q.x + q.y + q.z;
}
void Touch(const maVector3D& v)
{
    s_animationSink = s_animationSink + v.x + v.y + v.z;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the log redirection and the arc cosine set-up once, when the first
    // input arrives, and leaves true in the flag.
    static bool ready = (crLog_SetOutputSink(QuietAnimationLog), maFastArcCos_Initialise(), true);
    (void)ready;
    // Empty input has to leave here because data[0] is read further down to pick the joint count.
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    // aligned_alloc is given a multiple of the alignment. The rounding always leaves at least one
    // spare byte: 20 bytes get a block of 32, and so do exactly 16.
    uint8_t* block = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 16) / 16 * 16));
    std::memcpy(block, copy.data(), size);
    rgAnimation* animation = rgAnimation::FixUp(block, size);
    if (animation == nullptr)
    {
        // A refused image is left as it was.
        if (std::memcmp(block, copy.data(), size) != 0)
            std::abort();
        std::free(block);
        return 0;
    }
    const float times[] = {-1.0f, 0.0f, 0.004f, 0.5f, 1.0f, 100.0f, 600.0f};
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        const rgChannelTable& table = animation->GetTable(t);
        for (uint32_t i = 0; i < table.m_count; ++i)
        {
            const rgChannel* c = table.Get(i);
            for (float time : times)
            {
                switch (c->GetKind())
                {
                case rgChannelType_Quaternion:
                    Touch(rgSample_Quaternion(c->Keys(), time));
                    break;
                case rgChannelType_PackedQuaternion:
                    Touch(rgSample_PackedQuaternion(c->Keys(), time));
                    break;
                case rgChannelType_Vector:
                    Touch(rgSample_Vector(c->Keys(), time));
                    break;
                default:
                    s_animationSink = s_animationSink + rgSample_Scalar(c->Keys(), time) +
                                      rgSample_ScalarStep(c->Keys(), time);
                    break;
                }
            }
        }
    }
    Touch(animation->GetMotionRotationDelta(0.5f, 0.25f));
    Touch(animation->GetMotionTranslationDelta(0.5f, 0.25f));

    // Played on a small chain whose joint count the data picks.
    const uint32_t joints = 1 + data[0] % 24;
    // The count runs from 1 to 24, so joint 0 always exists for the sampling calls below: a first
    // byte of 30 gives 1 + 30 % 24 = 7.
    std::vector<rgJointDesc> descs(joints);
    for (uint32_t j = 0; j < joints; ++j)
    {
        descs[j].m_name = "j" + std::to_string(j);
        // Joint 0 gets parent -1 and each later joint hangs from the one before it, so parents
        // come first.
        descs[j].m_parent = int32_t(j) - 1;
        descs[j].m_index = int32_t(j);
    }
    std::vector<uint8_t> skeletonImage = rgSkeletonPrototype::BuildImage(descs);
    uint8_t* skeletonBlock = static_cast<uint8_t*>(std::aligned_alloc(16, (skeletonImage.size() + 16) / 16 * 16));
    std::memcpy(skeletonBlock, skeletonImage.data(), skeletonImage.size());
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(skeletonBlock, skeletonImage.size());
    if (skeleton != nullptr)
    {
        rgSkeletonInstance* instance = skeleton->CreateInstance();
        {
            // The inner scope destroys the player before the instance it was built on is
            // destroyed.
            rgAnimationPlayer player(instance);
            player.SetAnimation(animation);
            for (float time : times)
            {
                player.SetTime(time);
                player.Step(0.3f);
                player.Sample();
                instance->ComputeMatrices(*player.GetPose());
                Touch(player.SampleJointRotation(0, time));
                Touch(player.SampleJointQuaternion(0, time));
                Touch(player.SampleJointTranslation(0, time));
                Touch(player.SampleExtraPosition(-1, time));
            }
            player.SetInterpolation(false);
            player.Sample();
        }
        skeleton->DestroyInstance(instance);
    }
    std::free(skeletonBlock);

    rgEditAnimationPtr edit = rgEditAnimation_FromImage(*animation);
    std::string error;
    const std::vector<uint8_t> written = rgEditAnimation_BuildImage(*edit, &error);
    if (written.empty())
        std::abort();  // whatever loads can be written again
    std::free(block);
    return 0;
}
