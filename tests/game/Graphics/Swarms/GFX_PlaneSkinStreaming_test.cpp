// The high-resolution skin packs of the plane streaming manager, over the demo data: the pack of
// the plane drawn most at level 0 fills its named skin textures; evicted, the low-resolution
// pack fills them again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "PM_Model.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "TW_TestSupport.h"

namespace
{
std::vector<std::unique_ptr<gfxSwarmActorPlane>> s_actors;
gfxSwarmActorPlane* Actor(int32_t type)
{
    return type >= 0 && size_t(type) < s_actors.size() ? s_actors[size_t(type)].get() : nullptr;
}

class GfxPlaneSkinStreaming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        m_fileSystem = true;
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexturePack_Startup(16, 64);
        // Three plane types; the third has no chunks, so no high-resolution pack.
        for (const char* name : {"spitfire", "hurricane", "nosuchplane"})
        {
            s_actors.push_back(std::make_unique<gfxSwarmActorPlane>(name));
            s_actors.back()->StartLoad();
        }
        for (auto& actor : s_actors)
        {
            while (!actor->CompleteLoad())
                Pump();
            actor->ResolveModels();
        }
        while (pmTexturePack_GetPendingCount() > 0)
            Pump();
    }
    void TearDown() override
    {
        s_actors.clear();
        pmTexturePack_Shutdown();
        if (m_fileSystem)
            fiSystem_Shutdown();
    }
    static void Pump()
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
    }
    // The width of a plane type's diffuse skin.
    static uint32_t SkinWidth(int32_t type)
    {
        const pmTexture* diffuse = s_actors[size_t(type)]->GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse);
        return diffuse != nullptr ? pmTexture_GetWidth(diffuse) : 0;
    }
    // One frame: each listed type drawn once at level 0, the reads pumped, then the update.
    static void DrawFrame(gfxPlaneStreamingManager& streaming, std::initializer_list<int32_t> types)
    {
        for (const int32_t type : types)
            streaming.NoteUse(type, 0, 0);
        Pump();
        streaming.Update();
    }
    // Frames until the texture slot reaches the state (at most 200, not counting those spent
    // waiting for a read, which take a millisecond each, up to ten seconds).
    static bool RunUntil(gfxPlaneStreamingManager& streaming, std::initializer_list<int32_t> types, int32_t slot,
                         int32_t state)
    {
        int32_t waits = 0;
        for (int32_t frame = 0; frame < 200 && waits < 10000;)
        {
            if (streaming.GetTextureSlotState(slot) == state)
                return true;
            if (streaming.GetTextureSlotState(slot) == gfxPlaneStreamingSlot_StreamingIn)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++waits;
            }
            else
                ++frame;
            DrawFrame(streaming, types);
        }
        return streaming.GetTextureSlotState(slot) == state;
    }

    std::unique_ptr<pmTestControl> m_control;
    bool m_fileSystem = false;
};
}  // namespace

TEST_F(GfxPlaneSkinStreaming, TheMostDrawnPlaneTakesTheHighResolutionSkinAndGivesItBack)
{
    twLogCapture log;
    ASSERT_EQ(SkinWidth(0), 64u) << "the low-resolution pack";
    ASSERT_EQ(SkinWidth(1), 64u);
    // One model slot, so one texture slot.
    gfxPlaneStreamingManager streaming(3, 1, 5, 10, 8, 4);
    streaming.SetActorLookup(&Actor);
    EXPECT_FALSE(streaming.RequestHighTextures(0, 0)) << "nothing before Initialise";
    streaming.Initialise();

    // A request at level start: the slot loads at once; a skin without a pack is refused.
    EXPECT_FALSE(streaming.RequestHighTextures(0, 1));
    EXPECT_NE(log.Text().find("Failed to stream in high res texture data for spitfire(1)"), std::string::npos);
    EXPECT_EQ(streaming.GetTextureSlotState(0), gfxPlaneStreamingSlot_Free);
    EXPECT_TRUE(streaming.RequestHighTextures(0, 0));
    EXPECT_TRUE(streaming.RequestHighTextures(0, 0)) << "already held";
    EXPECT_FALSE(streaming.RequestHighTextures(1, 0)) << "no free slot";
    EXPECT_FALSE(streaming.RequestHighTextures(3, 0));
    EXPECT_EQ(streaming.GetTextureSlotPlaneType(0), 0);
    EXPECT_EQ(streaming.GetTextureSlotSkin(0), 0);
    ASSERT_TRUE(RunUntil(streaming, {0}, 0, gfxPlaneStreamingSlot_InUse)) << log.Text();
    EXPECT_NE(log.Text().find("Streaming IN textures: spitfire(0)"), std::string::npos);
    EXPECT_EQ(SkinWidth(0), 128u) << "the high-resolution pack fills the named texture";
    EXPECT_EQ(SkinWidth(1), 64u);

    // The hurricane drawn more: after the change interval it takes the slot; the spitfire's
    // low-resolution pack fills its textures again.
    ASSERT_TRUE(RunUntil(streaming, {1, 1}, 0, gfxPlaneStreamingSlot_Freeing1));
    EXPECT_NE(log.Text().find("Streaming OUT textures: spitfire(0) for hurricane(0)"), std::string::npos)
        << log.Text();
    EXPECT_EQ(streaming.GetTextureSlotPlaneType(0), 1);
    EXPECT_EQ(SkinWidth(0), 64u);
    DrawFrame(streaming, {1, 1});
    EXPECT_EQ(streaming.GetTextureSlotState(0), gfxPlaneStreamingSlot_Freeing2);
    ASSERT_TRUE(RunUntil(streaming, {1, 1}, 0, gfxPlaneStreamingSlot_InUse));
    EXPECT_EQ(SkinWidth(1), 128u);

    // A plane without a high-resolution pack, drawn most, never competes.
    for (int32_t frame = 0; frame < 40; ++frame)
        DrawFrame(streaming, {2, 2, 2});
    EXPECT_EQ(streaming.GetTextureSlotPlaneType(0), 1);
    EXPECT_EQ(streaming.GetTextureSlotState(0), gfxPlaneStreamingSlot_InUse);
    const std::string text = log.Text();
    const size_t out = text.find("Streaming OUT textures");
    EXPECT_EQ(text.find("Streaming OUT textures", out + 1), std::string::npos) << text;

    // Released, the hurricane is back on its low-resolution pack.
    EXPECT_TRUE(streaming.Release());
    EXPECT_EQ(SkinWidth(1), 64u);
}

