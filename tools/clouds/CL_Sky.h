#pragma once
// The sky of a level: its cloud density map from a text source and the cloud population built
// from it with the level's generation properties.

#include <cstdint>
#include <string>
#include <vector>

class dbFolder;
class dbObjectManager;
class dbTypeManager;
class slCloudGenerationProperties;

// The file system, the type registry and an object tree for reading a generation record.
class clToolDatabase
{
public:
    clToolDatabase();
    ~clToolDatabase();
    clToolDatabase(const clToolDatabase&) = delete;
    clToolDatabase& operator=(const clToolDatabase&) = delete;

    // The first slCloudGenerationProperties record of an object file; null when it holds none or
    // cannot be read.
    slCloudGenerationProperties* ReadProperties(const char* path);

private:
    dbTypeManager* m_types;
    dbObjectManager* m_objects;
};

// The channel images of a density source, each width x height bytes.
struct clSkyImages
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<uint8_t>> channels;
};

// Reads a density source; files it names are read relative to folder. False with a message (line
// number first) when the source or a file it names is malformed.
//
//   size <width> <height>                 once, first (1 .. 4096 each)
//   channel blobs                         a channel of Gaussian blobs, at most four channels
//   blob <x> <y> <sigma> <peak>           a blob of the last channel: peak x exp(-d^2 / (2 sigma^2)),
//                                         added and clamped to 255 (pixels; peak 0 .. 255)
//   channel pgm <file>                    a channel from a binary (P5) or text (P2) grey map of
//                                         the size, most value 1 .. 255
bool clSky_ReadSource(const std::string& text, const std::string& folder, clSkyImages* images, std::string* error);

// A grey map's pixels scaled to 0 .. 255; false with a message when malformed.
bool clSky_ReadPgm(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, std::vector<uint8_t>* pixels,
                   std::string* error);

// The density map image (".cdm.w32", little-endian) and the population image built from it with
// the properties: deviceless, local vertex data, generators seeded as the run-time rebuild.
bool clSky_Build(const clSkyImages& images, const slCloudGenerationProperties& properties,
                 std::vector<uint8_t>* mapImage, std::vector<uint8_t>* populationImage, uint32_t* clouds,
                 std::string* error);
