#pragma once
// A cloud layer: the finished clouds of a cloudscape in a loose grid of sectors over the level.
// Each sector owns the clouds whose box centres fall into it and may hold a splat texture (a
// top-down picture of its clouds). The offline generator builds layers and saves them as
// "cloudlayer.bin", every cloud with its particle vertex data.

#include <cstdint>
#include <utility>
#include <vector>

#include "Common/SL_CloudscapeStream.h"
#include "Maths/MA_Geometry.h"

class sfStream;
class slCloud;
class slCloudParticleGroup;
struct pmTexture;

// One cell of a loose grid: the box of its items (empty at first) and the items.
template <class Item>
class utlLooseGridCell
{
public:
    utlLooseGridCell() = default;
    virtual ~utlLooseGridCell() = default;
    utlLooseGridCell(utlLooseGridCell&& other) noexcept : m_box(other.m_box), m_items(std::move(other.m_items))
    {
        other.m_box = maAlignedBox_Empty;
    }
    utlLooseGridCell(const utlLooseGridCell&) = delete;
    utlLooseGridCell& operator=(const utlLooseGridCell&) = delete;

    // Grows the box by both corners and appends the item; returns its index.
    uint32_t Add(Item* item, const maVector3D& minimum, const maVector3D& maximum)
    {
        maBoundingBox_AddPoint(&m_box, minimum);
        maBoundingBox_AddPoint(&m_box, maximum);
        m_items.push_back(item);
        return uint32_t(m_items.size() - 1);
    }
    const maAlignedBox& GetBox() const { return m_box; }
    maAlignedBox& Box() { return m_box; }
    const std::vector<Item*>& GetItems() const { return m_items; }
    std::vector<Item*>& Items() { return m_items; }

protected:
    maAlignedBox m_box = maAlignedBox_Empty;
    std::vector<Item*> m_items;
};

// Cells across x down over a box, row-major (index = z x across + x); one layer of cells in y.
// Points map to cells from the box minimum, clamped to the grid.
template <class Cell>
class utlLooseGrid
{
public:
    // Fresh default cells; the centre and box are kept as given.
    void Init(const maVector3D& centre, const maAlignedBox& box, uint32_t across, uint32_t down)
    {
        m_centre = centre;
        m_box = box;
        m_across = across;
        m_down = down;
        m_cellSize = maVector3D(across > 0 ? (box.max.x - box.min.x) / float(across) : 0.0f, box.max.y - box.min.y,
                                down > 0 ? (box.max.z - box.min.z) / float(down) : 0.0f);
        m_inverseCellSize = maVector3D(m_cellSize.x != 0.0f ? 1.0f / m_cellSize.x : 0.0f,
                                       m_cellSize.y != 0.0f ? 1.0f / m_cellSize.y : 0.0f,
                                       m_cellSize.z != 0.0f ? 1.0f / m_cellSize.z : 0.0f);
        m_origin = box.min;
        m_lastX = across > 0 ? across - 1 : 0;
        m_lastZ = down > 0 ? down - 1 : 0;
        m_cells.clear();
        m_cells.shrink_to_fit();
        m_cells.resize(size_t(across) * down);
    }
    // The column and row of a point (y ignored).
    std::pair<uint32_t, uint32_t> GetCell(const maVector3D& p) const
    {
        return {Clamp((p.x - m_origin.x) * m_inverseCellSize.x, m_lastX),
                Clamp((p.z - m_origin.z) * m_inverseCellSize.z, m_lastZ)};
    }
    // Adds the item to the cell of the point; returns the cell index.
    template <class Item>
    uint32_t AddAt(const maVector3D& p, Item* item, const maAlignedBox& itemBox)
    {
        const auto [x, z] = GetCell(p);
        const uint32_t index = z * m_across + x;
        if (index < m_cells.size())
            m_cells[index].Add(item, itemBox.min, itemBox.max);
        return index;
    }

    std::vector<Cell>& Cells() { return m_cells; }
    const std::vector<Cell>& GetCells() const { return m_cells; }
    const maVector3D& GetCentre() const { return m_centre; }
    const maAlignedBox& GetBox() const { return m_box; }
    uint32_t GetAcross() const { return m_across; }
    uint32_t GetDown() const { return m_down; }
    const maVector3D& GetCellSize() const { return m_cellSize; }
    const maVector3D& GetOrigin() const { return m_origin; }

private:
    static uint32_t Clamp(float v, uint32_t last)
    {
        // Not-a-number maps to 0 as well. Compared in double: a last cell past 2^24 has no exact float,
        // and the float nearest 2^32 - 2 is out of uint32's range.
        if (!(v > 0.0f))
            return 0u;
        return double(v) < double(last) ? uint32_t(v) : last;
    }

