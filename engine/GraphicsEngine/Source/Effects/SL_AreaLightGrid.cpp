/*
 * Spreads small lights over the cells of a grid in the x-z plane and hands a cell's lights to the
 * shaders as constants. Create sizes the grid and looks up the shader symbols, AddLight appends to
 * one light list and enters the index in the cells the light reaches, and UploadCell turns a
 * cell's indexes back into constants. Cells refer to lights by index, so the list and the per-cell
 * counts have to be emptied together.
 */
#include "SL_AreaLightGrid.h"

#include <algorithm>
#include <cmath>

#include "Maths/MA_Matrix.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
const char* const slAreaLightSymbolNames[] = {
    "g_pmAreaLight1ViewSpacePosition", "g_pmAreaLight1Params", "g_pmAreaLight1Specular", "g_pmAreaLight1Color",
    "g_pmAreaLight2ViewSpacePosition", "g_pmAreaLight2Params", "g_pmAreaLight2Specular", "g_pmAreaLight2Color"};

constexpr float slAreaLight_HalfDiagonal = 0.70710678f; // sqrt(0.5): a cell's circumscribed radius per size
// Keeps 1 / span at 100 or less when the two radii are equal or nearly so.
constexpr float slAreaLight_MinimumSpan = 0.01f;

// floor(offset / size) clamped to [0, last] before the conversion, so that huge reaches stay defined.
int32_t slAreaLight_CellIndex(float offset, float size, int32_t last)
{
    const float cell = std::floor(offset / size);
    // Written as a negation so that NaN lands in cell 0 as negative offsets do, instead of
    // reaching the integer conversion.
    if (!(cell > 0.0f))
        return 0;
    return cell >= static_cast<float>(last) ? last : static_cast<int32_t>(cell);
}
} // namespace

bool slAreaLightGrid::Create(int32_t columns, int32_t rows, float cellSize, float originX, float originZ)
{
    // Comes before the checks, so a refused size leaves an empty grid and not the previous one.
    Destroy();
    // The negated test turns away NaN as well as zero and negative sizes; infinity needs its own
    // test.
    if (columns <= 0 || rows <= 0 || !(cellSize > 0.0f) || !std::isfinite(cellSize))
    {
        crLog_Error("slAreaLightGrid::Create - a grid of %d x %d cells of size %g has no area; no grid made\n", columns,
                    rows, static_cast<double>(cellSize));
        return false;
    }
    m_columns = columns;
    m_rows = rows;
    m_cellSize = cellSize;
    m_originX = originX;
    m_originZ = originZ;
    m_farX = originX + static_cast<float>(columns) * cellSize;
    m_farZ = originZ + static_cast<float>(rows) * cellSize;
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    m_cells.assign(cellCount, slAreaLightCell{{-1, -1}, {0.0f, 0.0f}});
    // A count of 0 to 2 says how many of a cell's entries are valid; entries beyond it mean
    // nothing.
    m_counts.assign(cellCount, 0);
    m_lights.reserve(30);
    for (int32_t i = 0; i < SymbolCount; ++i)
    {
        m_symbols[i] = pmShaderSymbols_GetId(slAreaLightSymbolNames[i]);
        // Zero constants give no light colour until the first upload.
        pmShaderSymbolId_SetVector4D(m_symbols[i], 0.0f, 0.0f, 0.0f, 0.0f);
    }
    Clear();
    return true;
}

