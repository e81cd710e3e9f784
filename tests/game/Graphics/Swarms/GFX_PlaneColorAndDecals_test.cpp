// Plane colours and decals: the fit of a decal into a location, the entries of decals sharing a
// node, locations resolved per level, emptied entries binding the blank texture and the colour
// mask of the debug render modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_SwarmDemoPlane.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"
#include "TW_TestSupport.h"

namespace plane_decals_test
{
gfxPlaneDecalLocation Location(const char* part, float x, float y, float w, float h)
{
    gfxPlaneDecalLocation location;
    location.PartName = part;
    location.TopLeft_Texel = maVector2D(x, y);
    location.Size_Texel = maVector2D(w, h);
    return location;
}

gfxPlaneDecalTexture Sheet(float x, float y, float w, float h)
{
    gfxPlaneDecalTexture texture;
    texture.TextureName = "roundel";
    texture.TopLeft_Texel = maVector2D(x, y);
    texture.Size_Texel = maVector2D(w, h);
    return texture;
}

TEST(PlaneDecals, TheFitKeepsTheDecalsAspectAndCentresItInTheLocation)
{
    struct Case
    {
        gfxPlaneDecalLocation location;
        gfxPlaneDecalTexture texture;
        float s, marginX, marginY;
    };
    const Case cases[] = {
        // 128 x 64 (sheet units) into 512 x 512 (plane units): s = min(1, 2) = 1, y margin 0.125.
        {Location("Body", 100, 200, 512, 512), Sheet(16, 32, 128, 64), 1.0f, 0.0f, 0.125f},
        // A location wider than the decal: equal horizontal margins.
        {Location("Body", 0, 0, 512, 128), Sheet(0, 0, 64, 64), 0.5f, 0.1875f, 0.0f},
        // One narrower: vertical margins.
        {Location("Body", 64, 64, 128, 512), Sheet(128, 0, 64, 64), 0.5f, 0.0f, 0.1875f},
    };
    for (const Case& c : cases)
    {
        maVector2D offset(9.0f, 9.0f);
        maVector2D sizeInv(9.0f, 9.0f);
        ASSERT_TRUE(gfxPlaneDecal_Fit(c.location, c.texture, &offset, &sizeInv));
        const float lx = c.location.TopLeft_Texel.x / 1024.0f;
        const float ly = c.location.TopLeft_Texel.y / 1024.0f;
        const float tx = c.texture.TopLeft_Texel.x / 256.0f;
        const float ty = c.texture.TopLeft_Texel.y / 256.0f;
        EXPECT_FLOAT_EQ(offset.x, lx + c.marginX - c.s * tx) << c.location.Size_Texel.x;
        EXPECT_FLOAT_EQ(offset.y, ly + c.marginY - c.s * ty) << c.location.Size_Texel.x;
        EXPECT_FLOAT_EQ(sizeInv.x, 1.0f / c.s);
        EXPECT_FLOAT_EQ(sizeInv.y, 1.0f / c.s);
    }
    // A decal or a location without size is refused.
    maVector2D offset(9.0f, 9.0f);
    maVector2D sizeInv(9.0f, 9.0f);
    EXPECT_FALSE(gfxPlaneDecal_Fit(Location("Body", 0, 0, 512, 512), Sheet(0, 0, 0, 64), &offset, &sizeInv));
    EXPECT_FALSE(gfxPlaneDecal_Fit(Location("Body", 0, 0, 0, 512), Sheet(0, 0, 64, 64), &offset, &sizeInv));
    EXPECT_EQ(offset.x, 9.0f);
    EXPECT_EQ(sizeInv.x, 9.0f);
}

class PlaneDecalSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three decals on the fuselage (level 0 node 1), one on a wing only level 0 has, one on a
        // part no level has.
        const char* parts[5] = {"Body", "Body", "Body", "LWing", "Tail"};
        for (const char* part : parts)
        {
            gfxPlaneDecal decal;
            decal.Locations.push_back(Location(part, 0, 0, 512, 512));
            m_decals.Decals.push_back(decal);
        }
        m_decals.Default_Diffuse_Color_0_255 = maVector3D(255.0f, 0.0f, 51.0f);
        m_set.Init(5, &m_decals, 3);
        m_log = std::make_unique<twLogCapture>();
        m_set.ResolveNodes(0, {"L0_Nose", "L0_Body", "L0_LWing"}, "Spitfire", nullptr);
        m_set.ResolveNodes(1, {"L1_Body"}, "Spitfire", nullptr);
        m_set.ResolveNodes(2, {"L2_Tip", "L2_Body"}, "Spitfire", nullptr);
        m_resolveLog = m_log->Text();
        m_log.reset();
    }

    gfxPlaneDecals m_decals;
    gfxPlaneDecalSet m_set;
    std::unique_ptr<twLogCapture> m_log;
    std::string m_resolveLog;
};

