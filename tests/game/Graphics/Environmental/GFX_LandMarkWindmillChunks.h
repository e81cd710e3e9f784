#pragma once
// The data's Windmill as the data build makes it (or given its pack's textures): twswarm's low and high chunks, the low one
// carrying twtexpack's pack (its header in the main part, its images the video part).

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GFX_LandMarkTestChunks.h"
#include "PM_TexturePackBuild.h"
#include "SW_Landmark.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

// The description with its materials on the landmark shader, painted white times their pack
// textures (wood for "wood", brick for the others), and texture coordinates on every box.
inline std::string gfxLandMarkTest_TexturedWindmill(const std::string& text)
{
    std::istringstream in(text);
    std::string out, line, material;
    while (std::getline(in, line))
    {
        if (line.rfind("material ", 0) == 0)
            material = line.substr(9);
        if (line == "  shader PM_Model")
            line = std::string("  shader LandMarks_DiffNormSpec\n  texture m_pmDiffuseTexture ") +
                   (material == "wood" ? "Windmill_Wood_D" : "Windmill_Brick_D");
        else if (line.rfind("  vector4 g_modelColour", 0) == 0 && (material == "wood" || material == "brick"))
            line = "  vector4 g_modelColour 1 1 1 1";
        else if (line == "  mesh box")
            line = "  uv 0 0 1 1\n" + line;
        out += line + "\n";
    }
    return out;
}

inline void gfxLandMarkTest_AddWindmill(const std::vector<uint8_t>& collision, std::vector<pkChunk>* chunks,
                                        bool textured = false)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string folder = std::string(root != nullptr ? root : ".") + "/data/swarms/landmarks";
    swLandmark windmill;
    std::string error;
    const std::string text = twReadFile(folder + "/Windmill.landmark.txt");
    ASSERT_TRUE(swLandmark_Parse(textured ? gfxLandMarkTest_TexturedWindmill(text) : text, &windmill, &error))
        << error;
    std::vector<pmTexturePackSource> textures;
    ASSERT_TRUE(tpTool_Parse(twReadFile(folder + "/Windmill.texpack.txt"), folder, &textures, &error)) << error;
    std::vector<uint8_t> packHeader, packImages, low, high;
    ASSERT_TRUE(pmTexturePack_BuildParts(textures, &packHeader, &packImages, &error)) << error;
    ASSERT_TRUE(swLandmark_BuildLow(windmill, collision, packHeader, &low, &error)) << error;
    ASSERT_TRUE(swLandmark_BuildHigh(windmill, &high, &error)) << error;
    chunks->push_back(fiTest_Chunk(gfxLandMarkTest_LowName("Windmill"), fiTestBytes(low.begin(), low.end()),
                                   fiTestBytes(packImages.begin(), packImages.end()), false));
    chunks->push_back(
        fiTest_Chunk(gfxLandMarkTest_HighName("Windmill"), fiTestBytes(high.begin(), high.end()), {}, false));
}
