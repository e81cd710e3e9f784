/*
 * Packs textures into equally sized layers, saves and loads that placement, and writes the packed
 * pixels out as one volume texture. AddTexture collects entries that have no place yet; Pack or
 * PackLinear then gives them a position, a layer and the atlas its layer count, without which
 * BuildVolume refuses to run. BuildVolume fetches each placed entry's pixels through a replaceable
 * pixel source and blits them into the entry's slice. Entries read from a file hold no texture, so
 * building a volume from them needs a pixel source set by the caller. Each entry is owned by its
 * slSplatlas together with one texture reference.
 */
#include "SL_TerrainSplatlas.h"

#include "PM_DDS.h"
#include "PM_Texture.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
// One setting for every slSplatlas in the process; while it is null, BuildVolume reads the
// textures themselves.
slSplatlasPixelSource s_slSplatlasPixelSource = nullptr;

// The flag byte and five words (version, width, height, layer count, entry count), 21 bytes in
// all.
constexpr size_t s_slSplatlasHeaderBytes = 1 + 5 * 4;
constexpr size_t s_slSplatlasEntryBytes = 4;  // the least an entry takes: its version word

uint32_t slSplatlas_Swap(uint32_t v)
{
    return (v >> 24) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24);
}

// Shifting the bytes out makes the file little-endian on any host: 0x01020304 is stored as 04 03
// 02 01.
void slSplatlas_Put(std::vector<uint8_t>* out, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out->insert(out->end(), bytes, bytes + 4);
}