TEST_F(PlaneDecalSet, DecalsOnOneNodeTakeEntriesInOrderAndAThirdShowsNowhere)
{
    EXPECT_EQ(m_set.GetDecalsOnNode(1), 3);
    EXPECT_EQ(m_set.GetDecalsOnNode(2), 1);
    EXPECT_EQ(m_decals.Decals[0].Locations[0].slot, 0);
    EXPECT_EQ(m_decals.Decals[1].Locations[0].slot, 1);
    EXPECT_EQ(m_decals.Decals[2].Locations[0].slot, 2);
    // Only the missing level-0 node is reported.
    EXPECT_EQ(twCountOf(m_resolveLog, "decal nodex not found: Spitfire: L0_Tail"), 1);
    EXPECT_EQ(twCountOf(m_resolveLog, "decal nodex not found"), 1);
    EXPECT_EQ(m_decals.Decals[4].Locations[0].slot, -1);

    gfxPlaneColorScheme scheme(m_set);
    pmTexture* const diffuse[3] = {reinterpret_cast<pmTexture*>(0x10), reinterpret_cast<pmTexture*>(0x20),
                                   reinterpret_cast<pmTexture*>(0x30)};
    gfxPlaneDecalTexture sheets[3] = {Sheet(0, 0, 128, 128), Sheet(0, 0, 128, 128), Sheet(0, 0, 128, 128)};
    for (int32_t i = 0; i < 3; ++i)
    {
        sheets[i].diffuseTexture = diffuse[i];
        scheme.SetDecal(m_decals.Decals[size_t(i)], &sheets[i]);
    }
    // The body is node 1 at levels 0 and 1, node 1 at level 2, absent below.
    for (uint32_t level : {0u, 1u, 2u})
    {
        const gfxPlaneDecalSlot& slot = scheme.GetSlot(level, level == 1 ? 0u : 1u);
        EXPECT_EQ(slot.entries[0].diffuse, diffuse[0]) << level;
        EXPECT_EQ(slot.entries[1].diffuse, diffuse[1]) << level;
    }
    for (uint32_t level : {3u, 4u})
        for (uint32_t node = 0; node < 3; ++node)
        {
            EXPECT_EQ(scheme.GetSlot(level, node).entries[0].diffuse, nullptr) << level << " " << node;
            EXPECT_EQ(scheme.GetSlot(level, node).entries[1].diffuse, nullptr) << level << " " << node;
        }
    // The third decal went nowhere: no entry of any node holds it.
    for (uint32_t level = 0; level < 5; ++level)
        for (uint32_t node = 0; node < 3; ++node)
            for (const gfxPlaneDecalEntry& entry : scheme.GetSlot(level, node).entries)
                EXPECT_NE(entry.diffuse, diffuse[2]);
}

