/*
 * Runs the three commands of the tool and writes cloud population images. A population source is
 * parsed into plain cloud records, which become engine clouds inside a population; that is
 * serialised, resolved again as a check and returned as bytes. The sky command reaches the same
 * image writer through the sky builder, while the cloudscape command leaves its output folder to
 * the cloudscape builder. Messages go to stderr; wrong arguments exit with 2, and a source that
 * cannot be read or built exits with 1.
 */
#include "CL_Tool.h"

#include "../common/TL_SourceLines.h"
#include "TL_OutputFiles.h"
#include "CL_Cloudscape.h"
#include "CL_Sky.h"

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_Memory.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Bytes of one particle's four vertices in the written groups.
constexpr uint32_t clTool_ParticleVertexBytes = 4 * 28;
// Most particles one source cloud may list (one group each).
constexpr uint32_t clTool_MaxParticles = 16384;

// Plain values of one cloud line and of the point and particle lines that follow it. Weight and
// squared radius are single values shared by all the cloud's points, and both lists may stay
// empty.
struct clToolCloud
{
    maVector3D position;
    maVector3D size;
    float weight = 0.0f;
    float radiusSq = 0.0f;
    std::vector<maVector3D> points;
    std::vector<maVector3D> particles;
};

bool clToolFail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// A cloud with one box volume at its origin holding its metaballs, and a group of its particles
// (vertex bytes a pattern of the cloud's number).
slCloud* clToolMakeCloud(const clToolCloud& source, uint32_t number)
{
    slCloud* cloud = slCloud::CreateBox(source.position, source.size, source.points.data(),
                                        uint32_t(source.points.size()), source.weight, source.radiusSq);
    // A cloud without particle lines gets no group at all, and a failed creation is passed on as
    // null.
    if (cloud == nullptr || source.particles.empty())
        return cloud;
    // The pattern keeps only the low byte: cloud 9 gives 279, stored as 23. As 31 is odd, no two
    // of any 256 consecutive clouds share a pattern.
    slCloudParticleGroup* group = slCloudParticleGroup::CreateLocalPattern(
        source.particles.data(), uint32_t(source.particles.size()), clTool_ParticleVertexBytes, uint8_t(number * 31));
    if (group == nullptr)
    {
        // Nobody else has seen the cloud yet, so it is destroyed here before the failure is
        // reported.
        slCloud::Destroy(cloud);
        return nullptr;
    }
    cloud->AddGroup(group);
    return cloud;
}

// The population line has to come first because cloud lines are checked against its capacity.
// Points and particles always belong to the latest cloud, so the order of lines carries the
// structure. A failure can leave the outputs partly filled.
bool clToolParse(const std::string& text, uint32_t* capacity, bool* tiling, std::vector<clToolCloud>* clouds,
                 std::string* error)
{
    tlSourceLines lines(text);
    bool havePopulation = false;
    std::string word;
    while (lines.Next(&word))
    {
        const int number = lines.Number();
        std::istringstream& in = lines.Rest();
        float x, y, z;
        if (word == "population")
        {
            std::string mode;
            long long count = 0;
            if (havePopulation)
                return clToolFail(error, number, "a second population line");
            // The count is read as a wide signed number, so -1 or 5000000000 arrives at the range
            // test as written and does not wrap.
            if (!(in >> count >> mode) || (mode != "tiling" && mode != "fixed"))
                return clToolFail(error, number, "expected: population <capacity> tiling|fixed");
            if (count < 1 || count > 4096)
                return clToolFail(error, number, "the capacity must lie in 1..4096");
            *capacity = uint32_t(count);
            *tiling = mode == "tiling";
            havePopulation = true;
        }
        else if (!havePopulation)
            return clToolFail(error, number, "the population line must come first");
        else if (word == "cloud")
        {
            clToolCloud cloud;
            if (!(in >> cloud.position.x >> cloud.position.y >> cloud.position.z >> cloud.size.x >> cloud.size.y >>
                  cloud.size.z >> cloud.weight >> cloud.radiusSq))
                return clToolFail(error, number, "expected: cloud <x> <y> <z> <sx> <sy> <sz> <weight> <radius squared>");
            if (clouds->size() == *capacity)
                return clToolFail(error, number, "more clouds than the capacity");
            clouds->push_back(cloud);
        }
        else if (word == "point" || word == "particle")
        {
            if (clouds->empty())
                return clToolFail(error, number, "a " + word + " before any cloud");
            if (!(in >> x >> y >> z))
                return clToolFail(error, number, "expected: " + word + " <x> <y> <z>");
            // Both words share the parsing and differ only in the list they fill. The cap applies
            // to particles alone: a full group has 16384 x 112 = 1,835,008 vertex bytes.
            std::vector<maVector3D>& list = word == "point" ? clouds->back().points : clouds->back().particles;
            if (word == "particle" && list.size() == clTool_MaxParticles)
                return clToolFail(error, number, "more than 16384 particles in one cloud");
            list.push_back(maVector3D(x, y, z));
        }
        else
            return clToolFail(error, number, "unknown word '" + word + "'");
        // Overwriting the word is harmless, since the branches above are done with it and the next
        // line fills it again.
        if (in >> word)
            return clToolFail(error, number, "unexpected '" + word + "'");
    }
    // Reached without a population when the source has no lines to offer, for then the loop body
    // never runs.
    if (!havePopulation)
        return clToolFail(error, lines.Number(), "no population line");
    return true;
}
}  // namespace

