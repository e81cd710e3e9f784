// Shapes against the static triangles of a collision mesh and against a terrain collision tile.
#pragma once

#include "Maths/MA_Matrix.h"

#include <cstdint>

// The signatures below use these types only through pointers, so forward declarations are enough
// here; callers that look inside them include their own headers.
class phyShape;
class phyCollisionMesh;
class slTerrainCollisionTile;
struct phyContactBuffer;

// Each mesh test takes one shape and a contact buffer, so one call has room to report several
// contacts.
bool phyMeshTest_Box(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                     phyContactBuffer* buffer);
bool phyMeshTest_Sphere(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                        phyContactBuffer* buffer);
bool phyMeshTest_Cylinder(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                          phyContactBuffer* buffer);

// Unlike the mesh tests, these take no contact buffer: results go through depth and triangle, and
// allHits is chosen per call.
bool phyTerrainTest_Box(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                        bool allHits, float* depth, int32_t* triangle);
bool phyTerrainTest_Sphere(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                           bool allHits, float* depth, int32_t* triangle);
bool phyTerrainTest_Cylinder(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                             bool allHits, float* depth, int32_t* triangle);
