/*
 * Renders selected effect instances into offscreen buffers and works out the view-facing rectangle
 * each prototype's picture covers. Each frame the manager's Update fits a camera distance to each
 * prototype, sorts the registered instances by depth and hands the scheme's buffers out from the
 * front of that order. A prototype draws between BeginBufferRender and EndBufferRender through its
 * assigned buffer. The buffers keep their viewports between frames but borrow their textures from
 * a pool, so ReleaseRenderTargets on the manager is the counterpart of each Update.
 */
#include "Particles/System/SL_ParticleBuffer.h"

#include <algorithm>
#include <cmath>

#include "PM_RenderState.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr pmTextureFormat kslBuffer_ColourFormat = 11;
}  // namespace

// ---------------------------------------------------------------------------
// Buffers

slParticleBuffer::~slParticleBuffer()
{
    Destroy();
}

bool slParticleBuffer::Create(const pmTargetParameters& params)
{
    // Lets Create be called again on a live buffer without losing the old viewport. Only the
    // viewport is made here; textures come with AcquireRenderTargets.
    Destroy();
    m_params = params;
    m_viewport = pmViewport_CreateOffscreen(&m_params);
    return m_viewport != nullptr;
}

void slParticleBuffer::Destroy()
{
    // Comes first because it also unbinds the textures from the viewport, which must still exist.
    ReleaseRenderTargets();
    if (m_viewport != nullptr)
        pmViewport_Destroy(m_viewport);
    m_viewport = nullptr;
}

void slParticleBuffer::AcquireRenderTargets()
{
    pmRenderTargetRequest request = {};
    request.params = m_params;
    if (!pmRenderTargetPool_Exists() || pmRenderTargetPool_Acquire(&m_targets, &request) != 0)
        crLog_Warning("slParticleBuffer::AcquireRenderTargets failed acquiring render targets.");
    if (m_viewport == nullptr)
        return;
    // Texture slots 0 to 3 hold colours and slot 4 holds depth, so a larger colour count must not
    // run into the depth slot.
    const uint32_t colours = std::min(m_params.colourCount, 4u);
    for (uint32_t i = 0; i < colours; ++i)
        pmViewport_SetColorTargetTexture(m_viewport, int32_t(i), m_targets.textures[i]);
    if (m_params.depthFormat != pmTextureFormat_None)
        pmViewport_SetDepthStencilTargetTexture(m_viewport, m_targets.textures[4]);
}

void slParticleBuffer::ReleaseRenderTargets()
{
    // Clearing each pointer makes a repeated release harmless and copes with a partly filled set.
    for (int32_t i = 0; i < 5; ++i)
        if (m_targets.textures[i] != nullptr)
        {
            pmRenderTargetPool_Release(m_targets.textures[i]);
            m_targets.textures[i] = nullptr;
        }
    if (m_viewport == nullptr)
        return;
    // The viewport must not go on referring to textures that the pool may hand to someone else.
    for (int32_t i = 0; i < 4; ++i)
        pmViewport_SetColorTargetTexture(m_viewport, i, nullptr);
    pmViewport_SetDepthStencilTargetTexture(m_viewport, nullptr);
}

