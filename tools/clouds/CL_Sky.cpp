/*
 * Turns a text description of one to four density channels into a density map image and a cloud
 * population image, both in memory. The source is parsed line by line into byte channels of one
 * shared size, painted from Gaussian blobs or loaded from grey maps. The build step makes the
 * density map from those channels, then lets the engine's generator fill a population from the map
 * and a generation record. That record sits in an object tree which the database object clears on
 * destruction, so the database has to outlive the build.
 */
#include "CL_Sky.h"

#include "../common/TL_SourceLines.h"

#include "CL_Tool.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "Offline/SL_CloudLighting.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_Clouds.h"
#include "SL_CloudsBuild.h"
#include "SL_CloudsPopulation.h"
#include "Utility/UTL_Random.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
// Keeps one channel to at most 4096 x 4096 = 16,777,216 bytes. The message for a bad size line
// spells the limit out, so the two change together.
constexpr uint32_t k_skyMaxSide = 4096;
// The seed of the run-time rebuild's generator.
constexpr uint32_t k_skySeed = 100;

// The constant false lets a parser set the message and leave in one return statement.
bool SkyFail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// The next whitespace-separated number of a grey map's header (comments from '#' to the line's end).
bool SkyPgmNumber(const std::vector<uint8_t>& bytes, size_t* at, uint32_t* value)
{
    // Blanks and comments may alternate any number of times before a number. The comment skip
    // stops on the newline itself, which the next pass takes as whitespace.
    while (*at < bytes.size())
    {
        if (bytes[*at] == '#')
        {
            while (*at < bytes.size() && bytes[*at] != '\n')
                ++*at;
        }
        else if (std::isspace(bytes[*at]))
            ++*at;
        else
            break;
    }
    uint64_t v = 0;
    size_t digits = 0;
    // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum, so the range
    // test below sees the exact number: 4294967296 is read whole and then refused. An eleventh
    // digit stays unread and is refused by the digit test.
    while (*at < bytes.size() && std::isdigit(bytes[*at]) && digits < 10)
    {
        v = v * 10 + uint64_t(bytes[*at] - '0');
        ++*at;
        ++digits;
    }
    if (digits == 0 || v > 0xFFFFFFFFu || (*at < bytes.size() && std::isdigit(bytes[*at])))
        return false;
    *value = uint32_t(v);
    return true;
}
}  // namespace

// The file system is started with no chunk source and no asynchronous requests, before the
// managers are fetched. The type manager gets its object manager before the types are resolved,
// and the tree is emptied so that a read starts from nothing.
clToolDatabase::clToolDatabase()
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_None;
    options.m_maxAsyncRequests = 0;
    fiSystem_Startup(&options);
    m_types = dbTypeManager::Instance();
    m_objects = dbObjectManager::Instance();
    m_types->SetObjectManager(m_objects);
    m_types->ResolveAll();
    m_objects->Clear();
}

clToolDatabase::~clToolDatabase()
{
    // The objects go while the file system is still up. Pointers handed out by ReadProperties are
    // not to be used after this.
    m_objects->Clear();
    fiSystem_Shutdown();
}

slCloudGenerationProperties* clToolDatabase::ReadProperties(const char* path)
{
    dbFolder* folder = m_objects->GetRootFolder()->CreateFolderPath("sky");
    // Reading a record must not rebuild anything.
    const bool notifying = m_types->GetChangeNotification();
    // The earlier setting is put back before the result is looked at, so a failed read does not
    // leave notification switched off.
    m_types->SetChangeNotification(false);
    const bool read = dbXmlObjectReader_ReadFile(m_types, folder, path, nullptr, false);
    m_types->SetChangeNotification(notifying);
    if (!read)
        return nullptr;
    // The file may hold records of other types; the cast skips them, and the lowest index wins.
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        if (auto* properties = dynamic_cast<slCloudGenerationProperties*>(folder->GetObjectAt(i)))
            return properties;
    return nullptr;
}

