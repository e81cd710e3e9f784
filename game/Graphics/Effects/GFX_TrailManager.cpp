/*
 * Lays, ages and draws ribbon trails. A trail is a ring of points behind a moving head:
 * CreateTrail takes a record from the pool, the update ages its points and adds one when the head
 * has moved far enough, and a record left without points goes back. BuildVertexBuffer then shares
 * the pool among jobs, each writing triangle strips into its own section of a locked vertex
 * buffer, and Render waits for them, unlocks, draws and changes buffers. The jobs read the pool
 * and Attributes in place, so neither may change between a build and the wait for it.
 */
#include "Graphics/Effects/GFX_TrailManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Core/CO_TimeManager.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

namespace
{
// The reference permutation, read twice over.
constexpr uint8_t kTrailNoisePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask replaces a second copy of the table: an index of 256 reads entry 0, so sums of hashes
// and cell numbers cannot run off the end.
inline int32_t TrailPerm(int32_t i)
{
    return kTrailNoisePermutation[i & 255];
}

// Runs from 0 to 1 with zero slope at both ends, so neighbouring noise cells meet without a
// crease; 0.5 gives 0.125 x 4 = 0.5.
inline float TrailFade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float TrailLerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The low four bits pick a gradient direction, and the result is its dot product with (x, y, z)
// without storing any vector: hash 0 gives x + y, hash 5 gives -x + z.
inline float TrailGrad(int32_t hash, float x, float y, float z)
{
    const int32_t h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Never negative, so the texture coordinate summed from these terms only moves forward before it
// wraps. The pattern changes fastest with height: a noise cell spans 10 units in y, 200 in x and
// about 300 in z.
float TrailNoiseTerm(const float* p)
{
    return 1.4f * std::fabs(gfxTrail_Noise(0.005f * p[0], 0.1f * p[1], 0.0033333334f * p[2]));
}

inline float TrailFrac(float value)
{
    return std::fmod(value, 1.0f);
}

// Job parameter words: inputs, outputs, scalars.
constexpr uint32_t kTrailJobAttributes = Job_InputWord + 0;
constexpr uint32_t kTrailJobRecords = Job_InputWord + 1;
constexpr uint32_t kTrailJobCamera = Job_InputWord + 2;
constexpr uint32_t kTrailJobCount = Job_OutputWord + 0;
constexpr uint32_t kTrailJobSection = Job_OutputWord + 1;
constexpr uint32_t kTrailJobSectionBytes = Job_ScalarWord + 0;
constexpr uint32_t kTrailJobAttributeCount = Job_ScalarWord + 1;

// Reads the words that BuildVertexBuffer sets, so the two must agree on each position and type. A
// job writes nothing but its own count and section, which is why the jobs need no lock between
// them.
void GFX_BuildTrailVertexBufferJob(const JobKernelArgs* args)
{
    int32_t* count = static_cast<int32_t*>(args->GetPointer(kTrailJobCount));
    const int32_t capacity = int32_t(args->GetWord(kTrailJobSectionBytes) / sizeof(gfxTrailVertex));
    *count = gfxTrail_BuildVertices(static_cast<const gfxTrailAttributes*>(args->GetPointer(kTrailJobAttributes)),
                                    args->GetInt(kTrailJobAttributeCount),
                                    static_cast<const gfxTrail*>(args->GetPointer(kTrailJobRecords)),
                                    gfxTrail_TrailsPerJob, static_cast<const float*>(args->GetPointer(kTrailJobCamera)),
                                    static_cast<gfxTrailVertex*>(args->GetPointer(kTrailJobSection)), capacity);
}

// Set while the manager is the level's own (no database object).
bool s_trailManagerOwned = false;

const JobType kTrailJobType = {GFX_BuildTrailVertexBufferJob, "GFX_BuildTrailVertexBufferJob"};

// Writes one vertex when there is room.
struct TrailWriter
{
    gfxTrailVertex* out;
    int32_t capacity;
    int32_t count = 0;

    void Put(const float* p, const uint8_t* colour, float u, float v)
    {
        // A backstop: gfxTrail_BuildVertices checks the room for a whole record before it starts
        // one.
        if (count >= capacity)
            return;
        gfxTrailVertex& vertex = out[count++];
        std::memcpy(vertex.position, p, sizeof(vertex.position));
        std::memcpy(vertex.colour, colour, sizeof(vertex.colour));
        vertex.u = u;
        vertex.v = v;
    }
    // Called with sign -1 and then 1 to make the two edges of the ribbon, which puts them twice
    // the length of s apart.
    void PutOffset(const float* p, const float* s, float sign, const uint8_t* colour, float u, float v)
    {
        const float q[3] = {p[0] + sign * s[0], p[1] + sign * s[1], p[2] + sign * s[2]};
        Put(q, colour, u, v);
    }
};
} // namespace

// Gradient noise: hashes the eight corners of the cell around the point, takes each corner's
// gradient at the offset from it and blends the results along x, then y, then z. At whole-number
// coordinates it is 0, and it repeats every 256 cells on each axis.
float gfxTrail_Noise(float x, float y, float z)
{
    // Floor rather than a plain cast, which rounds towards zero: -0.25 has to fall in cell -1 (255
    // after the mask) with a fraction of 0.75.
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int32_t X = int32_t(fx) & 255, Y = int32_t(fy) & 255, Z = int32_t(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = TrailFade(x), v = TrailFade(y), w = TrailFade(z);
    // A and B hash the cell's near and far x sides, the second letter adds the near or far y side,
    // and the + 1 in the blend below picks the far z side.
    const int32_t A = TrailPerm(X) + Y, AA = TrailPerm(A) + Z, AB = TrailPerm(A + 1) + Z;
    const int32_t B = TrailPerm(X + 1) + Y, BA = TrailPerm(B) + Z, BB = TrailPerm(B + 1) + Z;
    return TrailLerp(
        w,
        TrailLerp(v, TrailLerp(u, TrailGrad(TrailPerm(AA), x, y, z), TrailGrad(TrailPerm(BA), x - 1, y, z)),
                  TrailLerp(u, TrailGrad(TrailPerm(AB), x, y - 1, z), TrailGrad(TrailPerm(BB), x - 1, y - 1, z))),
        TrailLerp(v,
                  TrailLerp(u, TrailGrad(TrailPerm(AA + 1), x, y, z - 1), TrailGrad(TrailPerm(BA + 1), x - 1, y, z - 1)),
                  TrailLerp(u, TrailGrad(TrailPerm(AB + 1), x, y - 1, z - 1),
                            TrailGrad(TrailPerm(BB + 1), x - 1, y - 1, z - 1))));
}

// ---- Trail ----

void gfxTrail::SetPosition(float x, float y, float z)
{
    // Row 3 is the translation, so an orientation held in the other rows is kept.
    headTransform.m[3][0] = x;
    headTransform.m[3][1] = y;
    headTransform.m[3][2] = z;
    headTransform.m[3][3] = 1.0f;
}

void gfxTrail::SetVelocity(float x, float y, float z)
{
    velocity[0] = x;
    velocity[1] = y;
    velocity[2] = z;
}

void gfxTrail::SetAcceleration(float x, float y, float z)
{
    acceleration[0] = x;
    acceleration[1] = y;
    acceleration[2] = z;
}

void gfxTrail::AddPoint(const float* p, float life)
{
    int32_t slot;
    if (pointCount < gfxTrail_MaxPoints)
        slot = (ringStart + pointCount++) % gfxTrail_MaxPoints;
    else
    {
        // In a full ring the slot after the newest point is the oldest one. Overwriting it and
        // moving the start on by one keeps the points in order from oldest to newest.
        slot = ringStart;
        ringStart = (ringStart + 1) % gfxTrail_MaxPoints;
    }
    std::memcpy(points[slot], p, sizeof(points[slot]));
    lives[slot] = life;
}

void gfxTrail::Update(const gfxTrailAttributes& attributes, float dt)
{
    if (attributes.FiniteLife)
    {
        age += dt;
        if (age >= attributes.LifeTime)
            finished = 1;
    }
    if (attributes.UpdatePosition)
    {
        // Worked out from the start each time rather than summed step by step, so rounding does
        // not build up: start 0, velocity 10, acceleration -2 and age 3 give 30 - 9 = 21.
        const float half = 0.5f * age * age;
        SetPosition(startPosition[0] + velocity[0] * age + acceleration[0] * half,
                    startPosition[1] + velocity[1] * age + acceleration[1] * half,
                    startPosition[2] + velocity[2] * age + acceleration[2] * half);
    }
    // The newest point as it stood before the ageing.
    const int32_t newestSlot = pointCount > 0 ? (ringStart + pointCount - 1) % gfxTrail_MaxPoints : ringStart;
    float newest[3];
    // Taken before the loop because expiry changes ringStart and pointCount; if the last point
    // runs out in this step, the head is still measured against it.
    std::memcpy(newest, points[newestSlot], sizeof(newest));

    // The loop lowers pointCount as it goes, so the number of points to visit is fixed first.
    const int32_t present = pointCount;
    int32_t slot = ringStart;
    for (int32_t k = 0; k < present; ++k, slot = (slot + 1) % gfxTrail_MaxPoints)
    {
        lives[slot] -= dt;
        if (lives[slot] <= 0.0f)
        {
            // Drops the front of the ring whichever slot ran out. That fits because points given
            // the same LingerTime and aged together run out oldest first.
            ringStart = (ringStart + 1) % gfxTrail_MaxPoints;
            --pointCount;
        }
    }
    // A finished trail gains no points; those it has run out, and UpdateTrails then takes the
    // record back.
    if (finished)
        return;
    const float* head = headTransform.m[3];
    const float dx = head[0] - newest[0], dy = head[1] - newest[1], dz = head[2] - newest[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 > attributes.SegmentLengthSqr)
    {
        // 25 times the squared length is 5 times the length. With a segment length of 10, a move
        // of 12 adds a point, while a move of 50 or more counts as a jump and drops the whole
        // trail instead of stretching a ribbon across the gap.
        if (d2 >= 25.0f * attributes.SegmentLengthSqr)
        {
            finished = 1;
            ringStart = 0;
            pointCount = 0;
        }
        else
            AddPoint(head, attributes.LingerTime);
    }
}

// ---- Vertex build ----

int32_t gfxTrail_BuildVertices(const gfxTrailAttributes* attributes, int32_t attributeCount, const gfxTrail* trails,
                               int32_t trailCount, const float* camera, gfxTrailVertex* out, int32_t capacity)
{
    TrailWriter writer{out, capacity};
    // All trails of a section share one strip, so each one after the first has to be bridged from
    // the one before. Skipped records leave this set, which guarantees that a bridge has a last
    // vertex to start from.
    bool first = true;
    const uint8_t clear[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < trailCount; ++i)
    {
        const gfxTrail& trail = trails[i];
        const int32_t c = trail.pointCount;
        // The jobs walk fixed stretches of the pool, free records included; a record that was
        // given back has no points and is passed over here.
        if (c <= 1 || trail.attributesIndex < 0 || trail.attributesIndex >= attributeCount)
            continue;
        // A record needs 2 + 2c vertices, 2 more when joined; a section never runs short, but a
        // record that would not fit whole is left out rather than cut.
        if (writer.count + 2 * c + 2 + (first ? 0 : 2) > capacity)
            break;
        const gfxTrailAttributes& a = attributes[trail.attributesIndex];
        // Index c stands for the head, so the ribbon reaches the moving end even between two added
        // points.
        auto point = [&](int32_t k) -> const float* { return k < c ? trail.GetPoint(k) : trail.headTransform.m[3]; };

        float u = TrailFrac(TrailNoiseTerm(point(0)));
        // The lowest byte of Colour is not used, since alpha comes from AlphaStart and AlphaEnd:
        // 0x11223344 gives 0x11, 0x22, 0x33.
        const uint8_t rgb[3] = {uint8_t(a.Colour >> 24), uint8_t(a.Colour >> 16), uint8_t(a.Colour >> 8)};
        for (int32_t k = 1; k <= c; ++k)
        {
            const float* p = point(k);
            const float* prev = point(k - 1);
            const float uPrev = u;
            // Each step adds the noise at the previous point and keeps the fraction: a term of 0.5
            // after 0.8 gives 0.3.
            u = TrailFrac(TrailNoiseTerm(prev) + uPrev);
            // The share of life left, 1 at the head. With a LingerTime of 4 and a life of 1, h is
            // 0.25 and q 0.75, so widths 2 to 10 give 8.
            const float h = k < c ? trail.GetLife(k) / a.LingerTime : 1.0f;
            const float q = 1.0f - h;
            const float w = a.WidthStart + q * (a.WidthEnd - a.WidthStart);
            const int32_t alpha = int32_t(a.AlphaStart + q * (a.AlphaEnd - a.AlphaStart));
            const float d[3] = {p[0] - prev[0], p[1] - prev[1], p[2] - prev[2]};
            // The fallback is a vertical offset, kept when two points coincide or the camera looks
            // straight along the segment; both leave no usable cross product to divide by its
            // length.
            float s[3] = {0.0f, w, 0.0f};
            if (!(std::fabs(d[0]) <= 0.0001f && std::fabs(d[1]) <= 0.0001f && std::fabs(d[2]) <= 0.0001f))
            {
                const float e[3] = {p[0] - camera[0], p[1] - camera[1], p[2] - camera[2]};
                // The cross product of the segment and the line from the camera is at right angles
                // to both, which turns the ribbon's flat side to the viewer. Segment (1, 0, 0)
                // seen along (0, 0, 5) gives (0, -5, 0), scaled to (0, -w, 0).
                const float x[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
                const float length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
                if (length > 0.0f)
                    for (int32_t j = 0; j < 3; ++j)
                        s[j] = x[j] / length * w;
            }
            const uint8_t colour[4] = {rgb[0], rgb[1], rgb[2], uint8_t(alpha & 0xFF)};
            if (k == 1)
            {
                // The oldest point gets zero alpha so that the tail fades out instead of ending in
                // a hard edge; it borrows the side vector of the first segment, having none of its
                // own.
                const uint8_t faded[4] = {rgb[0], rgb[1], rgb[2], 0};
                // Two extra vertices, the old strip's last and the new strip's first repeated,
                // make each of the four triangles across the gap use one position twice, so
                // nothing of the bridge shows.
                if (!first)
                {
                    // Joins the previous strip with area-less triangles.
                    writer.Put(writer.out[writer.count - 1].position, clear, 0.0f, 0.0f);
                    writer.PutOffset(prev, s, -1.0f, faded, uPrev, 0.0f);
                }
                writer.PutOffset(prev, s, -1.0f, faded, uPrev, 0.0f);
                writer.PutOffset(prev, s, 1.0f, faded, uPrev, 1.0f);
            }
            writer.PutOffset(p, s, -1.0f, colour, u, 0.0f);
            writer.PutOffset(p, s, 1.0f, colour, u, 1.0f);
        }
        first = false;
    }
    return writer.count;
}

// ---- Manager ----

void gfxTrailManager::Clear()
{
    // Running jobs read the records that are about to be emptied.
    WaitForBuild();
    m_activeCount = 0;
    if (m_pool == nullptr)
        return;
    for (int32_t i = 0; i < gfxTrail_PoolSize; ++i)
    {
        m_pool[i].ClearPoints();
        m_pool[i].finished = 1;
        // The whole pool is stepped, not just the active records, so that no handle taken before
        // the clear still matches.
        ++m_pool[i].generation;
    }
}

gfxTrail* gfxTrailManager::CreateTrail(int32_t attributesIndex, const float* position)
{
    if (m_pool == nullptr)
        return nullptr;
    if (attributesIndex < 0 || attributesIndex >= int32_t(Attributes.size()))
    {
        crLog_Error("gfxTrailManager::CreateTrail: no trail attributes [%d] (%d entries)", attributesIndex,
                    int32_t(Attributes.size()));
        return nullptr;
    }
    if (m_activeCount >= gfxTrail_PoolSize)
    {
        ++s_refused;
        if (crLog_ShouldReportRepeat(crLog_LevelWarning, int32_t(s_refused)))
            crLog_WarningRepeated(int32_t(s_refused), "Run out of contrail effects");
        return nullptr;
    }
    // The first m_activeCount entries of m_list are the records in use and the rest are free, so
    // taking one only moves the boundary.
    gfxTrail* trail = m_list[m_activeCount++];
    trail->attributesIndex = attributesIndex;
    trail->ringStart = 0;
    trail->pointCount = 0;
    // The ring has to be emptied first, or the point would be added behind those of the record's
    // previous use.
    trail->AddPoint(position, Attributes[size_t(attributesIndex)].LingerTime);
    trail->finished = 0;
    trail->headTransform = maMatrix4x4_Identity;
    trail->SetPosition(position[0], position[1], position[2]);
    std::memcpy(trail->startPosition, position, sizeof(trail->startPosition));
    trail->age = 0.0f;
    ++trail->generation;
    return trail;
}

void gfxTrailManager::UpdateTrails(float dt, bool local)
{
    if (m_pool == nullptr)
        return;
    // Emptied records are noted first and removed after the walk; a swap during it would bring an
    // unvisited trail into a place already passed.
    int32_t emptied[gfxTrail_PoolSize];
    int32_t emptiedCount = 0;
    for (int32_t i = 0; i < m_activeCount; ++i)
    {
        gfxTrail* trail = m_list[i];
        const int32_t index = trail->attributesIndex;
        if (index >= 0 && index < int32_t(Attributes.size()))
        {
            const float* head = trail->headTransform.m[3];
            // With local set, each trail takes the time step that applies at its own head and dt
            // is ignored.
            const float step = local ? coTimeManager_GetLocalTimeStepAt(-1, maVector3D(head[0], head[1], head[2]), 0u) : dt;
            trail->Update(Attributes[size_t(index)], step);
        }
        if (trail->pointCount < 1)
            emptied[emptiedCount++] = i;
    }
    // Goes from the highest index down so that the record swapped in is never one still waiting
    // for removal. With 5 active and 1 and 4 emptied, 4 goes first and 1 then swaps with 3; the
    // other way round, the emptied record from 4 would land at 1 and stay active.
    for (int32_t n = emptiedCount - 1; n >= 0; --n)
    {
        const int32_t i = emptied[n];
        --m_activeCount;
        gfxTrail* gone = m_list[i];
        m_list[i] = m_list[m_activeCount];
        m_list[m_activeCount] = gone;
        // Stale handles to it do nothing from now on.
        ++gone->generation;
    }
}

void gfxTrailManager::Update()
{
    UpdateTrails(0.0f, true);
}

void gfxTrailManager::Update(float dt)
{
    UpdateTrails(dt, false);
}

void gfxTrailManager::BuildVertexBuffer()
{
    // Without a main camera the ribbons are turned towards the origin.
    maVector3D camera(0.0f, 0.0f, 0.0f);
    if (const slCamera* main = gfxCamera_GetMainCamera())
        main->GetPosition(&camera);
    const float position[3] = {camera.x, camera.y, camera.z};
    BuildVertexBuffer(position);
}

void gfxTrailManager::BuildVertexBuffer(const float* cameraPosition)
{
    if (m_pool == nullptr)
        return;
    // Jobs of an earlier build may still be reading m_camera and writing the counts.
    WaitForBuild();
    // Copied into the manager because the jobs can read it after this call has returned, when the
    // caller's array may be gone.
    std::memcpy(m_camera, cameraPosition, sizeof(m_camera));
    // The jobs write the current buffer's CPU copy; Render uploads it after the wait. Without
    // buffers they write the manager's own vertices.
    m_built = m_ownVertices.empty() ? nullptr : m_ownVertices.data();
    if (pmVertexBuffer* buffer = m_buffers[m_currentBuffer]; buffer != nullptr && !m_locked)
        if (void* memory = pmVertexBuffer_Lock(buffer, 0, uint32_t(sizeof(gfxTrailVertex) * gfxTrail_VertexCount)))
        {
            m_built = static_cast<gfxTrailVertex*>(memory);
            m_locked = true;
        }
    if (m_built == nullptr)
    {
        // Zero counts keep Render from drawing the vertices of an earlier build.
        for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
            m_vertexCounts[k] = 0;
        return;
    }
    jobManager* jobs = jobManager::GetInstance();
    for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
    {
        // Section k and its stretch of records both start at fixed multiples of k, so no two jobs
        // share a vertex or a trail.
        gfxTrailVertex* section = m_built + k * gfxTrail_VerticesPerSection;
        const gfxTrail* records = m_pool + k * gfxTrail_TrailsPerJob;
        if (jobs != nullptr && jobs->IsStarted())
        {
            Job* job = jobs->AddJob(&kTrailJobType, &m_jobs);
            job->SetPointer(kTrailJobAttributes, Attributes.data());
            job->SetPointer(kTrailJobRecords, records);
            job->SetPointer(kTrailJobCamera, m_camera);
            job->SetPointer(kTrailJobCount, m_vertexCounts + k);
            job->SetPointer(kTrailJobSection, section);
            job->SetWord(kTrailJobSectionBytes, uint32_t(sizeof(gfxTrailVertex) * gfxTrail_VerticesPerSection));
            job->SetWord(kTrailJobAttributeCount, uint32_t(Attributes.size()));
            jobs->KickJob(job);
            m_jobsPending = true;
        }
        else
            m_vertexCounts[k] = gfxTrail_BuildVertices(Attributes.data(), int32_t(Attributes.size()), records,
                                                       gfxTrail_TrailsPerJob, m_camera, section,
                                                       gfxTrail_VerticesPerSection);
    }
}

namespace
{
// The plane effects (a floor below) lay their wing-tip trails through this.
gfxTrail* CreatePlaneTrail(int32_t attributesIndex, const float* position)
{
    gfxTrailManager* manager = gfxTrailManager::GetInstance();
    return manager != nullptr ? manager->CreateTrail(attributesIndex, position) : nullptr;
}
} // namespace

void gfxTrailManager_Startup()
{
    // May be registered before the manager exists, since CreatePlaneTrail looks it up on each call
    // and returns null without one.
    gfxPlaneEffects_SetTrailCreator(&CreatePlaneTrail);
    gfxTrailManager* manager = gfxTrailManager::GetInstance();
    if (manager == nullptr)
    {
        manager = new gfxTrailManager();
        // One default entry makes attributes index 0 usable when no manager was there already.
        manager->Attributes.push_back(gfxTrailAttributes());
        s_trailManagerOwned = true;
    }
    manager->Startup();
    gfxTrailManager_StartDeviceResources(manager);
}

void gfxTrailManager_StartDeviceResources(gfxTrailManager* manager)
{
    // Calling again once the first buffer exists does nothing, so the resources are not created
    // twice.
    if (manager == nullptr || pmRenderControl_GetCurrent() == nullptr || manager->m_buffers[0] != nullptr)
        return;
    pmVertexComponent components[] = {
        pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2)};
    pmVertexComponent_InitialiseDecl(components, 3);
    const uint32_t stride = pmVertexComponent_GetStreamStride(components, 3, 0);
    // The jobs write gfxTrailVertex records straight into the buffer, so any other stride would
    // make the device read each vertex after the first from the wrong place.
    if (stride != sizeof(gfxTrailVertex))
    {
        crLog_Error("gfxTrailManager: the vertex declaration is %u bytes a vertex, not %u", stride,
                    uint32_t(sizeof(gfxTrailVertex)));
        return;
    }
    manager->m_texture = pmTexture_CreateNamed("cntrlmy");
    manager->m_decl = pmVertexDecl_Create(components, 3, 1);
    for (pmVertexBuffer*& buffer : manager->m_buffers)
        buffer = pmVertexBuffer_Create(int32_t(stride * gfxTrail_VertexCount));
    manager->m_currentBuffer = 0;
    // The jobs fill the locked buffers' copies from now on: the manager's own vertices (as many
    // bytes again as one buffer) go back to the pool.
    if (manager->m_buffers[0] != nullptr && manager->m_buffers[1] != nullptr)
    {
        // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
        // capacity. If either buffer is missing, the vertices stay.
        std::vector<gfxTrailVertex>().swap(manager->m_ownVertices);
        manager->m_built = nullptr;
    }
    gfxTrailManager_ReleaseHook = &gfxTrailManager_ReleaseDeviceResources;
}

void gfxTrailManager_ReleaseDeviceResources(gfxTrailManager* manager)
{
    if (manager == nullptr)
        return;
    for (pmVertexBuffer*& buffer : manager->m_buffers)
    {
        if (buffer != nullptr)
        {
            // Only the current buffer can be locked, and it is unlocked before it is destroyed.
            if (manager->m_locked && buffer == manager->m_buffers[manager->m_currentBuffer])
                pmVertexBuffer_Unlock(buffer);
            pmVertexBuffer_Destroy(buffer);
        }
        buffer = nullptr;
    }
    manager->m_locked = false;
    if (manager->m_decl != nullptr)
        pmVertexDecl_Destroy(manager->m_decl);
    manager->m_decl = nullptr;
    if (manager->m_texture != nullptr)
        pmTexture_Destroy(manager->m_texture);
    manager->m_texture = nullptr;
    // m_built may still point into a buffer that has just been destroyed.
    manager->m_built = manager->m_ownVertices.empty() ? nullptr : manager->m_ownVertices.data();
}

void gfxTrailManager_Shutdown()
{
    // Withdrawn first, so that the plane effects cannot ask for a trail while the manager is going
    // away.
    gfxPlaneEffects_SetTrailCreator(nullptr);
    gfxTrailManager* manager = gfxTrailManager::GetInstance();
    if (manager == nullptr)
        return;
    manager->Shutdown();
    // A manager that existed before gfxTrailManager_Startup is shut down but not deleted.
    if (s_trailManagerOwned)
        delete manager;
    s_trailManagerOwned = false;
}

void gfxTrailManager::Render()
{
    if (m_pool == nullptr)
        return;
    // The jobs write into the locked memory, so unlocking has to wait until they are done.
    WaitForBuild();
    pmVertexBuffer* buffer = m_buffers[m_currentBuffer];
    // Not locked means that nothing has been built into this buffer since the last Render.
    if (buffer == nullptr || !m_locked)
        return;
    const pmSamplerStateKeeper samplers(0, 1);
    pmSamplerState_Set(&pmSamplerState_LinearWrap, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmShader* shader = m_shader;
    if (shader == nullptr)
        if (gfxRenderDevice* device = gfxRenderDevice_Get())
            if (gfxSimpleShaderManager* shaders = device->GetShaderManager())
                shader = shaders->GetShader(gfxSimpleShader_Im3D_PCT);
    if (shader != nullptr)
        pmShader_SetCurrent(shader);
    pmCommonShaderSymbols_SetDiffuseTexture(m_texture);
    pmVertexBuffer_Unlock(buffer);
    m_locked = false;
    pmVertexBuffer_Set(buffer);
    pmVertexDecl_Set(m_decl);
    // The next build fills the other buffer, not the one these draws read from.
    m_currentBuffer = (m_currentBuffer + 1) % 2;
    // Leaves only after the unlock and the change of buffer, so that a missing shader does not
    // keep the next build from locking its buffer.
    if (shader == nullptr)
        return;
    // One draw per section: each is filled from its own start and usually ends short, leaving
    // unused vertices before the next.
    for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
        if (m_vertexCounts[k] > 0)
            pmDraw_Vertices(pmPrimitive_TriangleStrip, uint32_t(k * gfxTrail_VerticesPerSection),
                            uint32_t(m_vertexCounts[k]));
}
