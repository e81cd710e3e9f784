// The terrain shader's variants: names, validity and the generated variant files.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "PM_Shader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Resources = slTerrainRendererResources;

// Builds the name in a local buffer and returns a copy. A name is written even for a variant
// reported as unusable, so the flag goes out separately through the optional usable pointer.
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
    // Bits from 0x01 up are morph, textured, clipmap, second shadow and deferred. A clear morph
    // bit gives "Static" and a clear textured bit "Untextured", while a set textured bit adds no
    // text. So 0x07 with 2 area lights is Morph + Clipmap + 2ALight.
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
        // Reset for each row, so a result cannot carry over from the row before.
        bool usable = false;
        EXPECT_EQ(Name(c.flags, c.areaLights, &usable), c.name) << c.flags;
        EXPECT_EQ(usable, c.usable) << c.name;
    }
    // A short buffer gets the name cut, still ended.
    char small[6];
    // Six bytes hold five characters and the terminator, so the long name of 0x1F ends after
    // "Morph".
    Resources::GetVariantName(0x1F, 0, small, sizeof(small));
    EXPECT_STREQ(small, "Morph");
}

TEST(TerrainShaderVariants, ValidityFollowsTheRequirementsAndAreaLightsAreForwardTexturedOnly)
{
    // Clipmap and second shadow each need the textured bit. Morph and deferred need nothing, so
    // 0x10 alone is valid. Area lights need the textured bit set and the deferred bit clear.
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
    // The first argument is a bit index, not a mask: bit 2 (clipmap) is met by 0x02, bit 3 (second
    // shadow) is not met by 0x01, and bit 4 (deferred) is met by no flags at all.
    EXPECT_TRUE(Resources::AreFlagRequirementsMet(2, 0x02));
    EXPECT_FALSE(Resources::AreFlagRequirementsMet(3, 0x01));
    EXPECT_TRUE(Resources::AreFlagRequirementsMet(4, 0x00));

    // Without area lights the textured bit leaves four free bits, 16 variants, and untextured ones
    // vary only in morph and deferred, 4 more. With 1 or 2 area lights textured is fixed on and
    // deferred off, which leaves three free bits, 8 variants each.
    uint32_t valid[3] = {}, textured = 0;
    for (uint32_t lights = 0; lights <= 2; ++lights)
        for (uint32_t flags = 0; flags < 32; ++flags)
            if (Resources::IsValidVariant(flags, lights))
            {
                ++valid[lights];
                // The conditional operator binds last before the assignment, so the whole test
                // picks 1 or 0. Only variants without area lights are counted here.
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
    // The folder has to exist first: the writer does not create it, as the absent folder at the
    // end of this test shows.
    std::filesystem::create_directory(folder);
    // 20 variants without area lights plus 8 for each of the two light counts.
    EXPECT_EQ(Resources::WriteShaderVariants(folder.c_str()), 36u);
    // Counting the files on disk as well catches two variants that share a name: the second would
    // overwrite the first while the returned count stayed at 36.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".cgfx" ? 1 : 0;
    EXPECT_EQ(files, 36u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slTerrainFile_ReadWhole(folder + "/MorphClipmap2ALight.cgfx", &bytes));
    // The whole file is compared, so header text, order of defines and line ends all count. The
    // defines follow bit order, with the area-light define after the flags.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "/* File generated automagically on Sep 11 2009 by slTerrainRendererResources::WriteShaderVariants() */\n"
              "/* Start game with --makeTerrainShaders <path> to regenerate. */\n"
              "#define RenderFlag_Morph\n#define RenderFlag_Textured\n#define RenderFlag_Clipmap\n"
              "#define RenderFlag_2AreaLight\n#include \"TerrainUbershader.cgfxh\"\n");
    ASSERT_TRUE(slTerrainFile_ReadWhole(folder + "/StaticUntextured.cgfx", &bytes));
    // No flag is set here, so the include must come straight after the header comment with no
    // define between them.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("*/\n#include"), std::string::npos);

    // A folder that is not there: each file is reported and skipped.
    EXPECT_EQ(Resources::WriteShaderVariants((scope.Prefix() + "absent").c_str()), 0u);
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::WriteShaderVariants() failed to open file \"" +
                                   scope.Prefix() + "absent/StaticUntextured.cgfx\" for writing."),
              std::string::npos);
}