void slParticleBufferScheme_Default::Recreate(pmViewport* viewport)
{
    // The old buffers go even when no viewport is given; they then have no viewport, and
    // BeginBufferRender returns false for them.
    for (slParticleBuffer& buffer : m_buffers)
        buffer.Destroy();
    if (viewport == nullptr)
    {
        crLog_Warning("Particle buffer scheme tried to use the back-buffer, but it is null! Aborting function.\n");
        return;
    }
    pmTargetParameters params = {};
    // A viewport with a target passes on all of that target's parameters; without one only the
    // size is known and the rest stays zero.
    if (const pmTarget* target = pmViewport_GetTarget(viewport))
        params = *pmTarget_GetTargetParameters(target);
    else
    {
        params.width = pmViewport_GetTargetWidth(viewport);
        params.height = pmViewport_GetTargetHeight(viewport);
    }
    // Whatever the main target uses, the buffers get one colour texture, no depth and no
    // multisampling.
    params.colourCount = 1;
    params.colourFormats[0] = kslBuffer_ColourFormat;
    for (int32_t i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = pmTextureFormat_None;
    params.multisampleMode = 0;
    for (slParticleBuffer& buffer : m_buffers)
        if (!buffer.Create(params))
        {
            crLog_Warning("Failure creating fullscreen effects viewport. Aborting startup.\n");
            return;
        }
}

// ---------------------------------------------------------------------------
// Rendering an instance into its buffer

bool slParticleBufferPrototype::BeginBufferRender(maMatrix4x4* drawMatrix)
{
    // On false no render state has been touched, and EndBufferRender must not be called, since no
    // write mask was saved.
    pmViewport* viewport = assignedBuffer != nullptr ? assignedBuffer->GetViewport() : nullptr;
    if (viewport == nullptr)
        return false;
    // The alpha of 0 marks the pixels no particle has covered.
    pmViewport_SetClearColor(viewport, 0.5f, 0.5f, 0.5f, 0.0f);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    m_savedWriteMask = pmWriteMask_Get(0);
    pmWriteMask_Set(15, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    *drawMatrix = maMatrix4x4_Identity;
    // Translation sits in the fourth row, so this matrix only moves points by cameraPoint.
    drawMatrix->m[3][0] = cameraPoint.x;
    drawMatrix->m[3][1] = cameraPoint.y;
    drawMatrix->m[3][2] = cameraPoint.z;
    return true;
}

void slParticleBufferPrototype::EndBufferRender()
{
    pmWriteMask_Set(m_savedWriteMask, 0);
    if (assignedBuffer != nullptr && assignedBuffer->GetViewport() != nullptr)
        pmViewport_EndRender(assignedBuffer->GetViewport());
}

// ---------------------------------------------------------------------------
// The manager

void slParticleBufferManager::Init(int16_t capacity, pmViewport* viewport)
{
    m_defaultScheme = std::make_unique<slParticleBufferScheme_Default>(viewport);
    m_scheme = m_defaultScheme.get();
    // A capacity of zero or less leaves a manager that sorts nothing and so assigns no buffers.
    m_capacity = capacity > 0 ? capacity : 0;
    // Sized once here, because Insert shifts entries within the vector and does not grow it.
    m_sorted.assign(size_t(m_capacity), SortedEntry{nullptr, 0.0f});
    m_sortedCount = 0;
    m_frame = 0;
}

void slParticleBufferManager::Register(slParticleBufferInstance* instance)
{
    // A second registration would enter the instance into the sorted list twice per Update.
    if (instance != nullptr && std::find(m_registered.begin(), m_registered.end(), instance) == m_registered.end())
        m_registered.push_back(instance);
}

void slParticleBufferManager::Unregister(slParticleBufferInstance* instance)
{
    m_registered.erase(std::remove(m_registered.begin(), m_registered.end(), instance), m_registered.end());
    // The sorted list holds plain pointers from the latest Update, so the instance must leave it
    // too. After a removal i stays put, because the next entry has moved into its place.
    for (int32_t i = 0; i < m_sortedCount;)
        if (m_sorted[size_t(i)].instance == instance)
        {
            std::copy(m_sorted.begin() + i + 1, m_sorted.begin() + m_sortedCount, m_sorted.begin() + i);
            --m_sortedCount;
        }
        else
            ++i;
}

void slParticleBufferManager::Insert(slParticleBufferInstance* instance, float key)
{
    // A full list takes no further instance, whatever its key.
    if (m_sortedCount >= m_capacity)
        return;
    // The first entry whose key is below the new one.
    int32_t lo = 0, hi = m_sortedCount;
    while (lo < hi)
    {
        const int32_t mid = (lo + hi) / 2;
        // Keys run from high to low, and an equal key goes behind those present: 7 into 9, 7, 7, 3
        // lands at index 3.
        if (m_sorted[size_t(mid)].key >= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Source and destination overlap by one place upwards, so the copy has to run from the back.
    std::copy_backward(m_sorted.begin() + lo, m_sorted.begin() + m_sortedCount, m_sorted.begin() + m_sortedCount + 1);
    m_sorted[size_t(lo)] = SortedEntry{instance, key};
    ++m_sortedCount;
}

void slParticleBufferManager::FitPrototype(slParticleBufferPrototype* face, const maMatrix4x4& instanceWorld,
                                           const maMatrix4x4& worldToView, const maMatrix4x4& viewToWorld, float tanX,
                                           float tanY, float nearDistance)
{
    float box[6];
    face->GetCurrentBoundingBox(box);
    // The box only grows here, which keeps the fitted size from shrinking when the particles draw
    // together.
    float* acc = face->accumulatedBox;
    for (int a = 0; a < 3; ++a)
    {
        acc[a] = std::min(acc[a], box[a]);
        acc[3 + a] = std::max(acc[3 + a], box[3 + a]);
    }
    // Instance space to view space.
    maMatrix4x4 m;
    maMatrix4x4_Multiply(&m, worldToView, instanceWorld);
    // The instance's origin in view space, the reference point for the results below.
    const maVector3D o(m.m[3][0], m.m[3][1], m.m[3][2]);
    maVector3D corners[8];
    maVector3D lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    maVector3D hi(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    for (int k = 0; k < 8; ++k)
    {
        // The bits of k choose the maximum or minimum per axis: k = 5 takes maximum x, minimum y
        // and maximum z.
        const maVector3D p((k & 1) != 0 ? acc[3] : acc[0], (k & 2) != 0 ? acc[4] : acc[1], (k & 4) != 0 ? acc[5] : acc[2]);
        maMatrix4x4_TransformPoint(&corners[k], m, p);
        lo = maVector3D(std::min(lo.x, corners[k].x), std::min(lo.y, corners[k].y), std::min(lo.z, corners[k].z));
        hi = maVector3D(std::max(hi.x, corners[k].x), std::max(hi.y, corners[k].y), std::max(hi.z, corners[k].z));
    }
    const maVector3D c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    // Back off from the box's front until every corner lies within the main view's extents.
    float z = lo.z - nearDistance;
    for (const maVector3D& p : corners)
        z = std::min({z, p.z - std::fabs(p.x - c.x) / tanX, p.z - std::fabs(p.y - c.y) / tanY});
    // The distance from the fitted eye to the box's middle plane; at w = 6 and tanX = 0.5 the half
    // width there is 3.
    const float w = c.z - z;
    const float hx = w * tanX;
    const float hy = w * tanY;
    // The offset from the fitted eye to the instance's origin, placed before the main camera.
    // Drawn there, the instance's origin appears to the main camera as it would to the fitted eye.
    maMatrix4x4_TransformPoint(&face->cameraPoint, viewToWorld, maVector3D(o.x - c.x, o.y - c.y, o.z - z));
    const float xs[4] = {c.x + hx, c.x - hx, c.x + hx, c.x - hx};
    const float ys[4] = {c.y + hy, c.y + hy, c.y - hy, c.y - hy};
    for (int i = 0; i < 4; ++i)
        maMatrix4x4_TransformVector(&face->corners[i], viewToWorld, maVector3D(xs[i] - o.x, ys[i] - o.y, c.z - o.z));
    face->depthOffset = -w;
    // Marks the prototype as still waiting, so that Update can give it a buffer this frame.
    face->assignedBuffer = nullptr;
}

void slParticleBufferManager::Update(pmViewport* mainViewport)
{
    m_sortedCount = 0;
    if (mainViewport == nullptr)
    {
        // Nothing to fit against: no buffers this frame.
        for (slParticleBufferInstance* instance : m_registered)
            if (slParticleBufferPrototype* face = instance->GetBufferPrototype())
                face->assignedBuffer = nullptr;
        return;
    }
    const maMatrix4x4& view = pmViewport_GetViewMatrix(mainViewport);
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(mainViewport);
    const maProjection& projection = pmViewport_GetProjectionParams(mainViewport);
    // The tangent of the half angle of view, assuming a symmetric projection: right 0.05 at near
    // 0.1 gives 0.5.
    const float tanX = projection.right / projection.near;
    const float tanY = projection.top / projection.near;

    for (slParticleBufferInstance* instance : m_registered)
    {
        slParticleBufferPrototype* face = instance->GetBufferPrototype();
        if (face == nullptr || !face->HasCurrentInstance())
            continue;
        const maMatrix4x4& world = instance->GetBufferWorldTransform();
        // Instances can share a prototype; the first one met in a frame fits it, and the others
        // reuse that result.
        if (face->frameStamp != m_frame)
        {
            FitPrototype(face, world, view, camera, tanX, tanY, projection.near);
            face->frameStamp = m_frame;
        }
        maVector3D position;
        maMatrix4x4_TransformPoint(&position, view, maVector3D(world.m[3][0], world.m[3][1], world.m[3][2]));
        // Equals w minus the instance's view depth. With w = 6, depths of 10 and 20 give -4 and
        // -14, so the nearer instance sorts first.
        Insert(instance, -(face->depthOffset + position.z));
    }

    const int32_t buffers = m_scheme != nullptr ? m_scheme->GetBufferCount() : 0;
    int32_t next = 0;
    for (int32_t i = 0; i < m_sortedCount && next < buffers; ++i)
    {
        slParticleBufferPrototype* face = m_sorted[size_t(i)].instance->GetBufferPrototype();
        // A nearer instance has already brought this prototype a buffer; sharing it leaves the
        // remaining buffers to other prototypes.
        if (face->assignedBuffer != nullptr)
            continue;
        slParticleBuffer* buffer = m_scheme->GetBuffer(next++);
        buffer->AcquireRenderTargets();
        if (pmViewport* target = buffer->GetViewport())
        {
            // cameraPoint was computed relative to the main camera, so the buffer has to be drawn
            // with the same camera and projection.
            pmViewport_SetCameraMatrix(target, camera);
            pmViewport_SetProjection(target, projection);
        }
        // Must precede the rendering, because BeginBufferRender finds its viewport through this
        // pointer.
        face->assignedBuffer = buffer;
        face->RenderIntoBuffer();
    }
    ++m_frame;
}

void slParticleBufferManager::ReleaseRenderTargets()
{
    if (m_scheme == nullptr)
        return;
    // Covers all buffers of the scheme, used this frame or not; those without textures are simply
    // passed over.
    for (int32_t i = 0; i < m_scheme->GetBufferCount(); ++i)
        m_scheme->GetBuffer(i)->ReleaseRenderTargets();
}
