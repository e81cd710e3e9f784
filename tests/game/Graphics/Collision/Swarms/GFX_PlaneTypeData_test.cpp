// The plane types of the game data against their built models and skins: each type's low
// skin pack is in the data's table of contents and names the textures its model loads, and
// every fire point index its load-outs and gunners name is one of its model's locators of the
// weapon's kind. A type short of either logs errors in every mission that flies it and draws
// unskinned or fires from nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AI/Combat/AI_WeaponGroup.h"
#include "Core/CO_FileSystemStartup.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLowChunk.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string SourceDir()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? source : ".";
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The firepoint counts of a model's level 0, by list, from its built low chunk.
struct ModelPoints
{
    bool loaded = false;
    std::string error;
    size_t counts[gfxSwarmPlaneLOD_FirepointLists] = {};
};

ModelPoints ReadModelPoints(const std::string& model)
{
    ModelPoints points;
    const std::vector<uint8_t> bytes =
        ReadBytes(twBinaryDir() + "/data/stage/planes/" + Lower(model) + ".plane_low.w32.chunk");
    gfxSwarmPlaneLowChunk chunk;
    if (bytes.empty() || !chunk.Open(bytes.data(), bytes.size(), &points.error))
        return points;
    gfxSwarmPlaneLOD lod;
    lod.InstallTables(chunk, 0);
    for (int32_t list = 0; list < gfxSwarmPlaneLOD_FirepointLists; ++list)
        points.counts[list] = lod.GetFirepoints(list).size();
    points.loaded = true;
    return points;
}

// One weapon point of a plane record: where it was found, its category and index.
struct NamedPoint
{
    std::string where;
    int32_t category;
    uint32_t index;
};

void AddGroup(const wsWeaponGroupProperties& group, const std::string& where, std::vector<NamedPoint>* out)
{
    for (int32_t i = 0; i < group.GetWeaponPointCount(); ++i)
    {
        const wsWeaponPoint& point = group.GetWeaponPoint(i);
        const int32_t type = point.WeaponSpec != nullptr ? int32_t(point.WeaponSpec->Type) : -1;
        out->push_back({where + " point " + std::to_string(i), int32_t(aiWeaponGroup_CategoryOf(type)),
                        point.FirePointIndex});
    }
}

void AddLoadOut(const wsWeaponLoadOutSpec& loadout, const std::string& where, std::vector<NamedPoint>* out)
{
    AddGroup(loadout.GetPrimaryWeaponGroup(), where + " primary", out);
    for (int32_t g = 0; g < loadout.GetSecondaryWeaponGroupCount(); ++g)
        AddGroup(*loadout.GetSecondaryWeaponGroup(g), where + " secondary " + std::to_string(g), out);
}

class gfxPlaneTypeDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        // The records are read through a plain file system, shut again once they are in.
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        dbFolder* global = objects->GetRootFolder()->CreateFolderPath("global");
        const bool read = dbXmlObjectReader_ReadDirectory(types, global, (SourceDir() + "/data/databases/global").c_str(),
                                                          false);
        fiSystem_Shutdown();
        ASSERT_TRUE(read);
        for (dbNamedObject* object : ObjectsOf("global/swarms/planes", gfxSwarmActorPlaneProperties::GetStaticObjectType()))
            if (std::string(object->GetName()) != "default")  // the fallback record, no model of its own
                planes.push_back(static_cast<const gfxSwarmActorPlaneProperties*>(object));
    }
    void TearDown() override { objects->Clear(); }

    // The gunners' load-outs of a model, by model name.
    std::vector<const aiTurretLoadout*> TurretLoadoutsOf(const std::string& model) const
    {
        std::vector<const aiTurretLoadout*> found;
        for (dbNamedObject* object : ObjectsOf("global/swarms/turrets", aiTurretLoadout::GetStaticObjectType()))
        {
            const auto* loadout = static_cast<const aiTurretLoadout*>(object);
            if (Lower(loadout->ModelName.c_str()) == Lower(model))
                found.push_back(loadout);
        }
        return found;
    }

    // The objects of one type in a folder.
    std::vector<dbNamedObject*> ObjectsOf(const char* path, const dbObjectType* type) const
    {
        std::vector<dbNamedObject*> found;
        if (dbFolder* folder = objects->GetRootFolder()->FindFolder(path))
            for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
                if (folder->GetObjectAt(i)->GetObjectType() == type)
                    found.push_back(folder->GetObjectAt(i));
        return found;
    }

    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    std::vector<const gfxSwarmActorPlaneProperties*> planes;
};
}  // namespace

