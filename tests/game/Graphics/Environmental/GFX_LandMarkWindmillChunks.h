#pragma once
// The data's Windmill as the data build makes it: twswarm's low and high chunks, the low one
// carrying twtexpack's pack (its header in the main part, its images the video part).

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GFX_LandMarkTestChunks.h"
#include "PM_TexturePackBuild.h"
#include "SW_Landmark.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

inline void gfxLandMarkTest_AddWindmill(const std::vector<uint8_t>& collision, std::vector<pkChunk>* chunks)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string folder = std::string(root != nullptr ? root : ".") + "/data/swarms/landmarks";
    swLandmark windmill;
    std::string error;
    const std::string text = twReadFile(folder + "/Windmill.landmark.txt");
    ASSERT_TRUE(swLandmark_Parse(text, &windmill, &error)) << error;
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