uint32_t slSplatlas_FloatBits(float f)
{
    // The bits go through memcpy because reading a float through an integer pointer breaks the
    // aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Reads 32-bit values from a bounded buffer; a read past its end fails the reader.
struct slSplatlasReader
{
    const uint8_t* p;
    const uint8_t* end;
    bool swap;
    // Stays set once a read has failed, so a caller can make a run of reads and test it once
    // afterwards.
    bool failed = false;

    size_t Left() const { return size_t(end - p); }
    uint32_t U32()
    {
        // A failing read yields 0 and leaves p where it is, so neither this read nor a later one
        // passes the end.
        if (Left() < 4)
        {
            failed = true;
            return 0;
        }
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return swap ? slSplatlas_Swap(v) : v;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// Pixels of an uncompressed 32-bit texture read back from the device.
bool slSplatlas_TexturePixels(const slSplatlasEntry& entry, std::vector<uint32_t>* argb, uint32_t* width,
                              uint32_t* height)
{
    pmTexture* texture = entry.texture;
    if (texture == nullptr || !pmTexture_IsGood(texture))
        return false;
    const uint32_t format = pmTexture_GetD3DFormat(texture);
    // Each pixel is copied as one 32-bit word below, so a format with another pixel size or
    // channel layout has to be refused here.
    if (format != pmD3DFormat_A8R8G8B8 && format != pmD3DFormat_X8R8G8B8)
        return false;
    uint32_t pitch = 0;
    const uint8_t* pixels = static_cast<const uint8_t*>(pmTexture_LockPixelBuffer(texture, &pitch));
    if (pixels == nullptr)
        return false;
    *width = pmTexture_GetWidth(texture);
    *height = pmTexture_GetHeight(texture);
    argb->resize(size_t(*width) * *height);
    // Rows are copied one at a time because the locked buffer's pitch may be larger than width *
    // 4; the result has no padding.
    for (uint32_t y = 0; y < *height; ++y)
        std::memcpy(argb->data() + size_t(y) * *width, pixels + size_t(y) * pitch, size_t(*width) * 4);
    // The X byte of this format carries no defined value. It is set to opaque so that it doesn't
    // end up as random alpha in the volume.
    if (format == pmD3DFormat_X8R8G8B8)
        for (uint32_t& v : *argb)
            v |= 0xFF000000u;
    pmTexture_UnlockPixelBuffer(texture);
    return true;
}

// Copies (or box-filters) a source image into a box of one volume slice.
void slSplatlas_Blit(const std::vector<uint32_t>& source, uint32_t sw, uint32_t sh, uint32_t* slice, uint32_t pitch,
                     uint32_t bx, uint32_t by, uint32_t bw, uint32_t bh)
{
    for (uint32_t j = 0; j < bh; ++j)
    {
        // Box row j averages source rows sy0 up to but not including sy1. Halving 4 rows to 2
        // gives 0..2 and 2..4. The 64-bit product keeps j * sh from overflowing.
        const uint32_t sy0 = uint32_t(uint64_t(j) * sh / bh);
        // When enlarging, both bounds can round to the same row; taking at least one row repeats
        // the source row and keeps n below from being zero. For 2 rows into 4, box rows 0 and 1
        // both read source row 0.
        const uint32_t sy1 = std::max(sy0 + 1, uint32_t(uint64_t(j + 1) * sh / bh));
        for (uint32_t i = 0; i < bw; ++i)
        {
            const uint32_t sx0 = uint32_t(uint64_t(i) * sw / bw);
            const uint32_t sx1 = std::max(sx0 + 1, uint32_t(uint64_t(i + 1) * sw / bw));
            uint64_t sum[4] = {};
            for (uint32_t y = sy0; y < sy1; ++y)
                for (uint32_t x = sx0; x < sx1; ++x)
                {
                    const uint32_t v = source[size_t(y) * sw + x];
                    for (int32_t c = 0; c < 4; ++c)
                        sum[c] += v >> (8 * c) & 0xFF;
                }
            // Adding half the divisor rounds to the nearest value: a channel sum of 5 over 2
            // pixels gives (5 + 1) / 2 = 3. Each channel, alpha included, is averaged separately.
            const uint64_t n = uint64_t(sy1 - sy0) * (sx1 - sx0);
            uint32_t out = 0;
            for (int32_t c = 0; c < 4; ++c)
                out |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
            slice[size_t(by + j) * pitch + bx + i] = out;
        }
    }
}
}  // namespace

// Finds the highest set bit and returns the next one up, so a power of two moves on as well: 5
// gives 8 and 4 also gives 8. Both 0 and 1 give 2. From 0x80000000 upwards the result stays at
// 0x80000000, because a shift by 32 is undefined.
uint32_t slSplatlas_NextPowerOfTwo(uint32_t value)
{
    uint32_t bit = 0;
    while (bit < 31 && (value >> (bit + 1)) != 0)
        ++bit;
    return bit >= 31 ? 0x80000000u : 1u << (bit + 1);
}

uint32_t slSplatlas_LayerCountFor(uint32_t usedLayers)
{
    // The bit test clears the lowest set bit, which leaves zero for a power of two. So 0 and 4 are
    // returned unchanged, while 5 becomes 8.
    if (usedLayers == 0 || (usedLayers & (usedLayers - 1)) == 0)
        return usedLayers;
    return slSplatlas_NextPowerOfTwo(usedLayers);
}

void slSplatlasEntry::GetAtlasCoordinates(const slSplatlas& atlas, float u, float v, float out[3]) const
{
    const float w = float(atlas.GetWidth()), h = float(atlas.GetHeight()), d = float(atlas.GetLayerCount());
    // In a 1024 wide atlas, an entry at x = 256 with width 256 maps u = 0.5 to 0.25 + 0.5 * 0.25 =
    // 0.375.
    out[0] = x / w + u * (width / w);
    out[1] = y / h + v * (height / h);
    // The half aims at the middle of the slice, where filtering along the depth takes nothing from
    // its neighbours: layer 1 of 4 gives 1.5 / 4 = 0.375. It depends on the current layer count,
    // so coordinates taken before another Pack may no longer match.
    out[2] = (float(layer) + 0.5f) / d;
}

// ---------------------------------------------------------------------------
slSplatlasLayer::slSplatlasLayer(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_cells(1, 0) {}

// Makes the occupancy grid finer while keeping what is already taken: each new cell inherits the
// state of the old cell it maps to. Going from 2 to 4 columns the ratio is 2, so new columns 0 and
// 1 copy old column 0, and 2 and 3 copy old column 1. A grid finer than one cell per pixel is
// refused.
void slSplatlasLayer::Refine(uint32_t columns, uint32_t rows)
{
    if ((columns <= m_columns && rows <= m_rows) || columns > m_width || rows > m_height)
        return;
    std::vector<uint8_t> cells(size_t(columns) * rows);
    const uint32_t ratioX = std::max(1u, columns / m_columns), ratioY = std::max(1u, rows / m_rows);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            const uint32_t oc = std::min(c / ratioX, m_columns - 1), orow = std::min(r / ratioY, m_rows - 1);
            cells[size_t(r) * columns + c] = m_cells[size_t(orow) * m_columns + oc];
        }
    m_cells.swap(cells);
    m_columns = columns;
    m_rows = rows;
}

bool slSplatlasLayer::Insert(uint32_t w, uint32_t h, uint32_t* x, uint32_t* y)
{
    if (w == 0 || h == 0 || w > m_width || h > m_height)
        return false;
    // The number of such rectangles that fit side by side sets the grid the layer needs. In a 1024
    // x 1024 layer a 256 x 512 rectangle asks for 4 x 2 cells. The grid is refined when it is
    // coarser than that and is not made coarser again.
    const uint32_t c = m_width / w, r = m_height / h;
    if (m_columns < c || m_rows < r)
        Refine(std::max(m_columns, c), std::max(m_rows, r));
    // Has to follow Refine, which changes the column and row counts. With 4 columns in 1024 pixels
    // a cell is 256 wide, so a rectangle 300 wide spans (300 + 255) / 256 = 2 cells and the rest
    // of the second cell goes unused.
    const uint32_t cellW = m_width / m_columns, cellH = m_height / m_rows;
    // Whole cells: a rectangle that is not a multiple of the cell takes the cell it reaches into.
    const uint32_t spanX = std::min(m_columns, (w + cellW - 1) / cellW);
    const uint32_t spanY = std::min(m_rows, (h + cellH - 1) / cellH);
    for (uint32_t row = 0; row + spanY <= m_rows; ++row)
        for (uint32_t column = 0; column + spanX <= m_columns; ++column)
        {
            bool free = true;
            for (uint32_t j = 0; j < spanY && free; ++j)
                for (uint32_t i = 0; i < spanX && free; ++i)
                    free = m_cells[size_t(row + j) * m_columns + column + i] == 0;
            if (!free)
                continue;
            // The whole span is marked, not just the pixels used, so that a later rectangle can't
            // start inside a partly covered cell.
            for (uint32_t j = 0; j < spanY; ++j)
                std::fill_n(m_cells.begin() + ptrdiff_t(size_t(row + j) * m_columns + column), spanX, uint8_t(1));
            *x = column * cellW;
            *y = row * cellH;
            return true;
        }
    return false;
}

bool slSplatlasLayer::IsFull()
{
    // Cells are not freed once taken, so a full layer stays full and the scan can stop being
    // repeated after it first succeeds.
    if (!m_full)
        m_full = std::all_of(m_cells.begin(), m_cells.end(), [](uint8_t cell) { return cell != 0; });
    return m_full;
}

// ---------------------------------------------------------------------------
slSplatlas::slSplatlas(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

slSplatlas::~slSplatlas()
{
    ClearEntries();
}

// Gives back each entry's texture reference before deleting the entry, since slSplatlasEntry has
// no destructor that does it. Pointers handed out by FindTexture or GetEntry are invalid
// afterwards.
void slSplatlas::ClearEntries()
{
    for (slSplatlasEntry* entry : m_entries)
    {
        if (entry->texture != nullptr)
            pmTexture_Destroy(entry->texture);
        delete entry;
    }
    m_entries.clear();
}

// Affects every later BuildVolume in the process, whichever splatlas runs it; null restores
// reading from the textures.
void slSplatlas::SetPixelSource(slSplatlasPixelSource source)
{
    s_slSplatlasPixelSource = source;
}

void slSplatlas::AddTexture(pmTexture* texture)
{
    // Duplicates are recognised by name and not by pointer: a second texture whose name differs
    // only in case is ignored, and so is a second one without a name.
    if (texture == nullptr || !pmTexture_IsGood(texture) || FindTexture(texture) != nullptr)
        return;
    const uint32_t w = pmTexture_GetWidth(texture), h = pmTexture_GetHeight(texture);
    const char* name = pmTexture_GetName(texture);
    if (w > m_width || h > m_height)
    {
        crLog_Info("Texture \"%s\" has dimensions (%d %d) which doesn't fit in the splatlas (%d %d)\n",
                   name != nullptr ? name : "", int(w), int(h), int(m_width), int(m_height));
        return;
    }
    slSplatlasEntry* entry = new slSplatlasEntry;
    // The entry takes a reference of its own, so the caller may drop theirs. Its layer stays -1,
    // meaning unplaced, until the next Pack or PackLinear.
    entry->texture = pmTexture_AddReference(texture);
    entry->width = float(w);
    entry->height = float(h);
    entry->name = name != nullptr ? name : "";
    m_entries.push_back(entry);
}

// Adds a texture at the place another splatlas gave to sourceEntry, scaled to this atlas's size,
// so that the same (u, v, w) addresses both. No Pack call is needed, and a later one would discard
// the matching placement.
void slSplatlas::AddTexturePacked(pmTexture* texture, const slSplatlas* source, const slSplatlasEntry* sourceEntry)
{
    // The layer counts are taken over first because w depends on them: the same layer over another
    // count would address a different slice.
    if (source != nullptr)
    {
        m_layerCount = source->m_layerCount;
        m_usedLayers = source->m_usedLayers;
    }
    if (texture == nullptr || !pmTexture_IsGood(texture))
    {
        crLog_Error("Attempted to AddTexturePacked, but invalid texture passed in!");
        return;
    }
    if (source == nullptr || sourceEntry == nullptr)
    {
        crLog_Error("Attempted to AddTexturePacked, but splatlas texture not passed in for matching!");
        return;
    }
    float topLeft[3], bottomRight[3];
    sourceEntry->GetAtlasCoordinates(*source, 0.0f, 0.0f, topLeft);
    sourceEntry->GetAtlasCoordinates(*source, 1.0f, 1.0f, bottomRight);
    const float w = float(m_width), h = float(m_height);
    slSplatlasEntry* entry = new slSplatlasEntry;
    entry->texture = pmTexture_AddReference(texture);
    // Normalised corners times this atlas's size: an entry at x = 256 with width 256 in a 1024
    // atlas becomes x = 128 with width 128 in a 512 atlas. The texture's own size plays no part,
    // so BuildVolume filters it to fit the box.
    entry->x = w * topLeft[0];
    entry->y = h * topLeft[1];
    entry->width = w * (bottomRight[0] - topLeft[0]);
    entry->height = h * (bottomRight[1] - topLeft[1]);
    entry->layer = sourceEntry->layer;
    const char* name = pmTexture_GetName(texture);
    entry->name = name != nullptr ? name : "";
    m_entries.push_back(entry);
}

// Looks the entry up by name and releases the reference that entry holds. The other entries keep
// their places and the layer counts stay as they were until the next packing.
void slSplatlas::RemoveTexture(pmTexture* texture)
{
    slSplatlasEntry* entry = FindTexture(texture);
    if (entry == nullptr)
    {
        crLog_Error("slSplatlas::RemoveTexture called to remove a texture not in Splatlas!");
        return;
    }
    m_entries.erase(std::find(m_entries.begin(), m_entries.end(), entry));
    if (entry->texture != nullptr)
        pmTexture_Destroy(entry->texture);
    delete entry;
}

slSplatlasEntry* slSplatlas::FindTexture(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (slSplatlasEntry* entry : m_entries)
        if (strcasecmp(entry->name.c_str(), name) == 0)
            return entry;
    return nullptr;
}

// Compares names, which also finds entries loaded from a file, where no texture pointer exists to
// compare with.
slSplatlasEntry* slSplatlas::FindTexture(const pmTexture* texture) const
{
    if (texture == nullptr)
        return nullptr;
    const char* name = pmTexture_GetName(texture);
    return FindTexture(name != nullptr ? name : "");
}

// Leaves m_layerCount alone; both callers set it once the new placement is known.
void slSplatlas::ResetPlacement()
{
    for (slSplatlasEntry* entry : m_entries)
    {
        entry->x = entry->y = 0.0f;
        entry->layer = -1;
    }
    m_usedLayers = 0;
}

void slSplatlas::Pack()
{
    // Sorting a copy keeps the list order, and with it the order of entries in a saved file. The
    // stable sort keeps entries of equal area in list order, so the same list packs the same way
    // each time.
    std::vector<slSplatlasEntry*> order = m_entries;
    std::stable_sort(order.begin(), order.end(), [](const slSplatlasEntry* a, const slSplatlasEntry* b) {
        return uint64_t(a->width * a->height) > uint64_t(b->width * b->height);
    });
    ResetPlacement();
    std::vector<slSplatlasLayer> layers;
    for (slSplatlasEntry* entry : order)
    {
        // An entry that is too large keeps layer -1, which BuildVolume takes as nothing to draw.
        if (entry->width > float(m_width) || entry->height > float(m_height))
            continue;
        const uint32_t w = uint32_t(entry->width), h = uint32_t(entry->height);
        uint32_t x = 0, y = 0;
        bool placed = false;
        // Earlier layers are tried first, so small entries late in the order fill gaps left by
        // large ones before a new layer is opened.
        for (size_t i = 0; i < layers.size() && !placed; ++i)
            if (!layers[i].IsFull() && layers[i].Insert(w, h, &x, &y))
            {
                placed = true;
                entry->layer = int32_t(i);
            }
        if (!placed)
        {
            layers.emplace_back(m_width, m_height);
            ++m_usedLayers;
            if (!layers.back().Insert(w, h, &x, &y))
                continue;
            entry->layer = int32_t(layers.size() - 1);
        }
        entry->x = float(x);
        entry->y = float(y);
    }
    // Five used layers give a volume eight deep, whose last three slices stay empty. Passing 512
    // is reported, but the placement is kept.
    m_layerCount = slSplatlas_LayerCountFor(m_usedLayers);
    if (m_layerCount > 512)
        crLog_Error("Splatlas packed with %i layers. Having more than 512 is likely to fail on target platforms, or not "
                    "even export!",
                    int(m_layerCount));
}

void slSplatlas::PackLinear()
{
    ResetPlacement();
    uint32_t made = 0;
    for (slSplatlasEntry* entry : m_entries)
    {
        if (entry->width > float(m_width))
        {
            crLog_Error("PackLinear() called on a Splatlas containing a texture with a width exceeding the target volume\n");
            continue;
        }
        if (entry->height > float(m_height))
        {
            crLog_Error(
                "PackLinear() called on a Splatlas containing a texture with a height exceeding the target volume\n");
            continue;
        }
        // The number advances just for entries that fit, so skipped ones leave no empty layer. The
        // count isn't rounded here: three entries give three layers.
        entry->layer = int32_t(made++);
    }
    m_layerCount = m_usedLayers = made;
}

void slSplatlas::SaveToMemory(std::vector<uint8_t>* out) const
{
    // Replaces whatever out held with the flag byte 0, which tells the loader not to swap the
    // words that follow.
    out->assign(1, 0);
    for (uint32_t v : {1u, m_width, m_height, m_layerCount, uint32_t(m_entries.size())})
        slSplatlas_Put(out, v);
    for (const slSplatlasEntry* entry : m_entries)
    {
        slSplatlas_Put(out, 1);
        for (float f : {entry->x, entry->y, entry->width, entry->height})
            slSplatlas_Put(out, slSplatlas_FloatBits(f));
        // An unplaced entry's -1 is stored as 0xFFFFFFFF and turns back into -1 on loading.
        slSplatlas_Put(out, uint32_t(entry->layer));
        slSplatlas_Put(out, uint32_t(entry->name.size()));
        out->insert(out->end(), entry->name.begin(), entry->name.end());
    }
}

bool slSplatlas::Save(const char* fileName) const
{
    if (fileName == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    SaveToMemory(&bytes);
    return slTerrainFile_WriteAtomically(fileName, bytes.data(), bytes.size());
}

// Reads everything into a local list and replaces the members after the last check has passed, so
// a failed load leaves the current entries and sizes in place.
bool slSplatlas::LoadFromMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < s_slSplatlasHeaderBytes)
    {
        crLog_Warning("slSplatlas::Load: a splatlas file of %zu bytes is shorter than its header.", size);
        return false;
    }
    slSplatlasReader in{data + 1, data + size, data[0] != 0};
    const uint32_t version = in.U32();
    if (version != 1)
    {
        crLog_Warning("slSplatlas::Load: version %u is not read; the splatlas is unchanged.", version);
        return false;
    }
    // Separate declarators are evaluated in order, which the file layout relies on. Their reads
    // are checked together on the next test.
    const uint32_t width = in.U32(), height = in.U32(), layers = in.U32(), count = in.U32();
    // Every entry takes at least its version word: a count the bytes cannot hold is refused.
    if (in.failed || count > in.Left() / s_slSplatlasEntryBytes)
    {
        crLog_Warning("slSplatlas::Load: %u entries cannot fit the %zu bytes left.", count, in.Left());
        return false;
    }
    std::vector<slSplatlasEntry*> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed; ++i)
    {
        slSplatlasEntry* entry = new slSplatlasEntry;
        // Stored in the list before its fields are read, so the failure path below can delete it
        // whatever happens next.
        entries.push_back(entry);
        // An entry of another version is left at its defaults; the next one follows its version word.
        if (in.U32() != 1)
            continue;
        const float x = in.F32(), y = in.F32(), w = in.F32(), h = in.F32();
        const int32_t layer = int32_t(in.U32());
        const uint32_t length = in.U32();
        // The length is compared with the bytes left before the name is built, because the string
        // constructor would read that many bytes unchecked.
        if (in.failed || length > in.Left())
        {
            in.failed = true;
            break;
        }
        const std::string name(reinterpret_cast<const char*>(in.p), length);
        in.p += length;
        entry->x = x;
        entry->y = y;
        entry->width = w;
        entry->height = h;
        entry->layer = layer;
        entry->name = name;
    }
    if (in.failed)
    {
        crLog_Warning("slSplatlas::Load: an entry runs past the end of the file; the splatlas is unchanged.");
        for (slSplatlasEntry* entry : entries)
            delete entry;
        return false;
    }
    // The old entries have to go before the swap: afterwards the local list would hold them, and
    // it doesn't delete what its pointers refer to.
    ClearEntries();
    m_entries.swap(entries);
    m_width = width;
    m_height = height;
    m_layerCount = layers;
    // The file stores no used count, so a loaded splatlas reports its padded layer count as used:
    // 5 packed layers come back as 8.
    m_usedLayers = layers;
    return true;
}

bool slSplatlas::Load(const char* fileName)
{
    std::vector<uint8_t> bytes;
    if (fileName == nullptr || !slTerrainFile_ReadWhole(fileName, &bytes))
    {
        crLog_Warning("slSplatlas::Load couldn't read \"%s\".", fileName != nullptr ? fileName : "");
        return false;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

// Fills argb with all slices one after another, each m_width * m_height words. An entry that can't
// be drawn is logged and leaves its box zero, while the call still returns true; false means that
// the volume itself could not be made.
bool slSplatlas::BuildVolume(std::vector<uint32_t>* argb) const
{
    const uint64_t sliceSize = uint64_t(m_width) * m_height;
    // Each side is limited before the product is tested, and the product is taken in 64 bits. The
    // cap of 2^30 pixels means at most 4 GiB of words.
    if (m_width == 0 || m_height == 0 || m_layerCount == 0 || m_width > pmDds_MaxSize || m_height > pmDds_MaxSize ||
        m_layerCount > pmDds_MaxSize || sliceSize * m_layerCount > (uint64_t(1) << 30))
    {
        crLog_Error("slSplatlas::ExportVolumeTexture cannot create a %u x %u x %u volume.", m_width, m_height,
                    m_layerCount);
        return false;
    }
    argb->assign(size_t(sliceSize * m_layerCount), 0);
    const slSplatlasPixelSource source = s_slSplatlasPixelSource != nullptr ? s_slSplatlasPixelSource
                                                                             : slSplatlas_TexturePixels;
    for (const slSplatlasEntry* entry : m_entries)
    {
        if (entry->layer < 0)
            continue;
        const uint32_t bx = uint32_t(entry->x), by = uint32_t(entry->y);
        const uint32_t bw = uint32_t(entry->width), bh = uint32_t(entry->height);
        // Positions may come from a file, so they are checked before the blit writes through them.
        // Testing bx > m_width first keeps m_width - bx from wrapping round to a huge unsigned
        // value.
        if (uint32_t(entry->layer) >= m_layerCount || bw == 0 || bh == 0 || bx > m_width || bw > m_width - bx ||
            by > m_height || bh > m_height - by)
        {
            crLog_Error("slSplatlas::ExportVolumeTexture skips \"%s\": its box lies outside the volume.",
                        entry->name.c_str());
            continue;
        }
        std::vector<uint32_t> pixels;
        uint32_t sw = 0, sh = 0;
        // The size test also covers a caller's pixel source that reports larger dimensions than
        // the pixels it delivered; the blit would read past the vector.
        if (!source(*entry, &pixels, &sw, &sh) || sw == 0 || sh == 0 || pixels.size() < size_t(sw) * sh)
        {
            crLog_Error("slSplatlas::ExportVolumeTexture could not read level 0 of \"%s\".", entry->name.c_str());
            continue;
        }
        slSplatlas_Blit(pixels, sw, sh, argb->data() + size_t(sliceSize) * uint32_t(entry->layer), m_width, bx, by, bw,
                        bh);
    }
    return true;
}

bool slSplatlas::ExportVolumeTexture(const char* fileName) const
{
    std::vector<uint32_t> volume;
    if (fileName == nullptr || !BuildVolume(&volume))
        return false;
    // Writing each word byte by byte gives the order B, G, R, A on any host.
    std::vector<uint8_t> bytes(volume.size() * 4);
    for (size_t i = 0; i < volume.size(); ++i)
    {
        const uint32_t v = volume[i];
        bytes[i * 4 + 0] = uint8_t(v);
        bytes[i * 4 + 1] = uint8_t(v >> 8);
        bytes[i * 4 + 2] = uint8_t(v >> 16);
        bytes[i * 4 + 3] = uint8_t(v >> 24);
    }
    pmDdsImage image{};
    image.format = pmD3DFormat_A8R8G8B8;
    image.width = m_width;
    image.height = m_height;
    image.depth = m_layerCount;
    image.levels = 1;
    image.faces = 1;
    image.volume = true;
    // Points into the local vector, which therefore has to live until pmDds_WriteFile has
    // returned.
    image.data = bytes.data();
    image.dataSize = bytes.size();
    if (!pmDds_WriteFile(fileName, image))
    {
        crLog_Error("slSplatlas::ExportVolumeTexture failed to save \"%s\".", fileName);
        return false;
    }
    return true;
}