TEST_F(PlaneDecalSet, AnEmptiedEntryBindsTheBlankTexture)
{
    gfxPlaneColorScheme scheme(m_set);
    EXPECT_FLOAT_EQ(scheme.GetColor(0).x, 1.0f);
    EXPECT_FLOAT_EQ(scheme.GetColor(0).z, 0.2f);
    pmTexture* const blank = reinterpret_cast<pmTexture*>(0x99);
    gfxPlaneDecalTexture sheet = Sheet(0, 0, 128, 64);
    sheet.diffuseTexture = reinterpret_cast<pmTexture*>(0x10);
    sheet.specularTexture = reinterpret_cast<pmTexture*>(0x11);
    scheme.SetDecal(m_decals.Decals[0], &sheet);
    gfxPlaneNodeDecalBinding bound = gfxPlaneColorAndDecals_GetNodeBinding(scheme, 1, false, 0, blank);
    EXPECT_EQ(bound.entries[0].diffuse, sheet.diffuseTexture);
    EXPECT_EQ(bound.entries[0].specular, sheet.specularTexture);
    EXPECT_FLOAT_EQ(bound.entries[0].offset.y, 0.125f);
    EXPECT_EQ(bound.entries[1].diffuse, blank);
    EXPECT_EQ(bound.entries[1].specular, blank);

    scheme.SetDecal(m_decals.Decals[0], nullptr);
    EXPECT_EQ(scheme.GetSlot(0, 1).entries[0].diffuse, nullptr);
    EXPECT_EQ(scheme.GetSlot(0, 1).entries[0].offset.y, 0.0f);
    EXPECT_EQ(scheme.GetSlot(0, 1).entries[0].sizeInv.x, 1.0f);
    bound = gfxPlaneColorAndDecals_GetNodeBinding(scheme, 1, false, 0, blank);
    EXPECT_EQ(bound.entries[0].diffuse, blank);
    EXPECT_EQ(bound.entries[0].specular, blank);
    EXPECT_EQ(bound.entries[0].offset.x, 0.0f);
    EXPECT_EQ(bound.entries[0].sizeInv.y, 1.0f);

    // A decal texture without size changes nothing.
    scheme.SetDecal(m_decals.Decals[1], &sheet);
    gfxPlaneDecalTexture flat = Sheet(0, 0, 128, 0);
    flat.diffuseTexture = reinterpret_cast<pmTexture*>(0x40);
    scheme.SetDecal(m_decals.Decals[1], &flat);
    EXPECT_EQ(scheme.GetSlot(0, 1).entries[1].diffuse, sheet.diffuseTexture);
}

TEST_F(PlaneDecalSet, TheDebugRenderModesForceTheDamagedOrTheIntactMask)
{
    gfxPlaneColorScheme scheme(m_set);
    struct Case
    {
        int32_t mode;
        bool damaged;
        bool damagedMask;
    };
    const Case cases[] = {{0, false, false}, {0, true, true},  {1, false, true},
                          {1, true, true},   {2, false, false}, {2, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(gfxPlaneColorAndDecals_GetNodeBinding(scheme, 1, c.damaged, c.mode, nullptr).damagedMask, c.damagedMask)
            << c.mode << " " << c.damaged;
}

// The shader symbols a drawn plane sets: the scheme's colours and blank decals before the plane,
// the node's mask and entries per node, nothing without a current scheme.
class PlaneDecalSymbols : public PlaneDecalSet
{
protected:
    void SetUp() override
    {
        PlaneDecalSet::SetUp();
        pmShaderSymbols_Startup(256);
        m_set.SetColorMasks(m_mask, m_damagedMask);
    }
    void TearDown() override
    {
        gfxPlaneColorAndDecals_ClearCurrentScheme();
        gfxPlaneColorAndDecals_SetRenderMode(gfxPlaneRenderMode_Usual);
        pmModelStream_SetCurrentNodex(0);
        pmShaderSymbols_Shutdown();
    }
    static const float* Value(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }
    static pmTexture* Texture(const char* name) { return pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId(name)); }
    // Writes a value no apply step gives into every decal symbol.
    static void Scribble()
    {
        pmTexture* const junk = reinterpret_cast<pmTexture*>(0x77);
        for (const char* name : {"g_diffuseDecalTexture0", "g_specularDecalTexture0", "g_diffuseDecalTexture1",
                                 "g_specularDecalTexture1", "g_colorMaskTexture"})
            pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId(name), junk);
        for (const char* name : {"g_decalOffset0", "g_decalSizeInv0", "g_decalOffset1", "g_decalSizeInv1"})
            pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId(name), 7.0f, 7.0f);
    }

    pmTexture* const m_mask = reinterpret_cast<pmTexture*>(0x51);
    pmTexture* const m_damagedMask = reinterpret_cast<pmTexture*>(0x52);
};

