#pragma once
// The ground pictures' shared pieces: the data's vehicle descriptions built into chunks by the
// vehicle tool's library, a placement by position and heading, and the plain loop that draws a
// level's drawn nodes under the matrices a pass posed.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "FileIO/FI_FileSystem.h"
#include "SW_Vehicle.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

// The chunk without its pack; the textures of the type's pack (when it has one) are written as
// files below the file root, where its materials' texture names load them from.
inline std::vector<uint8_t> VehicleGLChunk(const char* folder, const char* name)
{
    const std::string sources = std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/" + folder;
    std::ifstream in(sources + "/" + name + ".vehicle.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> chunk;
    std::string error;
    EXPECT_TRUE(swVehicle_Build(text.str(), {}, &chunk, &error)) << name << ": " << error;
    const std::string pack = sources + "/" + name + ".texpack.txt";
    std::vector<pmTexturePackSource> textures;
    if (fiGetRootPath() != nullptr && std::filesystem::exists(pack))
    {
        EXPECT_TRUE(tpTool_Parse(twReadFile(pack), sources, &textures, &error)) << name << ": " << error;
        for (const pmTexturePackSource& texture : textures)
        {
            std::string file = texture.name + ".dds";
            for (char& c : file)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            std::ofstream(std::string(fiGetRootPath()) + "/" + file, std::ios::binary)
                .write(reinterpret_cast<const char*>(texture.image.data()), std::streamsize(texture.image.size()));
        }
    }
    return chunk;
}

inline maMatrix4x4 SwarmGroundAt(float x, float y, float z, float heading)
{
    maMatrix4x4 world = maMatrix4x4_Identity;
    world.m[0][0] = world.m[2][2] = std::cos(heading);
    world.m[0][2] = -std::sin(heading);
    world.m[2][0] = std::sin(heading);
    maMatrix4x4_SetAxis(&world, 3, maVector3D(x, y, z), 1.0f);
    return world;
}

// The plain loop: the level's drawn nodes only, under the posed matrices the pass wrote, with the
// shader on every material of the model's render states or of a copy of the states given.
inline void ShipDrawPlain(gfxSwarmShipLOD& level, const maMatrix4x4& transform, pmShader* shader,
                          const pmModelStream* states = nullptr)
{
    // As the draws: white where a material names no diffuse texture.
    const pmCommonDiffuseWhiteScope diffuse;
    std::vector<uint8_t> visible(level.nodeFlags.size());
    for (size_t n = 0; n < visible.size(); ++n)
        visible[n] = (level.nodeFlags[n] & 1u) != 0 ? 1 : 0;
    const pmModelStream* commands = pmModel_GetStreamOfType(level.model, pmModelStreamType_Command);
    pmModelStream* copy = pmModelStream_Clone(commands);
    pmModelCommandStream_CopyVisible(copy, commands, visible.data());
    pmModelStream* materials =
        pmModelStream_Clone(states != nullptr ? states : pmModel_GetStreamOfType(level.model, pmModelStreamType_RenderStates));
    // A copy names its materials' shaders again: the shader is set after it.
    pmModelRenderStateStream_SetShaderOfAll(materials, shader);
    pmModelStream* matrices = pmModelStream_Clone(pmModel_GetStreamOfType(level.model, pmModelStreamType_Transforms));
    for (size_t n = 0; n < level.nodeMatrices.size(); ++n)
        std::memcpy(pmModelTransformStream_GetMatrix(matrices, uint16_t(n)), &level.nodeMatrices[n], sizeof(maMatrix4x4));
    pmMatrixStack_PushSetMatrix(&transform);
    pmModel_BindStreams(level.model);
    pmModelStream_Bind(matrices);
    pmModelStream_Bind(materials);
    pmModelCommandStream_Execute(copy);
    pmMatrixStack_PopMatrix();
    pmModel_BindStreams(nullptr);
    pmModelStream_Destroy(matrices);
    pmModelStream_Destroy(materials);
    pmModelStream_Destroy(copy);
}

