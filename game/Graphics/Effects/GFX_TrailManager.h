#pragma once
// Contrails: a fixed pool of 200 ribbons of up to 50 points each. Owners lay points by moving a
// trail's head; points fade and widen with age. Four jobs a frame build the ribbons into one of
// two vertex buffers as camera-facing strips; the render draws them with the texture "cntrlmy".

#include <cstdint>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "Job/JOB_Manager.h"
#include "Maths/MA_Matrix.h"
#include "Utility/CR_Singleton.h"
#include "Graphics/Scene/Effects/GFX_TrailRecord.h"

struct pmShader;
struct pmTexture;
struct pmVertexBuffer;
struct pmVertexDecl;

constexpr int32_t gfxTrail_PoolSize = 200;
constexpr int32_t gfxTrail_JobCount = 4;
constexpr int32_t gfxTrail_TrailsPerJob = gfxTrail_PoolSize / gfxTrail_JobCount;
constexpr int32_t gfxTrail_VerticesPerSection = 5200;
constexpr int32_t gfxTrail_VertexCount = gfxTrail_VerticesPerSection * gfxTrail_JobCount;

struct gfxTrailVertex
{
    float position[3];
    uint8_t colour[4]; // red, green, blue, alpha
    float u, v;
};
static_assert(sizeof(gfxTrailVertex) == 24);

// Three-dimensional improved gradient noise (quintic fade, 12 edge gradients on the low four
// hash bits, the reference permutation).
float gfxTrail_Noise(float x, float y, float z);

// The vertex build of a run of trail records into at most capacity vertices; the count written.
// Records whose attributes index is outside [0, attributeCount) are skipped.
int32_t gfxTrail_BuildVertices(const gfxTrailAttributes* attributes, int32_t attributeCount, const gfxTrail* trails,
                               int32_t trailCount, const float* camera, gfxTrailVertex* out, int32_t capacity);

// The database object "TrailManager" (the first one made is the singleton).
class gfxTrailManager : public dbNamedObject, public crSingleton<gfxTrailManager>
{
    DB_DECLARE_CLASS(gfxTrailManager);

public:
    gfxTrailManager();
    ~gfxTrailManager() override;

    // Allocates the pool; with a device also the texture, the declaration and the buffers.
    bool Startup();
    void Shutdown();
    bool IsStarted() const { return m_pool != nullptr; }
    // Forgets every trail (mission restart): every record emptied, since the vertex build reads
    // the whole pool, and its owners' handles made stale.
    void Clear();

    // Null when the pool is used up ("Run out of contrail effects", rate-limited) or the
    // attributes index is not one of Attributes (an error).
    gfxTrail* CreateTrail(int32_t attributesIndex, const float* position);
    static void FinishTrail(gfxTrail* trail)
    {
        if (trail != nullptr)
            trail->Finish();
    }

    // Updates every active trail with the local time step at its head and gives back those
    // left without points.
    void Update();
    // The same with one time step for every trail.
    void Update(float dt);

    // Kicks the four vertex jobs (inline without a job manager) into the current buffer's copy.
    void BuildVertexBuffer(const float* cameraPosition);
    void BuildVertexBuffer();
    // Waits for the jobs, uploads and draws the strips; switches buffers.
    void Render();
    // Waits for the jobs without drawing (what Render does first); the vertices written.
    void WaitForBuild();

    // The shader the strips are drawn with in place of the device's "Im3D_PCT" one (tests).
    void SetShader(pmShader* shader) { m_shader = shader; }
    bool HasDeviceResources() const { return m_buffers[0] != nullptr; }
    // The manager's own vertex block, kept only while it has no buffers to lock.
    bool HasOwnVertices() const { return !m_ownVertices.empty(); }

    int32_t GetActiveCount() const { return m_activeCount; }
    gfxTrail* GetActive(int32_t index) const { return m_list[index]; }
    gfxTrail* GetPoolRecord(int32_t index) const { return m_pool + index; }
    int32_t GetSectionVertexCount(int32_t section) const { return m_vertexCounts[section]; }
    // The built vertices of section k (valid after WaitForBuild until the next build).
    const gfxTrailVertex* GetSectionVertices(int32_t section) const { return m_built + section * gfxTrail_VerticesPerSection; }
    int32_t GetCurrentBuffer() const { return m_currentBuffer; }
    uint32_t GetRefusedCount() const { return s_refused; }

    // Trails name theirs by index; the plane effects use index 0.
    dbVector<gfxTrailAttributes> Attributes;

private:
    void UpdateTrails(float dt, bool local);
    friend void gfxTrailManager_Startup();
    friend void gfxTrailManager_StartDeviceResources(gfxTrailManager* manager);
    friend void gfxTrailManager_ReleaseDeviceResources(gfxTrailManager* manager);

    gfxTrail* m_pool = nullptr;
    int32_t m_activeCount = 0;
    gfxTrail** m_list = nullptr;
    pmVertexDecl* m_decl = nullptr;
    pmVertexBuffer* m_buffers[2] = {nullptr, nullptr};
    pmTexture* m_texture = nullptr;
    int32_t m_currentBuffer = 0;
    JobHandle m_jobs;
    bool m_jobsPending = false;
    bool m_locked = false;
    int32_t* m_vertexCounts = nullptr; // four cells, 16-byte aligned
    gfxTrailVertex* m_built = nullptr; // the locked buffer's copy, or the manager's own
    std::vector<gfxTrailVertex> m_ownVertices;
    float m_camera[3] = {0.0f, 0.0f, 0.0f};
    pmShader* m_shader = nullptr;

    static inline uint32_t s_refused = 0; // one counter for the run
};

// The level's start and end of the trails (the mission loader): a level without the database
// object gets one with default attributes.
void gfxTrailManager_Startup();
void gfxTrailManager_Shutdown();
// The texture, vertex declaration and the two vertex buffers, when a render control exists
// (Startup and Shutdown leave them to these).
void gfxTrailManager_StartDeviceResources(gfxTrailManager* manager);
void gfxTrailManager_ReleaseDeviceResources(gfxTrailManager* manager);
// Set by the code that owns the device resources, so that Shutdown gives them back.
extern void (*gfxTrailManager_ReleaseHook)(gfxTrailManager* manager);
