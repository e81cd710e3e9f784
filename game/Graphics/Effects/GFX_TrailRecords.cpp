/*
 * Registers the trail structures with the database and owns the manager's memory from Startup to
 * Shutdown. Startup makes a zeroed pool, a list pointing at its records one to one, four section
 * counters and a block of 20800 vertices for builds without a device buffer. Shutdown waits for
 * the vertex jobs, runs the release hook, then frees everything and nulls the pointers, so Startup
 * can run again.
 */
#include "Graphics/Effects/GFX_TrailManager.h"

#include <cstring>
#include <new>

#include "Tracing/CR_Log.h"

// The manager's database side (its records, life and resources), which the data tools link too.

DB_REGISTER_STRUCT(gfxTrailAttributes)
{
    DB_ATTRIBUTE(Colour);
    DB_ATTRIBUTE(AlphaStart);
    DB_ATTRIBUTE(AlphaEnd);
    DB_ATTRIBUTE(WidthStart);
    DB_ATTRIBUTE(WidthEnd);
    DB_ATTRIBUTE(SegmentLengthSqr);
    DB_ATTRIBUTE(LingerTime);
    DB_ATTRIBUTE(FiniteLife);
    DB_ATTRIBUTE(LifeTime);
    DB_ATTRIBUTE(Drift);
    DB_ATTRIBUTE(UpdatePosition);
}

DB_REGISTER_CLASS(gfxTrailManager, dbNamedObject)
{
    DB_ATTRIBUTE(Attributes);
}

gfxTrailManager::gfxTrailManager() : dbNamedObject("TrailManager")
{
    if (GetInstance() != nullptr)
        crLog_Fatal("gfxTrailManager created more than once");
    SetInstance(this);
}

gfxTrailManager::~gfxTrailManager()
{
    if (m_pool != nullptr)
    {
        crLog_Error("gfxTrailManager is not shut down.");
        Shutdown();
    }
    if (GetInstance() == this)
        SetInstance(nullptr);
}

bool gfxTrailManager::Startup()
{
    // A repeated Startup frees the earlier pool first, so pointers into that pool end here.
    if (m_pool != nullptr)
        Shutdown();
    m_pool = new gfxTrail[gfxTrail_PoolSize];
    // The raw zeroing has to come before the identity transforms, which it would otherwise wipe.
    std::memset(static_cast<void*>(m_pool), 0, sizeof(gfxTrail) * gfxTrail_PoolSize);
    m_list = new gfxTrail*[gfxTrail_PoolSize];
    for (int32_t i = 0; i < gfxTrail_PoolSize; ++i)
    {
        m_pool[i].headTransform = maMatrix4x4_Identity;
        m_list[i] = m_pool + i;
    }
    m_activeCount = 0;
    m_currentBuffer = 0;
    m_jobs = JobHandle();
    m_jobsPending = false;
    m_vertexCounts = new (std::align_val_t(16)) int32_t[gfxTrail_JobCount]();
    m_ownVertices.assign(size_t(gfxTrail_VertexCount), gfxTrailVertex{});
    m_built = m_ownVertices.data();
    return true;
}

void (*gfxTrailManager_ReleaseHook)(gfxTrailManager* manager) = nullptr;

void gfxTrailManager::Shutdown()
{
    // The jobs may still be reading the pool and writing vertices, so nothing is freed before they
    // end.
    WaitForBuild();
    if (gfxTrailManager_ReleaseHook != nullptr)
        gfxTrailManager_ReleaseHook(this);
    delete[] m_pool;
    m_pool = nullptr;
    delete[] m_list;
    m_list = nullptr;
    // Memory from the aligned new must go back through the delete of the same alignment.
    if (m_vertexCounts != nullptr)
        ::operator delete[](m_vertexCounts, std::align_val_t(16));
    m_vertexCounts = nullptr;
    std::vector<gfxTrailVertex>().swap(m_ownVertices);
    m_built = nullptr;
    m_activeCount = 0;
}

void gfxTrailManager::WaitForBuild()
{
    if (m_jobsPending)
    {
        m_jobs.Wait();
        m_jobsPending = false;
    }
}

