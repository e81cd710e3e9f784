/*
 * Turns stored city data into the live grid of slCityScape and writes that binary format back out.
 * LoadDescription drives a full load: model libraries, then structure libraries, then the
 * placements file, whose structure IDs are looked up in the libraries loaded before it.
 * LoadPlacementsFromMemory builds a separate grid through PlacementsReader and swaps it in only
 * when the whole file has parsed, then rebuilds what is derived from the grid.
 * CreateSingleStructure fills the same grid with one placement instead. SerialiseDamage and the
 * managed placements work on top of a loaded city.
 */
#include "Cityscape/Renderer/SL_CityScapePlacements.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "FileIO/FI_FileSystem.h"
#include "PM_ModelHandle.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"
#include "UTL_ObjectFactory.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"

namespace
{
constexpr float kPlacementsTwoPi = 6.283185307f;

// The low 8 bits of the value truncated toward zero; 0 for a NaN, an infinity or a value no
// integer holds (a file's scales and angles are not to be trusted).
uint8_t PlacementsLowByte(float value)
{
    // The negated comparison also catches a NaN, for which every comparison is false. The limit
    // lies below the int64_t maximum of about 9.2e18, so the cast below is always defined.
    if (!(std::fabs(value) < 1e18f))
        return 0;
    // Values above 255 wrap instead of clamping: 382.5 becomes 382, and its low byte is 126.
    return uint8_t(int64_t(value) & 0xFF);
}

// Collects the output in bytes. The byte order is fixed at construction and applies to every
// multi-byte value.
class PlacementsWriter
{
public:
    explicit PlacementsWriter(bool bigEndian) : m_big(bigEndian) {}
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Vec(const maVector3D& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    std::vector<uint8_t> bytes;

private:
    // Reverses the value's bytes for big-endian output, which presumes a little-endian host:
    // 0x0102 is written as 01 02 when m_big is set and as 02 01 otherwise. The buffer limits n to
    // 4.
    void Raw(const void* p, size_t n)
    {
        uint8_t b[4];
        std::memcpy(b, p, n);
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(m_big ? b[n - 1 - i] : b[i]);
    }
    bool m_big;
};

// Every read checks the bytes left; a short read fails the whole file.
class PlacementsReader
{
public:
    // Keeps only a pointer to the data, so the caller's buffer must outlive the reader.
    PlacementsReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Must be called before the first multi-byte read; until then values are taken as
    // little-endian.
    void SetBigEndian(bool big) { m_big = big; }
    bool U8(uint8_t* v) { return Raw(v, 1); }
    bool U16(uint16_t* v) { return Raw(v, 2); }
    bool U32(uint32_t* v) { return Raw(v, 4); }
    bool F32(float* v)
    {
        uint32_t u;
        if (!U32(&u))
            return false;
        std::memcpy(v, &u, 4);
        return true;
    }
    bool Vec(maVector3D* v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
    size_t Remaining() const { return m_size - m_at; }

private:
    bool Raw(void* out, size_t n)
    {
        // m_at moves only after this check and so never passes m_size, which keeps the unsigned
        // subtraction from wrapping. A failed read changes neither the position nor the output.
        if (m_size - m_at < n)
            return false;
        uint8_t b[4];
        for (size_t i = 0; i < n; ++i)
            b[i] = m_data[m_at + (m_big ? n - 1 - i : i)];
        std::memcpy(out, b, n);
        m_at += n;
        return true;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_big = false;
};

// Bytes per placement, which must stay equal to what PlacementsReadOne consumes. Position and
// structure ID take 16. Version 3 and up add 4 packed bytes, a 4-byte condition and 2 bytes of
// damage, giving 26. Version 2 adds three floats, a condition and 4 bytes of damage, giving 36;
// version 1 lacks the condition, giving 32.
size_t PlacementsRecordSize(uint32_t version) { return version >= 3 ? 26 : version == 2 ? 36 : 32; }

// Maps anything outside 0 to 30, NaN included, to 30 and drops the fraction otherwise: 12.7 gives
// 12, while -1 gives 30.
uint8_t PlacementsCondition(float value)
{
    if (!(value >= 0.0f && value <= 30.0f))
        return 30;
    return uint8_t(value);
}

// Reads one record in the field order that slCityScapePlacements_Write uses, converting older
// layouts to the packed bytes of the live placement. On false the placement may be partly filled,
// so the caller must drop it.
bool PlacementsReadOne(PlacementsReader& in, uint32_t version, slCityScapePlacement* p, uint32_t* structureId)
{
    if (!in.Vec(&p->position))
        return false;
    if (version >= 3)
    {
        if (!in.U8(&p->sine) || !in.U8(&p->cosine) || !in.U8(&p->scaleX) || !in.U8(&p->scaleZ))
            return false;
    }
    else
    {
        // Older records hold plain floats, with the angle in radians; they are packed here with
        // the same encoders that callers outside use.
        float sx, sz, angle;
        if (!in.F32(&sx) || !in.F32(&sz) || !in.F32(&angle))
            return false;
        p->scaleX = slCityScapePlacements_EncodeScale(sx);
        p->scaleZ = slCityScapePlacements_EncodeScale(sz);
        p->sine = slCityScapePlacements_EncodeUnit(std::sin(angle));
        p->cosine = slCityScapePlacements_EncodeUnit(std::cos(angle));
    }
    // Version 1 records carry no condition, so they keep this top value of the range.
    p->condition = 30;
    if (version >= 2)
    {
        float condition;
        if (!in.F32(&condition))
            return false;
        p->condition = PlacementsCondition(condition);
    }
    if (version == 3)
    {
        // Version 3 kept the angle's fraction of a turn in its orientation bytes.
        auto convert = [](uint8_t b) {
            const float value = (float(b) / 255.0f - 0.5f) * kPlacementsTwoPi;
            return PlacementsLowByte((value * 0.5f + 0.5f) * 255.0f);
        };
        p->sine = convert(p->sine);
        p->cosine = convert(p->cosine);
    }
    if (version >= 3)
    {
        uint16_t damage;
        if (!in.U16(&damage))
            return false;
        p->SetDamageTaken(damage);
    }
    else
    {
        uint32_t damage;
        if (!in.U32(&damage))
            return false;
        // The live placement holds 16 bits of damage, so the upper half of the older 32-bit field
        // is dropped: 0x00012345 becomes 0x2345.
        p->SetDamageTaken(uint16_t(damage & 0xFFFFu));
    }
    return in.U32(structureId);
}
} // namespace

// Packs -1 to 1 into 0 to 255: -1 gives 0, 0 gives 127 (127.5 truncated) and 1 gives 255. Inputs
// beyond that range wrap.
uint8_t slCityScapePlacements_EncodeUnit(float v) { return PlacementsLowByte((v * 0.5f + 0.5f) * 255.0f); }

// Packs a scale factor between about 0.9 and 1.1 into a byte: 1 gives 127, and 1.05 gives 0.75 *
// 255 = 191.25, stored as 191. A factor outside the range wraps, so 1.2 ends up near 126, almost
// the same as 1.
uint8_t slCityScapePlacements_EncodeScale(float k)
{
    return PlacementsLowByte(((k - 1.0f) * 10.0f * 0.5f + 0.5f) * 255.0f);
}

// Writes the layout of file.version, so the caller has to fill the fields which that version uses:
// packed bytes from version 3 on, factors and an angle before it. The number of cells must equal
// cellsX * cellsZ, or the loader refuses the result.
std::vector<uint8_t> slCityScapePlacements_Write(const slCityScapePlacementsFile& file)
{
    PlacementsWriter out(file.bigEndian);
    // The order flag is a single byte, so it can be read before the byte order is known.
    out.U8(file.bigEndian ? 1 : 0);
    out.U32(file.version);
    out.Vec(file.cellSize);
    out.Vec(file.offset);
    out.Vec(file.boxMin);
    out.Vec(file.boxMax);
    out.U32(file.cellsX);
    out.U32(file.cellsZ);
    out.U32(uint32_t(file.cells.size()));
    for (const slCityScapePlacementsFileCell& cell : file.cells)
    {
        // An absent cell is this one byte and nothing more, the minimum the loader counts on when
        // it checks the cell count.
        out.U8(cell.present ? 1 : 0);
        if (!cell.present)
            continue;
        out.Vec(cell.boxMin);
        out.Vec(cell.boxMax);
        out.U32(uint32_t(cell.placements.size()));
        for (const slCityScapePlacementsFileEntry& e : cell.placements)
        {
            out.Vec(e.position);
            if (file.version >= 3)
            {
                out.U8(e.sine);
                out.U8(e.cosine);
                out.U8(e.scaleX);
                out.U8(e.scaleZ);
            }
            else
            {
                out.F32(e.scaleXFactor);
                out.F32(e.scaleZFactor);
                out.F32(e.angle);
            }
            if (file.version >= 2)
                out.F32(e.condition);
            if (file.version >= 3)
                out.U16(uint16_t(e.damage));
            else
                out.U32(e.damage);
            out.U32(e.structureId);
        }
    }
    // bytes is a member of a local object, so a plain return would copy it; the move hands over
    // its storage.
    return std::move(out.bytes);
}

// Returns false on any malformed input and leaves the current city as it was.
bool slCityScape::LoadPlacementsFromMemory(const uint8_t* data, size_t size)
{
    PlacementsReader in(data, size);
    uint8_t order = 0;
    uint32_t version = 0;
    if (!in.U8(&order))
        return false;
    in.SetBigEndian(order != 0);
    if (!in.U32(&version))
        return false;
    if (version < slCityScapePlacements_Version)
        crLog_Warning("slCityScape::LoadPlacements() - Loading older version\n");
    // A higher version number is read with the newest layout known here.
    if (version > slCityScapePlacements_Version)
        version = slCityScapePlacements_Version;

    // Parsing fills this local grid, so every early return below leaves m_grid untouched.
    slCityScapeGrid grid;
    uint32_t cellCount = 0;
    if (!in.Vec(&grid.cellSize) || !in.Vec(&grid.offset) || !in.Vec(&grid.boxMin) || !in.Vec(&grid.boxMax) ||
        !in.U32(&grid.cellsX) || !in.U32(&grid.cellsZ) || !in.U32(&cellCount))
    {
        crLog_Error("slCityScape::LoadPlacements() - the file ends inside its header");
        return false;
    }
    // The product is taken in 64 bits because 65536 by 65536 would wrap to 0 in 32. Every cell
    // needs at least its presence byte, so a count above the remaining bytes is refused before the
    // resize allocates for it.
    if (uint64_t(grid.cellsX) * grid.cellsZ != cellCount || cellCount > in.Remaining())
    {
        crLog_Error("slCityScape::LoadPlacements() - %u cells for a grid of %u by %u", cellCount, grid.cellsX,
                    grid.cellsZ);
        return false;
    }
    slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    grid.cells.resize(cellCount);
    const size_t recordSize = PlacementsRecordSize(version);
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        slCityScapeCell& cell = grid.cells[c];
        uint8_t present = 0;
        if (!in.U8(&present))
        {
            crLog_Error("slCityScape::LoadPlacements() - the file ends at cell %u", c);
            return false;
        }
        if (present != 0)
        {
            uint32_t count = 0;
            // Checks the placement count against the bytes left before allocating: with 100 bytes
            // left, a version 3 cell can hold at most 3 records of 26.
            if (!in.Vec(&cell.boxMin) || !in.Vec(&cell.boxMax) || !in.U32(&count) ||
                uint64_t(count) * recordSize > in.Remaining())
            {
                crLog_Error("slCityScape::LoadPlacements() - cell %u runs past the end of the file", c);
                return false;
            }
            cell.placements.resize(count);
            for (uint32_t k = 0; k < count; ++k)
            {
                slCityScapePlacement& p = cell.placements[k];
                std::memset(&p, 0, sizeof(p));
                p.fade = 255;
                p.areaLight = 255;
                uint32_t structureId = 0;
                if (!PlacementsReadOne(in, version, &p, &structureId))
                {
                    crLog_Error("slCityScape::LoadPlacements() - the file ends inside cell %u", c);
                    return false;
                }
                // An unknown ID, or a missing manager, does not fail the load. The placement stays
                // in its cell without a structure and the miss is logged.
                const slCityScapeStructure* structure =
                    structures != nullptr ? structures->GetStructure(structureId) : nullptr;
                if (structure != nullptr)
                {
                    p.SetStructure(structure);
                    // Comes last because the record's damage and the structure are both set by
                    // now.
                    p.UpdateDamageState();
                }
                else
                {
                    // Static, so one count runs across all IDs, cells and loads.
                    static int32_t s_occurrence = 0;
                    crLog_InfoRepeated(++s_occurrence, "slCityScapeStructureManager::GetStructure(%i) returned NULL.",
                                       int32_t(structureId));
                }
            }
        }
        cell.UpdateStructureRanges();
    }
    grid.UpdateDerived();
    // From here on nothing fails. The steps after this one work on m_grid, so they have to follow
    // the move.
    m_grid = std::move(grid);
    BuildOccupancy();
    UpdateStructureLodTable();
    SetupPrecull(); // before the area-light grid: a new pre-cull drops the old city's grid
    slCityScape_CreateAreaLightGrid(this);
    ComputeTallestStructureTop();
    return true;
}

// A file that can't be opened leaves the city unchanged without a message; one that opens but
// doesn't parse is logged.
void slCityScape::LoadPlacements(const char* fileName)
{
    fiHandle* file = fiOpen(fileName, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
        return;
    const uint64_t size = fiGetSize(file);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const size_t read = size != 0 ? fiRead(file, bytes.data(), bytes.size()) : 0;
    fiClose(file);
    // Cuts the buffer to what was really read, so a short read is seen as a truncated file and not
    // as trailing zeros. An empty file fails at the order byte.
    bytes.resize(read);
    if (!LoadPlacementsFromMemory(bytes.data(), bytes.size()))
        crLog_Error("slCityScape::LoadPlacements() - %s refused, the cityscape is unchanged", fileName);
}

// Takes the first non-empty "CityScape" definition among the element's direct children. Blocks
// until the model libraries have stopped loading.
void slCityScape::LoadDescription(const utlXmlElement* element)
{
    utlObjectDefinition city;
    for (uint32_t i = 0; element != nullptr && i < element->GetChildCount() && city.IsEmpty(); ++i)
    {
        const utlObjectDefinition child(element->GetChild(i), nullptr);
        if (child.GetName() == "CityScape")
            city = child;
    }
    if (city.IsEmpty())
    {
        crLog_Error("slCityScape::LoadDescription() - no \"CityScape\" definition");
        return;
    }
    // Calls load with the value of each member named "Library" in any letter case, and skips other
    // members. An empty list loads nothing.
    auto eachLibrary = [](const utlObjectDefinition& list, auto&& load) {
        for (int32_t i = 0; !list.IsEmpty() && i < list.GetMemberCount(); ++i)
        {
            const utlObjectDefinition member = list.GetMemberByIndex(i);
            if (strcasecmp(member.GetNameString().c_str(), "Library") == 0)
                load(member.GetValue().c_str());
        }
    };
    if (slCityScapeModelManager* models = slCityScapeModelManager::GetInstance())
    {
        eachLibrary(city.GetMember("ModelLibraries"), [&](const char* name) { models->LoadLibrary(name); });
        // Waits while the state is 1, the value of slCityScapeModelLibrary::State_Loading. This
        // loop holds the thread, so it has to run the file, texture pack and model updates itself
        // for the streaming to advance.
        while (models->GetLoadState() == 1)
        {
            models->Update();
            fiSystem_Update();
            pmTexturePack_UpdateAll();
            pmAsyncModel_UpdateAll();
        }
    }
    if (slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance())
        eachLibrary(city.GetMember("StructureLibraries"), [&](const char* name) { structures->LoadLibrary(name); });
    // Has to follow the structure libraries, since each placement looks up its structure as it is
    // read.
    LoadPlacements(city.GetMember("Placements").GetValue().c_str());
    crLog_Info("Cityscape has %i entries", int32_t(GetPlacementCount()));
}

// Replaces the old list even when the document has no "ManagedPlacements" table, which leaves it
// empty.
void slCityScape::LoadManagedPlacementsFromDocument(const utlXmlElement* root)
{
    const utlObjectDefinition table = utlObjectDefinition::FindByName(root, "ManagedPlacements");
    m_managed.clear();
    if (table.IsEmpty())
        return;
    m_managed.reserve(size_t(table.GetMemberCount()));
    for (int32_t i = 0; i < table.GetMemberCount(); ++i)
    {
        const utlObjectDefinition entry = table.GetMemberByIndex(i);
        // Unlike "Library" above, this name must match in letter case.
        if (entry.GetNameString() != "Entry")
            continue;
        auto value = [&](const char* key) {
            // A missing or non-numeric value counts as 0, so the entry is still added.
            unsigned v = 0;
            if (std::sscanf(entry.GetMember(key).GetValue().c_str(), "%u", &v) != 1)
                v = 0;
            return uint32_t(v);
        };
        m_managed.push_back({value("id"), value("cellIndex"), value("entryIndex")});
    }
}

// If the document can't be created, the current list is kept, because the clearing happens only in
// LoadManagedPlacementsFromDocument. The document belongs to this function, which destroys and
// deletes it after use.
void slCityScape::LoadManagedPlacements(const char* fileName)
{
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(fileName != nullptr ? fileName : ""));
    if (document == nullptr)
        return;
    LoadManagedPlacementsFromDocument(document->GetFirstChild());
    document->Destroy();
    delete document;
}

// Passes two bytes of damage per placement, in cell and then placement order, with no count or ID.
// Saved data therefore fits only a grid with the same placements in the same order, which must be
// loaded first.
void slCityScape::SerialiseDamage(utlSerializer& serializer)
{
    const bool loading = serializer.IsLoading();
    for (slCityScapeCell& cell : m_grid.cells)
        for (slCityScapePlacement& placement : cell.placements)
        {
            // When saving, this is the value written; when loading, Serialise overwrites it and
            // the placement takes the result.
            uint16_t damage = placement.GetDamageTaken();
            serializer.Serialise(&damage, 2);
            if (loading)
            {
                placement.SetDamageTaken(damage);
                placement.UpdateDamageState();
            }
        }
}

// Replaces the grid with a single cell holding one undamaged placement at the origin, and returns
// its cell and entry index. Returns an empty ID, with nothing changed, if either manager is
// missing.
slCityScapePlacementId slCityScape::CreateSingleStructure(const char* name)
{
    slCityScapeModelManager* models = slCityScapeModelManager::GetInstance();
    slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    if (models == nullptr || structures == nullptr)
        return {};
    models->CreateSingleModelLibrary(name);
    structures->CreateSingleStructureLibrary(name);
    slCityScapePlacement placement;
    std::memset(&placement, 0, sizeof(placement));
    placement.SetStructure(structures->GetLibrary(0)->GetStructureByIndex(0));
    placement.condition = 10;
    placement.fade = 255;
    placement.areaLight = 255;
    // 127 and 255 are the packed forms of sine 0 and cosine 1, so the structure is not rotated;
    // 127 as a scale stands for a factor of 1.
    placement.sine = 127;
    placement.cosine = 255;
    placement.scaleX = 127;
    placement.scaleZ = 127;
    placement.ResetDamage();
    const slCityScapeStructure* structure = placement.GetStructure();
    const float* b = structure->BoundingBox;
    // These four points cover all four x and z combinations of the box, and both of its heights.
    const maVector3D corners[4] = {maVector3D(b[0], b[1], b[2]), maVector3D(b[3], b[4], b[5]),
                                   maVector3D(b[0], b[1], b[5]), maVector3D(b[3], b[1], b[2])};
    slCityScapeCell box;
    for (const maVector3D& corner : corners)
    {
        maVector3D world;
        placement.TransformPoint(&world, corner);
        box.Grow(world, world);
    }
    // The grid needs the world-space box, so the corners are transformed before it is set up.
    m_grid.Setup(maVector3D(0.0f, 0.0f, 0.0f), box.boxMin, box.boxMax, 1, 1);
    const uint32_t cellIndex = m_grid.GetCellIndex(placement.position);
    slCityScapeCell& cell = m_grid.cells[cellIndex];
    cell.Grow(box.boxMin, box.boxMax);
    cell.placements.push_back(placement);
    cell.UpdateStructureRanges();
    BuildOccupancy();
    UpdateStructureLodTable();
    SetupPrecull();
    ComputeTallestStructureTop();
    return {cellIndex, uint32_t(cell.placements.size() - 1)};
}
