#pragma once
// The game's owner of the mission's physics world and scene and of the terrain collision, with
// the game-wide ground, terrain and ray queries.

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class phyScene;
class phyShape;
class phyWorld;
class slTerrainCollision;
struct slTerrainHeightGrid;

// A segment query: a hit only ever lowers fraction.
struct cnCollisionRay
{
    maVector3D start;
    maVector3D end;
    float fraction;

    // The parameter of p on the segment, clamped to [0, 1].
    float ParameterOf(const maVector3D& p) const;
    // Lowers fraction to the parameter of p; true when it did.
    bool ShortenTo(const maVector3D& p);
    maVector3D GetHitPoint() const;
};

// What the level says of its terrain grid.
struct twTerrainDescription
{
    uint16_t cellsX;
    uint16_t cellsZ;
    float cellSize;
};

// The caller's record of its previous height query (kept for the terrain's own use).
struct twTerrainQueryHint
{
    int32_t tile = -1;
    int32_t triangle = -1;
};

class twPhysicsSceneManager : public crSingleton<twPhysicsSceneManager>
{
public:
    twPhysicsSceneManager();
    ~twPhysicsSceneManager() override;

    // The top of the water over ground height at point, or ground where no water is higher.
    // The collision manager, on the floor above, owns the water and sets the hook; without it
    // the ground height counts no water.
    typedef float (*GroundWaterHook)(const maVector3D& point, float ground);
    static void SetGroundWaterHook(GroundWaterHook hook);

    void CreateScene();
    void DestroyScene();
    void RecreateScene();
    void BuildActorTree();

    void LoadTerrain(const twTerrainDescription* description, const char* levelName);
    // A terrain collision built elsewhere (the level's terrain chunk); taken over, null for none.
    void SetTerrainCollision(slTerrainCollision* collision);
    void SetTerrain(const slTerrainHeightGrid* data, int32_t pageCells, int32_t pageCount, int32_t pageFlags);
    void UnloadTerrain();
    float GetTerrainMaxHeight() const;

    bool RayTest(cnCollisionRay& ray) const;
    float GetTerrainHeight(const maVector3D& point, twTerrainQueryHint* hint) const;
    float GetGroundHeight(const maVector3D& point, twTerrainQueryHint* hint) const;
    float GetGroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint) const;
    // Whether the terrain collision is loaded and has a tile under the point (no hole, inside its
    // grid): only then do the height queries there see the ground.
    bool HasTerrainUnder(const maVector3D& point) const;
    bool CollideWithTerrain(phyShape* shape, bool allHits, float* depth, maVector3D* normal) const;
    // Streams the terrain's hi-res collision around two world points (the chunks near the first
    // before those near the second); the queries then see the hi-res tiles there. Main thread,
    // between simulation batches.
    void UpdateHiResTerrain(const maVector3D& first, const maVector3D& second);

    phyWorld* GetWorld() const { return m_world; }
    phyScene* GetScene() const { return m_scene; }
    const slTerrainCollision* GetTerrainCollision() const { return m_terrain; }
    const maMatrix4x4& GetTerrainTransform() const { return m_terrainTransform; }
    bool IsTerrainLoadedFromFile() const { return m_terrainFromFile; }

private:
    void SetTerrainTransform();

    phyWorld* m_world = nullptr;
    phyScene* m_scene = nullptr;
    slTerrainCollision* m_terrain = nullptr;
    maMatrix4x4 m_terrainTransform = maMatrix4x4_Identity;
    maMatrix4x4 m_inverseTerrainTransform = maMatrix4x4_Identity;
    bool m_terrainFromFile = false;
};