// The caller's size decides how much is allocated and read, and the header only has to agree with
// it. The pixels are left alone until the header has passed, but a bad sample after that leaves
// them partly filled.
bool clSky_ReadPgm(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, std::vector<uint8_t>* pixels,
                   std::string* error)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '2'))
    {
        *error = "not a grey map (P5 or P2)";
        return false;
    }
    const bool binary = bytes[1] == '5';
    size_t at = 2;
    uint32_t w, h, most;
    // The three calls share one cursor, and || runs them left to right, so width, height and most
    // value are taken in file order.
    if (!SkyPgmNumber(bytes, &at, &w) || !SkyPgmNumber(bytes, &at, &h) || !SkyPgmNumber(bytes, &at, &most))
    {
        *error = "a malformed grey map header";
        return false;
    }
    if (w != width || h != height)
    {
        *error = "a grey map of " + std::to_string(w) + " x " + std::to_string(h) + " where the size is " +
                 std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Zero would divide by zero in the rescale, and above 255 a binary grey map uses two bytes for
    // each sample, which the loop below does not read.
    if (most < 1 || most > 255)
    {
        *error = "a grey map's most value must lie in 1..255";
        return false;
    }
    const size_t count = size_t(width) * height;
    pixels->assign(count, 0);
    // The binary length is checked once here, so the loop can index freely. Exactly one byte is
    // skipped, because the first sample may itself have the value of a space. Text samples go
    // through the header's number reader instead, so comments may stand between them.
    if (binary)
    {
        // One whitespace byte ends the header.
        if (at >= bytes.size() || !std::isspace(bytes[at]) || bytes.size() - (at + 1) < count)
        {
            *error = "the grey map holds fewer pixels than its size";
            return false;
        }
        ++at;
    }
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t value;
        if (binary)
            value = bytes[at + i];
        else if (!SkyPgmNumber(bytes, &at, &value))
        {
            *error = "the grey map holds fewer pixels than its size";
            return false;
        }
        // This bound keeps the rescaled value within 0..255. Adding half the most value rounds to
        // nearest: 4 of 7 gives (1020 + 3) / 7 = 146, where plain truncation would give 145.
        if (value > most)
        {
            *error = "a grey map value above its most value";
            return false;
        }
        (*pixels)[i] = uint8_t((value * 255u + most / 2) / most);
    }
    return true;
}

