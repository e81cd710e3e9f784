/*
 * Picks the planes that get a shadow this frame, draws their light-space depth into regions of one
 * shared atlas, and casts those regions onto a ground map. ChooseCasters turns the casters into
 * candidates, sorts them by screen size and assigns records; Update then draws the records, and
 * RenderGroundShadows reads the finished atlas, so it has to follow Update. The pool targets are
 * taken separately: AcquireShadowTargets before Update, AcquireRenderTargets before
 * RenderGroundShadows. Candidates and ground casters refer to records by index, and a negative
 * index means no buffer.
 */
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_WriteIterators.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// The buffers hold the light-space depth in red (the depth shader's output).
constexpr pmTextureFormat k_shadowColourFormat = 18;  // R32F
constexpr pmTextureFormat k_shadowDepthFormat = 21;   // D24S8
// Running failure counts handed to the repeated-message log calls. They belong to the file, not to
// a manager, so they carry on when a manager is made anew.
int32_t s_recordTargetHeld = 0;
int32_t s_recordTargetFailed = 0;
int32_t s_depthTargetFailed = 0;
int32_t s_groundTargetFailed = 0;

// Builds a request for a single target, either colour or depth. Slots 0 to 3 are the colour
// targets and slot 4 the depth target, the same order in which the acquired set returns its
// textures.
pmRenderTargetRequest ShadowRequest(uint32_t width, uint32_t height, bool depth)
{
    pmRenderTargetRequest request = {};
    request.params.width = width;
    request.params.height = height;
    request.params.colourCount = depth ? 0 : 1;
    // The zero-filled formats are overwritten, so that unused colour slots say explicitly that
    // they have none.
    for (pmTextureFormat& format : request.params.colourFormats)
        format = pmTextureFormat_None;
    if (!depth)
        request.params.colourFormats[0] = k_shadowColourFormat;
    request.params.depthFormat = depth ? k_shadowDepthFormat : pmTextureFormat_None;
    request.levels[depth ? 4 : 0] = 1;
    return request;
}

// A record's region as texture coordinates of the atlas: offset and scale, and the least and most
// coordinates whose filter stays inside it (half a texel in from its edges).
void AtlasRegion(const gfxSwarmPlaneShadow& record, uint32_t width, uint32_t height, float region[4], float edges[4])
{
    // At least 1, so that an atlas without a size cannot divide by zero.
    const float w = float(std::max(width, 1u)), h = float(std::max(height, 1u));
    // A 256 record at x 1024 in a 1280 wide atlas gets offset 1024 / 1280 = 0.8 and scale 256 /
    // 1280 = 0.2.
    region[0] = float(record.x) / w;
    region[1] = float(record.y) / h;
    region[2] = float(record.width) / w;
    region[3] = float(record.height) / h;
    // For the same record the u range is 1024.5 / 1280 to 1279.5 / 1280: the centres of its first
    // and last texels, where bilinear filtering gives a neighbour no weight.
    edges[0] = (float(record.x) + 0.5f) / w;
    edges[1] = (float(record.y) + 0.5f) / h;
    edges[2] = (float(record.x + record.width) - 0.5f) / w;
    edges[3] = (float(record.y + record.height) - 0.5f) / h;
}

// Compares component by component, so signs count: q and -q are the same rotation but do not match
// here.
bool CloseAttitudes(const maQuaternion& a, const maQuaternion& b, float tolerance)
{
    return std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance &&
           std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
}  // namespace

// Builds an orthographic view along the light around a sphere and returns the matrix from world
// positions to texture coordinates 0..1 plus depth. The light direction must have unit length,
// since it is scaled by the radius to place the eye, and the radius must be above zero, since it
// is the view's half width.
maMatrix4x4 gfxSwarmPlaneShadow_LightView(const maVector3D& lightDirection, const maVector3D& centre, float radius,
                                          maMatrix4x4* worldToView, maMatrix4x4* projection)
{
    using namespace maVectorOps;
    maMatrix4x4 camera;
    // The eye stands one radius before the centre, so the sphere fills the depth range from 0 to 2
    // x radius exactly.
    maMatrix4x4_MakeOrientation(&camera, Sub(centre, Mul(lightDirection, radius)), lightDirection,
                                maVector3D(0.0f, 1.0f, 0.0f));
    // This inverse holds because the camera matrix has unit axes and no scale.
    maMatrix4x4_InvertOrthonormal(worldToView, camera);
    maProjection ortho = {maProjectionKind_Orthographic, -radius, radius, -radius, radius, 0.0f, 2.0f * radius};
    maProjection_ToMatrix(projection, ortho);
    // Maps clip space to texture space: x -1..1 becomes 0..1, and y is turned over, so that y = 1
    // lands at 0, the top row. Depth passes unchanged.
    maMatrix4x4 bias = maMatrix4x4_Identity;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    maMatrix4x4 viewProjection, result;
    // The right-hand matrix applies first: world to view, then projection, then the bias.
    maMatrix4x4_Multiply(&viewProjection, *projection, *worldToView);
    maMatrix4x4_Multiply(&result, bias, viewProjection);
    return result;
}

