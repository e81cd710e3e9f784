#pragma once
// The camera blender: the game's camera behaviours sit in 23 numbered slots, each a weighted
// manipulator, and the blender mixes them by weight into one camera. A switch moves all weight
// to one slot over a time along one of seven curves; a custom blend may replace the weighted mix
// for a particular set of active slots.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "SL_CameraContext.h"

class aiEntity;

constexpr int32_t gfxCamera_SlotCount = 23;
// The slot number that means none.
constexpr int32_t gfxCamera_NoSlot = 23;
constexpr float gfxCamera_Epsilon = 1.1920929e-7f;

// What a slot's behaviour is told when it is chosen; each behaviour reads the fields its way.
struct gfxCameraBlendParameters
{
    const aiEntity* entity = nullptr;
    maVector3D first = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D second = maVector3D(0.0f, 0.0f, 0.0f);
    float firstValue = 0.0f;
    float secondValue = 1.0f;
    int32_t flag = 0;
    maVector3D up = maVector3D(0.0f, 1.0f, 0.0f);
    const void* reference = nullptr;
};

// Base of every slot behaviour. The base's Update leaves the camera as it was.
class gfxWeightedCameraManipulator : public slCameraUpdateManipulator
{
public:
    explicit gfxWeightedCameraManipulator(int32_t slot);
    ~gfxWeightedCameraManipulator() override = default;

    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // True when the blender must keep updating it at weight 0.
    virtual bool UpdateWhenInactive() const { return false; }

    // Starts a weight blend to the target; a target equal to the weight only stops blending.
    void StartWeightBlend(float target, float time);
    // Advances the running blend along the curve of the blend type.
    void UpdateWeight(float frameTime, int32_t blendType);
    // An up vector square to the line from one point to the other, kept from the last call when
    // the line is vertical or the points coincide.
    maVector3D ComputeStableUp(const maVector3D& from, const maVector3D& to);

    int32_t GetSlot() const { return m_slot; }
    float GetWeight() const { return m_weight; }
    // Sets the weight without a blend or a notification.
    void SetWeight(float weight) { m_weight = weight; }
    bool IsBlending() const { return m_blending; }
    float GetBlendDuration() const { return m_blendDuration; }
    float GetBlendElapsed() const { return m_blendElapsed; }
    void SetBlendElapsed(float elapsed) { m_blendElapsed = elapsed; }
    float GetBlendStartWeight() const { return m_blendStartWeight; }
    float GetBlendTargetWeight() const { return m_blendTargetWeight; }
    void StopBlending() { m_blending = false; }
    gfxCameraBlendParameters& GetBlendParameters() { return m_parameters; }
    const gfxCameraBlendParameters& GetBlendParameters() const { return m_parameters; }
    // Back to weight 0, no blend and default parameters.
    void ResetBlendState();

    // The chase view's transform and aim vector, as the player's flight sets them.
    maMatrix4x4 transform = maMatrix4x4_Identity;
    maVector3D aimVector = maVector3D(0.0f, 0.0f, 1.0f);

private:
    float m_weight = 0.0f;
    float m_blendDuration = 0.0f;
    float m_blendElapsed = 0.0f;
    float m_blendStartWeight = 0.0f;
    float m_blendTargetWeight = 0.0f;
    bool m_blending = false;
    gfxCameraBlendParameters m_parameters;
    maVector3D m_cachedUp = maVector3D(0.0f, 1.0f, 0.0f);
    int32_t m_slot;
};

// The value moved towards the target by at most the step.
float gfxCamera_Approach(float value, float target, float step);

// The point's screen position (0..1 both ways, y down) through the camera at the matrix with the
// field of view (radians) and aspect ratio; false behind the camera.
bool gfxCamera_ProjectToScreen(const maMatrix4x4& camera, float fieldOfView, float aspect, const maVector3D& point,
                               float* x, float* y);

// The value of a blend curve at t in 0..1.
float gfxCamera_BlendCurve(int32_t blendType, float t);

// Replaces the weighted mix when exactly its slots are active.
class gfxCustomCameraBlend
{
public:
    gfxCustomCameraBlend(int32_t first, int32_t second) : m_slots{first, second} {}
    virtual ~gfxCustomCameraBlend() = default;
    virtual void Blend(slCamera* camera, float frameTime, slCameraContext* context) = 0;

    bool Matches(const std::vector<gfxWeightedCameraManipulator*>& active) const;

private:
    std::vector<int32_t> m_slots;
};

// Mixes the follow-plane camera (slot 2) and the look-to-target camera (slot 10) so that the
// player's plane keeps its place on screen while the view turns towards the target.
class gfxLookToTargetBlend : public gfxCustomCameraBlend
{
public:
    gfxLookToTargetBlend() : gfxCustomCameraBlend(2, 10) {}
    void Blend(slCamera* camera, float frameTime, slCameraContext* context) override;
    // First frame again: the next blend takes the visibility factor as it is.
    void Rearm()
    {
        m_firstFrame = true;
        m_smoothedVisibility = 0.0f;
    }
    float GetSmoothedVisibility() const { return m_smoothedVisibility; }

private:
    bool m_firstFrame = true;
    float m_smoothedVisibility = 0.0f;
};

class gfxCameraManipulatorBlender : public slCameraUpdateManipulator
{
public:
    gfxCameraManipulatorBlender();
    ~gfxCameraManipulatorBlender() override = default;

    const slCameraManipulatorType* GetType() const override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetSlot(int32_t slot, gfxWeightedCameraManipulator* manipulator);
    gfxWeightedCameraManipulator* GetSlot(int32_t slot) const;
    void AddCustomBlend(gfxCustomCameraBlend* blend) { m_customBlends.push_back(blend); }

    // The one way to change the camera shown: all weight to the slot over the time.
    void ActivateSlot(int32_t slot, float time, int32_t blendType);
    void UpdateWeights(float frameTime);
    void BlendAllTo(float weight, float time);
    void StopAllBlends();
    void SetAllWeights(float weight);
    gfxCustomCameraBlend* FindCustomBlend(const std::vector<gfxWeightedCameraManipulator*>& active) const;
    int32_t GetBlendType() const { return m_blendType; }
    // The slot with the greatest weight (the lower one on ties); gfxCamera_NoSlot when none has weight.
    int32_t GetDominantSlot() const;

    static const slCameraManipulatorType s_type;

private:
    std::vector<gfxWeightedCameraManipulator*> m_slots;
    std::vector<gfxCustomCameraBlend*> m_customBlends;
    int32_t m_blendType = 6;
};

// Look-at helpers on a camera context.
struct gfxCameraLookAt
{
    maVector3D target;
    maVector3D eye;
    maVector3D up;
};
gfxCameraLookAt gfxCamera_ReadLookAt(const slCameraContext& context);
void gfxCamera_WriteLookAt(slCameraContext* context, const gfxCameraLookAt& lookAt);