namespace
{
// Every shader the resources ask for, answered with a stub of one pass.
std::vector<std::string> s_trrAsked;
// The load hook is a plain function without a context argument, so the names go into a file-level
// list that outlives a single test and has to be cleared.
char* TrrStubShader(const char* name, const char* extension, size_t* size)
{
    // Requests with an empty extension are answered too, but not recorded.
    if (extension[0] != '\0')
        s_trrAsked.push_back(name);
    static const char text[] = "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    // Each call hands out a new buffer and keeps no pointer to it. The terminator is left out of
    // both the copy and the reported size.
    char* data = new char[sizeof(text) - 1];
    std::memcpy(data, text, sizeof(text) - 1);
    *size = sizeof(text) - 1;
    return data;
}

// The device and scope members are built before SetUp runs and destroyed after TearDown, so the
// shader calls in both have a device.
class TerrainResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_trrAsked.clear();
        pmShaderSymbols_Startup(256);
        pmShader_SetLoadHook(TrrStubShader);
        // The baseline is taken before a test creates resources. Tests compare with it after the
        // last Destroy to see that no shader reference is left.
        loadedBefore = pmShader_GetLoadedCount();
    }
    void TearDown() override
    {
        pmShader_SetLoadHook(nullptr);
        pmShaderSymbols_Shutdown();
    }
    bool Asked(const std::string& name) const
    {
        return std::find(s_trrAsked.begin(), s_trrAsked.end(), name) != s_trrAsked.end();
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    int32_t loadedBefore = 0;
};
}  // namespace

TEST_F(TerrainResourcesTest, OneSharedInstanceIsReferencedByEveryCreateAndDestroyChecksItsPointer)
{
    Resources* forward = Resources::Create(false);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(forward->IsDeferred());
    // A later deferred request gets the forward instance, one more reference.
    Resources* again = Resources::Create(true);
    EXPECT_EQ(again, forward);
    EXPECT_FALSE(again->IsDeferred());
    EXPECT_EQ(forward->GetReferenceCount(), 2);

    // The address of an int stands for a foreign pointer. Destroy may only compare it, since
    // reading it as a resources object would run past the int. The count must stay at 2
    // afterwards.
    int stranger = 0;
    Resources::Destroy(reinterpret_cast<Resources*>(&stranger));
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::Destroy called with a pointer that doesn't match."),
              std::string::npos);
    EXPECT_EQ(forward->GetReferenceCount(), 2);
    // The count goes from 2 to 1 here and the instance stays. The next Destroy takes it to 0 and
    // clears the shared pointer.
    Resources::Destroy(again);
    EXPECT_EQ(Resources::GetInstance(), forward);
    Resources::Destroy(forward);
    EXPECT_EQ(Resources::GetInstance(), nullptr);
    EXPECT_EQ(pmShader_GetLoadedCount(), loadedBefore) << "every shader reference went back";
    // Gone: a new one is made with its own flag.
    Resources* deferred = Resources::Create(true);
    EXPECT_TRUE(deferred->IsDeferred());
    Resources::Destroy(deferred);
    Resources::Destroy(nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainRendererResources::Destroy called with a NULL pointer."),
              std::string::npos);
}