// Gives the first record a 1024 square at the left and stacks the rest in columns of small squares
// to its right. ChooseCasters hands out records largest plane first, so the large square goes to
// the plane that looks biggest.
void gfxSwarmPlaneShadow_AtlasLayout(std::vector<gfxSwarmPlaneShadow>* records, bool frontEndQuality,
                                     uint32_t* width, uint32_t* height)
{
    constexpr uint32_t large = 1024;
    const uint32_t small = frontEndQuality ? 512u : 256u;
    const uint32_t perColumn = large / small;
    // Counts at least four records, so the atlas keeps one size for zero to four of them. In game
    // that is three 256 squares in one column, 1280 x 1024; in the front end three 512 squares in
    // two columns, 2048 x 1024.
    const uint32_t smallCount = uint32_t(std::max<size_t>(records->size(), 4) - 1);
    const uint32_t columns = (smallCount + perColumn - 1) / perColumn;
    for (size_t i = 0; i < records->size(); ++i)
    {
        gfxSwarmPlaneShadow& record = (*records)[i];
        // Wraps round for record 0, which does not use it. In game, record 6 has slot 5, so it
        // sits in column 1, row 1, at (1280, 256).
        const uint32_t slot = uint32_t(i) - 1;
        record.x = i == 0 ? 0 : large + (slot / perColumn) * small;
        record.y = i == 0 ? 0 : (slot % perColumn) * small;
        record.width = record.height = i == 0 ? large : small;
    }
    *width = large + columns * small;
    *height = large;
}

// Lists the targets the manager will ask the pool for. Sizes and formats have to stay in step with
// the requests made in AcquireShadowTargets, BeginAtlas and AcquireRenderTargets.
void gfxSwarmPlaneShadow_DescribeTargetPool(std::vector<pmRenderTargetPoolEntry>* entries, bool frontEndQuality)
{
    // Four records stand for every count up to four, which share one atlas size.
    std::vector<gfxSwarmPlaneShadow> records(4);
    uint32_t width = 0, height = 0;
    gfxSwarmPlaneShadow_AtlasLayout(&records, frontEndQuality, &width, &height);
    entries->push_back({width, height, 1, k_shadowColourFormat, 0});
    entries->push_back({width, height, 1, k_shadowDepthFormat, 0});
    // The front end has no ground map: Setup makes no viewport for it there.
    if (!frontEndQuality)
        entries->push_back(
            {gfxSwarmPlaneShadow_GroundMapSize, gfxSwarmPlaneShadow_GroundMapSize, 1, k_shadowColourFormat, 0});
}

// Fits one square light view around the circles of all the ground casters, so that a single map
// holds every shadow of the frame.
maMatrix4x4 gfxSwarmPlaneShadow_GroundView(const maVector3D& lightDirection,
                                           const std::vector<gfxSwarmPlaneShadowManager::GroundCaster>& casters)
{
    using namespace maVectorOps;
    // Without casters the bounds below would stay at their inverted start values.
    if (casters.empty())
        return maMatrix4x4_Identity;
    // The sun's axes across the light, as the shadow buffers' light views take them.
    maMatrix4x4 axes;
    // Uses the same up vector as the light view built at the end, so bounds measured on these axes
    // are valid in that view.
    maMatrix4x4_MakeOrientation(&axes, maVector3D(0.0f, 0.0f, 0.0f), lightDirection, maVector3D(0.0f, 1.0f, 0.0f));
    const maVector3D right = maMatrix4x4_GetAxis(axes, 0), up = maMatrix4x4_GetAxis(axes, 1);
    // Starts inverted, so the first caster sets both ends.
    float lo[2] = {3.4028235e38f, 3.4028235e38f}, hi[2] = {-3.4028235e38f, -3.4028235e38f};
    maVector3D centre(0.0f, 0.0f, 0.0f);
    for (const gfxSwarmPlaneShadowManager::GroundCaster& caster : casters)
    {
        // Positions across the light; the distance along it does not change where a shadow falls
        // in the map.
        const float at[2] = {Dot(caster.position, right), Dot(caster.position, up)};
        for (int axis = 0; axis < 2; ++axis)
        {
            lo[axis] = std::min(lo[axis], at[axis] - caster.radius);
            hi[axis] = std::max(hi[axis], at[axis] + caster.radius);
        }
        // Adds up to the mean position, of which only the part along the light is used.
        centre = Add(centre, Mul(caster.position, 1.0f / float(casters.size())));
    }
    // A square view around the bounds' middle, along the light through the casters' centre.
    const float half = std::max(0.5f * std::max(hi[0] - lo[0], hi[1] - lo[1]), 1.0f);
    const float alongCentre = Dot(centre, lightDirection);
    // Rebuilds a world position from its three parts. Casters of radius 5 at -10 and 30 on the
    // right axis give bounds -15 to 35, so a middle of 10 and, if the up axis spans less, a half
    // width of 25.
    const maVector3D middle =
        Add(Add(Mul(right, 0.5f * (lo[0] + hi[0])), Mul(up, 0.5f * (lo[1] + hi[1]))), Mul(lightDirection, alongCentre));
    maMatrix4x4 worldToView, projection;
    return gfxSwarmPlaneShadow_LightView(lightDirection, middle, half, &worldToView, &projection);
}

// Creates the records and viewports but takes no pool targets: until AcquireShadowTargets
// succeeds, the records have no buffer and draw nothing.
gfxSwarmPlaneShadowManager::gfxSwarmPlaneShadowManager(int32_t shadows, int32_t candidateCapacity,
                                                       int32_t frontEndQuality, bool selfShadows)
    : m_selfShadows(selfShadows)
{
    Setup(shadows, candidateCapacity, frontEndQuality != 0);
    // A manager without self-shadows holds no device resources, so it needs no word of a lost
    // device.
    if (m_selfShadows)
    {
        pmRenderControl_AddDeviceResetCallback(OnDeviceReset, this);
        pmRenderControl_AddDeviceLostCallback(OnDeviceLost, this);
        m_callbacks = true;
    }
}

