// twcity: the demo level's city descriptions build chunks and a library that the cityscape
// loads whole; malformed descriptions name their line.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "CT_Impostors.h"
#include "CT_Tool.h"
#include "MT_Tool.h"
#include "PM_Screenshot.h"
#include "Cityscape/SL_CityScape.h"
#include "TW_CityFoot.h"
#include "TW_TestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "UTL_XmlElement.h"
#include "PM_Model.h"
#include "SL_CityScapeTestSupport.h"

namespace
{
std::string CtDemoFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/levels/demo/cityscape";
}
} // namespace

TEST(CtTool, TheDemoCityLoadsWithItsModelsImpostorsAndCollision)
{
    slCityTestDevice device;
    pmTestChunkFiles files;
    pmModelStream_ResetTypes();
    pmModelStream_RegisterTypes();
    slCityScapeModelShaderManager::CreateInstance()->LoadShaders();
    std::string error;
    for (const char* name : {"house_a", "tower_b"})
    {
        std::vector<uint8_t> main, vram;
        ASSERT_TRUE(ctTool_BuildChunk(twReadFile(CtDemoFolder() + "/" + name + ".chunk.txt"), CtDemoFolder(), &main,
                                      &vram, &error))
            << error;
        files.Add(std::string("cityscape/") + name + ".cityscape.w32.chunk", main, vram);
    }
    files.Mount();
    std::vector<uint8_t> library;
    ASSERT_TRUE(ctTool_BuildLibrary(twReadFile(CtDemoFolder() + "/demo.cml.txt"), &library, &error)) << error;
    {
        std::ofstream out(files.Path() + "/demo.cml.w32", std::ios::binary);
        out.write(reinterpret_cast<const char*>(library.data()), std::streamsize(library.size()));
    }
    slCityScapeModelManager* manager = slCityScapeModelManager::CreateInstance();
    ASSERT_TRUE(manager->LoadLibrary("demo.cml.w32"));
    ASSERT_TRUE(pmTestPollUntil([&] {
        manager->Update();
        return manager->GetLoadState() != slCityScapeModelLibrary::State_Loading;
    }));
    EXPECT_EQ(manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
    slCityScapeModelLibrary* city = manager->GetLibrary(0);
    EXPECT_EQ(city->GetId(), 12u);
    ASSERT_EQ(city->GetEntryCount(), 19u);
    // The city draws only an entry's first render bin, so every demo model (detailed, damaged or
    // simple) is one block in one material: one bin per entry, the whole building with its roof.
    for (uint32_t i = 1; i < 19; ++i)
        EXPECT_EQ(city->GetEntry(i)->GetRenderBinCount(), 1u) << i;
    EXPECT_NE(manager->FindChunkCollision("house_a"), nullptr);
    EXPECT_EQ(manager->FindChunkCollision("tower_b"), nullptr);
    const auto* impostor = static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(city->GetEntry(17)->GetRenderBin(0));
    EXPECT_STREQ(pmTexture_GetName(impostor->m_diffuse), "tower_bmin_3_d");
    EXPECT_EQ(impostor->m_halfSize[1], 6.5f); // the whole tower, roof included

    // The structure library binds every slot to a bin and finds the house's collision.
    slCityScapeStructureManager* structures = slCityScapeStructureManager::CreateInstance();
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(twReadFile(CtDemoFolder() + "/demo.mcsl").c_str()));
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(structures->LoadLibraryFromDocument(document, "demo.mcsl"));
        document->Destroy();
        delete document;
    }
    twLogCapture log;
    structures->BindAllRenderBins();
    EXPECT_EQ(log.Text().find("Structure missing render bin"), std::string::npos) << log.Text();
    const slCityScapeStructure* house = structures->GetStructure(1u << 16);
    ASSERT_NE(house, nullptr);
    EXPECT_NE(house->Collision, nullptr);
    EXPECT_NE(house->RenderBins[3 * 4 + 3], nullptr);

    // The placements: a few hundred buildings, all with their structures.
    std::vector<uint8_t> placements;
    ASSERT_TRUE(ctTool_BuildPlacements(twReadFile(CtDemoFolder() + "/demo.csp.txt"), &placements, &error, CtDemoFolder()))
        << error;
    slCityScape town;
    ASSERT_TRUE(town.LoadPlacementsFromMemory(placements.data(), placements.size()));
    // Fourteen streets of 52, less the 143 houses the basin's lake (level 35) covers.
    EXPECT_EQ(town.GetPlacementCount(), 14u * 52 - 143);
    for (const slCityScapeCell& cell : town.GetGrid().cells)
        for (const slCityScapePlacement& placement : cell.placements)
            EXPECT_GE(placement.position.y, 35.0f) << placement.position.x << " " << placement.position.z;
    EXPECT_EQ(town.GetTallestStructureTop(), 13.0f);
    EXPECT_EQ(log.Text().find("returned NULL"), std::string::npos);
    // A shot down the first street, 2 above the ground its tower stands on, strikes the tower, then
    // past it the first house (box 34..46): by the box, and by the house's collision model when
    // exact.
    const float y = twCityFootAt(town, 10.0f, 60.0f) + 2.0f;
    EXPECT_GT(y, 40.0f) << "the street stands on the level's ground";
    float fraction = 1.0f;
    slCityScapeHit hit;
    ASSERT_TRUE(town.IntersectSegment(maVector3D(0, y, 60), maVector3D(100, y, 60), fraction, &hit));
    EXPECT_NEAR(hit.point.x, 7.0f, 0.1f);
    struct Nearest
    {
        float parameter = 2.0f;
    };
    const auto keep = [](slCityScape*, void* user, uint32_t, uint32_t count, slCityScapePlacement* const*,
                         const slCityScapePlacementId*, const int32_t*, const slCityScapeHitRecord* hits) {
        for (uint32_t i = 0; i < count; ++i)
            static_cast<Nearest*>(user)->parameter = std::min(static_cast<Nearest*>(user)->parameter, hits[i].parameter);
        return int32_t(count);
    };
    for (bool exact : {false, true})
    {
        Nearest nearest;
        town.CollideSegment(maVector3D(20, y, 60), maVector3D(100, y, 60), exact, keep, &nearest, sizeof(nearest));
        const float x = 20.0f + 80.0f * nearest.parameter;
        EXPECT_GE(x, 33.9f) << exact;
        EXPECT_LE(x, 46.0f) << exact;
    }
    slCityScapeStructureManager::DestroyInstance();
    slCityScapeModelManager::DestroyInstance();
    slCityScapeModelShaderManager::DestroyInstance();
}