void slAreaLightGrid::AddLight(const maVector3D& position, float innerRadius, float radius, float falloff,
                               const maVector4D& color)
{
    if (m_columns <= 0)
        return;
    // This compares the square around the circle with the grid and ignores height. A light off a
    // corner can pass and still reach no cell; it is then listed without a cell naming it.
    if (position.x < m_originX - radius || position.x > m_farX + radius || position.z < m_originZ - radius ||
        position.z > m_farZ + radius)
        return;
    const int32_t index = static_cast<int32_t>(m_lights.size());
    m_lights.push_back(slAreaLight{position, innerRadius, radius, falloff, color});

    const float size = m_cellSize;
    // The columns and rows under the light's square. With origin 0, size 10 and 8 columns, a light
    // at x = 25 with radius 8 spans 17 to 33, so columns 1 to 3.
    const int32_t firstColumn = slAreaLight_CellIndex(position.x - m_originX - radius, size, m_columns - 1);
    const int32_t lastColumn = slAreaLight_CellIndex(position.x - m_originX + radius, size, m_columns - 1);
    const int32_t firstRow = slAreaLight_CellIndex(position.z - m_originZ - radius, size, m_rows - 1);
    const int32_t lastRow = slAreaLight_CellIndex(position.z - m_originZ + radius, size, m_rows - 1);
    const float reach = size * slAreaLight_HalfDiagonal;
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
        {
            const float centreX = m_originX + (static_cast<float>(column) + 0.5f) * size;
            const float centreZ = m_originZ + (static_cast<float>(row) + 0.5f) * size;
            const float dx = position.x - centreX, dz = position.z - centreZ;
            // Distance from the cell centre to the light's edge, negative when the centre lies
            // inside the light. For size 10 the reach is 7.07: a light of radius 8 is kept at 14
            // units (6) and skipped at 16 (8). The circle around the cell is tested, so a light
            // just missing a corner may still be entered.
            const float distance = std::sqrt(dx * dx + dz * dz) - radius;
            if (!(distance < reach))
                continue;
            const size_t at = static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
            slAreaLightCell& cell = m_cells[at];
            uint8_t& count = m_counts[at];
            if (count < 2)
            {
                cell.lights[count] = index;
                cell.distances[count] = distance;
                ++count;
                continue;
            }
            // Both places are taken, so a nearer light replaces the farther one: {3, 5} and a new
            // 4 give {3, 4}. On a tie with the farther one, the light added earlier stays. The two
            // entries are in no sorted order.
            const int32_t farther = cell.distances[0] > cell.distances[1] ? 0 : 1;
            if (distance < cell.distances[farther])
            {
                cell.lights[farther] = index;
                cell.distances[farther] = distance;
            }
        }
}

int32_t slAreaLightGrid::GetLightCount(int32_t column, int32_t row) const
{
    if (!Contains(column, row))
        return 0;
    return m_counts[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
}

const slAreaLightCell* slAreaLightGrid::GetCell(int32_t column, int32_t row) const
{
    if (!Contains(column, row))
        return nullptr;
    // The pointer goes stale with the next Create or Destroy.
    return &m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
}

// `first` is the position symbol of either light. The enum lists both groups in the same order, so
// the offsets of light 1 fit light 2 as well: 4 + Light1Color (3) is 7, Light2Color.
void slAreaLightGrid::UploadLight(const slAreaLight& light, int32_t first) const
{
    maVector3D viewPosition = light.position;
    // Without a current viewport the position goes out untransformed.
    if (const pmViewport* viewport = pmViewportStack_GetTop())
        maMatrix4x4_TransformPoint(&viewPosition, pmViewport_GetViewMatrix(viewport), light.position);
    const float span = std::max(light.radius - light.innerRadius, slAreaLight_MinimumSpan);
    pmShaderSymbolId_SetVector4D(m_symbols[first + Light1Position], viewPosition.x, viewPosition.y, viewPosition.z,
                                 1.0f);
    // Falloff 0 to 1 becomes 1 to 4, and the last value is the inverse width of the fading band:
    // radii 2 and 6 give 1 / 4 = 0.25.
    pmShaderSymbolId_SetVector4D(m_symbols[first + Light1Params], light.innerRadius, light.radius,
                                 light.falloff * 3.0f + 1.0f, 1.0f / span);
    pmShaderSymbolId_SetVector4D(m_symbols[first + Light1Specular], 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(m_symbols[first + Light1Color], light.color.x, light.color.y, light.color.z,
                                 light.color.w);
}

void slAreaLightGrid::UploadCell(int32_t column, int32_t row) const
{
    // Constants keep their values between draws, so without this a cell with fewer lights would
    // still show those of the cell uploaded before it.
    pmShaderSymbolId_SetVector4D(m_symbols[Light1Color], 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(m_symbols[Light2Color], 0.0f, 0.0f, 0.0f, 0.0f);
    const slAreaLightCell* cell = GetCell(column, row);
    if (cell == nullptr)
        return;
    const int32_t count = GetLightCount(column, row);
    if (count >= 1)
        UploadLight(m_lights[static_cast<size_t>(cell->lights[0])], Light1Position);
    if (count >= 2)
        UploadLight(m_lights[static_cast<size_t>(cell->lights[1])], Light2Position);
}

void slAreaLightGrid::Clear()
{
    // The cell entries keep their old indexes; zero counts are what stop UploadCell from using
    // them on the emptied list.
    std::fill(m_counts.begin(), m_counts.end(), uint8_t(0));
    m_lights.clear();
}

void slAreaLightGrid::Destroy()
{
    // Assigning fresh vectors gives the memory back, which clear() need not do. Zero columns then
    // make AddLight and Contains refuse everything.
    m_cells = std::vector<slAreaLightCell>();
    m_counts = std::vector<uint8_t>();
    m_lights = std::vector<slAreaLight>();
    m_columns = m_rows = 0;
    m_cellSize = 0.0f;
}