// A manager going while a high-resolution pack is still being read waits for the read and the
// pack's update, then ends (it used to wait for a pack update that never came).
TEST_F(GfxPlaneSkinStreaming, AManagerGoingMidReadWaitsForThePackAndEnds)
{
    twLogCapture log;
    {
        gfxPlaneStreamingManager streaming(3, 1, 5, 10, 8, 4);
        streaming.SetActorLookup(&Actor);
        streaming.Initialise();
        ASSERT_TRUE(streaming.RequestHighTextures(0, 0));
        EXPECT_EQ(streaming.GetTextureSlotState(0), gfxPlaneStreamingSlot_StreamingIn);
    }
    EXPECT_EQ(SkinWidth(0), 64u) << "the low-resolution skin is back";
}

// The alternative skins: one skin slot per (plane type, skin) pair for the level, first free
// slot first, never evicted; with the slots full the next pair is refused with the error, and a
// plane without the pack gets none. An instance takes skin "a" or "b" by its name's last
// character, and only when its slot is granted.
TEST_F(GfxPlaneSkinStreaming, AlternativeSkinsTakeAFreeSkinSlotOrAreRefused)
{
    twLogCapture log;
    gfxPlaneStreamingManager streaming(3, 1, 5, 10, 8, 1);
    streaming.SetActorLookup(&Actor);
    EXPECT_FALSE(streaming.RequestLowSkin(0, 1)) << "nothing before Initialise";
    streaming.Initialise();
    struct Request
    {
        int32_t planeType, skin;
        bool granted;
        const char* logged;
    };
    const Request requests[] = {
        {0, 0, false, nullptr},  // the base skin has no skin slot
        {2, 1, false, "Failed to stream in low res texture data for nosuchplane(1)"},
        {0, 1, true, "Streaming IN textures: spitfire(1)"},
        {0, 1, true, nullptr},  // already held
        {0, 2, false, "This level is trying to use too many different skins ( max slots = 1 )"},
        {3, 1, false, nullptr},
    };
    for (const Request& r : requests)
    {
        EXPECT_EQ(streaming.RequestLowSkin(r.planeType, r.skin), r.granted) << r.planeType << " " << r.skin;
        if (r.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(r.logged), std::string::npos) << r.logged;
        }
    }
    EXPECT_EQ(twCountOf(log.Text(), "too many different skins"), 1);
    EXPECT_NE(s_actors[0]->GetAlternativeSkinPack(1), nullptr) << "the actor's pack of skin a";
    EXPECT_EQ(s_actors[0]->GetAlternativeSkinPack(2), nullptr);
    for (int32_t frame = 0; frame < 10000 && !streaming.IsLowSkinResident(0, 1); ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DrawFrame(streaming, {});
    }
    EXPECT_TRUE(streaming.IsLowSkinResident(0, 1));
    EXPECT_FALSE(streaming.IsLowSkinResident(0, 2));
    // Its textures are the skin's own: the base skin keeps its low-resolution texture, an
    // instance of skin "a" draws with the skin's, one of skin "b" (not loaded) with the base's.
    const pmTexture* sand = s_actors[0]->GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse, 1);
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand, pmTextureDictionary_Find("spitfire_a_D"));
    EXPECT_EQ(pmTexture_GetWidth(sand), 32u);
    EXPECT_EQ(SkinWidth(0), 64u);
    EXPECT_EQ(s_actors[0]->GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse, 2),
              s_actors[0]->GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse));
    EXPECT_EQ(s_actors[0]->GetSkinTexture(gfxSwarmActorPlane::Skin_Normal, 1),
              s_actors[0]->GetSkinTexture(gfxSwarmActorPlane::Skin_Normal));

    // Instances: the name's last character, granted by the manager through the hook.
    gfxSwarmPlaneInstance instance;
    instance.SetActor(s_actors[0].get(), 0);
    struct Name
    {
        const char* name;
        int32_t skin;
    };
    for (const Name& n : {Name{"desert_a", 1}, Name{"NIGHT_B", 0}, Name{"", 0}, Name{"DesertA", 1}, Name{"camo_c", 0}})
    {
        instance.SetSkin(n.name);
        EXPECT_EQ(instance.GetSkin(), n.skin) << n.name;
        EXPECT_EQ(instance.skin, n.name);
    }
    EXPECT_EQ(twCountOf(log.Text(), "Plane model skin camo_c is not a valid value - should end in ''a'' or ''b''"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "too many different skins"), 2) << "skin b of the instance was refused";
    instance.SetSkin("desert_a");
    instance.ResetRenderState();
    EXPECT_EQ(instance.GetSkin(), 0);

    // The manager's release hands the pack back and no skin is granted afterwards.
    while (!streaming.Release())
        Pump();
    EXPECT_EQ(s_actors[0]->GetAlternativeSkinPack(1), nullptr);
    instance.SetSkin("desert_a");
    EXPECT_EQ(instance.GetSkin(), 0);
}
