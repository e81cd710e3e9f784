#pragma once
// The offline cloudscape of twclouds: designed cloud shapes and their placements from text, made
// into shape files and run through the engine's cloudscape generator on the headless GL device
// (the layer file, sector splat textures and shadow maps in an output folder).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "Maths/MA_Matrix.h"

// One designed cloud:
//
//   volume <x> <y> <z> <size x> <size y> <size z> <fill> [<param 0> .. <param 5>]
//   atlas <columns> <rows> <first frame> <last frame>
//   lighting <a> <b> <c>
//   gradient <r> <g> <b>          eight lines, darkest first (all or none)
//   blend <mode 0..7>
//   shader <name>
//   texture <shader symbol> <texture name>   a texture of the scene, by its name
//
// '#' starts a comment. At least one volume.
struct clCloudscapeShape
{
    std::string name;
    std::vector<slCloudVolume> volumes;
    uint32_t atlas[4] = {4, 4, 0, 15};
    float lighting[3] = {1.0f, 0.1f, 0.3f};
    std::vector<maVector3D> gradient;
    uint32_t blend = 1;
    std::string shader;
    std::vector<std::pair<std::string, std::string>> textures;
};
bool clCloudscape_ReadShape(const std::string& text, clCloudscapeShape* shape, std::string* error);

// A scene; files are named relative to the scene's folder:
//
//   shaders <folder>                 where shaders are looked up by name (in order)
//   splats <texture.dds.txt>         the sprite page the renders draw with
//   texture <texture.dds.txt>        built as "<name>.dds" beside the shape files, copied on export
//   shape <name> <shape.txt>
//   place <shape name> <x> <y> <z> [<yaw degrees> [<scale>]]
//   light <x> <y> <z>                the direction the sunlight travels
struct clCloudscapeScene
{
    std::vector<std::string> shaderFolders;
    std::string splats;
    std::vector<std::string> textures;
    std::vector<clCloudscapeShape> shapes;
    std::vector<std::pair<uint32_t, maMatrix4x4>> placements;
    maVector3D light{0.0f, -1.0f, 0.0f};
};
bool clCloudscape_ReadScene(const std::string& text, const std::string& folder, clCloudscapeScene* scene,
                            std::string* error);

struct clCloudscapeSummary
{
    uint32_t clouds = 0;
    uint32_t particles = 0;
    uint32_t sectors = 0;
    uint32_t splats = 0;
};

// Writes "<output>/shapes/<name>.scs" and the textures, then the generator's output into the
// folder: "cloudlayer.bin", "splats/sector<i>.dds", "shadowmaps/<i>.dds" and the texture copies.
bool clCloudscape_Build(const clCloudscapeScene& scene, const std::string& output, clCloudscapeSummary* summary,
                        std::string* error);