// The house drawn headless on llvmpipe: opaque where the building is, clear around it, darker
// by its tint; the pictures are kept as PNG files beside the test's run.
TEST(CtTool, ImpostorPicturesAreDrawnFromTheModel)
{
    // As the tool does: the model is written and read with its stream types.
    pmModelStream_RegisterTypes();
    mtDescription description;
    std::vector<uint8_t> model;
    std::string error;
    ASSERT_TRUE(mtTool_Parse(twReadFile(CtDemoFolder() + "/house_a.model.txt"), &description, &error) &&
                mtTool_BuildFile(description, &model, &error))
        << error;
    ctImpostorRenderer renderer(256, 128);
    // Rendering tests never skip: llvmpipe is part of the build's requirements.
    ASSERT_TRUE(renderer.Available()) << "no surfaceless EGL context";
    // The house spans x -6..6 and y 0..5; a sprite twice as wide leaves a clear quarter each side.
    const float wide[5] = {0.0f, 2.5f, 0.0f, 12.0f, 2.5f};
    std::vector<uint8_t> full, dark;
    ASSERT_TRUE(renderer.Render(model, wide, 64, 32, 1.0f, &full, &error)) << error;
    ASSERT_TRUE(renderer.Render(model, wide, 64, 32, 0.4f, &dark, &error)) << error;
    pmScreenshot_WriteFiles("cityscape_impostor_house_a", full.data(), 64, 32);
    auto alpha = [&](const std::vector<uint8_t>& rgba, int x, int y) { return rgba[(size_t(y) * 64 + x) * 4 + 3]; };
    for (int y = 2; y < 30; ++y)
    {
        EXPECT_EQ(alpha(full, 4, y), 0) << y;   // left of the house
        EXPECT_EQ(alpha(full, 59, y), 0) << y;  // right of it
        EXPECT_EQ(alpha(full, 32, y), 255) << y; // its middle
    }
    double bright = 0.0, dim = 0.0;
    for (size_t i = 0; i < full.size(); i += 4)
        if (full[i + 3] == 255)
        {
            bright += full[i] + full[i + 1] + full[i + 2];
            dim += dark[i] + dark[i + 1] + dark[i + 2];
        }
    ASSERT_GT(bright, 0.0);
    EXPECT_NEAR(dim / bright, 0.4, 0.02);
    // A picture size that does not divide the frame, or a sprite without size, is refused.
    EXPECT_FALSE(renderer.Render(model, wide, 48, 32, 1.0f, &full, &error));
    const float flat[5] = {0.0f, 2.5f, 0.0f, 0.0f, 2.5f};
    EXPECT_FALSE(renderer.Render(model, flat, 64, 32, 1.0f, &full, &error));
}