TEST_F(PlaneDecalSymbols, ApplyingASchemeSetsTheColoursAndResetsBothEntries)
{
    gfxPlaneColorScheme scheme(m_set);
    scheme.SetColor(1, maVector3D(0.25f, 0.5f, 0.75f));
    Scribble();
    gfxPlaneColorAndDecals_ApplyScheme(&scheme);
    EXPECT_EQ(gfxPlaneColorAndDecals_GetCurrentScheme(), &scheme);
    EXPECT_EQ(Texture("g_colorMaskTexture"), m_mask);
    // Old colours are the record's 0-255 defaults scaled, new ones the scheme's.
    EXPECT_FLOAT_EQ(Value("g_oldDiffuseColor0")[0], 1.0f);
    EXPECT_FLOAT_EQ(Value("g_oldDiffuseColor0")[2], 0.2f);
    EXPECT_FLOAT_EQ(Value("g_newDiffuseColor0")[0], 1.0f);
    EXPECT_FLOAT_EQ(Value("g_newDiffuseColor1")[1], 0.5f);
    EXPECT_FLOAT_EQ(Value("g_newDiffuseColor1")[2], 0.75f);
    for (const char* name : {"g_diffuseDecalTexture0", "g_specularDecalTexture0", "g_diffuseDecalTexture1",
                             "g_specularDecalTexture1"})
        EXPECT_EQ(Texture(name), pmTextureDefaults_GetBlackTransparent()) << name;
    for (const char* name : {"g_decalOffset0", "g_decalOffset1"})
    {
        EXPECT_EQ(Value(name)[0], 0.0f) << name;
        EXPECT_EQ(Value(name)[1], 0.0f) << name;
    }
    for (const char* name : {"g_decalSizeInv0", "g_decalSizeInv1"})
    {
        EXPECT_EQ(Value(name)[0], 1.0f) << name;
        EXPECT_EQ(Value(name)[1], 1.0f) << name;
    }
    // No "allPlanes" record: no boost.
    EXPECT_EQ(Value("g_tarnwing2DecalBoost")[0], 0.0f);

    // A null scheme changes nothing, the current one included.
    Scribble();
    gfxPlaneColorAndDecals_ApplyScheme(nullptr);
    EXPECT_EQ(gfxPlaneColorAndDecals_GetCurrentScheme(), &scheme);
    EXPECT_EQ(Value("g_decalOffset0")[0], 7.0f);
}

TEST_F(PlaneDecalSymbols, EachNodeBindsItsOwnEntriesAndMask)
{
    gfxPlaneColorScheme scheme(m_set);
    gfxPlaneDecalTexture sheet = Sheet(0, 0, 128, 64);
    sheet.diffuseTexture = reinterpret_cast<pmTexture*>(0x10);
    sheet.specularTexture = reinterpret_cast<pmTexture*>(0x11);
    scheme.SetDecal(m_decals.Decals[1], &sheet);

    // Without a current scheme the node step leaves every symbol.
    Scribble();
    pmModelStream_SetCurrentNodex(1);
    gfxPlaneColorAndDecals_ApplyNodeDecals(false);
    EXPECT_EQ(Value("g_decalOffset1")[0], 7.0f);
    EXPECT_EQ(Texture("g_colorMaskTexture"), reinterpret_cast<pmTexture*>(0x77));

    gfxPlaneColorAndDecals_ApplyScheme(&scheme);
    Scribble();
    gfxPlaneColorAndDecals_ApplyNodeDecals(false);
    // Node 1 holds the decal in entry 1 (the fit of 128 x 64 into 512 x 512: y margin 0.125).
    EXPECT_EQ(Texture("g_diffuseDecalTexture1"), sheet.diffuseTexture);
    EXPECT_EQ(Texture("g_specularDecalTexture1"), sheet.specularTexture);
    EXPECT_FLOAT_EQ(Value("g_decalOffset1")[1], 0.125f);
    EXPECT_FLOAT_EQ(Value("g_decalSizeInv1")[0], 1.0f);
    EXPECT_EQ(Texture("g_diffuseDecalTexture0"), pmTextureDefaults_GetBlackTransparent());
    EXPECT_EQ(Texture("g_specularDecalTexture0"), pmTextureDefaults_GetBlackTransparent());
    EXPECT_EQ(Value("g_decalOffset0")[0], 0.0f);
    EXPECT_EQ(Value("g_decalSizeInv0")[1], 1.0f);
    EXPECT_EQ(Texture("g_colorMaskTexture"), m_mask);

    // Node 0 has no decal: both entries blank; a damaged node takes the damaged mask.
    pmModelStream_SetCurrentNodex(0);
    Scribble();
    gfxPlaneColorAndDecals_ApplyNodeDecals(true);
    EXPECT_EQ(Texture("g_diffuseDecalTexture1"), pmTextureDefaults_GetBlackTransparent());
    EXPECT_EQ(Value("g_decalOffset1")[1], 0.0f);
    EXPECT_EQ(Texture("g_colorMaskTexture"), m_damagedMask);

    // The debug page's modes force one mask whatever the damage.
    const struct
    {
        int32_t mode;
        bool damaged;
        pmTexture* mask;
    } cases[] = {{gfxPlaneRenderMode_Damage, false, m_damagedMask}, {gfxPlaneRenderMode_WithoutDamage, true, m_mask}};
    for (const auto& c : cases)
    {
        gfxPlaneColorAndDecals_SetRenderMode(c.mode);
        gfxPlaneColorAndDecals_ApplyNodeDecals(c.damaged);
        EXPECT_EQ(Texture("g_colorMaskTexture"), c.mask) << c.mode;
    }

    // Once cleared, nodes are left alone again.
    gfxPlaneColorAndDecals_ClearCurrentScheme();
    Scribble();
    gfxPlaneColorAndDecals_ApplyNodeDecals(false);
    EXPECT_EQ(Texture("g_colorMaskTexture"), reinterpret_cast<pmTexture*>(0x77));
}
}  // namespace plane_decals_test

