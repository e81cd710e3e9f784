// The colour and decal page over a plane scheme of its own and recording decal services with the
// decal list of three textures: the counters wrap, a slot the aircraft lacks does nothing, the
// colours go through the services and load from the scheme on opening.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DebugPages/Rendering/DP_ColorAndDecals.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"

namespace
{
// Services of an aircraft with three decal slots that record what they are asked.
class RecordingDecalServices : public gfxSwarmPlaneDecalServices
{
public:
    bool PlaneHasDecals(const char*) override { return true; }
    // The creating calls return null and the destroying ones do nothing, because the fixture owns
    // the set and the scheme itself.
    gfxPlaneDecalSet* CreateSet(const char*, const gfxSwarmPlaneLOD*) override { return nullptr; }
    void DestroySet(gfxPlaneDecalSet*) override {}
    pmShader* GetDecalShader() override { return nullptr; }
    gfxPlaneColorScheme* CreateScheme(const gfxPlaneDecalSet&) override { return nullptr; }
    void DestroyScheme(gfxPlaneColorScheme*) override {}
    void ResetScheme(gfxPlaneColorScheme&) override {}
    // Only the request is stored. The scheme passed in is not changed, so tests look at the
    // recorded lists instead.
    void SetColour(gfxPlaneColorScheme&, int32_t index, const maVector3D& colour) override { colours.push_back({index, colour}); }
    void SetDecal(gfxPlaneColorScheme&, int32_t slot, int32_t texture) override { decals.push_back({slot, texture}); }
    // Three slots make 0 to 2 valid and 3 the first missing one.
    int32_t GetDecalCount(const gfxPlaneColorScheme&) override { return 3; }

    // Pairs of slot and texture index, in the order of the calls.
    std::vector<std::pair<int32_t, int32_t>> decals;
    std::vector<std::pair<int32_t, maVector3D>> colours;
};

class ColorAndDecalsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        // Empties the shared object manager so that objects from earlier tests cannot mix with the
        // list built here.
        dbObjectManager::Instance()->Clear();
        gfxPlaneDecalTextures* list = new gfxPlaneDecalTextures();
        list->SetName("decalTextures");
        // The three textures set the point where a decal counter wraps back to 0.
        for (const char* name : {"Roundel", "Stripes", "Numbers"})
        {
            gfxPlaneDecalTexture entry;
            entry.TextureName = name;
            list->DecalTextures.push_back(entry);
        }
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes")->AddObject(list, false);
        gfxPlaneColorAndDecals_Startup(0);
        // The current services are remembered after startup, so that TearDown can put them back
        // before shutdown.
        m_saved = gfxSwarmPlane_GetDecalServices();
        gfxSwarmPlane_SetDecalServices(&m_services);
        // The scheme is built on m_set, a member that outlives it because TearDown deletes the
        // scheme first.
        m_scheme = new gfxPlaneColorScheme(m_set);
        m_scheme->SetColor(1, maVector3D(1.0f, 0.5f, 0.0f));
        dpColorAndDecals::SetSchemeOverride(m_scheme);
        // The counters are static and outlast a page, so without this a test would start from the
        // presses of the one before.
        dpColorAndDecals::ResetDecalCounters();
    }
    void TearDown() override
    {
        // The override is cleared before the delete, so the page class never holds a pointer to a
        // freed scheme.
        dpColorAndDecals::SetSchemeOverride(nullptr);
        delete m_scheme;
        // m_services is destroyed with the fixture, so it must not stay registered.
        gfxSwarmPlane_SetDecalServices(m_saved);
        gfxPlaneColorAndDecals_Shutdown();
        dbObjectManager::Instance()->Clear();
    }

    RecordingDecalServices m_services;
    gfxSwarmPlaneDecalServices* m_saved = nullptr;
    gfxPlaneDecalSet m_set;
    gfxPlaneColorScheme* m_scheme = nullptr;
};
}  // namespace

TEST_F(ColorAndDecalsPageTest, DecalCountersWrapAndAMissingSlotDoesNothing)
{
    dpColorAndDecals page;
    for (int press = 0; press < 3; ++press)
        page.GetControls()[0]->Activate();  // "Next Decal 0"
    page.GetControls()[2]->Activate();      // "Next Decal 2"
    page.GetControls()[3]->Activate();      // "Next Decal 3": the aircraft has three slots
    // The counter advances before it is sent. Slot 0 goes 0 to 1, 2 and back to 0, while slot 2
    // has its own counter and sends 1. The press for slot 3 leaves no record.
    EXPECT_EQ(m_services.decals, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {0, 0}, {2, 1}}));
    // The press on the missing slot did not advance its counter either.
    EXPECT_EQ(dpColorAndDecals::GetDecalCounter(3), 0);
    EXPECT_STREQ(page.GetControls()[3]->GetText(), "Next Decal 3");
}

TEST_F(ColorAndDecalsPageTest, ColoursLoadOnOpeningAndWriteRgb)
{
    dpColorAndDecals page;
    page.Open();
    // Packed as red, green, blue, alpha from the high byte down: 1.0 gives FF, 0.5 gives 127.5,
    // cut to 7F, 0.0 gives 00, and alpha is FF.
    EXPECT_EQ(page.GetColour(1)->GetColor(), 0xFF7F00FFu);
    // Red 00, green FF, blue 00, alpha 80. The service takes three components, so the alpha is not
    // passed on.
    page.SetColour(2, 0x00FF0080u);
    // Exactly one record also shows that loading the colours in Open wrote nothing back through
    // the services.
    ASSERT_EQ(m_services.colours.size(), 1u);
    EXPECT_EQ(m_services.colours[0].first, 2);
    EXPECT_EQ(m_services.colours[0].second.y, 1.0f);
    EXPECT_EQ(m_services.colours[0].second.x, 0.0f);
    // Without an aircraft the controls do nothing.
    dpColorAndDecals::SetSchemeOverride(nullptr);
    page.NextDecal(0);
    page.SetColour(0, 0xFFFFFFFFu);
    EXPECT_TRUE(m_services.decals.empty());
    // Still the single record from before, so the call without a scheme added none.
    EXPECT_EQ(m_services.colours.size(), 1u);
    page.Close();
}