// The callbacks go first, so that a device event cannot reach a manager that is being taken apart.
// The two shaders are freed here and not in DestroyRecords, because they outlast a new Setup.
gfxSwarmPlaneShadowManager::~gfxSwarmPlaneShadowManager()
{
    if (m_callbacks)
    {
        pmRenderControl_RemoveDeviceResetCallback(OnDeviceReset);
        pmRenderControl_RemoveDeviceLostCallback(OnDeviceLost);
    }
    DestroyRecords();
    if (m_weaponShader != nullptr)
        pmShader_Destroy(m_weaponShader);
    if (m_copyShader != nullptr)
        pmShader_Destroy(m_copyShader);
}

// Gives back both the atlas and the ground map, since render targets do not survive the loss of
// the device.
void gfxSwarmPlaneShadowManager::OnDeviceLost(void* user)
{
    auto* manager = static_cast<gfxSwarmPlaneShadowManager*>(user);
    manager->ReleaseShadowTargets();
    manager->ReleaseRenderTargets();
}

// Takes the atlas again. The ground map is not taken here; it comes back with the next
// AcquireRenderTargets.
void gfxSwarmPlaneShadowManager::OnDeviceReset(pmRenderControl*, uint32_t, uint32_t, void* user)
{
    static_cast<gfxSwarmPlaneShadowManager*>(user)->AcquireShadowTargets();
}

// Each release comes before its viewport is destroyed, because the release still detaches its
// texture from that viewport.
void gfxSwarmPlaneShadowManager::DestroyRecords()
{
    ReleaseShadowTargets();
    if (m_atlasViewport != nullptr)
        pmViewport_Destroy(m_atlasViewport);
    m_atlasViewport = nullptr;
    m_shadows.clear();
    ReleaseRenderTargets();
    if (m_groundViewport != nullptr)
        pmViewport_Destroy(m_groundViewport);
    m_groundViewport = nullptr;
}