namespace plane_decal_streaming_test
{
class PlaneDecalStreaming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        gfxPlaneDecalTextures* list = new gfxPlaneDecalTextures();
        list->SetName("decalTextures");
        for (const char* name : {"Roundel", "Stripes", "Numbers"})
        {
            gfxPlaneDecalTexture entry;
            entry.TextureName = name;
            list->DecalTextures.push_back(entry);
        }
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes")->AddObject(list, false);
    }
    void TearDown() override
    {
        gfxPlaneColorAndDecals_Shutdown();
        dbObjectManager::Instance()->Clear();
    }
};

// The count the front end knows before the first start-up is 0: the streamer still holds a block
// for every decal texture of the list the start-up loads, each with its pack's request wanted.
TEST_F(PlaneDecalStreaming, TheFirstStartUpSizesTheStreamerFromTheListItLoads)
{
    const struct
    {
        int32_t given;
        int32_t blocks;
    } cases[] = {{0, 3}, {2, 3}, {5, 5}};
    EXPECT_EQ(gfxPlaneColorAndDecals_GetDecalTextureCount(), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        gfxPlaneColorAndDecals_Startup(c.given);
        EXPECT_EQ(gfxPlaneColorAndDecals_GetStreamerBlockCount(), c.blocks);
        ASSERT_EQ(gfxPlaneColorAndDecals_GetDecalTextureCount(), 3);
        const char* packs[3] = {"planes/decal_Roundel.texpack.w32.chunk", "planes/decal_Stripes.texpack.w32.chunk",
                                "planes/decal_Numbers.texpack.w32.chunk"};
        for (int32_t i = 0; i < 3; ++i)
        {
            const slStreamingTexturePack* request = gfxPlaneColorAndDecals_GetStreamRequest(i);
            ASSERT_NE(request, nullptr);
            EXPECT_STREQ(request->m_name, packs[i]);
            EXPECT_FLOAT_EQ(request->m_priority, 1.0f);
        }
        EXPECT_EQ(gfxPlaneColorAndDecals_GetStreamRequest(3), nullptr);
        gfxPlaneColorAndDecals_Shutdown();
        EXPECT_EQ(gfxPlaneColorAndDecals_GetStreamerBlockCount(), 0);
        EXPECT_EQ(gfxPlaneColorAndDecals_GetStreamRequest(0), nullptr);
        EXPECT_EQ(gfxPlaneColorAndDecals_GetDecalTextureCount(), 0);
    }
}

TEST_F(PlaneDecalStreaming, EntriesAreFoundByIndexAndByNameWithoutRegardToCase)
{
    gfxPlaneColorAndDecals_Startup(0);
    ASSERT_NE(gfxPlaneColorAndDecals_GetDecalTexture(1), nullptr);
    EXPECT_STREQ(gfxPlaneColorAndDecals_GetDecalTexture(1)->TextureName.c_str(), "Stripes");
    EXPECT_EQ(gfxPlaneColorAndDecals_GetDecalTexture(-1), nullptr);
    EXPECT_EQ(gfxPlaneColorAndDecals_GetDecalTexture(3), nullptr);
    EXPECT_EQ(gfxPlaneColorAndDecals_FindDecalTexture("nUMBERS"), gfxPlaneColorAndDecals_GetDecalTexture(2));
    EXPECT_EQ(gfxPlaneColorAndDecals_FindDecalTexture("Checks"), nullptr);
}
}  // namespace plane_decal_streaming_test

