#pragma once
// The level cloudscape's test inputs: a population built in code as its in-place image, and the
// data's cloud texture packs ("DefaultCloudGradient", "cloudtexturepage") as the loose chunks the
// cloudscape streams.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Clouds/SL_CloudsPopulation.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_TexturePack.h"
#include "SL_CloudTestSupport.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

inline std::string gfxTestCloudTextureFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/texpacks/cloudscape/textures";
}

// The in-place image of a population of boxes built in code: each cloud has one metaball at its
// centre of weight 1, so a line through the centre meets an opacity of 1.
inline std::vector<uint8_t> gfxTestCloudPopulationImage(const std::vector<maVector3D>& centres)
{
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    parameters.capacity = uint32_t(centres.size() > 4 ? centres.size() : 4);
    slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
    population->Initialise();
    for (const maVector3D& centre : centres)
    {
        twCloudSpec spec;
        spec.position = centre;
        spec.boxSize = maVector3D(20, 10, 20);
        spec.metaballs = {maVector3D(0, 0, 0)};
        spec.weight = 1.0f;
        spec.radiusSq = 25.0f;
        EXPECT_TRUE(population->AddCloud(twMakeCloud(spec)));
    }
    crInPlaceDataBuilder builder;
    population->WriteInPlace(builder);
    uint32_t size = 0;
    uint8_t* block = builder.GetImage(crInPlaceData_LittleEndian, &size);
    std::vector<uint8_t> image(block, block + size);
    mem_Free(block);
    slCloudsPopulation::Destroy(population);
    return image;
}

// The gradient and splat page packs, built from the data's descriptions, added to the files.
inline void gfxTestAddCloudTexturePacks(pmTestChunkFiles& files)
{
    for (const char* name : {"DefaultCloudGradient", "cloudtexturepage"})
    {
        std::vector<pmTexturePackSource> textures;
        std::vector<uint8_t> header, images;
        std::string error;
        const std::string folder = gfxTestCloudTextureFolder();
        ASSERT_TRUE(tpTool_Parse(twReadFile(folder + "/" + name + ".texpack.txt"), folder, &textures, &error)) << error;
        ASSERT_TRUE(pmTexturePack_BuildParts(textures, &header, &images, &error)) << error;
        // Loose chunk files are read by their lower-case names.
        std::string chunk = std::string("cloudscape/textures/") + name + ".texpack.w32.chunk";
        for (char& ch : chunk)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        files.Add(chunk, header, images);
    }
}