// The planes the missions fly are all in the data: the checks below go over every record.
TEST_F(gfxPlaneTypeDataTest, TheDataHoldsEveryPlaneTypeTheMissionsFly)
{
    std::set<std::string> names;
    for (const gfxSwarmActorPlaneProperties* plane : planes)
        names.insert(plane->GetModelName());
    for (const char* name : {"Spitfire", "Hurricane", "Bf109", "Blenheim"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(gfxPlaneTypeDataTest, EveryPlaneTypeHasItsLowSkinPackWithItsModelsTextures)
{
    const std::string root = twBinaryDir() + "/data";
    struct stat st;
    ASSERT_EQ(stat((root + "/final/chunks.toc.w32").c_str(), &st), 0) << "no built data at " << root;
    ASSERT_FALSE(planes.empty());
    twScopedEnvironment environment({"tarnwing", "-dataroot", root, "-forceretail"});
    twLogCapture log;
    ASSERT_TRUE(coFileSystem_Startup()) << log.Text();
    // Unmounted however the test ends, so that the next test's records read.
    struct Unmount
    {
        ~Unmount() { coFileSystem_Shutdown(); }
    } unmount;
    // The textures the actor names after its model and fills from the pack.
    static const char* const suffixes[] = {"_d", "_dx", "_s", "_sx", "_n", "_nx"};
    for (const gfxSwarmActorPlaneProperties* plane : planes)
    {
        const std::string model = plane->GetModelName();
        const std::string chunk = "planes/" + model + "_lo.texpack.w32.chunk";
        const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk.c_str());
        EXPECT_NE(sizes.first, 0u) << chunk;
        EXPECT_NE(sizes.second, 0u) << chunk;
        EXPECT_NE(fiAsync_GetChunkSize(("planes/" + model + ".plane_low.w32.chunk").c_str()), 0u) << model;

        const std::string folder = SourceDir() + "/data/texpacks/planes";
        std::ifstream in(folder + "/" + Lower(model) + "_lo.texpack.txt");
        EXPECT_TRUE(in) << model;
        if (!in)
            continue;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<pmTexturePackSource> sources;
        std::string error;
        EXPECT_TRUE(tpTool_Parse(text.str(), folder, &sources, &error)) << model << ": " << error;
        std::set<std::string> names;
        for (const pmTexturePackSource& source : sources)
            names.insert(Lower(source.name));
        for (const char* suffix : suffixes)
            EXPECT_EQ(names.count(Lower(model) + suffix), 1u) << model << suffix;
    }
}

TEST_F(gfxPlaneTypeDataTest, EveryFirePointIndexIsALocatorOfItsModel)
{
    ASSERT_FALSE(planes.empty());
    for (const gfxSwarmActorPlaneProperties* plane : planes)
    {
        const std::string model = plane->GetModelName();
        const ModelPoints points = ReadModelPoints(model);
        ASSERT_TRUE(points.loaded) << model << ": " << (points.error.empty() ? "no built model" : points.error);

        std::vector<NamedPoint> named;
        AddLoadOut(plane->WeaponLoadoutPlayer, "player", &named);
        AddLoadOut(plane->WeaponLoadoutMultiplayer, "multiplayer", &named);
        for (uint32_t v = 0; v < plane->WeaponLoadoutAI.size(); ++v)
            AddLoadOut(plane->WeaponLoadoutAI[v], "AI " + std::to_string(v), &named);
        for (const NamedPoint& point : named)
        {
            ASSERT_GE(point.category, 0) << model << " " << point.where;
            ASSERT_LT(point.category, gfxSwarmPlaneLOD_WeaponCategories) << model << " " << point.where;
            EXPECT_LT(point.index, points.counts[point.category])
                << model << " " << point.where << ": category " << point.category;
        }
        // A gunner fires from its turret's run of fire points.
        for (const aiTurretLoadout* loadout : TurretLoadoutsOf(model))
            for (uint32_t t = 0; t < loadout->Turrets.size(); ++t)
            {
                const aiTurretProperties& turret = loadout->Turrets[t];
                EXPECT_GE(turret.FirePointIndex, 0) << loadout->GetName() << " turret " << t;
                EXPECT_LE(size_t(turret.FirePointIndex + turret.FirePointCount),
                          points.counts[aiWeaponPointCategory_Turret])
                    << loadout->GetName() << " turret " << t;
            }
    }
}