// Starts over with new record and candidate counts and can be called again at any time outside a
// draw. Negative counts become 0. The atlas is given up, so AcquireShadowTargets has to follow
// before buffers can be drawn.
void gfxSwarmPlaneShadowManager::Setup(int32_t shadows, int32_t candidateCapacity, bool frontEndQuality)
{
    DestroyRecords();
    m_frontEndQuality = frontEndQuality;
    m_capacity = std::max(0, candidateCapacity);
    m_shadows.assign(size_t(std::max(0, shadows)), gfxSwarmPlaneShadow{});
    gfxSwarmPlaneShadow_AtlasLayout(&m_shadows, frontEndQuality, &m_atlasWidth, &m_atlasHeight);
    if (m_selfShadows && !m_shadows.empty())
    {
        // The viewport is described with a depth format although the request has none: the depth
        // texture is attached separately while the atlas is open.
        pmTargetParameters params = ShadowRequest(m_atlasWidth, m_atlasHeight, false).params;
        params.depthFormat = k_shadowDepthFormat;
        m_atlasViewport = pmViewport_CreateOffscreen(&params);
        // Cleared to 1, the far end of the depth range, so texels that no plane covers hold the
        // farthest depth.
        if (m_atlasViewport != nullptr)
            pmViewport_SetClearColor(m_atlasViewport, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The ground map, in game only.
    if (m_selfShadows && !frontEndQuality)
    {
        const pmTargetParameters params =
            ShadowRequest(gfxSwarmPlaneShadow_GroundMapSize, gfxSwarmPlaneShadow_GroundMapSize, false).params;
        m_groundViewport = pmViewport_CreateOffscreen(&params);
        // White is neutral for the minimum blend of the ground pass: any value drawn over it
        // replaces it.
        if (m_groundViewport != nullptr)
            pmViewport_SetClearColor(m_groundViewport, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    m_candidates.clear();
    m_candidates.reserve(size_t(m_capacity));
    m_inUse = 0;
    m_groundPass = false;
}

// Runs in three steps: tests each caster for a self-shadow and a ground shadow, sorts those that
// passed, then gives them records from the largest down. Returns the number of records in use.
int32_t gfxSwarmPlaneShadowManager::ChooseCasters(const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                                  const gfxSwarmPlaneShadowView& view)
{
    using namespace maVectorOps;
    m_inUse = 0;
    m_candidates.clear();
    m_ground.clear();
    // Holds pointers into the caller's list, one per record. The list must stay unchanged until
    // Update has drawn them.
    m_chosen.assign(m_shadows.size(), nullptr);
    m_groundPass = false;
    // The ground shadows are full up to a sun test fraction of 0.7 and fade out by 1: at 0.85 the
    // factor is 1 - 0.15 / 0.3 = 0.5. Without a hit it stays 0 and no ground shadow is sought.
    m_groundFade = 0.0f;
    if (view.sunTestHit)
        m_groundFade = view.sunTestFraction > 0.7f ? std::clamp(1.0f - (view.sunTestFraction - 0.7f) / 0.3f, 0.0f, 1.0f)
                                                   : 1.0f;
    m_lightDirection = view.lightDirection;
    // A factor of zero or less would break the divisions below, so it counts as 1.
    const float sizeFactor = view.sizeFactor > 0.0f ? view.sizeFactor : 1.0f;
    bool anyGround = false;
    std::vector<const gfxSwarmPlaneShadowCaster*> sources;
    for (const gfxSwarmPlaneShadowCaster& caster : casters)
    {
        gfxSwarmPlaneShadowCandidate candidate;
        candidate.actor = caster.actor;
        candidate.instance = caster.instance;
        const maVector3D toPlane = Sub(caster.position, view.camera);
        const float distance = std::sqrt(Dot(toPlane, toPlane));
        // A plane exactly at the camera is left out, since its size would divide by zero.
        if (distance <= SelfShadowRange && distance > 0.0f)
        {
            // The apparent size: radius 10 at distance 500 with a factor of 0.5 gives 10 / 250 =
            // 0.04.
            const float size = caster.radius / (distance * sizeFactor);
            if (size >= MinSelfScreenSize && (!view.inView || view.inView(caster.position, caster.radius)))
            {
                candidate.selfShadow = 1;
                candidate.screenSize = size;
            }
        }
        if (view.sunTestHit && view.rayCast)
        {
            // Distance from the camera across the light.
            const float along = Dot(toPlane, view.lightDirection);
            // Squared, by Pythagoras: an offset of (30, 40, 0) with light (0, -1, 0) gives 2500 -
            // 1600 = 900, so 30 across. The ground hit lies on this same line along the light, so
            // it cannot be nearer to the camera than that.
            const float across = Dot(toPlane, toPlane) - along * along;
            maVector3D hit;
            // The cheap distance test comes first and saves the ray cast for planes whose shadow
            // must fall out of range.
            if (across <= GroundRange * GroundRange &&
                view.rayCast(caster.position, Add(caster.position, Mul(view.lightDirection, SelfShadowRange)), &hit))
            {
                const maVector3D toHit = Sub(hit, view.camera);
                const float h = std::sqrt(Dot(toHit, toHit));
                if (h <= GroundRange && h > 0.0f)
                {
                    // Measured at the spot where the shadow lands, not at the plane. The value is
                    // only tested here and does not enter screenSize, so it has no say in the
                    // sort.
                    const float size = caster.radius / (h * sizeFactor);
                    if (size >= MinGroundScreenSize && (!view.inView || view.inView(hit, caster.radius)))
                    {
                        candidate.groundShadow = 1;
                        // Falls in a straight line from 1 at GroundFadeStart to 0 at GroundRange.
                        candidate.groundFade =
                            h > GroundFadeStart ? 1.0f - (h - GroundFadeStart) / (GroundRange - GroundFadeStart) : 1.0f;
                        anyGround = true;
                    }
                }
            }
        }
        // The capacity applies in the order of the caster list, before the sort. Candidates and
        // sources grow together, so one index means the same plane in both.
        if ((candidate.selfShadow != 0 || candidate.groundShadow != 0) && m_candidates.size() < size_t(m_capacity))
        {
            m_candidates.push_back(candidate);
            sources.push_back(&caster);
        }
    }
    // Largest first; equal sizes keep their order.
    std::vector<size_t> order(m_candidates.size());
    // Indices are sorted instead of the candidates, so that the sources can be put into the same
    // order afterwards.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_candidates[a].screenSize > m_candidates[b].screenSize;
    });
    std::vector<gfxSwarmPlaneShadowCandidate> sorted;
    std::vector<const gfxSwarmPlaneShadowCaster*> sortedSources;
    sorted.reserve(size_t(m_capacity));
    for (size_t i : order)
    {
        sorted.push_back(m_candidates[i]);
        sortedSources.push_back(sources[i]);
    }
    m_candidates.swap(sorted);
    // Duplicates are reported but kept; FindRecord answers with the first one.
    for (size_t i = 0; i < m_candidates.size(); ++i)
        for (size_t j = i + 1; j < m_candidates.size(); ++j)
            if (m_candidates[i].actor == m_candidates[j].actor && m_candidates[i].instance == m_candidates[j].instance)
                crLog_Error("Duplicate entries in the plane shadow list.\n");
    m_groundPass = view.sunTestHit && anyGround;

    for (size_t i = 0; i < m_candidates.size(); ++i)
    {
        gfxSwarmPlaneShadowCandidate& candidate = m_candidates[i];
        const gfxSwarmPlaneShadowCaster& caster = *sortedSources[i];
        // Looks for a record already given to an equal plane. The light is parallel, so two planes
        // of one type in nearly the same attitude cast the same shadow apart from their position,
        // and one buffer serves both. A caster with broken groups also needs the same groups
        // hidden.
        for (int32_t r = 0; r < m_inUse && candidate.record < 0; ++r)
        {
            const gfxSwarmPlaneShadow& shadow = m_shadows[size_t(r)];
            if (shadow.actor == caster.actor && CloseAttitudes(shadow.orientation, caster.orientation, SameAttitude) &&
                (!caster.hasBrokenGroups || shadow.hiddenGroups == caster.hiddenGroups))
                candidate.record = int16_t(r);
        }
        // Done when a record is shared. When no record is left the index stays negative: the plane
        // gets no buffer, and its ground shadow becomes a circle.
        if (candidate.record >= 0 || m_inUse >= int32_t(m_shadows.size()))
            continue;
        // The record keeps the plane it is drawn from, so later candidates are compared with this
        // plane and not with one another.
        gfxSwarmPlaneShadow& shadow = m_shadows[size_t(m_inUse)];
        shadow.actor = caster.actor;
        shadow.instance = caster.instance;
        shadow.orientation = caster.orientation;
        shadow.position = caster.position;
        shadow.radius = caster.radius;
        shadow.hiddenGroups = caster.hiddenGroups;
        m_chosen[size_t(m_inUse)] = &caster;
        candidate.record = int16_t(m_inUse++);
    }
    // The ground casters, no ground pass in the front end.
    if (m_groundPass && !m_frontEndQuality)
        for (size_t i = 0; i < m_candidates.size(); ++i)
            if (m_candidates[i].groundShadow != 0)
                m_ground.push_back({sortedSources[i]->position, sortedSources[i]->radius, m_candidates[i].groundFade,
                                    m_candidates[i].record});
    // The flag can still be set with nothing to draw: in the front end, or when the planes with a
    // ground shadow were dropped for lack of capacity.
    m_groundPass = m_groundPass && !m_ground.empty();
    return m_inUse;
}

// Takes the ground map from the pool. One still held is given back first, so repeated calls do not
// pile up targets. False in the front end, without a pool or when the pool fails;
// RenderGroundShadows then draws nothing.
bool gfxSwarmPlaneShadowManager::AcquireRenderTargets()
{
    ReleaseRenderTargets();
    if (m_groundViewport == nullptr || !pmRenderTargetPool_Exists())
        return false;
    const pmRenderTargetRequest request =
        ShadowRequest(gfxSwarmPlaneShadow_GroundMapSize, gfxSwarmPlaneShadow_GroundMapSize, false);
    pmRenderTargetSet set = {};
    // A failed request may still have filled some slots, and those textures go back to the pool.
    if (pmRenderTargetPool_Acquire(&set, &request) != 0 || set.textures[0] == nullptr)
    {
        for (pmTexture* texture : set.textures)
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        crLog_WarningRepeated(++s_groundTargetFailed,
                              "gfxSwarmPlaneShadowManager::AcquireRenderTargets failed acquiring render targets.");
        return false;
    }
    m_groundTexture = set.textures[0];
    pmViewport_SetColorTargetTexture(m_groundViewport, 0, m_groundTexture);
    return true;
}

// Does no harm when nothing is held. The drawn flag falls with the map, so DrawDebug cannot show
// an old one.
void gfxSwarmPlaneShadowManager::ReleaseRenderTargets()
{
    m_groundDrawn = false;
    if (m_groundTexture != nullptr)
        pmRenderTargetPool_Release(m_groundTexture);
    m_groundTexture = nullptr;
    // Detached, because the pool may lend the texture to another pass.
    if (m_groundViewport != nullptr)
        pmViewport_SetColorTargetTexture(m_groundViewport, 0, nullptr);
}

// Draws one quad per ground caster into the map, filled from the plane's atlas region or with a
// circle. The atlas must be closed by then, since it is read here as a texture. Returns the number
// of quads.
int32_t gfxSwarmPlaneShadowManager::RenderGroundShadows()
{
    m_groundDrawn = false;
    if (!m_groundPass || m_groundTexture == nullptr || m_groundViewport == nullptr)
        return 0;
    // Tried once only: a shader that failed to load is not loaded and reported again with every
    // frame.
    if (!m_copyShaderTried)
    {
        m_copyShaderTried = true;
        m_copyShader = pmShader_Load("ShadowBufferCopy");
        if (m_copyShader == nullptr)
            crLog_Error("The planes' ground shadow shader ShadowBufferCopy did not load\n");
    }
    if (m_copyShader == nullptr)
        return 0;
    using namespace maVectorOps;
    // Kept in the manager, since it is the transform by which world positions find their place in
    // the map.
    m_worldToGround = gfxSwarmPlaneShadow_GroundView(m_lightDirection, m_ground);
    pmViewport_BeginRender(m_groundViewport, pmClear_All, 1.0f, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    // The darkest shadow wins where two planes' shadows meet.
    pmBlendState_Set(&pmBlendState_Minimum, 0xFFFFFFFFu);
    // Unit square coordinates match the 0..1 range that the ground matrix yields, so its x and y
    // serve directly as quad positions.
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmImmediate2D_SetShader(m_copyShader);
    const pmShaderSymbolId circle = pmShaderSymbols_GetId("g_groundShadowCircle");
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_groundShadowStrength"), gfxSwarmPlaneShadow_GroundStrength);
    const pmShaderSymbolId texture = pmShaderSymbols_GetId("m_pmDiffuseTexture");
    const pmShaderSymbolId regionId = pmShaderSymbols_GetId("g_groundShadowRegion");
    const pmShaderSymbolId clampId = pmShaderSymbols_GetId("g_groundShadowClamp");
    pmTexture* circleTexture = GetCircleTexture();
    const bool circleGood = circleTexture != nullptr && pmTexture_IsGood(circleTexture) != 0;
    int32_t drawn = 0;
    for (const GroundCaster& caster : m_ground)
    {
        // A quad facing the light, centred on the plane, as wide as its buffer's view: the map's
        // texture units per world unit are the length of its x column.
        maVector3D at;
        maMatrix4x4_TransformPoint(&at, m_worldToGround, caster.position);
        const maMatrix4x4& m = m_worldToGround;
        // A map view of half width 25 spans 50 world units, so the column's length is 0.02 and a
        // plane of radius 5 gets a half width of 0.1.
        const float half = caster.radius * std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0]);
        // Null for a negative record and also while no atlas is held; both cases lead to the
        // circle.
        pmTexture* buffer = GetShadowTexture(caster.record);
        // Without a buffer, a soft circle of 0.9 x the radius: the "ShadowCircle" picture (mode 1),
        // or the shader's own circle (mode 2) while the texture has none.
        const float size = buffer != nullptr ? half : 0.9f * half;
        const bool useCircle = buffer == nullptr && circleGood;
        pmShaderSymbolId_SetFloat(circle, buffer != nullptr ? 0.0f : (useCircle ? 1.0f : 2.0f));
        pmShaderSymbolId_SetTexture(texture, buffer != nullptr ? buffer
                                             : useCircle ? circleTexture
                                                             : pmTextureDefaults_GetWhite());
        // A buffer is its region of the atlas, read no nearer its edge than half a texel: the
        // filter never reaches a neighbour's texels.
        float region[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        float edges[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (buffer != nullptr)
            AtlasRegion(GetShadow(caster.record), m_atlasWidth, m_atlasHeight, region, edges);
        pmShaderSymbolId_SetVector4D(regionId, region[0], region[1], region[2], region[3]);
        pmShaderSymbolId_SetVector4D(clampId, edges[0], edges[1], edges[2], edges[3]);
        // The plane's fade times the frame's, rounded to a byte: 0.5 x 0.5 = 0.25 gives 63.75 +
        // 0.5, cut to 64.
        const uint32_t alpha = uint32_t(std::clamp(caster.fade * m_groundFade, 0.0f, 1.0f) * 255.0f + 0.5f);
        pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
        // Without room for the vertices this shadow is skipped and not counted.
        if (it == nullptr)
            continue;
        // The fade travels in the top byte of the vertex colour. The quad's own coordinates run
        // from 0 to 1; the region vector set above says which part of the atlas they stand for.
        pmImmediate2D_WriteRect(&it->at, at.x - size, at.y - size, at.x + size, at.y + size, (alpha << 24) | 0xFFFFFFu,
                                0.0f, 0.0f, 1.0f, 1.0f);
        pmImmediate2D_End();
        ++drawn;
    }
    // Unbound, so that the atlas is not still set as a texture when it is next drawn into.
    pmShaderSymbolId_SetTexture(texture, nullptr);
    pmImmediate2D_SetShader(nullptr);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmViewport_EndRender(m_groundViewport);
    // Set last, so the map counts as drawn only when at least one quad went in.
    m_groundDrawn = drawn > 0;
    return drawn;
}

// Looked up anew for each ground pass and not owned by the manager. It may be missing, and the
// caller has a fallback for that.
pmTexture* gfxSwarmPlaneShadowManager::GetCircleTexture()
{
    return pmTextureDictionary_Find("ShadowCircle");
}

// Shows the first four buffers in use and the ground map as 128 pixel squares on the current
// viewport. Returns the number of squares drawn.
int32_t gfxSwarmPlaneShadowManager::DrawDebug()
{
    if (pmViewportStack_GetTop() == nullptr)
        return 0;
    struct Square
    {
        pmTexture* texture;
        float x, y;
        float u0, v0, u1, v1;
    };
    static constexpr float kPlaces[4][2] = {{128.0f, 128.0f}, {256.0f, 128.0f}, {128.0f, 256.0f}, {256.0f, 256.0f}};
    // Room for four buffers and the ground map; the loop's limit of 4 keeps the count within it.
    Square squares[5];
    int32_t count = 0;
    for (int32_t i = 0; i < m_inUse && i < 4 && i < int32_t(m_shadows.size()); ++i)
        if (pmTexture* buffer = m_shadows[size_t(i)].colourTarget)
        {
            float region[4], edges[4];
            AtlasRegion(m_shadows[size_t(i)], m_atlasWidth, m_atlasHeight, region, edges);
            // AtlasRegion gives offset and scale while the rectangle wants corners, so the far
            // corner is their sum: 0.8 + 0.2 = 1.
            squares[count++] = {buffer,      kPlaces[i][0], kPlaces[i][1],          region[0],
                                region[1],   region[0] + region[2], region[1] + region[3]};
        }
    if (m_groundDrawn && m_groundTexture != nullptr)
        squares[count++] = {m_groundTexture, 384.0f, 128.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    if (count == 0)
        return 0;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmImmediate2D_SetShader(nullptr);
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        pmCommonShaderSymbols_SetDiffuseTexture(squares[i].texture);
        pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
        if (it == nullptr)
            continue;
        pmImmediate2D_WriteRect(&it->at, squares[i].x, squares[i].y, squares[i].x + 128.0f, squares[i].y + 128.0f,
                                0xFFFFFFFFu, squares[i].u0, squares[i].v0, squares[i].u1, squares[i].v1);
        pmImmediate2D_End();
        ++drawn;
    }
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    return drawn;
}

// Takes the one atlas texture that all records share. Returns the number of records that now have
// a buffer, or 0 when nothing was taken.
int32_t gfxSwarmPlaneShadowManager::AcquireShadowTargets()
{
    // Without self-shadows or a pool (no device to draw on) no record takes a target.
    if (!m_selfShadows || !pmRenderTargetPool_Exists() || m_shadows.empty())
        return 0;
    // The held texture has to go back first, or its pointer would be overwritten and the pool
    // would not get it back.
    if (m_atlas != nullptr)
    {
        crLog_ErrorRepeated(++s_recordTargetHeld,
                            "gfxSwarmPlaneShadow::AcquireRenderTargets called when a render target is already acquired. "
                            "Releasing existing acquisition.");
        ReleaseShadowTargets();
    }
    const pmRenderTargetRequest request = ShadowRequest(m_atlasWidth, m_atlasHeight, false);
    pmRenderTargetSet set = {};
    if (pmRenderTargetPool_Acquire(&set, &request) != 0 || set.textures[0] == nullptr)
    {
        for (pmTexture* texture : set.textures)
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        crLog_ErrorRepeated(++s_recordTargetFailed, "gfxSwarmPlaneShadow::AcquireRenderTargets failed acquiring render "
                                                    "targets. Plane shadow texture will be NULL.");
        return 0;
    }
    m_atlas = set.textures[0];
    if (m_atlasViewport != nullptr)
        pmViewport_SetColorTargetTexture(m_atlasViewport, 0, m_atlas);
    // Every record points at the same texture and differs only in its region. The pointer also
    // marks that a record can be drawn; it owns nothing.
    for (gfxSwarmPlaneShadow& shadow : m_shadows)
        shadow.colourTarget = m_atlas;
    return int32_t(m_shadows.size());
}

// The records' pointers are cleared first, then the texture is given back once, through m_atlas.
// Can be called with nothing held.
void gfxSwarmPlaneShadowManager::ReleaseShadowTargets()
{
    for (gfxSwarmPlaneShadow& shadow : m_shadows)
        shadow.colourTarget = nullptr;
    if (m_atlas != nullptr)
        pmRenderTargetPool_Release(m_atlas);
    m_atlas = nullptr;
    if (m_atlasViewport != nullptr)
        pmViewport_SetColorTargetTexture(m_atlasViewport, 0, nullptr);
}

// An index out of range, including the -1 of a plane without a record, gives null.
pmTexture* gfxSwarmPlaneShadowManager::GetShadowTexture(int32_t record) const
{
    return record >= 0 && record < int32_t(m_shadows.size()) ? m_shadows[size_t(record)].colourTarget : nullptr;
}

// Answers from the last ChooseCasters. A negative result covers two cases: the plane was no
// candidate, or it was one and no record was left for it.
int32_t gfxSwarmPlaneShadowManager::FindRecord(const void* actor, int32_t instance) const
{
    for (const gfxSwarmPlaneShadowCandidate& candidate : m_candidates)
        if (candidate.actor == actor && candidate.instance == instance)
            return candidate.record;
    return -1;
}

// Chooses the frame's casters and draws their buffers. Returns the number drawn, which can be
// lower than the number of records in use.
int32_t gfxSwarmPlaneShadowManager::Update(const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                           const gfxSwarmPlaneShadowView& view)
{
    if (!m_selfShadows)
        return 0;
    ChooseCasters(casters, view);
    int32_t drawn = 0;
    bool open = false;
    for (int32_t r = 0; r < m_inUse; ++r)
    {
        const gfxSwarmPlaneShadowCaster* caster = m_chosen[size_t(r)];
        // A caster without a plane or instance keeps its record, but nothing is drawn for it.
        if (caster == nullptr || caster->plane == nullptr || caster->planeInstance == nullptr)
            continue;
        // One bind and one clear of the atlas for all the records drawn.
        if (!open && !(open = BeginAtlas()))
            break;
        if (DrawShadow(r, *caster->plane, *caster->planeInstance, view.lightDirection))
            ++drawn;
    }
    // Closed only if it was opened, which does not happen when no record could be drawn.
    if (open)
        EndAtlas();
    return drawn;
}

// Opens the atlas for drawing: borrows a depth target, attaches it and clears the whole surface.
// Must be paired with EndAtlas, which returns the depth target.
bool gfxSwarmPlaneShadowManager::BeginAtlas()
{
    if (m_atlas == nullptr || m_atlasViewport == nullptr)
        return false;
    const pmRenderTargetRequest depthRequest = ShadowRequest(m_atlasWidth, m_atlasHeight, true);
    pmRenderTargetSet depth = {};
    // A failure here is logged and does not stop the drawing; the depth texture is then whatever
    // the slot holds, possibly null.
    if (pmRenderTargetPool_Acquire(&depth, &depthRequest) != 0 || depth.textures[4] == nullptr)
        crLog_WarningRepeated(++s_depthTargetFailed,
                              "gfxSwarmPlaneShadowManager::AcquireRenderTargets failed acquiring depth render targets.");
    // Only slot 4 is used, so colour textures the pool may have returned go straight back.
    for (int32_t i = 0; i < 4; ++i)
        if (depth.textures[i] != nullptr)
            pmRenderTargetPool_Release(depth.textures[i]);
    m_atlasDepth = depth.textures[4];
    pmViewport_SetDepthStencilTargetTexture(m_atlasViewport, m_atlasDepth);
    // Set before the clear: the last record drawn left the viewport on its own region, and the
    // clear has to reach the whole atlas.
    const pmViewportRect whole = {0, 0, int32_t(m_atlasWidth), int32_t(m_atlasHeight), 0.0f, 1.0f};
    pmViewport_SetViewportRect(m_atlasViewport, &whole);
    pmViewport_BeginRender(m_atlasViewport, pmClear_All, 1.0f, 0);
    // Tells DrawShadow that it is running within a shared pass.
    m_atlasOpen = true;
    return true;
}

// Does nothing when the atlas is not open. The depth texture is detached before it goes back to
// the pool, so the viewport does not hold on to it.
void gfxSwarmPlaneShadowManager::EndAtlas()
{
    if (!m_atlasOpen)
        return;
    m_atlasOpen = false;
    // The whole atlas again for whoever binds it next.
    pmTarget* target = pmViewport_GetTarget(m_atlasViewport);
    pmTarget_SetScissorRect(target, nullptr);
    pmTarget_SetViewportRect(target, nullptr);
    pmViewport_EndRender(m_atlasViewport);
    pmViewport_SetDepthStencilTargetTexture(m_atlasViewport, nullptr);
    if (m_atlasDepth != nullptr)
        pmRenderTargetPool_Release(m_atlasDepth);
    m_atlasDepth = nullptr;
}

// Draws one plane's depth into its record's region and stores the matrices for reading it. False,
// with nothing drawn, for a bad index, a record without a buffer, a plane without levels or an
// instance without render state.
bool gfxSwarmPlaneShadowManager::DrawShadow(int32_t record, gfxSwarmActorPlane& plane, gfxSwarmPlaneInstance& instance,
                                            const maVector3D& lightDirection)
{
    if (record < 0 || record >= int32_t(m_shadows.size()))
        return false;
    gfxSwarmPlaneShadow& shadow = m_shadows[size_t(record)];
    if (shadow.colourTarget == nullptr || m_atlasViewport == nullptr || plane.GetLODs() == nullptr ||
        !instance.HasRenderState())
        return false;
    // Alone (not within the update), the draw binds and clears the atlas itself.
    const bool alone = !m_atlasOpen;
    if (alone && !BeginAtlas())
        return false;
    plane.ResolveModels();
    // A zero radius would give the light view no width, so it counts as 1.
    const float radius = shadow.radius > 0.0f ? shadow.radius : 1.0f;
    maMatrix4x4 worldToView, projection;
    // Kept for each record: this matrix takes world positions, and localToShadow the model
    // positions of the very plane drawn.
    shadow.worldToShadow =
        gfxSwarmPlaneShadow_LightView(lightDirection, shadow.position, radius, &worldToView, &projection);
    // The same scaled transform goes into localToShadow and onto the matrix stack, so what is
    // stored matches what is drawn.
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, instance.GetModelScale());
    maMatrix4x4_Multiply(&shadow.localToShadow, shadow.worldToShadow, scaled);

    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 3.0f, 0.01f);
    maMatrix4x4 camera;
    // The viewport takes the camera's placement in the world, which is the inverse of the view
    // matrix.
    maMatrix4x4_InvertOrthonormal(&camera, worldToView);
    pmViewport_SetCameraMatrix(m_atlasViewport, camera);
    pmViewport_SetProjectionMatrix(m_atlasViewport, projection);
    // The record's region: the viewport maps the light's view onto it, the scissor keeps every
    // fragment inside it.
    const pmViewportRect region = {int32_t(shadow.x), int32_t(shadow.y), int32_t(shadow.width), int32_t(shadow.height),
                                   0.0f, 1.0f};
    pmViewport_SetViewportRect(m_atlasViewport, &region);
    const pmTargetScissorRect scissor = {region.x, region.y, region.width, region.height};
    pmTarget_SetScissorRect(pmViewport_GetTarget(m_atlasViewport), &scissor);

    // Fixed, whatever the plane's distance: level 1 when it has a model, otherwise level 3.
    const int32_t level = plane.HasLODModel(1) ? 1 : 3;
    // The draw's level for the buffer; the scene's choice is made again by the opaque pass.
    const int32_t previousLevel = instance.currentLod;
    instance.currentLod = level;
    // Both faces: the buffer is seen from any side of the plane.
    static const pmRasteriserState s_cullNoneScissor = [] {
        pmRasteriserState state = pmRasteriserState_CullNone;
        // The scissor rectangle set above has no effect unless the rasteriser state enables it.
        state.scissorEnable = 1;
        return state;
    }();
    pmRasteriserState_Set(&s_cullNoneScissor);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmMatrixStack_PushSetMatrix(&scaled);
    gfxSwarmPlane_DrawLevelDepth(plane, instance, level);
    pmMatrixStack_PopMatrix();
    // Put back, so that the shadow's level does not stay behind as the instance's level.
    instance.currentLod = previousLevel;
    // The weapons under the plane cast with it (their transforms are in the world).
    if (!m_weaponShaderTried)
    {
        // As with the ground shader, one attempt is made, so a failure is reported once.
        m_weaponShaderTried = true;
        m_weaponShader = pmShader_Load("ShadowBuffer");
        if (m_weaponShader == nullptr)
            crLog_Error("The plane shadow buffers' weapon shader ShadowBuffer did not load\n");
    }
    if (m_weaponShader != nullptr)
        gfxSwarmPlane_DrawAttachedWeapons(instance, m_weaponShader);

    // Turns the scissor test off again, so that later draws are not cut to this region.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Within Update the atlas stays open for the next record, and Update closes it.
    if (alone)
        EndAtlas();
    return true;
}