    std::vector<Cell> m_cells;
    maVector3D m_centre{0, 0, 0};
    maAlignedBox m_box{};
    uint32_t m_across = 0;
    uint32_t m_down = 0;
    maVector3D m_cellSize{0, 0, 0};
    maVector3D m_inverseCellSize{0, 0, 0};
    maVector3D m_origin{0, 0, 0};
    uint32_t m_lastX = 0;
    uint32_t m_lastZ = 0;
};

// A sector owns its clouds (destroying it deletes them) and one reference to its splat texture.
class slCloudSector : public utlLooseGridCell<slCloud>
{
public:
    slCloudSector() = default;
    slCloudSector(slCloudSector&& other) noexcept;
    ~slCloudSector() override;

    // Releases the old texture and keeps a reference to the new one (null allowed).
    void SetSplatTexture(pmTexture* texture);
    pmTexture* GetSplatTexture() const { return m_splat; }
    // Deletes every cloud, last first, and empties the list.
    void DeleteClouds();

private:
    pmTexture* m_splat = nullptr;
};

struct slCloudVisibleSector
{
    slCloudSector* sector;
    // 1 partly, 2 wholly inside the view volume.
    int32_t result;
};

class slCloudLayer
{
public:
    slCloudLayer(const maVector3D& boxMinimum, const maVector3D& boxMaximum, uint32_t across, uint32_t down);
    ~slCloudLayer();
    slCloudLayer(const slCloudLayer&) = delete;
    slCloudLayer& operator=(const slCloudLayer&) = delete;

    // Appends to the cloud list only; Rebuild puts the clouds into sectors.
    void AddCloud(slCloud* cloud);
    // Out of the list and the first sector holding it (the last entry takes its place), then
    // deleted, whether or not the layer held it.
    void RemoveCloud(slCloud* cloud);
    void RemoveAllClouds();
    // The union of the clouds' bounds; the empty box without clouds.
    maAlignedBox GetCloudBounds() const;
    // The grid over the clouds' bounds with the same cell counts, every cloud in the sector of the
    // centre of its bounds.
    void Rebuild();
    std::pair<uint32_t, uint32_t> GetSectorAt(float x, float z) const;
    // Sectors whose bounding spheres the six planes (inside on the positive side) do not cull.
    void GetVisibleSectors(const maPlane planes[6], std::vector<slCloudVisibleSector>* out);
    float GetDensityThroughLine(bool skip, const maVector3D& start, const maVector3D& end) const;

    // The layer file; false with an error for a null or empty path, a file that cannot be opened
    // or (loading) a malformed file, which leaves the layer empty.
    bool Load(const char* path);
    bool Save(const char* path);
    // The layer file's content from a stream, without the splat textures; name is for the
    // messages. A malformed file leaves the layer empty.
    bool Read(sfStream& stream, const char* name);

    utlLooseGrid<slCloudSector>& Grid() { return m_grid; }
    const utlLooseGrid<slCloudSector>& GetGrid() const { return m_grid; }
    const std::vector<slCloud*>& GetClouds() const { return m_clouds; }

private:
    friend bool slCloudLayer_Read(sfStream& stream, slCloudLayer& layer, const slCloudscapeVersion& version);

    utlLooseGrid<slCloudSector> m_grid;
    std::vector<slCloud*> m_clouds;
};

// Block encodings of the layer file at a version (the lighting block of a cloud from 1.4).
bool slCloudLayer_Read(sfStream& stream, slCloudLayer& layer, const slCloudscapeVersion& version);
bool slCloudLayer_Write(sfStream& stream, const slCloudLayer& layer, const slCloudscapeVersion& version);
bool slCloudSector_Read(sfStream& stream, slCloudSector& sector, const slCloudscapeVersion& version);
bool slCloudSector_Write(sfStream& stream, const slCloudSector& sector, const slCloudscapeVersion& version);
bool slCloud_Read(sfStream& stream, slCloud& cloud, const slCloudscapeVersion& version);
bool slCloud_Write(sfStream& stream, slCloud& cloud, const slCloudscapeVersion& version);
bool slCloudParticleGroup_Read(sfStream& stream, slCloudParticleGroup& group);
bool slCloudParticleGroup_Write(sfStream& stream, slCloudParticleGroup& group);
