#pragma once
// The open sea's projected grid: a fixed mesh of grid coordinates that the vertex shader places
// on the sea plane from four corners, with the normal map its generator renders each frame over
// the same grid.

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <array>
#include <cstdint>
#include <vector>

class gfxOceanSettings;
struct pmShader;
struct pmTexture;
struct pmViewport;

// One grid vertex: no position of its own, the grid coordinates in both texture sets.
struct gfxOceanVertex
{
    float position[3];
    float uv0[2];
    float uv1[2];
};
static_assert(sizeof(gfxOceanVertex) == 28);

// A camera in the sea's frame (the sea is y = 0): row-vector matrices, view-projection = view x
// projection.
struct gfxOceanCamera
{
    maMatrix4x4 view = maMatrix4x4_Identity;
    maMatrix4x4 projection = maMatrix4x4_Identity;
    maMatrix4x4 viewProjection = maMatrix4x4_Identity;
    maMatrix4x4 inverseViewProjection = maMatrix4x4_Identity;
    maVector3D position{0.0f, 0.0f, 0.0f};
    maVector3D forward{0.0f, 0.0f, 1.0f};
    maVector3D up{0.0f, 1.0f, 0.0f};

    // From a camera matrix (rows right, up, forward, position) and its projection, the sea at seaHeight.
    void SetFromCamera(const maMatrix4x4& camera, const maMatrix4x4& projectionMatrix, float seaHeight);
    // Orientation, view, view-projection and inverse again from position, forward and up.
    void UpdateMatrices();
};

// Renders the sea's normal map over the ocean grid into a pooled 512 x 256 target each frame.
class gfxNormalMapNoiseGenerator
{
public:
    gfxNormalMapNoiseGenerator(int32_t columns, int32_t rows);
    ~gfxNormalMapNoiseGenerator();
    gfxNormalMapNoiseGenerator(const gfxNormalMapNoiseGenerator&) = delete;
    gfxNormalMapNoiseGenerator& operator=(const gfxNormalMapNoiseGenerator&) = delete;

    void InitTextures();
    void ReleaseTextures();
    // The sea-plane point (homogeneous, y = 0) of grid point (u, v) under the range matrix.
    static maVector4D ProjectCorner(float u, float v, const maMatrix4x4& range);
    // The four corners from the range matrix, each v edge widened by 0.5 % at either end.
    void SetCorners(const maMatrix4x4& range);
    // The generation pass over the bound grid (logs and does nothing without a target).
    void GenerateNormalmap(const gfxOceanSettings& settings);
    // Time and flow, once a frame (the frame time is not used).
    void Update(const gfxOceanSettings& settings);
    // Time and flow back to their start (a mission starting again).
    void ResetTime();

    const std::vector<gfxOceanVertex>& GetGridVertices() const { return m_gridVertices; }
    pmTexture* GetNormalMap() const { return m_normalMap; }
    pmTexture* GetNoiseVolume() const { return m_noiseVolume; }
    float GetTime() const { return m_time; }
    float GetFlowU() const { return m_flowU; }
    float GetFlowV() const { return m_flowV; }
    const maVector4D* GetCorners() const { return m_corners; }

private:
    int32_t m_gridColumns;
    int32_t m_gridRows;
    std::vector<gfxOceanVertex> m_gridVertices;
    maVector4D m_corners[4]; // (u, v) = (0, 0), (1, 0), (0, 1), (1, 1)
    float m_time = 0.0f;
    float m_flowU = 0.0f;
    float m_flowV = 0.0f;
    pmTexture* m_normalMap = nullptr;
    pmTexture* m_noiseVolume = nullptr;
    pmShader* m_shader = nullptr;
    pmViewport* m_viewport = nullptr;
    int32_t m_symbols[10];
};

namespace gfxOcean
{
// The grid of columns x rows cells: (columns + 1) x (rows + 1) vertices with u = column / columns
// and v = row / rows (the second set by repeated addition), and two triangles a cell.
void BuildGrid(int32_t columns, int32_t rows, std::vector<gfxOceanVertex>* vertices, std::vector<uint32_t>* indices);
// The normal map's draw and the sea's: the grid's four corner vertices as two triangles. The map's
// vertex program places each vertex by its texture coordinates, which are affine across the grid,
// and the sea's outputs are affine over the sea's plane (the corners are affine in (u, v), see
// gfxNormalMapNoiseGenerator::SetCorners), so the one quad gives every texel and every pixel what
// the grid's cells gave, for two triangles in place of theirs.
std::array<uint32_t, 6> BuildMapQuad(int32_t columns, int32_t rows);

// The projector's lift and aim in the sea's frame (the sea is y = 0), for displacement planes at
// +-strength: below strength + 600 and not looking within 0.01 of level, the position is lifted
// and the forward axis turned toward where the view meets the sea. False when left as it was.
bool AimProjector(float strength, maVector3D* position, maVector3D* forward);

// The projected-grid range: the points where the rendering camera's frustum meets the slab
// between the displacement planes, seen by the projector (the rendering camera lifted and
// re-aimed), mapped onto the unit square. False, out left alone, when no point was found.
bool ComputeRangeMatrix(const gfxOceanCamera& render, float strength, gfxOceanCamera* projector, maMatrix4x4* out);

// Fatal when already built. The grid is columns x rows cells (createOcean is not used).
void Init(int32_t columns, int32_t rows, bool createOcean, const gfxOceanSettings* settings);
void Shutdown();
bool IsInitialised();
// Once a frame: time, white-cap frame, flow offset and the generator.
void Update(float dt);
// The clock, the white-cap frame, the flow offset and the generator's time and flow back to 0, as
// at Init (a mission starting again draws its first frame as a fresh load does).
void ResetTime();
// The frame's normal map, when the water is started and visible and the ocean enabled.
void RenderOffscreen(pmViewport* mainViewport);
// Projector, corners and the generation pass (the sea in view or not).
void UpdateNormalMap(pmViewport* mainViewport);
// The sea drawn into the bound G-buffer when it was in view (one quad over the grid's corners);
// the normal map goes back.
void Render(pmViewport* mainViewport);
bool IsSeaInView();
float GetTime();
int32_t GetWhiteCapFrame();
maVector2D GetFlowOffset();
const gfxNormalMapNoiseGenerator* GetGenerator();
uint32_t GetDrawCount();
// The indices the last Render drew: the quad's 6, or the whole grid's.
uint32_t GetDrawnIndexCount();
// Render draws the grid's cells in place of the one quad over its corners (off by default): the
// same picture, for a check of the quad.
void SetWholeGrid(bool enabled);
// "sun_shininess": the shininess raised to 1.0 when lower.
float SunShininess(float specularShininess);
// "g_SkyRotation": the rotation about y by the level's sky rotation in degrees (the identity
// within 0.001 of 0).
maMatrix4x4 SkyRotation(float degrees);
// Whether the mission's cloud generation record was found at start-up (its density map is the
// sea's tiling cloud shadow; without it the shadow is white).
bool HasCloudGeneration();

// The water debug page's values: the sea's height and colour in the level's record (the colour
// also in the water's copy). Nothing without a record.
float GetHeight();
void SetHeight(float height);
maVector4D GetWaterColour();
void SetWaterColour(float r, float g, float b, float a);
// The frame's generated normal map on screen, pixels (550, 100) to (700, 250) of the viewport
// being drawn; false when there is no map held (it lives from the off-screen step to the draw).
bool DrawNormalMapDebug();
} // namespace gfxOcean
