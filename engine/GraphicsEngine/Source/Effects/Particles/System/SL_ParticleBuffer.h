#pragma once
// Particle buffers: lit emitters are drawn in two steps. Each frame the buffer manager sorts the
// registered buffer instances (nearest and widest first), fits a camera around each one's
// prototype, and hands the scheme's few off-screen buffers to the first prototypes in that
// order; each such prototype renders its current instance into its buffer, which the lit pass
// then draws back into the scene on a quad. Buffers hold render targets from the pool only from
// their assignment until the release call of the same frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PM_RenderTargetPool.h"
#include "Utility/CR_Singleton.h"

struct pmTexture;
struct pmViewport;
class slParticleBufferPrototype;

// One off-screen target: its viewport, the parameters of its targets, and the targets it holds.
class slParticleBuffer
{
public:
    slParticleBuffer() = default;
    ~slParticleBuffer();
    slParticleBuffer(const slParticleBuffer&) = delete;
    slParticleBuffer& operator=(const slParticleBuffer&) = delete;

    // A new off-screen viewport for the parameters (the old one destroyed); false without one.
    bool Create(const pmTargetParameters& params);
    void Destroy();
    // Takes targets matching the parameters from the pool (warned when it cannot) and binds the
    // colour targets, and the depth target when there is a depth format.
    void AcquireRenderTargets();
    // Gives every held target back to the pool and unbinds it.
    void ReleaseRenderTargets();

    pmViewport* GetViewport() const { return m_viewport; }
    const pmTargetParameters& GetParameters() const { return m_params; }
    // Colour targets 0..3, then depth; null when not held.
    pmTexture* GetTexture(int32_t index) const { return index >= 0 && index < 5 ? m_targets.textures[index] : nullptr; }

private:
    pmViewport* m_viewport = nullptr;
    pmTargetParameters m_params = {};
    pmRenderTargetSet m_targets = {};
};

class slParticleBufferScheme
{
public:
    virtual ~slParticleBufferScheme() = default;
    virtual int32_t GetBufferCount() const = 0;
    virtual slParticleBuffer* GetBuffer(int32_t index) = 0;
    virtual void Recreate(pmViewport*) {}
};

// Two buffers of one colour target (format 11) and no depth, sized as the viewport's target.
class slParticleBufferScheme_Default : public slParticleBufferScheme
{
public:
    static constexpr int32_t kBuffers = 2;

    explicit slParticleBufferScheme_Default(pmViewport* viewport) { Recreate(viewport); }

    int32_t GetBufferCount() const override { return kBuffers; }
    slParticleBuffer* GetBuffer(int32_t index) override
    {
        return index >= 0 && index < kBuffers ? &m_buffers[index] : nullptr;
    }
    // Destroys both viewports and makes them again for the viewport's target; a null viewport or
    // one that cannot be made is reported and leaves the buffers without viewports.
    void Recreate(pmViewport* viewport) override;

private:
    slParticleBuffer m_buffers[kBuffers];
};

// What a lit emitter prototype shows the manager: its current instance and the camera fitted
// around it this frame.
class slParticleBufferPrototype
{
public:
    virtual ~slParticleBufferPrototype() = default;
    // Renders the current instance into the assigned buffer.
    virtual void RenderIntoBuffer() = 0;
    // The current instance's box: minimum x, y, z, then maximum x, y, z.
    virtual void GetCurrentBoundingBox(float* box) const = 0;
    virtual bool HasCurrentInstance() const = 0;

    // Around the drawing of the current instance: begins rendering on the assigned buffer
    // (cleared to grey with alpha 0, depth 1), opens every colour channel of target 0, and sets
    // the states of the buffer pass; gives the matrix to draw with (the camera point as its
    // translation). False, with nothing begun, without a buffer and its viewport.
    bool BeginBufferRender(maMatrix4x4* drawMatrix);
    // Restores the colour mask and ends rendering on the buffer.
    void EndBufferRender();

    int32_t frameStamp = -1;  // the manager frame of the fields below
    maVector3D cameraPoint = maVector3D(0, 0, 0);
    maVector3D corners[4] = {};  // world offsets of the quad's corners from the emitter
    float depthOffset = 0.0f;
    slParticleBuffer* assignedBuffer = nullptr;
    float accumulatedBox[6] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f,
                               -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

private:
    uint32_t m_savedWriteMask = 15;
};

// What a lit emitter instance shows the manager.
class slParticleBufferInstance
{
public:
    virtual ~slParticleBufferInstance() = default;
    virtual slParticleBufferPrototype* GetBufferPrototype() const = 0;
    virtual const maMatrix4x4& GetBufferWorldTransform() const = 0;
    virtual const maMatrix4x4& GetBufferLocalTransform() const = 0;
    virtual maVector4D GetAmbientColour() const = 0;
    virtual maVector4D GetDiffuseColour() const = 0;
    virtual pmTexture* GetDiffuseToneTexture() const = 0;
};

class slParticleBufferManager : public crSingleton<slParticleBufferManager>
{
public:
    struct SortedEntry
    {
        slParticleBufferInstance* instance;
        float key;
    };

    slParticleBufferManager() = default;

    // The default scheme on the viewport, made current, and a sorted list of capacity entries.
    void Init(int16_t capacity, pmViewport* viewport);
    void Register(slParticleBufferInstance* instance);
    void Unregister(slParticleBufferInstance* instance);
    // Fits and sorts the registered instances whose prototypes have a current instance, then
    // gives the scheme's buffers to the first prototypes. Without a main viewport nothing gets a
    // buffer this frame.
    void Update(pmViewport* mainViewport);
    // Every buffer of the current scheme gives its targets back.
    void ReleaseRenderTargets();

    void SetBufferLightDirection(const maVector3D& direction) { m_lightDirection = direction; }
    const maVector3D& GetBufferLightDirection() const { return m_lightDirection; }
    slParticleBufferScheme* GetScheme() const { return m_scheme; }
    void SetScheme(slParticleBufferScheme* scheme) { m_scheme = scheme; }
    int32_t GetSortedCount() const { return m_sortedCount; }
    const SortedEntry& GetSortedEntry(int32_t index) const { return m_sorted[size_t(index)]; }
    int32_t GetFrameCounter() const { return m_frame; }
    const std::vector<slParticleBufferInstance*>& GetRegistered() const { return m_registered; }

    // The face's camera, quad and depth fitted to its accumulated box (grown by the current
    // instance's box) as the instance's transform and the main view give it.
    static void FitPrototype(slParticleBufferPrototype* face, const maMatrix4x4& instanceWorld,
                             const maMatrix4x4& worldToView, const maMatrix4x4& viewToWorld, float tanX, float tanY,
                             float nearDistance);

private:
    // Descending keys; an equal key goes after the existing ones; a full list refuses.
    void Insert(slParticleBufferInstance* instance, float key);

    slParticleBufferScheme* m_scheme = nullptr;
    std::unique_ptr<slParticleBufferScheme_Default> m_defaultScheme;
    std::vector<slParticleBufferInstance*> m_registered;
    std::vector<SortedEntry> m_sorted;
    int32_t m_capacity = 0;
    int32_t m_sortedCount = 0;
    int32_t m_frame = 0;
    maVector3D m_lightDirection = maVector3D(0, 0, 0);
};