namespace plane_decals_in_game_test
{
// The demo's decal data: the Bf109's record with its decals and the game's decal texture list,
// read from data/databases as the game reads them, and the demo Bf109 built from its plane text.
class PlaneDecalsInGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        const char* root = std::getenv("TW_SOURCE_DIR");
        const std::string folder = std::string(root != nullptr ? root : ".") + "/data/databases/global/swarms/planes/";
        dbFolder* planes = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes");
        for (const char* file : {"Bf109.db.xml", "decalTextures.db.xml"})
            ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), planes, twReadFile(folder + file).c_str()))
                << file;
        gfxPlaneColorAndDecals_Startup(gfxPlaneColorAndDecals_GetDecalTextureCount());
    }
    void TearDown() override
    {
        gfxPlaneColorAndDecals_Shutdown();
        dbObjectManager::Instance()->Clear();
    }
};

TEST_F(PlaneDecalsInGame, TheStartUpNamesEachEntrysTexturesAndTheDemoPlaneResolvesItsDecalsAtEveryLevel)
{
    ASSERT_EQ(gfxPlaneColorAndDecals_GetDecalTextureCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const gfxPlaneDecalTexture* entry = gfxPlaneColorAndDecals_GetDecalTexture(i);
        ASSERT_TRUE(entry->diffuseTexture != nullptr && entry->specularTexture != nullptr) << i;
        EXPECT_EQ(std::string(pmTexture_GetName(entry->diffuseTexture)), std::string(entry->TextureName.c_str()) + "_d");
        EXPECT_EQ(std::string(pmTexture_GetName(entry->specularTexture)), std::string(entry->TextureName.c_str()) + "_s");
    }

    twLogCapture log;
    twDemoPlane plane("bf109", true);
    const gfxSwarmActorPlane& actor = plane.actor;
    ASSERT_TRUE(actor.UsesDecals());
    EXPECT_EQ(actor.GetSkinPackPath("lo"), "planes/bf109_dlo.texpack.w32.chunk");
    EXPECT_EQ(actor.GetSkinPackPath("hi"), "planes/bf109_dhi.texpack.w32.chunk");
    const gfxPlaneDecalSet* set = actor.GetDecalSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->GetColorMask(), nullptr);
    EXPECT_STREQ(pmTexture_GetName(set->GetColorMask()), "bf109_M");
    EXPECT_STREQ(pmTexture_GetName(set->GetDamagedColorMask()), "bf109_MX");
    EXPECT_EQ(set->GetLevelCount(), 5u);
    EXPECT_EQ(set->GetNodeCount(), uint32_t(actor.GetLODs()[0].GetNodeCount()));
    EXPECT_EQ(twCountOf(log.Text(), "decal nodex not found"), 0) << log.Text();
    // Every location is found on each level by "L<level>_<part>", as the level's own names hold it.
    ASSERT_NE(set->GetDecals(), nullptr);
    ASSERT_EQ(set->GetDecals()->Decals.size(), 3u);
    int32_t locations = 0;
    for (const gfxPlaneDecal& decal : set->GetDecals()->Decals)
    {
        EXPECT_EQ(decal.texture, gfxPlaneColorAndDecals_FindDecalTexture(decal.Default_Texture.c_str()));
        EXPECT_NE(decal.texture, nullptr) << decal.Name.c_str();
        for (const gfxPlaneDecalLocation& location : decal.Locations)
        {
            ++locations;
            EXPECT_EQ(location.slot, 0) << location.PartName.c_str();
            for (int32_t level = 0; level < 5; ++level)
            {
                const std::vector<std::string>& names = actor.GetLODs()[level].nodeNames;
                const std::string name = "L" + std::to_string(level) + "_" + location.PartName.c_str();
                const auto found = std::find(names.begin(), names.end(), name);
                const uint16_t expected = found != names.end() ? uint16_t(found - names.begin()) : gfxPlaneDecalSet::NoNode;
                EXPECT_EQ(location.nodeIndices[level], expected) << name;
            }
        }
    }
    EXPECT_EQ(locations, 4);
    // Level 0 and a coarse level both hold the wings.
    EXPECT_NE(set->GetDecals()->Decals[0].Locations[0].nodeIndices[0], gfxPlaneDecalSet::NoNode);
    EXPECT_NE(set->GetDecals()->Decals[0].Locations[0].nodeIndices[2], gfxPlaneDecalSet::NoNode);

    // Without leave, or for a plane whose record has no decals, the plain skin and no set.
    twDemoPlane plain("bf109", false);
    EXPECT_FALSE(plain.actor.UsesDecals());
    EXPECT_EQ(plain.actor.GetDecalSet(), nullptr);
    EXPECT_EQ(plain.actor.GetSkinPackPath("lo"), "planes/bf109_lo.texpack.w32.chunk");
    twDemoPlane spitfire("spitfire", true);
    EXPECT_FALSE(spitfire.actor.UsesDecals());
}