// Which table entries hold a shader, for forward and deferred instances: each valid textured
// variant fills the entries of its flags with and without the deferred bit; deferred loads no
// area-light variant; overdraw only for deferred clipmap variants without area lights; the
// untextured variants (StaticUntextured among them) are never asked for.
TEST_F(TerrainResourcesTest, CreateLoadsTheTexturedVariantsOfItsModeAndTheDepthShader)
{
    for (const bool deferred : {false, true})
    {
        s_trrAsked.clear();
        Resources* resources = Resources::Create(deferred);
        uint32_t filled = 0;
        for (uint32_t lights = 0; lights <= 2; ++lights)
            for (uint32_t value = 0; value < 32; ++value)
            {
                // The instance's mode overrides the deferred bit of the index. In a forward
                // instance value 0x17 becomes 0x07, so with 2 area lights entries 71 and 87 both
                // hold MorphClipmap2ALight.
                const uint32_t flags = deferred ? value | 16u : value & ~16u;
                const bool wanted = Resources::IsValidVariant(flags, lights) && (flags & 2u) != 0;
                pmShader* shader = resources->GetShader(lights * 32 + value);
                EXPECT_EQ(shader != nullptr, wanted) << deferred << " " << lights << " " << value;
                if (shader == nullptr)
                    continue;
                ++filled;
                EXPECT_EQ(pmShader_GetName(shader), Name(flags, lights));
            }
        // Forward: 16 of 32 values are textured, for each of three light counts, 48. Deferred: the
        // same 16 without area lights and none with them.
        EXPECT_EQ(filled, deferred ? 16u : 48u);
        uint32_t overdraws = 0;
        for (uint32_t value = 0; value < 32; ++value)
        {
            pmShader* overdraw = resources->GetOverdrawShader(value);
            // The mask 6 is textured plus clipmap. Morph, second shadow and the ignored deferred
            // bit stay free, which gives 8 entries for 4 distinct shaders.
            const bool wanted = deferred && (value & 6u) == 6u;
            EXPECT_EQ(overdraw != nullptr, wanted) << value;
            if (overdraw != nullptr)
            {
                ++overdraws;
                EXPECT_EQ(pmShader_GetName(overdraw), Name(value | 16u, 0) + "Overdraw");
            }
        }
        EXPECT_EQ(overdraws, deferred ? 8u : 0u);
        ASSERT_NE(resources->GetDepthShader(), nullptr);
        EXPECT_STREQ(pmShader_GetName(resources->GetDepthShader()), "SL_TerrainCSMDepth");
        EXPECT_TRUE(Asked("SL_TerrainCSMDepthInstanced"));
        EXPECT_NE(resources->GetUntexturedShader(false), nullptr);
        EXPECT_NE(resources->GetUntexturedShader(true), nullptr);
        // Distinct names asked: 24 forward or 8 deferred variants (+4 overdraw), the two depth
        // shaders, 2 untextured.
        std::sort(s_trrAsked.begin(), s_trrAsked.end());
        s_trrAsked.erase(std::unique(s_trrAsked.begin(), s_trrAsked.end()), s_trrAsked.end());
        EXPECT_EQ(s_trrAsked.size(), deferred ? 16u : 28u);
        EXPECT_FALSE(Asked("StaticUntextured"));
        EXPECT_FALSE(Asked("MorphUntexturedDeferred"));
        EXPECT_EQ(Asked("Static1ALight"), !deferred);
        EXPECT_EQ(Asked("MorphClipmapShadow2DeferredOverdraw"), deferred);
        // The instance must be gone before the next round, or Create(true) would return the
        // forward one again.
        Resources::Destroy(resources);
        EXPECT_EQ(pmShader_GetLoadedCount(), loadedBefore);
    }
}

// The data's variant shaders: every valid variant and overdraw variant has its file, whose two
// stages define exactly the variant's flags before the uber-shader, and its database record.
TEST(TerrainShaderVariants, TheDataHoldsEveryVariantWithItsOwnDefines)
{
    // Without the variable the data folder is looked up below the current directory.
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string data = std::string(root != nullptr ? root : ".") + "/data/";
    uint32_t files = 0;
    for (uint32_t lights = 0; lights <= 2; ++lights)
        for (uint32_t flags = 0; flags < 32; ++flags)
        {
            if (!Resources::IsValidVariant(flags, lights))
                continue;
            std::string defines;
            for (uint32_t bit = 0; bit < Resources::RenderFlag_Count; ++bit)
                if ((flags & (1u << bit)) != 0)
                    defines += std::string("#define ") + Resources::GetFlagDefine(bit) + "\n";
            if (lights > 0)
                defines += "#define RenderFlag_" + std::to_string(lights) + "AreaLight\n";
            std::vector<std::pair<std::string, std::string>> variants = {{Name(flags, lights), defines}};
            // 0x14 is clipmap plus deferred, and validity already implies textured. Morph and
            // second shadow stay free, so 4 overdraw files join the 36 variants to make 40.
            if ((flags & 0x14u) == 0x14u && lights == 0)
                variants.push_back({Name(flags, lights) + "Overdraw", defines + "#define RenderFlag_Overdraw\n"});
            for (const auto& [name, wanted] : variants)
            {
                std::string file = name;
                // Shader files have lower-case names, while the database records below keep the
                // variant's own case. The lambda takes unsigned char because std::tolower is
                // undefined for negative values.
                std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                const std::string text = twReadFile(data + "wads/startup/gdata/shaders/" + file + ".shader.w32");
                ASSERT_FALSE(text.empty()) << name;
                ++files;
                // Stage header, defines and include are searched as one unbroken string, so a
                // missing, extra or reordered define in either stage fails the match.
                for (const char* stage : {"@vertex\n#version 330 core\n#define TERRAIN_VERTEX\n",
                                          "@fragment\n#version 330 core\n#define TERRAIN_FRAGMENT\n"})
                    EXPECT_NE(text.find(stage + wanted + "#include \"TerrainUbershader.cgfxh\"\n"), std::string::npos)
                        << name << "\n" << text;
                const std::string record = twReadFile(data + "databases/global/shaders/" + name + ".db.xml");
                EXPECT_NE(record.find("<dbNamedObject name=\"" + name + "\" type=\"gfxShaderDefinition\">"),
                          std::string::npos)
                    << name;
            }
        }
    EXPECT_EQ(files, 40u);
    EXPECT_FALSE(twReadFile(data + "wads/startup/gdata/shaders/sl_terraincsmdepth.shader.w32").empty());
}
