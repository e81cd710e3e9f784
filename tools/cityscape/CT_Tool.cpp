/*
 * Turns line-based text descriptions into the binary files of a cityscape: model chunks,
 * chunk-name libraries, placements, and a WAD that bundles one city's set. ctTool_Main picks a
 * builder from the command word and writes out the bytes it hands back; the builders themselves
 * only fill vectors in memory. They share CtNextLine for reading and CtFail for errors, so a
 * message carries the number of the line being read. A chunk gathers its parts first and draws its
 * impostor pictures last, because these need the finished model. Placements depend on line order:
 * each building is resolved at once against the grid, box and ground read so far.
 */
#include "CT_Tool.h"
#include "TL_OutputFiles.h"

#include "PM_Model.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include <cmath>
#include <map>
#include "MT_Tool.h"
#include "PHY_CollisionModelPrototype.h"
#include "PK_Packer.h"
#include "CT_Impostors.h"
#include "TX_Tool.h"
#include "PM_Texture.h"
#include "PH_Tool.h"
#include "PM_TexturePackBuild.h"
#include "TP_Tool.h"

namespace
{
// Reads in binary mode, so the same call serves texts and the .mcsl bytes. An empty file counts as
// read and gives an empty string; only a file that does not open gives false.
bool CtRead(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Written whole or not at all; false after the reason on standard error.
bool CtWrite(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (tlWriteFile(path, bytes, error))
        return true;
    std::fprintf(stderr, "twcity: %s\n", error.c_str());
    return false;
}

// The result is false in every case, so a builder can set the message and leave in one return
// statement.
bool CtFail(std::string* error, size_t line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// The next line of a description with content: its number counted, '#' comments cut, its
// first word in key and the rest left in in. False at the end of the text.
bool CtNextLine(std::istringstream& lines, size_t* number, std::istringstream* in, std::string* key)
{
    std::string line;
    while (std::getline(lines, line))
    {
        // Blank and comment-only lines are counted too, so the number matches what an editor
        // shows.
        ++*number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        // The stream is reused for every line, and reading the previous one usually left its
        // end-of-file or fail flag set. Without clear() every later extraction would fail,
        // whatever str() put in.
        in->clear();
        in->str(line);
        if (*in >> *key)
            return true;
    }
    return false;
}

// Parses and builds in one go; the build is skipped when the parse fails. The message has no line
// of the calling description in it, so the caller puts its own line and file name in front.
bool CtModel(const std::string& path, std::vector<uint8_t>* out, std::string* error)
{
    std::string text;
    if (!CtRead(path, &text))
    {
        *error = "cannot read " + path;
        return false;
    }
    mtDescription d;
    return mtTool_Parse(text, &d, error) && mtTool_BuildFile(d, out, error);
}
} // namespace

namespace
{
// One render line, kept until the whole description is read. It carries its line number because by
// the time it is drawn the reader has moved on, and an error must still point at the right line.
struct CtRenderLine
{
    std::string name;
    int index;
    uint32_t width, height;
    float tint;
    size_t line;
};

// The impostor pictures of the render lines, drawn headless from the detailed model, or filled
// flat with their tint when drawing is not asked for.
bool CtRenderImpostors(const std::vector<CtRenderLine>& lines, const slCityScapeModelChunkParts& parts, bool draw,
                       std::vector<pmTexturePackSource>* sources, std::string* error)
{
    // Stays null when nothing is to be drawn, and the loop below takes that as its sign to fill
    // the pictures flat. No GL context is opened in that case.
    std::unique_ptr<ctImpostorRenderer> renderer;
    if (draw && !lines.empty())
    {
        // The frame is four times the picture each way, so a 32 x 32 picture is filtered down from
        // 128 x 128, 16 samples to a pixel. The largest picture, 1024, asks for a frame of 4096.
        renderer = std::make_unique<ctImpostorRenderer>(lines[0].width * 4, lines[0].height * 4);
        if (!renderer->Available())
            return CtFail(error, lines[0].line, "no headless GL context to draw the impostors");
    }
    for (const CtRenderLine& r : lines)
    {
        std::vector<uint8_t> rgba;
        std::string detail;
        if (renderer != nullptr)
        {
            // The one renderer got its frame from the first line's size, so a picture of another
            // size would not match it. Flat pictures have no frame and may differ in size.
            if (r.width != lines[0].width || r.height != lines[0].height)
                return CtFail(error, r.line, "every impostor picture of a chunk has one size");
            if (!renderer->Render(parts.detailedModel, parts.impostors[r.index], r.width, r.height, r.tint, &rgba,
                                  &detail))
                return CtFail(error, r.line, r.name + ": " + detail);
        }
        else
            for (uint32_t i = 0; i < r.width * r.height; ++i)
            {
                // The tint is held to 0 .. 1 before scaling, so the cast to a byte cannot
                // overflow: 1.0 gives 160, 0.5 gives 80, and 3.0 gives 160 again. Alpha is 255, so
                // a flat picture covers its whole sprite.
                const uint8_t grey = uint8_t(std::min(1.0f, std::max(0.0f, r.tint)) * 160.0f);
                rgba.insert(rgba.end(), {grey, grey, grey, 255});
            }
        pmTexturePackSource source;
        source.name = r.name;
        source.info[0] = r.width;
        if (!txTool_EncodeDds({rgba}, r.width, r.height, pmD3DFormat_A8R8G8B8, 0, false, &source.image, &detail))
            return CtFail(error, r.line, r.name + ": " + detail);
        sources->push_back(std::move(source));
    }
    return true;
}
} // namespace

// Works in two passes: the loop reads models, textures and collision into parts and only queues
// the render lines, then the queue is drawn and everything is packed. main and vram are written by
// the last step alone, so a failed build leaves them as they were.
bool ctTool_BuildChunk(const std::string& text, const std::string& folder, std::vector<uint8_t>* main,
                       std::vector<uint8_t>* vram, std::string* error, bool drawImpostors)
{
    slCityScapeModelChunkParts parts;
    std::vector<pmTexturePackSource> sources;
    std::vector<CtRenderLine> renders;
    std::istringstream lines(text);
    size_t number = 0;
    bool haveDetailed = false;
    std::istringstream in;
    std::string key;
    while (CtNextLine(lines, &number, &in, &key))
    {
        std::string value;
        // Takes the reason from a helper, which knows nothing of this description; the branches
        // wrap it with the line number and the file named there.
        std::string detail;
        if (key == "detailed" || key == "simple")
        {
            if (!(in >> value))
                return CtFail(error, number, key + " takes a model description");
            if (!CtModel(folder + "/" + value, key == "detailed" ? &parts.detailedModel : &parts.simpleModel, &detail))
                return CtFail(error, number, value + ": " + detail);
            // Once set it stays set, so a simple line after the detailed one does not undo it.
            haveDetailed = haveDetailed || key == "detailed";
        }
        else if (key == "textures")
        {
            std::string description;
            if (!(in >> value) || !CtRead(folder + "/" + value, &description))
                return CtFail(error, number, "textures takes a readable pack description");
            // Each pack description is parsed into its own list and then appended, so several
            // textures lines add up to one pack, in the order of the lines.
            std::vector<pmTexturePackSource> listed;
            if (!tpTool_Parse(description, folder, &listed, &detail))
                return CtFail(error, number, value + ": " + detail);
            sources.insert(sources.end(), listed.begin(), listed.end());
        }
        else if (key == "impostor")
        {
            int index = -1;
            float* v = nullptr;
            // The range is tested before the index is used, since the next step takes it straight
            // into the impostors array.
            if (!(in >> index) || index < 0 || index > 2)
                return CtFail(error, number, "impostor takes an index 0-2, an offset and a half size");
            // Points into parts itself, so the five numbers land in the chunk's impostor without a
            // copy: x, y and z of the offset, then half width and half height.
            v = parts.impostors[index];
            if (!(in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]))
                return CtFail(error, number, "impostor takes an index 0-2, an offset and a half size");
        }
        else if (key == "render")
        {
            // Index, width and height start at values the check below refuses, and the current
            // line number goes along for later errors.
            CtRenderLine r{"", -1, 0, 0, 1.0f, number};
            if (!(in >> r.name >> r.index >> r.width >> r.height >> r.tint) || r.index < 0 || r.index > 2 ||
                r.width == 0 || r.height == 0 || r.width > 1024 || r.height > 1024)
                return CtFail(error, number, "render takes a texture name, an impostor 0-2, a size up to 1024 and a tint");
            // Only queued here. The detailed model and the impostor it is drawn on may stand
            // further down in the description, so the order of these lines is free.
            renders.push_back(r);
        }
        else if (key == "collision")
        {
            std::string source;
            if (!(in >> value) || !CtRead(folder + "/" + value, &source))
                return CtFail(error, number, "collision takes a readable twphys source");
            // The builder returns a bare pointer; the unique_ptr owns it at once, so the prototype
            // is freed on the error return as well as after it is saved.
            std::unique_ptr<phyCollisionModelPrototype> prototype(phTool_BuildFromText(source, &detail));
            if (prototype == nullptr)
                return CtFail(error, number, value + ": " + detail);
            prototype->SaveToMemory(&parts.collision);
        }
        else
            return CtFail(error, number, "unknown line \"" + key + "\"");
    }
    // From here on the loop is over and number holds the last line of the text, so errors about
    // the whole chunk are reported at its end.
    if (!haveDetailed)
        return CtFail(error, number, "a chunk needs its detailed model");
    // Must come before the pack is built, because each picture is added to sources as one more
    // texture.
    if (!CtRenderImpostors(renders, parts, drawImpostors, &sources, error))
        return false;
    std::string detail;
    // With no sources the packing is skipped rather than failed; packImages then stays empty and
    // the check below gives the message.
    if (!sources.empty() && !pmTexturePack_BuildParts(sources, &parts.packHeader, &parts.packImages, &detail))
        return CtFail(error, number, "the textures: " + detail);
    // A chunk with an empty video-memory block counts as missing where it is streamed.
    if (parts.packImages.empty())
        return CtFail(error, number, "a chunk needs its textures");
    // A description without a simple line still gives a chunk with both models, the detailed one
    // standing in for the simple one.
    if (parts.simpleModel.empty())
        parts.simpleModel = parts.detailedModel;
    slCityScapeModelChunk_Write(parts, main, vram);
    return true;
}

// Collects the id and the chunk names, then writes them in one call. The id may stand anywhere in
// the text, and the last id line wins. Names keep the order of their lines, are not checked for
// repeats, and there may be none at all.
bool ctTool_BuildLibrary(const std::string& text, std::vector<uint8_t>* file, std::string* error)
{
    std::istringstream lines(text);
    size_t number = 0;
    uint32_t id = 0;
    bool haveId = false;
    std::vector<std::string> names;
    std::istringstream in;
    std::string key;
    while (CtNextLine(lines, &number, &in, &key))
    {
        if (key == "id")
        {
            // 65535 is the highest id accepted. The value is read as unsigned, so -1 wraps to a
            // very large number and fails the same test.
            if (!(in >> id) || id > 0xFFFF)
                return CtFail(error, number, "id takes a number below 65536");
            haveId = true;
        }
        else if (key == "chunk")
        {
            std::string name;
            if (!(in >> name) || name.size() > 255 || name.find('.') != std::string::npos)
                return CtFail(error, number, "chunk takes a name without dots of at most 255 characters");
            names.push_back(name);
        }
        else
            return CtFail(error, number, "unknown line \"" + key + "\"");
    }
    if (!haveId)
        return CtFail(error, number, "a library needs its id");
    *file = slCityScapeModelLibrary_Write(id, names);
    return true;
}

// Reads the lines in one pass and files each building into its grid cell as soon as it is read.
// The order of lines therefore matters: the grid and a structure's box come before its buildings,
// the ground before the water, and both before the first building.
bool ctTool_BuildPlacements(const std::string& text, std::vector<uint8_t>* file, std::string* error,
                            const std::string& folder)
{
    std::istringstream lines(text);
    size_t number = 0;
    slCityScapePlacementsFile out;
    // Six floats for each structure id: minX, minY, minZ, maxX, maxY, maxZ. The corner loops below
    // pick from them by index, 0 to 2 for the low side and 3 to 5 for the high side.
    std::map<uint32_t, std::vector<float>> boxes;
    bool haveGrid = false;
    // Null until a ground line is read. While it is null a building's y is taken as it stands;
    // afterwards y is a height above the terrain.
    std::unique_ptr<slTerrainCollision> ground;
    // The lakes' level over the ground: no building stands where the ground under it is below.
    bool haveWater = false;
    float waterLevel = 0.0f;
    // Counts the buildings filed so far. It closes the ground and water lines once it is above 0,
    // so that one file never mixes buildings placed with and without them.
    size_t buildings = 0;
    // Adds one building for place and row lines alike. True means go on, which includes a building
    // left out because of the water; false means the message is set and the build must stop.
    auto add = [&](uint32_t id, float x, float y, float z, float degrees, float sx, float sz) -> bool {
        const auto box = boxes.find(id);
        if (!haveGrid || box == boxes.end())
            return CtFail(error, number, "a building needs the grid and its structure's box first");
        // Written as a negated range so that a scale that is not a number fails too: every
        // comparison with NaN is false.
        if (!(sx >= 0.9f && sx <= 1.1f && sz >= 0.9f && sz <= 1.1f))
            return CtFail(error, number, "scales lie within 0.9 to 1.1");
        slCityScapePlacementsFileEntry e;
        e.position = maVector3D(x, y, z);
        // Degrees to radians, the factor being pi / 180: 90 becomes about 1.5708, with a sine of 1
        // and a cosine of 0.
        const float angle = degrees * 0.017453292f;
        e.sine = slCityScapePlacements_EncodeUnit(std::sin(angle));
        e.cosine = slCityScapePlacements_EncodeUnit(std::cos(angle));
        e.scaleX = slCityScapePlacements_EncodeScale(sx);
        e.scaleZ = slCityScapePlacements_EncodeScale(sz);
        e.structureId = id;
        // The world box of the structure's box under the placement, as the reader's placement has it.
        slCityScapePlacement placement{};
        // Filled from the entry's encoded values, not from the exact sine, cosine and scales, so
        // the boxes computed here include the rounding of the encoding.
        placement.position = e.position;
        placement.sine = e.sine;
        placement.cosine = e.cosine;
        placement.scaleX = e.scaleX;
        placement.scaleZ = e.scaleZ;
        const std::vector<float>& b = box->second;
        if (ground != nullptr)
        {
            // On the ground: the lowest terrain under the footprint's corners and centre, so no
            // corner stands in the air on a slope.
            float lowest = maFloatMax;
            // Corners 0 to 3 take the footprint's corners by bits, bit 0 choosing x and bit 1
            // choosing z; 4 is the building's own position. With the box -5 0 -5 5 20 5, corner 1
            // is (5, 0, -5) and corner 2 is (-5, 0, 5), each then turned, scaled and moved.
            for (int corner = 0; corner < 5; ++corner)
            {
                maVector3D at = e.position;
                if (corner < 4)
                    placement.TransformPoint(&at, maVector3D(b[(corner & 1) ? 3 : 0], 0.0f, b[(corner & 2) ? 5 : 2]));
                float height = 0.0f;
                // One point without terrain is enough to fail the whole build, even if the
                // building's centre is on the grid.
                if (!ground->GetHeight(at.x, at.z, &height))
                    return CtFail(error, number, "the building stands off the ground's grid");
                lowest = std::min(lowest, height);
            }
            // A building in the water is dropped without an error, so a row can run across a lake
            // and continue on the far shore. It is not counted in buildings either.
            if (haveWater && lowest < waterLevel)
                return true;
            // With terrain at 12 under the lowest point, y 0 gives 12 and y 2 gives 14. The
            // placement must get the new position as well, or the cell's box below would be
            // computed at the old height.
            e.position.y = y + lowest;
            placement.position = e.position;
        }
        slCityScapeGrid grid;
        grid.Setup(out.offset, out.boxMin, out.boxMax, out.cellsX, out.cellsZ);
        // A building belongs to the one cell its position falls in, even when its walls reach into
        // the next. The cell's box makes up for this by growing around the whole building.
        slCityScapePlacementsFileCell& cell = out.cells[grid.GetCellIndex(e.position)];
        // The three bits of corner choose the high or low side of x, y and z: 5 is binary 101, so
        // it takes maxX, minY and maxZ. All eight are needed because a turned box has its extremes
        // at different corners.
        for (int corner = 0; corner < 8; ++corner)
        {
            maVector3D world;
            placement.TransformPoint(&world, maVector3D(b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1],
                                                        b[(corner & 4) ? 5 : 2]));
            // The first corner of the first building starts the box as a single point. Starting
            // from the default values instead could pull in a place where nothing stands.
            if (!cell.present)
                cell.boxMin = cell.boxMax = world;
            cell.present = true;
            cell.boxMin = maVector3D(std::min(cell.boxMin.x, world.x), std::min(cell.boxMin.y, world.y),
                                     std::min(cell.boxMin.z, world.z));
            cell.boxMax = maVector3D(std::max(cell.boxMax.x, world.x), std::max(cell.boxMax.y, world.y),
                                     std::max(cell.boxMax.z, world.z));
        }
        cell.placements.push_back(e);
        ++buildings;
        return true;
    };
    std::istringstream in;
    std::string key;
    while (CtNextLine(lines, &number, &in, &key))
    {
        if (key == "grid")
        {
            float x0, z0, x1, z1, height;
            // The sides are tested as !(x1 > x0), which refuses an empty or reversed box and also
            // values that are not numbers. That keeps the cell size above 0.
            if (!(in >> out.cellsX >> out.cellsZ >> x0 >> z0 >> x1 >> z1 >> height) || out.cellsX == 0 ||
                out.cellsZ == 0 || out.cellsX > 4096 || out.cellsZ > 4096 || !(x1 > x0) || !(z1 > z0))
                return CtFail(error, number, "grid takes cells across x and z (1 to 4096) and a box x0 z0 x1 z1 height");
            out.boxMin = maVector3D(x0, 0.0f, z0);
            out.boxMax = maVector3D(x1, height, z1);
            // For "grid 8 8 0 0 1600 1600 60" a cell is 200 by 200 and 60 high, and 64 empty cells
            // are laid out.
            out.cellSize = maVector3D((x1 - x0) / float(out.cellsX), height, (z1 - z0) / float(out.cellsZ));
            out.cells.assign(size_t(out.cellsX) * out.cellsZ, slCityScapePlacementsFileCell{});
            haveGrid = true;
        }
        else if (key == "ground")
        {
            std::string name;
            slTerrainHeightGrid grid;
            if (!(in >> name) || buildings != 0)
                return CtFail(error, number, "ground takes the height grid's file, before any building");
            // The comma expression stores the new collision and then tests it for null, so a file
            // that loads but gives no collision is refused with the same message.
            if (!grid.LoadFile((folder + "/" + name).c_str()) ||
                (ground.reset(slTerrainCollision_CreateFromGrid(grid, 1)), ground == nullptr))
                return CtFail(error, number, "cannot read the height grid " + name);
        }
        else if (key == "water")
        {
            if (!(in >> waterLevel) || ground == nullptr || buildings != 0)
                return CtFail(error, number, "water takes the lakes' level, after the ground and before any building");
            haveWater = true;
        }
        else if (key == "structure")
        {
            uint32_t id;
            std::vector<float> b(6);
            if (!(in >> id >> b[0] >> b[1] >> b[2] >> b[3] >> b[4] >> b[5]))
                return CtFail(error, number, "structure takes an id and its box minX minY minZ maxX maxY maxZ");
            // A second line for the same id replaces the box for the buildings after it; those
            // already filed keep the extents they were given.
            boxes[id] = b;
        }
        else if (key == "place")
        {
            uint32_t id;
            // The scales are optional. At the end of the line the extraction fails without
            // touching the variables, so they stay 1; a word that is no number is stored as 0,
            // which add refuses.
            float x, y, z, angle, sx = 1.0f, sz = 1.0f;
            if (!(in >> id >> x >> y >> z >> angle))
                return CtFail(error, number, "place takes a structure id, x y z and an angle in degrees");
            in >> sx >> sz;
            if (!add(id, x, y, z, angle, sx, sz))
                return false;
        }
        else if (key == "row")
        {
            uint32_t id, count;
            float x, z, dx, dz, angle;
            if (!(in >> id >> x >> z >> dx >> dz >> count >> angle) || count > 100000)
                return CtFail(error, number, "row takes a structure id, x z, a step dx dz, a count and an angle");
            // Each position is worked out from the row's start rather than from the previous
            // building, so rounding does not pile up. Starting at x 10 with a step of 30, a count
            // of 12 runs from 10 to 340; a count of 0 places nothing.
            for (uint32_t i = 0; i < count; ++i)
                if (!add(id, x + dx * float(i), 0.0f, z + dz * float(i), angle, 1.0f, 1.0f))
                    return false;
        }
        else
            return CtFail(error, number, "unknown line \"" + key + "\"");
    }
    if (!haveGrid)
        return CtFail(error, number, "placements need a grid");
    // Buildings on the ground reach from its lowest to its highest: the city's box follows them.
    if (ground != nullptr)
        for (const slCityScapePlacementsFileCell& cell : out.cells)
            if (cell.present)
            {
                // The box only ever widens from its starting 0 to the grid line's height. With a
                // height of 60 and buildings between 100 and 130 it becomes 0 to 130, not 100 to
                // 130.
                out.boxMin.y = std::min(out.boxMin.y, cell.boxMin.y);
                out.boxMax.y = std::max(out.boxMax.y, cell.boxMax.y);
            }
    *file = slCityScapePlacements_Write(out);
    return true;
}