// The instance's colour scheme: the plane's painted colours, empty entries; a network player's
// choices go into it by decal slot and list index, and the next entity finds the defaults again.
TEST_F(PlaneDecalsInGame, AnInstancesSchemeTakesTheChoicesAndTheNextEntityFindsTheDefaults)
{
    twDemoPlane plane("bf109", true);
    const gfxSwarmActorPlane& actor = plane.actor;
    ASSERT_NE(actor.GetDecalSet(), nullptr);
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride(), actor.GetDecalSet());
    gfxPlaneColorScheme* scheme = instance.GetColorScheme();
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(instance.GetDecalSlotCount(), 3);
    EXPECT_NEAR(scheme->GetColor(0).x, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(scheme->GetColor(1).z, 190.0f / 255.0f, 1e-6f);

    const gfxPlaneDecal& wings = actor.GetDecalSet()->GetDecals()->Decals[0];
    const uint16_t left = wings.Locations[0].nodeIndices[0];
    const uint16_t right = wings.Locations[1].nodeIndices[0];
    const uint16_t leftCoarse = wings.Locations[0].nodeIndices[2];
    const gfxPlaneDecalTexture* stripes = gfxPlaneColorAndDecals_GetDecalTexture(1);
    instance.SetCustomDecal(0, 1);
    instance.SetCustomColour(2, maVector3D(0.0f, 0.0f, 1.0f));
    // Slots and indices outside the plane's decals and the list change nothing or empty a slot.
    instance.SetCustomDecal(3, 0);
    instance.SetCustomDecal(-1, 0);
    instance.SetCustomColour(3, maVector3D(1.0f, 1.0f, 1.0f));
    for (uint16_t node : {left, right})
    {
        const gfxPlaneDecalEntry& entry = scheme->GetSlot(0, node).entries[0];
        EXPECT_EQ(entry.diffuse, stripes->diffuseTexture);
        EXPECT_EQ(entry.specular, stripes->specularTexture);
        // 256 x 128 sheet units of the stripes (from y 64) into the wing's 180 x 180 square at
        // (-90, -90) about the wing's middle: s = 180 / 1024, y margin s / 4, offset (-90 / 1024,
        // -90 / 1024 + s / 4 - s x 0.25).
        const float s = 180.0f / 1024.0f;
        EXPECT_FLOAT_EQ(entry.sizeInv.x, 1.0f / s);
        EXPECT_FLOAT_EQ(entry.offset.x, -90.0f / 1024.0f);
        EXPECT_FLOAT_EQ(entry.offset.y, -90.0f / 1024.0f);
    }
    EXPECT_EQ(scheme->GetSlot(2, leftCoarse).entries[0].diffuse, stripes->diffuseTexture);
    EXPECT_FLOAT_EQ(scheme->GetColor(2).z, 1.0f);
    instance.SetCustomDecal(1, 99);
    const uint16_t tail = actor.GetDecalSet()->GetDecals()->Decals[1].Locations[0].nodeIndices[0];
    EXPECT_EQ(scheme->GetSlot(0, tail).entries[0].diffuse, nullptr);

    instance.ResetForEntity();
    EXPECT_EQ(instance.GetColorScheme(), scheme);
    EXPECT_EQ(scheme->GetSlot(0, left).entries[0].diffuse, nullptr);
    EXPECT_EQ(scheme->GetSlot(2, leftCoarse).entries[0].diffuse, nullptr);
    EXPECT_NEAR(scheme->GetColor(2).z, 20.0f / 255.0f, 1e-6f);

    // An instance of a plane without decals has no scheme and ignores the choices.
    gfxSwarmPlaneInstance plain;
    plain.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    EXPECT_EQ(plain.GetColorScheme(), nullptr);
    plain.SetCustomDecal(0, 1);
    plain.SetCustomColour(0, maVector3D(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(plain.GetDecalSlotCount(), 0);
}
}  // namespace plane_decals_in_game_test