// The text is parsed completely before any engine object exists, so a source error needs no
// cleanup. From the creation onwards the steps only clear a flag, and one destroy call serves
// success and failure.
bool clTool_BuildPopulationImage(const std::string& text, int32_t byteOrder, std::vector<uint8_t>* image,
                                 std::string* error)
{
    uint32_t capacity = 0;
    bool tiling = false;
    std::vector<clToolCloud> clouds;
    if (!clToolParse(text, &capacity, &tiling, &clouds, error))
        return false;
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    parameters.capacity = capacity;
    slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
    if (population == nullptr)
        return clToolFail(error, 0, "out of memory");
    population->Initialise();
    population->SetTileIndefinitely(tiling);
    bool ok = true;
    // The loop stops at the first failure. The index is also the number from which the cloud's
    // vertex pattern is made, so the order of the clouds in the source shows in the image.
    for (uint32_t i = 0; ok && i < clouds.size(); ++i)
    {
        slCloud* cloud = clToolMakeCloud(clouds[i], i);
        // A cloud that was not accepted is still this function's to destroy; an accepted one is
        // left to the population.
        ok = cloud != nullptr && population->AddCloud(cloud);
        if (!ok)
            slCloud::Destroy(cloud);
    }
    if (ok)
        ok = clTool_WritePopulationImage(population, byteOrder, image, error);
    slCloudsPopulation::Destroy(population);
    // One message covers a failed cloud and a failed image, and it replaces whatever the writer
    // had set.
    if (!ok)
        return clToolFail(error, 0, "the population image could not be written");
    return true;
}

// The population stays with the caller, who destroys it. The caller's image is replaced only on
// success.
bool clTool_WritePopulationImage(slCloudsPopulation* population, int32_t byteOrder, std::vector<uint8_t>* image,
                                 std::string* error)
{
    crInPlaceDataBuilder builder;
    population->WriteInPlace(builder);
    uint32_t size = 0;
    uint8_t* block = builder.GetImage(byteOrder, &size);
    if (block == nullptr)
    {
        *error = "the population image could not be written";
        return false;
    }
    // The image must resolve into the population it was written from: a big-endian one is
    // checked in this machine's order, then put back.
    std::vector<uint8_t> written(block, block + size);
    // The bytes to return have been copied already, so swapping and resolving work on the block
    // alone and cannot alter the output.
    if (byteOrder != crInPlaceData_LittleEndian)
        builder.SwapImage(block, byteOrder);
    // The counts are compared before the block is freed, because the loaded population was
    // resolved from that memory. Equal counts are the whole check; the clouds themselves are not
    // compared.
    const slCloudsPopulation* loaded = slClouds_ResolvePopulationImage(block, size);
    const bool ok = loaded != nullptr && loaded->GetCount() == population->GetCount();
    mem_Free(block);
    if (!ok)
    {
        *error = "the population image does not read back";
        return false;
    }
    // Hands the checked bytes over without another copy.
    image->swap(written);
    return true;
}

namespace
{
// Returns the exit code as well, so that a command can print the usage and leave in one statement.
int clToolUsage()
{
    std::fprintf(stderr, "usage: twclouds population [--big-endian] <source.txt> <image>\n"
                         "       twclouds sky <properties.db.xml> <density.txt> <map image> <population image>\n"
                         "       twclouds cloudscape <scene.txt> <output folder>\n");
    return 2;
}

// Binary mode passes the bytes on as they are, line endings included.
bool clToolReadText(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "twclouds: cannot read %s\n", path);
        return false;
    }
    text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

