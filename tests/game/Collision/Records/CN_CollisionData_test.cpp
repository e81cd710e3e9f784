// The demo collision records: they load, and every template and box of the demo aircraft, lorry
// and tank finds its partner in the engine prototype built from the physics source.

#include <cstdlib>
#include <string>

#include "CN_RecordsTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_CollisionSettings.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "PHY_CollisionModelPrototype.h"
#include "PH_Tool.h"

namespace
{
// Paths start from TW_SOURCE_DIR when it is set and from the working directory otherwise. The null
// check is needed because a std::string can't be built from a null pointer.
std::string SourcePath(const char* relative)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/" + relative;
}
}  // namespace

class cnCollisionDataTest : public cnRecordsFixture
{
protected:
    // A failed ASSERT here returns from this helper alone and the calling test runs on, so the
    // tests check the objects they look up for null before using them.
    void LoadGlobal()
    {
        dbFolder* global = root->CreateFolderPath("global");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, SourcePath("data/databases/global").c_str(), false));
    }
};

TEST_F(cnCollisionDataTest, DemoRecordsBindToTheirEnginePrototypesWithoutWarnings)
{
    // Capturing starts before the load, so messages from reading the records are searched at the
    // end along with those from binding.
    twLogCapture log;
    LoadGlobal();
    cnCollisionSettings* settings =
        static_cast<cnCollisionSettings*>(objects->FindObjectByPath("global/ai/CollisionSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->CrosshairTestType, cnHitTestType_BoundingVolume);

    struct Model
    {
        const char* path;
        const char* source;
        int32_t templates;
        int32_t chunks;
    };
    const Model models[] = {
        {"global/collision/planes/spitfire/CollisionModel", "data/physics/spitfire.txt", 8, 3},
        {"global/collision/vehicles/opel/CollisionModel", "data/physics/opel.txt", 2, 0},
        {"global/collision/vehicles/tiger/CollisionModel", "data/physics/tiger.txt", 3, 0},
    };
    // One actor serves all three models, so it carries the node names of the aircraft, lorry and
    // tank together, each added for lod 0 to 3.
    gfxSwarmActorPlane actor("Spitfire");
    for (const char* node : {"Body", "CanopyGlass", "Engine", "LWing", "RWing", "LWingTipGlass", "RWingTipGlass", "Rudder",
                             "body", "cab", "hull", "turret", "gun"})
    {
        for (int32_t lod = 0; lod < 4; ++lod)
            actor.AddNode(0, lod, node);
    }
    for (const Model& model : models)
    {
        cnCollisionModelPrototype* prototype =
            static_cast<cnCollisionModelPrototype*>(objects->FindObjectByPath(model.path));
        ASSERT_NE(prototype, nullptr) << model.path;
        ASSERT_EQ(prototype->GetHitLocationTemplateCount(), model.templates) << model.path;
        EXPECT_EQ(prototype->GetChunkSpecCount(), model.chunks) << model.path;
        EXPECT_GT(prototype->Mass, 0.0f);
        // Entry 0 being "Unknown" is what lets the later check read a death index above 0 as a
        // name that was found.
        EXPECT_STREQ(prototype->HitLocationDeaths[0].Name.c_str(), "Unknown");

        std::string error;
        phyCollisionModelPrototype* engine = phTool_BuildFromText(twReadFile(SourcePath(model.source)), &error);
        ASSERT_NE(engine, nullptr) << error;
        prototype->Bind(engine, &actor);
        // Binding must neither add nor drop templates, so the count from the record has to hold
        // afterwards too.
        EXPECT_EQ(prototype->GetHitLocationTemplateCount(), model.templates) << model.path;
        std::vector<phyHitBox*> boxes;
        std::vector<phyCollisionModelNode*> nodes;
        engine->CollectBoxes(boxes, nodes);
        for (phyHitBox* box : boxes)
        {
            // After binding, m_id is the index of the box's template. The check is fatal because a
            // negative id would otherwise go straight into the template lookup below.
            ASSERT_GE(box->m_id, 0) << box->name.c_str();
            EXPECT_TRUE(prototype->GetHitLocationTemplate(box->m_id)->LocationName == box->name);
        }
        // Every named death resolves.
        for (int32_t i = 0; i < prototype->GetHitLocationTemplateCount(); ++i)
        {
            const cnHitLocationTemplate* hitLocation = prototype->GetHitLocationTemplate(i);
            if (!hitLocation->DeathbehaviourName.empty())
            {
                EXPECT_GT(hitLocation->GetDeathIndex(), 0) << hitLocation->GetName();
            }
        }
    }
    // Nothing unmatched, no missing render node, no unresolved name.
    const std::string text = log.Text();
    // The searches look for phrases of particular messages, so unrelated log lines don't fail the
    // test; the whole log is printed when one is found.
    EXPECT_EQ(text.find("HitLocationTemplate ["), std::string::npos) << text;
    EXPECT_EQ(text.find("does not have matching game data"), std::string::npos) << text;
    EXPECT_EQ(text.find("Failed to find node"), std::string::npos) << text;
    EXPECT_EQ(text.find("Couldn't resolve"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to"), std::string::npos) << text;
}

// The player's aircraft dies outside network games by "Octopus1" or "Squid1", whatever it flies:
// every plane's prototype names both (their sequences start the fall), and neither is ever drawn
// for a computer aircraft's random death.
TEST_F(cnCollisionDataTest, EveryPlaneHasThePlayersDeathsThatNoRandomDeathDraws)
{
    LoadGlobal();
    for (const char* plane : {"spitfire", "hurricane", "bf109", "blenheim"})
    {
        const std::string path = std::string("global/collision/planes/") + plane + "/CollisionModel";
        const cnCollisionModelPrototype* prototype =
            static_cast<const cnCollisionModelPrototype*>(objects->FindObjectByPath(path.c_str()));
        ASSERT_NE(prototype, nullptr) << path;
        for (const char* death : {"Octopus1", "Squid1"})
        {
            const int32_t index = prototype->FindDeathIndex(death);
            // Index 0 is refused as well as a negative one. The check is fatal because the index
            // is used on HitLocationDeaths next, where a negative value would become a huge
            // size_t.
            ASSERT_GT(index, 0) << plane << " " << death;
            EXPECT_FALSE(prototype->HitLocationDeaths[size_t(index)].FrequencyWeight > 0.0f) << plane << " " << death;
        }
        const int32_t octopus = prototype->FindDeathIndex("Octopus1");
        const int32_t squid = prototype->FindDeathIndex("Squid1");
        // Draws alone can't prove that a death is never picked: one with a 1% chance would escape
        // 200 draws about 13% of the time (0.99 to the power 200). The weight check above covers
        // the data, and this loop checks that PickDeath respects it.
        for (int draw = 0; draw < 200; ++draw)
        {
            const int32_t picked = prototype->PickDeath();
            ASSERT_NE(picked, octopus) << plane;
            ASSERT_NE(picked, squid) << plane;
        }
    }
}
