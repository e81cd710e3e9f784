// The terrain shader's variants: names, validity and the generated variant files.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainRenderer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Resources = slTerrainRendererResources;

std::string Name(uint32_t flags, uint32_t areaLights, bool* usable = nullptr)
{
    char name[128];
    const bool ok = Resources::GetVariantName(flags, areaLights, name, sizeof(name));
    if (usable != nullptr)
        *usable = ok;
    return name;
}
}  // namespace

TEST(TerrainShaderVariants, NamesJoinTheFlagTextsInBitOrderAndUntexturedOnesAreUnusable)
{
    const struct
    {
        uint32_t flags, areaLights;
        const char* name;
        bool usable;
    } cases[] = {
        {0x1F, 0, "MorphClipmapShadow2Deferred", true},
        {0x00, 0, "StaticUntextured", false},
        {0x07, 2, "MorphClipmap2ALight", true},
        {0x02, 1, "Static1ALight", true},
        {0x11, 0, "MorphUntexturedDeferred", false},
        {0x0A, 0, "StaticShadow2", true},
    };
    for (const auto& c : cases)
    {
        bool usable = false;
        EXPECT_EQ(Name(c.flags, c.areaLights, &usable), c.name) << c.flags;
        EXPECT_EQ(usable, c.usable) << c.name;
    }
    // A short buffer gets the name cut, still ended.
    char small[6];
    Resources::GetVariantName(0x1F, 0, small, sizeof(small));
    EXPECT_STREQ(small, "Morph");
}

TEST(TerrainShaderVariants, ValidityFollowsTheRequirementsAndAreaLightsAreForwardTexturedOnly)
{
    const struct
    {
        uint32_t flags, areaLights;
        bool valid;
    } cases[] = {
        {0x04, 0, false},  // clipmap without textures
        {0x08, 0, false},  // second shadow without textures
        {0x06, 0, true},   {0x0E, 0, true}, {0x10, 0, true}, {0x01, 0, true},
        {0x02, 1, true},   {0x12, 1, false},  // deferred with area lights
        {0x01, 2, false},  // untextured with area lights
        {0x0F, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resources::IsValidVariant(c.flags, c.areaLights), c.valid) << c.flags << " " << c.areaLights;
    EXPECT_TRUE(Resources::AreFlagRequirementsMet(2, 0x02));
    EXPECT_FALSE(Resources::AreFlagRequirementsMet(3, 0x01));
    EXPECT_TRUE(Resources::AreFlagRequirementsMet(4, 0x00));

    uint32_t valid[3] = {}, textured = 0;
    for (uint32_t lights = 0; lights <= 2; ++lights)
        for (uint32_t flags = 0; flags < 32; ++flags)
            if (Resources::IsValidVariant(flags, lights))
            {
                ++valid[lights];
                textured += lights == 0 && (flags & 2u) != 0 ? 1u : 0u;
            }
    EXPECT_EQ(valid[0], 20u);
    EXPECT_EQ(textured, 16u);
    EXPECT_EQ(valid[1], 8u);
    EXPECT_EQ(valid[2], 8u);
}

TEST(TerrainShaderVariants, WriteShaderVariantsWritesThirtySixFilesWithTheirDefines)
{
    slTerrainTestScope scope;
    const std::string folder = scope.Prefix() + "variants";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(Resources::WriteShaderVariants(folder.c_str()), 36u);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".cgfx" ? 1 : 0;
    EXPECT_EQ(files, 36u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slTerrainFile_ReadWhole(folder + "/MorphClipmap2ALight.cgfx", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "/* File generated automagically on Sep 11 2009 by slTerrainRendererResources::WriteShaderVariants() */\n"
              "/* Start game with --makeTerrainShaders <path> to regenerate. */\n"
              "#define RenderFlag_Morph\n#define RenderFlag_Textured\n#define RenderFlag_Clipmap\n"
              "#define RenderFlag_2AreaLight\n#include \"TerrainUbershader.cgfxh\"\n");
    ASSERT_TRUE(slTerrainFile_ReadWhole(folder + "/StaticUntextured.cgfx", &bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("*/\n#include"), std::string::npos);

    // A folder that is not there: each file is reported and skipped.
    EXPECT_EQ(Resources::WriteShaderVariants((scope.Prefix() + "absent").c_str()), 0u);
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::WriteShaderVariants() failed to open file \"" +
                                   scope.Prefix() + "absent/StaticUntextured.cgfx\" for writing."),
              std::string::npos);
}

TEST(TerrainShaderVariants, OneSharedInstanceIsReferencedByEveryCreateAndDestroyChecksItsPointer)
{
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    Resources* forward = Resources::Create(0);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(forward->WantsVariant16());
    // A later deferred request gets the forward instance, one more reference.
    Resources* again = Resources::Create(1);
    EXPECT_EQ(again, forward);
    EXPECT_FALSE(again->WantsVariant16());

    int stranger = 0;
    Resources::Destroy(reinterpret_cast<Resources*>(&stranger));
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::Destroy called with a pointer that doesn't match."),
              std::string::npos);
    Resources::Destroy(again);
    Resources::Destroy(forward);
    // Gone: a new one is made with its own flag.
    Resources* deferred = Resources::Create(1);
    EXPECT_TRUE(deferred->WantsVariant16());
    Resources::Destroy(deferred);
    Resources::Destroy(nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::Destroy called with a NULL pointer."),
              std::string::npos);
}