// Written beside the output and renamed into place: a failure leaves the old file whole.
bool clToolWriteFile(const char* outputPath, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!tlWriteFile(outputPath, bytes, error))
    {
        std::fprintf(stderr, "twclouds: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Needs an argc of at least 4, which the dispatcher ensures, since argv[2] is compared before the
// arguments are counted.
int clToolPopulation(int argc, char** argv)
{
    int next = 2;
    int32_t order = crInPlaceData_LittleEndian;
    if (std::strcmp(argv[next], "--big-endian") == 0)
    {
        order = crInPlaceData_BigEndian;
        ++next;
    }
    // Counts from the first path: two paths alone need argc 4, and with the option in front they
    // need 5.
    if (argc != next + 2)
        return clToolUsage();
    const char* sourcePath = argv[next];
    const char* outputPath = argv[next + 1];
    std::string text;
    if (!clToolReadText(sourcePath, &text))
        return 1;
    // Stops before the build when the output path would replace the source it was made from.
    if (tlRefuseOutputsThatAreInputs("twclouds", {outputPath}, {sourcePath}))
        return 2;
    std::vector<uint8_t> image;
    std::string error;
    if (!clTool_BuildPopulationImage(text, order, &image, &error))
    {
        std::fprintf(stderr, "twclouds: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    return clToolWriteFile(outputPath, image) ? 0 : 1;
}

int clToolSky(int argc, char** argv)
{
    if (argc != 6)
        return clToolUsage();
    const char* propertiesPath = argv[2];
    const char* sourcePath = argv[3];
    const char* mapPath = argv[4];
    const char* populationPath = argv[5];
    std::string text;
    if (!clToolReadText(sourcePath, &text))
        return 1;
    // The properties file is guarded as well as the source, against both outputs.
    if (tlRefuseOutputsThatAreInputs("twclouds", {mapPath, populationPath}, {sourcePath, propertiesPath}))
        return 2;
    clSkyImages images;
    std::string error;
    // A bare file name has an empty parent path. The reader joins folder, "/" and file name, so an
    // empty folder would turn "a.pgm" into "/a.pgm" at the root; "." keeps it in the current
    // folder.
    const std::string folder = std::filesystem::path(sourcePath).parent_path().string();
    if (!clSky_ReadSource(text, folder.empty() ? "." : folder, &images, &error))
    {
        std::fprintf(stderr, "twclouds: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    // Created only after the source has parsed, and kept to the end of the function because the
    // record is used in place by the build.
    clToolDatabase database;
    slCloudGenerationProperties* properties = database.ReadProperties(propertiesPath);
    if (properties == nullptr)
    {
        std::fprintf(stderr, "twclouds: %s holds no slCloudGenerationProperties record\n", propertiesPath);
        return 1;
    }
    // Both images are finished in memory before either output path is touched.
    std::vector<uint8_t> map, population;
    uint32_t clouds = 0;
    if (!clSky_Build(images, *properties, &map, &population, &clouds, &error))
    {
        std::fprintf(stderr, "twclouds: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    // The pair is renamed into place only once both are whole.
    if (const int written = tlWriteOutputs("twclouds", {{mapPath, map}, {populationPath, population}},
                                           {sourcePath, propertiesPath}))
        return written;
    // Reached only when the writer returned zero; any other value has already become the exit
    // code.
    std::printf("twclouds: %u clouds\n", clouds);
    return 0;
}

// The second argument names a folder that the builder fills itself, so no image passes through
// here and the counts are printed only after it succeeds.
int clToolCloudscape(int argc, char** argv)
{
    if (argc != 4)
        return clToolUsage();
    const char* scenePath = argv[2];
    std::string text;
    if (!clToolReadText(scenePath, &text))
        return 1;
    clCloudscapeScene scene;
    std::string error;
    const std::string folder = std::filesystem::path(scenePath).parent_path().string();
    if (!clCloudscape_ReadScene(text, folder, &scene, &error))
    {
        std::fprintf(stderr, "twclouds: %s: %s\n", scenePath, error.c_str());
        return 1;
    }
    clCloudscapeSummary summary;
    if (!clCloudscape_Build(scene, argv[3], &summary, &error))
    {
        std::fprintf(stderr, "twclouds: %s: %s\n", scenePath, error.c_str());
        return 1;
    }
    std::printf("twclouds: %u clouds, %u particles, %u sectors, %u splats\n", summary.clouds, summary.particles,
                summary.sectors, summary.splats);
    return 0;
}
}  // namespace

// Only the population command needs its count tested here, as it looks at argv[2] first; the
// others check argc themselves. A population call with too few arguments falls through to the
// usage text and the same exit code 2.
int clTool_Main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "population") == 0)
        return clToolPopulation(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "sky") == 0)
        return clToolSky(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "cloudscape") == 0)
        return clToolCloudscape(argc, argv);
    return clToolUsage();
}