bool clSky_ReadSource(const std::string& text, const std::string& folder, clSkyImages* images, std::string* error)
{
    tlSourceLines lines(text);
    std::string word;
    // Kind of the channel opened last; blob lines are accepted only while it is true.
    bool blobs = false;
    *images = clSkyImages();
    while (lines.Next(&word))
    {
        const int number = lines.Number();
        std::istringstream& in = lines.Rest();
        if (word == "size")
        {
            long long w = 0, h = 0;
            // A width of zero doubles as the mark that no size line has been seen, which works
            // because a valid size is at least 1.
            if (images->width != 0)
                return SkyFail(error, number, "a second size line");
            // Reading into a wide signed type lets a negative or huge number reach the range test
            // instead of wrapping into a plausible size.
            if (!(in >> w >> h) || w < 1 || h < 1 || w > k_skyMaxSide || h > k_skyMaxSide)
                return SkyFail(error, number, "expected: size <width> <height>, each 1..4096");
            images->width = uint32_t(w);
            images->height = uint32_t(h);
        }
        else if (images->width == 0)
            return SkyFail(error, number, "the size line must come first");
        else if (word == "channel")
        {
            std::string kind;
            if (images->channels.size() == 4)
                return SkyFail(error, number, "more than four channels");
            if (!(in >> kind) || (kind != "blobs" && kind != "pgm"))
                return SkyFail(error, number, "expected: channel blobs | channel pgm <file>");
            // The channel is appended full of zeros first, so a blobs channel without any blob
            // lines is simply empty sky, and a grey map has a buffer to be read into.
            images->channels.emplace_back(size_t(images->width) * images->height, 0);
            blobs = kind == "blobs";
            if (!blobs)
            {
                std::string file;
                if (!(in >> file))
                    return SkyFail(error, number, "expected: channel pgm <file>");
                std::ifstream stream(folder + "/" + file, std::ios::binary);
                if (!stream)
                    return SkyFail(error, number, "cannot read " + file);
                // The extra parentheses keep the compiler from taking this for a function
                // declaration.
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                                 std::istreambuf_iterator<char>());
                std::string why;
                if (!clSky_ReadPgm(bytes, images->width, images->height, &images->channels.back(), &why))
                    return SkyFail(error, number, file + ": " + why);
            }
        }
        else if (word == "blob")
        {
            float x, y, sigma, peak;
            if (images->channels.empty() || !blobs)
                return SkyFail(error, number, "a blob outside a blobs channel");
            // The comparisons are written negated so that a NaN fails them too. Sigma is a divisor
            // below and must be above zero.
            if (!(in >> x >> y >> sigma >> peak) || !std::isfinite(x) || !std::isfinite(y) || !(sigma > 0.0f) ||
                !(sigma <= 4096.0f) || !(peak >= 0.0f && peak <= 255.0f))
                return SkyFail(error, number, "expected: blob <x> <y> <sigma above 0> <peak 0..255>");
            std::vector<uint8_t>& pixels = images->channels.back();
            // Each blob visits the whole channel, so its cost grows with the image size and not
            // with sigma. The centre may lie outside the image.
            for (uint32_t row = 0; row < images->height; ++row)
                for (uint32_t column = 0; column < images->width; ++column)
                {
                    const float dx = float(column) - x, dy = float(row) - y;
                    const float v = peak * std::exp(-(dx * dx + dy * dy) / (2.0f * sigma * sigma));
                    uint8_t& p = pixels[size_t(row) * images->width + column];
                    // The addition is floored first, so a tail below 1 adds nothing. Ten pixels
                    // from the centre, sigma 10 and peak 200 give 200 x exp(-0.5) = 121.3, hence
                    // 121; a second such blob makes 242 and a third stops at 255.
                    p = uint8_t(std::min(255.0f, float(p) + std::floor(v)));
                }
        }
        else
            return SkyFail(error, number, "unknown word '" + word + "'");
        // Shared by all the line kinds: once the arguments are taken, another word on the line is
        // an error.
        if (in >> word)
            return SkyFail(error, number, "unexpected '" + word + "'");
    }
    if (images->width == 0)
        return SkyFail(error, lines.Number(), "no size line");
    if (images->channels.empty())
        return SkyFail(error, lines.Number(), "no channel");
    return true;
}

// The map image is already stored when the population step fails, so the outputs count only when
// the result is true.
bool clSky_Build(const clSkyImages& images, const slCloudGenerationProperties& properties,
                 std::vector<uint8_t>* mapImage, std::vector<uint8_t>* populationImage, uint32_t* clouds,
                 std::string* error)
{
    std::vector<const uint8_t*> channels;
    for (const std::vector<uint8_t>& channel : images.channels)
        channels.push_back(channel.data());
    slCloudDensityMap* map =
        slCloudDensityMap::Build(channels.data(), uint32_t(channels.size()), images.width, images.height);
    if (map == nullptr)
    {
        *error = "the density map could not be built";
        return false;
    }
    uint32_t size = 0;
    uint8_t* block = map->MakeImage(crInPlaceData_LittleEndian, &size);
    if (block == nullptr)
    {
        slCloudDensityMap::Release(map);
        *error = "the density map image could not be written";
        return false;
    }
    // The bytes are copied out so that the engine's block can be freed at once.
    mapImage->assign(block, block + size);
    mem_Free(block);

    slCloudsPopulation* population = slCloudsPopulation::Create(slCloudsPopulationParameters::MakeDefault());
    bool ok = population != nullptr;
    if (ok)
    {
        population->Initialise();
        slCloudLightingSettings lighting;
        slClouds_MakeLightingSettings(&lighting);
        utlRandom generator;
        // A generator seeded afresh on each call keeps earlier builds from influencing this one.
        utlRandom_Seed(&generator, k_skySeed);
        *clouds = slClouds_BuildClouds(properties, population, map, lighting, false, 0, &generator);
        // The writer sets its own message on failure, so only a failed creation needs one here.
        // The population is destroyed either way.
        ok = clTool_WritePopulationImage(population, crInPlaceData_LittleEndian, populationImage, error);
        slCloudsPopulation::Destroy(population);
    }
    else
        *error = "out of memory";
    slCloudDensityMap::Release(map);
    return ok;
}
