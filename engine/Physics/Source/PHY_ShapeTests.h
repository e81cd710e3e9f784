// Contacts between shapes: the contact record, the per-step contact buffer, the three test tables
// keyed by shape kind (pairs, meshes, terrain tiles) and the counts of what full buffers dropped.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <atomic>
#include <cstdint>

class phyShape;
class phyCollisionMesh;
class slTerrainCollisionTile;

struct phyContact
{
    phyShape* shapeA;
    phyShape* shapeB;  // null against a mesh or a terrain tile
    maVector3D normal;
    maVector3D point;  // world space
    float depth;
};

struct phyContactBuffer
{
    static constexpr uint32_t Capacity = 128;

    // A free slot (the count grows), or null when full: the drop is counted and the first
    // overflow of the run is logged.
    phyContact* GetFreeSlot();
    void Clear() { count = 0; }

    uint32_t count = 0;
    phyContact contacts[Capacity];
};

typedef bool (*phyPairTest)(phyShape* a, phyShape* b, phyContactBuffer* buffer);
typedef bool (*phyMeshTest)(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                            phyContactBuffer* buffer);
typedef bool (*phyTerrainTest)(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                               bool allHits, float* depth, int32_t* triangle);

// Clears the three tables and registers every test.
void phyRegisterShapeTests();
void phyRegisterPairTest(int32_t firstKind, int32_t secondKind, phyPairTest test);
void phySetMeshTest(int32_t kind, phyMeshTest test);
void phySetTerrainTest(int32_t kind, phyTerrainTest test);

bool phyCollideShapes(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyCollideShapeWithMesh(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                             phyContactBuffer* buffer);
bool phyCollideShapeWithTerrain(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                                bool allHits, float* depth, int32_t* triangle);

// The pair tests, callable directly.
bool phyTest_BoxBox(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_BoxSphere(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_BoxPlane(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_BoxCylinder(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_SphereSphere(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_SpherePlane(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_SphereCylinder(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_CylinderPlane(phyShape* a, phyShape* b, phyContactBuffer* buffer);
bool phyTest_CylinderCylinder(phyShape* a, phyShape* b, phyContactBuffer* buffer);

// What full fixed-size outputs dropped. Tests on several threads add to the counts; the physics
// step ends each step with phyDrops_EndStep, which reports the step's drops (rate-limited by the
// log's repeat filter) and starts the counts again.
enum phyDropKind
{
    phyDrop_Contacts = 0,      // contact buffer
    phyDrop_MeshPointList,     // mesh point walk into a triangle list
    phyDrop_MeshBoxVector,     // mesh box walks into the 64 and 128 vectors
    phyDrop_MeshSegmentList,   // mesh segment walk into a triangle list
    phyDrop_TileSphereQuery,   // terrain tile sphere query
    phyDrop_ScenePairs,        // the scene's broad-phase pair list
    phyDrop_KindCount
};
void phyDrops_Add(phyDropKind kind, uint32_t count = 1);
uint32_t phyDrops_Get(phyDropKind kind);
// Reports the step's drops, clears the counts and re-arms the mesh walks' warnings. Returns the
// total dropped in the step.
uint32_t phyDrops_EndStep();
// Back to the state of a new run (tests).
void phyDrops_ResetForRun();