TEST(CtTool, MalformedDescriptionsNameTheirLine)
{
    const struct
    {
        bool library;
        const char* text;
        const char* error;
    } cases[] = {
        {false, "impostor 3 0 0 0 1 1\n", "line 1: impostor takes"},
        {false, "# only a comment\n", "needs its detailed model"},
        {false, "detailed missing.model.txt\n", "line 1: missing.model.txt"},
        {false, "roof 1\n", "line 1: unknown line \"roof\""},
        {false, "detailed house_a.model.txt\n", "needs its textures"},
        {false, "render house_a_3_d 3 32 32 1\n", "line 1: render takes"},
        {false, "render house_a_3_d 0 0 32 1\n", "line 1: render takes"},
        {false, "render house_a_3_d 0 32 2048 1\n", "line 1: render takes"},
        {false, "render house_a_3_d 0 32\n", "line 1: render takes"},
        {true, "chunk a\n", "needs its id"},
        {true, "id 70000\n", "line 1: id takes"},
        {true, "id 1\nchunk a.b\n", "line 2: chunk takes"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> main, vram;
        std::string error;
        const bool built = c.library ? ctTool_BuildLibrary(c.text, &main, &error)
                                     : ctTool_BuildChunk(c.text, CtDemoFolder(), &main, &vram, &error);
        EXPECT_FALSE(built) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A city WAD names the file it misses.
    std::vector<uint8_t> wad;
    std::string error;
    EXPECT_FALSE(ctTool_BuildCityWad(CtDemoFolder(), "nowhere", &wad, &error));
    EXPECT_NE(error.find("nowhere.cml.txt"), std::string::npos) << error;
}

// The network levels' cities: streets over the level's ground on both banks of its river, none where
// the ground under a building lies below the city's water level (the river's bed and the docks'),
// packed with the demo city's structure library (they have none of their own).
TEST(CtTool, TheNetworkCitiesStandOnBothBanksClearOfTheirWater)
{
    struct City
    {
        const char* name;
        float waterLevel;
        // The river's course from x = -300 to 300 (a straight stretch of its path): z at x = 0 and
        // its slope.
        float riverZ, riverSlope;
    };
    for (const City& city : {City{"london", 11.0f, -162.5f, 0.375f}, City{"berlin", 35.0f, 116.7f, -1.0f / 6.0f}})
    {
        SCOPED_TRACE(city.name);
        const std::string folder = CtDemoFolder() + "/../../" + city.name + "/cityscape";
        std::vector<uint8_t> placements;
        std::string error;
        ASSERT_TRUE(ctTool_BuildPlacements(twReadFile(folder + "/" + city.name + ".csp.txt"), &placements, &error, folder))
            << error;
        slCityScape town;
        twLogCapture quiet; // no structure library: the buildings keep no structure
        ASSERT_TRUE(town.LoadPlacementsFromMemory(placements.data(), placements.size()));
        EXPECT_GT(town.GetPlacementCount(), 1500u);
        int banks[2] = {}, inRiver = 0;
        for (const slCityScapeCell& cell : town.GetGrid().cells)
            for (const slCityScapePlacement& placement : cell.placements)
            {
                EXPECT_GE(placement.position.y, city.waterLevel) << placement.position.x << " " << placement.position.z;
                if (std::fabs(placement.position.x) > 300.0f)
                    continue;
                const float across = placement.position.z - (city.riverZ + city.riverSlope * placement.position.x);
                inRiver += std::fabs(across) < 100.0f;
                ++banks[across > 0.0f];
            }
        EXPECT_EQ(inRiver, 0);
        EXPECT_GT(banks[0], 50);
        EXPECT_GT(banks[1], 50);

        // The city WAD takes the demo's structure library; without it the city's own is missing.
        std::vector<uint8_t> wad;
        EXPECT_FALSE(ctTool_BuildCityWad(folder, city.name, &wad, &error));
        EXPECT_NE(error.find(std::string(city.name) + ".mcsl"), std::string::npos) << error;
        EXPECT_FALSE(ctTool_BuildCityWad(folder, city.name, &wad, &error, folder + "/nowhere.mcsl"));
        EXPECT_NE(error.find("nowhere.mcsl"), std::string::npos) << error;
        ASSERT_TRUE(ctTool_BuildCityWad(folder, city.name, &wad, &error, CtDemoFolder() + "/demo.mcsl")) << error;
        const std::string bytes(wad.begin(), wad.end());
        EXPECT_NE(bytes.find(twReadFile(CtDemoFolder() + "/demo.mcsl")), std::string::npos);
    }
}

namespace
{
TEST(CtTool, PlacementsDescriptionsWriteAVersionFourFile)
{
    const std::string text = "grid 4 2 0 0 400 200 60\n"
                             "structure 65536 -5 0 -5 5 20 5   # a small block\n"
                             "place 65536 50 0 50 90 1.1 0.9\n"
                             "row 65536 110 150 100 0 3 0\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ctTool_BuildPlacements(text, &bytes, &error)) << error;
    ASSERT_GT(bytes.size(), 5u);
    EXPECT_EQ(bytes[1], 4); // the version
    slCityScape city;
    twLogCapture quiet; // no structure library: the buildings keep no structure
    ASSERT_TRUE(city.LoadPlacementsFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(city.GetPlacementCount(), 4u);
    ASSERT_EQ(city.GetGrid().cells.size(), 8u);
    const slCityScapePlacement* turned = city.GetPlacement(slCityScapePlacementId{0, 0});
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->sine, 255);
    EXPECT_EQ(turned->scaleX, 255);
    EXPECT_EQ(turned->scaleZ, 0);
    for (uint32_t cell : {5u, 6u, 7u})
        EXPECT_EQ(city.GetGrid().cells[cell].placements.size(), 1u) << cell;
    const slCityScapeCell& row = city.GetGrid().cells[5];
    EXPECT_NEAR(row.boxMin.x, 105.0f, 0.05f); // cosine code 255 is a shade over 1
    EXPECT_NEAR(row.boxMax.y, 20.0f, 0.01f);

    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"place 65536 0 0 0 0\n", "line 1"},
        {"grid 4 2 0 0 400 200 60\nplace 7 1 0 1 0\n", "line 2"},
        {"grid 0 2 0 0 400 200 60\n", "line 1"},
        {"grid 1 1 0 0 10 10 5\nstructure 1 0 0 0 1 1 1\nplace 1 1 0 1 0 1.5 1\n", "line 3"},
        {"structure 1 0 0 0 1 1 1\n", "placements need a grid"},
        {"grid 1 1 0 0 10 10 5\nhouse\n", "unknown line \"house\""},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(ctTool_BuildPlacements(c.text, &bytes, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A city folder beside "terrain.txt": a 200 x 200 height grid rising 1 in 10 along x.
std::string SlopeCityFolder(const twScopedTempDir& directory)
{
    std::filesystem::create_directories(directory.Path() + "/city");
    std::ofstream heights(directory.Path() + "/terrain.txt");
    heights << "grid 2 2 100 0 0\nrow 0 10 20\nrow 0 10 20\nrow 0 10 20\n";
    return directory.Path() + "/city";
}

// With the level's height grid the buildings stand on its ground: each at the lowest terrain under
// its footprint (a slope rising 1 in 10 along x), its written y above that; the city's box follows
// them. The grid comes before the buildings and must lie under them.
TEST(CtTool, PlacementsOnTheGroundStandAtTheLowestTerrainUnderThem)
{
    twScopedTempDir directory;
    const std::string folder = SlopeCityFolder(directory);
    const std::string text = "grid 2 2 0 0 200 200 20\n"
                             "ground ../terrain.txt\n"
                             "structure 65536 -5 0 -5 5 8 5\n"
                             "place 65536 50 1 50 0\n"
                             "row 65536 150 150 0 0 1 0\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ctTool_BuildPlacements(text, &bytes, &error, folder)) << error;
    slCityScape city;
    twLogCapture quiet; // no structure library
    ASSERT_TRUE(city.LoadPlacementsFromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(city.GetPlacementCount(), 2u);
    const slCityScapePlacement* placed = city.GetPlacement(slCityScapePlacementId{0, 0});
    const slCityScapePlacement* inRow = city.GetPlacement(slCityScapePlacementId{3, 0});
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(inRow, nullptr);
    EXPECT_NEAR(placed->position.y, 4.5f + 1.0f, 0.01f); // ground 4.5 at x 45, 5.5 at its middle
    EXPECT_NEAR(inRow->position.y, 14.5f, 0.01f);
    EXPECT_NEAR(city.GetGrid().cells[3].boxMax.y, 14.5f + 8.0f, 0.01f);
    EXPECT_NEAR(city.GetGrid().boxMax.y, 22.5f, 0.01f);

    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"grid 2 2 0 0 200 200 20\nstructure 1 -5 0 -5 5 8 5\nplace 1 50 0 50 0\nground ../terrain.txt\n",
         "before any building"},
        {"grid 2 2 0 0 200 200 20\nground ../nowhere.txt\n", "cannot read the height grid"},
        {"grid 2 2 0 0 400 200 20\nground ../terrain.txt\nstructure 1 -5 0 -5 5 8 5\nplace 1 300 0 50 0\n",
         "off the ground"},
    };
    for (const auto& c : bad)
    {
        twLogCapture log;
        EXPECT_FALSE(ctTool_BuildPlacements(c.text, &bytes, &error, folder)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Under the lakes' level no building stands: one whose footprint reaches ground below the water is
// left out (the slope's 4.5 under the first house), one wholly above it stays (14.5 at the row's).
// The level needs the ground and comes before the buildings.
TEST(CtTool, NoBuildingStandsWhereTheGroundIsUnderTheWater)
{
    twScopedTempDir directory;
    const std::string folder = SlopeCityFolder(directory);
    const std::string head = "grid 2 2 0 0 200 200 20\nground ../terrain.txt\n";
    const std::string houses = "structure 65536 -5 0 -5 5 8 5\nplace 65536 50 1 50 0\nrow 65536 150 150 0 0 1 0\n";
    const struct
    {
        const char* water;
        uint32_t placements;
    } levels[] = {{"", 2}, {"water 4\n", 2}, {"water 4.6\n", 1}, {"water 14.6\n", 0}};
    for (const auto& level : levels)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ctTool_BuildPlacements(head + level.water + houses, &bytes, &error, folder)) << error;
        slCityScape city;
        twLogCapture quiet; // no structure library
        ASSERT_TRUE(city.LoadPlacementsFromMemory(bytes.data(), bytes.size())) << level.water;
        EXPECT_EQ(city.GetPlacementCount(), level.placements) << level.water;
        if (level.placements == 1)
        {
            EXPECT_NE(city.GetPlacement(slCityScapePlacementId{3, 0}), nullptr) << "the house above the water stays";
        }
    }

    const char* bad[] = {"grid 2 2 0 0 200 200 20\nwater 5\n",
                         "grid 2 2 0 0 200 200 20\nground ../terrain.txt\nwater\n",
                         "grid 2 2 0 0 200 200 20\nground ../terrain.txt\nstructure 1 -5 0 -5 5 8 5\n"
                         "place 1 150 0 150 0\nwater 5\n"};
    for (const char* text : bad)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        twLogCapture log;
        EXPECT_FALSE(ctTool_BuildPlacements(text, &bytes, &error, folder)) << text;
        EXPECT_NE(error.find("water takes the lakes' level"), std::string::npos) << error;
    }
}
} // namespace