// Reads all three inputs before building anything, then runs the library and placements builders
// straight into the WAD's file entries. Their messages name a line only, so the source file's name
// is put in front here.
bool ctTool_BuildCityWad(const std::string& folder, const std::string& name, std::vector<uint8_t>* wad,
                         std::string* error, const std::string& structureLibrary)
{
    const std::string base = folder + "/" + name;
    std::string library, structures, placements;
    for (const auto& [path, text] : {std::pair<std::string, std::string*>{base + ".cml.txt", &library},
                                     {structureLibrary.empty() ? base + ".mcsl" : structureLibrary, &structures},
                                     {base + ".csp.txt", &placements}})
        if (!CtRead(path, text))
        {
            *error = "cannot read " + path;
            return false;
        }
    std::vector<pkFile> files(3);
    files[0].m_name = name + ".cml.w32";
    files[1].m_name = name + ".mcsl";
    // The structure library goes in byte for byte and is not parsed, so nothing here checks that
    // it fits the placements.
    files[1].m_data.assign(structures.begin(), structures.end());
    files[2].m_name = "placements.csp";
    std::string reason;
    if (!ctTool_BuildLibrary(library, &files[0].m_data, &reason))
    {
        *error = base + ".cml.txt: " + reason;
        return false;
    }
    if (!ctTool_BuildPlacements(placements, &files[2].m_data, &reason, folder))
    {
        *error = base + ".csp.txt: " + reason;
        return false;
    }
    if (!pkBuildWad(files, *wad, reason))
    {
        *error = "the WAD: " + reason;
        return false;
    }
    return true;
}

