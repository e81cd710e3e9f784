#pragma once
// The planes' shadow manager: each frame it chooses the shadow casters among the planes (self-shadow
// candidates near the camera, ground candidates close above the ground), sorts them by screen size
// and gives the largest their shadow records, planes of one type in the same attitude sharing one.
// The records' render targets and the drawing of the buffers and the ground map are not part of
// this form: records hold no target and nothing is drawn.

#include <cstdint>
#include <functional>
#include <vector>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

// One plane the update looks at.
struct gfxSwarmPlaneShadowCaster
{
    const void* actor = nullptr;  // the plane type
    int32_t instance = 0;
    maVector3D position;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    // Level-0 bounding radius x 0.8 x instance scale.
    float radius = 1.0f;
    // Broken-off node groups: a sharing record must hide the same ones (compared only when the type
    // has groups).
    bool hasBrokenGroups = false;
    uint64_t hiddenGroups = 0;
};

// What the update sees of the frame.
struct gfxSwarmPlaneShadowView
{
    maVector3D camera;
    // tan(half field of view) x aspect ratio.
    float sizeFactor = 1.0f;
    // From the sun (the sun direction negated), unit length.
    maVector3D lightDirection = maVector3D(0.0f, -1.0f, 0.0f);
    // The sun test hit: ground candidates are looked for.
    bool sunTestHit = false;
    // A sphere inside the visibility volume.
    std::function<bool(const maVector3D& centre, float radius)> inView;
    // A ray from, to: true with the hit point when it hits.
    std::function<bool(const maVector3D& from, const maVector3D& to, maVector3D* hit)> rayCast;
};

struct gfxSwarmPlaneShadowCandidate
{
    const void* actor = nullptr;
    int32_t instance = 0;
    float screenSize = 0.0f;  // the sort key
    float groundFade = 0.0f;
    int16_t record = -1;
    uint8_t groundShadow = 0;
    uint8_t selfShadow = 0;
};

struct gfxSwarmPlaneShadow
{
    const void* actor = nullptr;
    int32_t instance = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    maVector3D position;
    float radius = 0.0f;
    uint64_t hiddenGroups = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class gfxSwarmPlaneShadowManager : public crSingleton<gfxSwarmPlaneShadowManager>
{
public:
    static constexpr float SelfShadowRange = 1000.0f;
    static constexpr float GroundRange = 600.0f;
    static constexpr float GroundFadeStart = 420.0f;
    static constexpr float MinSelfScreenSize = 0.05f;
    static constexpr float MinGroundScreenSize = 0.01f;
    static constexpr float SameAttitude = 0.05f;

    // Setup(shadows, candidateCapacity, frontEndQuality) at once.
    gfxSwarmPlaneShadowManager(int32_t shadows, int32_t candidateCapacity, int32_t frontEndQuality);
    // The records (buffer 0 1024 x 1024, the others 256 x 256, 512 x 512 in the front end) and the
    // candidates' room.
    void Setup(int32_t shadows, int32_t candidateCapacity, bool frontEndQuality);

    // Chooses this frame's casters and gives them their records; the shadows in use.
    int32_t ChooseCasters(const std::vector<gfxSwarmPlaneShadowCaster>& casters, const gfxSwarmPlaneShadowView& view);

    int32_t GetShadowCount() const { return int32_t(m_shadows.size()); }
    // The stand-in's name of the candidate capacity.
    int32_t GetDistance() const { return m_capacity; }
    int32_t GetFlags() const { return m_frontEndQuality ? 1 : 0; }
    int32_t GetShadowsInUse() const { return m_inUse; }
    bool IsGroundPassWanted() const { return m_groundPass; }
    const std::vector<gfxSwarmPlaneShadowCandidate>& GetCandidates() const { return m_candidates; }
    const gfxSwarmPlaneShadow& GetShadow(int32_t index) const { return m_shadows[size_t(index)]; }

private:
    std::vector<gfxSwarmPlaneShadow> m_shadows;
    std::vector<gfxSwarmPlaneShadowCandidate> m_candidates;
    int32_t m_capacity = 0;
    int32_t m_inUse = 0;
    bool m_frontEndQuality = false;
    bool m_groundPass = false;
};