// Exit codes: 0 for success, 2 for wrong arguments or an output that is also an input, 1 for a
// build or write that failed. A chunk returns whatever tlWriteOutputs gives.
int ctTool_Main(int argc, char** argv)
{
    const bool city = argc >= 2 && std::string(argv[1]) == "city";
    // The argument count is tested first, so argv[1] is read only when it exists. The fifth
    // argument is allowed for city alone.
    if (!(argc == 4 || (city && argc == 5)) ||
        (std::string(argv[1]) != "chunk" && std::string(argv[1]) != "library" &&
         std::string(argv[1]) != "placements" && !city))
    {
        std::fprintf(stderr, "usage: twcity chunk <description> <output.chunk>\n"
                             "       twcity library <description> <output.cml.w32>\n"
                             "       twcity placements <description> <placements.csp>\n"
                             "       twcity city <folder>/<name> <output.wad.w32> [<structures.mcsl>]\n");
        return 2;
    }
    // Models are written and read with their stream types (as twmodel does).
    pmModelStream_RegisterTypes();
    const std::string command = argv[1], source = argv[2], output = argv[3];
    // A city may draw with another city's structure library (its models' entries the same).
    const std::string structures = argc == 5 ? argv[4] : "";
    std::vector<std::string> inputs = {source};
    if (!structures.empty())
        inputs.push_back(structures);
    // Checked before anything is read or built. The .vram name is included for every command,
    // although only chunk writes that second file.
    if (tlRefuseOutputsThatAreInputs("twcity", {output, output + ".vram"}, inputs))
        return 2;
    std::string text, error;
    if (command == "city")
    {
        // The argument is split at its last slash: "cities/port" gives folder "cities" and name
        // "port", while plain "port" is looked up in the current folder.
        const size_t cut = source.find_last_of('/');
        std::vector<uint8_t> wad;
        if (!ctTool_BuildCityWad(cut == std::string::npos ? "." : source.substr(0, cut),
                                 cut == std::string::npos ? source : source.substr(cut + 1), &wad, &error,
                                 structures))
        {
            std::fprintf(stderr, "twcity: %s\n", error.c_str());
            return 1;
        }
        return CtWrite(output, wad) ? 0 : 1;
    }
    if (!CtRead(source, &text))
    {
        std::fprintf(stderr, "twcity: cannot read %s\n", source.c_str());
        return 1;
    }
    const size_t slash = source.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : source.substr(0, slash);
    if (command == "chunk")
    {
        std::vector<uint8_t> main, vram;
        if (!ctTool_BuildChunk(text, folder, &main, &vram, &error, true))
        {
            std::fprintf(stderr, "twcity: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        // The pair is renamed into place only once both are whole.
        return tlWriteOutputs("twcity", {{output, main}, {output + ".vram", vram}}, {source});
    }
    std::vector<uint8_t> file;
    // chunk and city have returned by now, so anything that is not placements can only be library.
    const bool built = command == "placements" ? ctTool_BuildPlacements(text, &file, &error, folder)
                                               : ctTool_BuildLibrary(text, &file, &error);
    if (!built)
    {
        std::fprintf(stderr, "twcity: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    return CtWrite(output, file) ? 0 : 1;
}
