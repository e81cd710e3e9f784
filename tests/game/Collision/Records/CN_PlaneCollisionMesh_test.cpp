// The demo planes' collision prototypes from their low chunks: the collision mesh twphys builds
// travels in the chunk, and the plane's records bind to it and to the plane's own levels.

#include <cstdlib>
#include <string>
#include <vector>

#include "CN_RecordsTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "PHY_CollisionModelPrototype.h"
#include "PH_Tool.h"
#include "PM_Model.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

namespace
{
// Without TW_SOURCE_DIR the path starts at ".", so the tests then have to run from the source
// root. With TW_SOURCE_DIR set to "/src", "data/databases/global" becomes
// "/src/data/databases/global".
std::string SourcePath(const std::string& relative)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/" + relative;
}

// The collision file twphys writes for a source text.
std::vector<uint8_t> CollisionFile(const std::string& source)
{
    std::string error;
    phyCollisionModelPrototype* engine = phTool_BuildFromText(source, &error);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. When the build fails the vector stays empty, and an empty collision means a
    // chunk without a mesh to the callers below.
    EXPECT_NE(engine, nullptr) << error;
    std::vector<uint8_t> bytes;
    if (engine != nullptr)
        engine->SaveToMemory(&bytes);
    // The built prototype belongs to this function and only its saved bytes leave it. Deleting
    // null does nothing, so the failure path needs no branch.
    delete engine;
    return bytes;
}

// A demo plane's low chunk carrying the given collision bytes.
std::vector<uint8_t> LowChunk(const char* plane, const std::vector<uint8_t>& collision)
{
    swPlane description;
    std::string error;
    std::vector<uint8_t> low;
    // The chunk is built only if the description parsed, because && stops at the first failure.
    // Both steps share one error string, so the message printed is that of the step that failed.
    EXPECT_TRUE(swPlane_Parse(twReadFile(SourcePath(std::string("data/swarms/planes/") + plane + ".plane.txt")),
                              &description, &error) &&
                swPlane_BuildLow(description, collision, &low, &error))
        << error;
    return low;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
}  // namespace

class cnPlaneCollisionMeshTest : public cnRecordsFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it prepares the object tree and the types that
        // LoadGlobal reads into.
        cnRecordsFixture::SetUp();
        pmModelStream_RegisterTypes();
    }
    // Called by the test that needs the real records and not by SetUp, so the other test can run
    // with no plane record in the tree. A failed ASSERT in here returns from this helper only.
    void LoadGlobal()
    {
        dbFolder* global = root->CreateFolderPath("global");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, SourcePath("data/databases/global").c_str(), false));
    }
};

// Each demo plane: its record is the prototype, every box has its template, and every node its
// hit locations and chunks name is found in the plane's fine levels by the levels' name rules.
TEST_F(cnPlaneCollisionMeshTest, DemoPlanesBindTheirRecordsToTheChunkMeshAndTheirLevels)
{
    LoadGlobal();
    for (const char* plane : {"spitfire", "hurricane", "bf109"})
    {
        SCOPED_TRACE(plane);
        // Declared inside the loop so each plane has its own capture, opened before its mesh and
        // chunk are built. The checks for unwanted messages at the end of the pass therefore
        // concern this plane.
        twLogCapture log;
        const std::vector<uint8_t> low =
            LowChunk(plane, CollisionFile(twReadFile(SourcePath(std::string("data/physics/") + plane + ".txt"))));
        gfxSwarmActorPlane actor(plane);
        // low is declared before actor and so is destroyed after it, which keeps the bytes valid
        // for the actor's whole life.
        ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
        ASSERT_TRUE(actor.HasCollisionMesh());
        cnCollisionModelPrototype* prototype = actor.CreateCollisionPrototype();
        ASSERT_NE(prototype, nullptr);
        // Compares pointers, not contents: the prototype has to be the very object in the tree,
        // for example global/collision/planes/spitfire/CollisionModel, and not a copy of it.
        EXPECT_EQ(prototype, objects->FindObjectByPath((std::string("global/collision/planes/") + plane +
                                                        "/CollisionModel").c_str()));
        EXPECT_TRUE(prototype->IsOwnedByDatabase());
        ASSERT_NE(prototype->GetEnginePrototype(), nullptr);
        // These counts are the same for all three planes. The 8 templates match the 8 boxes
        // collected below, so adding a box to a plane's physics text means changing both numbers
        // and the plane's record.
        EXPECT_EQ(prototype->GetHitLocationTemplateCount(), 8);
        EXPECT_EQ(prototype->GetChunkSpecCount(), 3);
        EXPECT_TRUE(gfxSwarmActorPlane_CheckHitLocations(plane, *prototype));

        std::vector<phyHitBox*> boxes;
        std::vector<phyCollisionModelNode*> nodes;
        prototype->GetEnginePrototype()->CollectBoxes(boxes, nodes);
        ASSERT_EQ(boxes.size(), 8u);
        for (const phyHitBox* box : boxes)
            EXPECT_GE(box->m_id, 0) << box->name.c_str();

        const gfxSwarmPlaneLOD* lods = actor.GetLODs();
        for (int32_t t = 0; t < prototype->GetHitLocationTemplateCount(); ++t)
        {
            const cnHitLocationTemplate* hitLocation = prototype->GetHitLocationTemplate(t);
            ASSERT_GT(hitLocation->GetNodeCount(), 0) << hitLocation->GetName();
            // Only the first node of each hit location is followed. The assertion above guarantees
            // that it exists.
            const cnHitLocationNode* entry = hitLocation->GetNodeEntry(0);
            // Levels 0 and 1 hold every named part; the coarse levels merge some.
            for (int32_t l = 0; l < cnHitLocationNode::LodCount; ++l)
            {
                // The expected index is looked up afresh by name and then compared with the one
                // stored at binding. 0xFFFF means not found: levels 0 and 1 may not give it, while
                // a coarser level may, as long as the stored entry says the same.
                const uint16_t node = lods[l].FindNodeByName(entry->name.c_str());
                if (l < 2)
                {
                    EXPECT_NE(node, 0xFFFF) << entry->name.c_str() << " level " << l;
                }
                EXPECT_EQ(entry->lodNodes[l], node) << entry->name.c_str() << " level " << l;
            }
        }
        for (int32_t c = 0; c < prototype->GetChunkSpecCount(); ++c)
        {
            // Chunks are checked more lightly than hit locations: first node only, and only in
            // level 0.
            const cnPlaneChunkNode* chunkNode = prototype->GetChunkSpec(c)->GetChunkNode(0);
            ASSERT_NE(chunkNode, nullptr);
            EXPECT_GE(chunkNode->lodNodes[0], 0);
        }
        const std::string text = log.Text();
        EXPECT_FALSE(Contains(text, "Failed to find node")) << text;
        EXPECT_FALSE(Contains(text, "is not in the database")) << text;
        EXPECT_FALSE(Contains(text, "does not have matching game data")) << text;
        EXPECT_FALSE(Contains(text, "HitLocationTemplate [")) << text;

        // Given up, the record stays the database's without its engine prototype.
        cnCollisionModelPrototype_Release(prototype);
        // Reading the prototype after its release is valid here only because the database owns the
        // record. The 8 templates come from the record and so remain when the engine side is gone.
        EXPECT_EQ(prototype->GetEnginePrototype(), nullptr);
        EXPECT_EQ(prototype->GetHitLocationTemplateCount(), 8);
    }
}

// A plane without a record gets the default prototype of its mesh's boxes; a chunk without a
// mesh gives none; an unreadable mesh gives none and says so.
TEST_F(cnPlaneCollisionMeshTest, WithoutARecordOrAMeshOrWithABadMesh)
{
    // The folder exists but holds no record, so the lookup fails at the plane itself and leads to
    // the default prototype.
    root->CreateFolderPath("global/collision/planes");
    // The order of the two boxes matters: the default prototype makes one template per box,
    // numbered in this order and named after the box.
    const std::string source = "node plane -\n"
                               "box COL_Body 0 -1 -1 -3 1 1 3\n"
                               "box COL_Wing 1 -5 -0.1 -1 5 0.1 1\n";
    // One capture serves all three blocks, so its text accumulates. The two messages looked for
    // differ, so the one from the first block cannot satisfy the check in the last.
    twLogCapture log;
    {
        const std::vector<uint8_t> low = LowChunk("spitfire", CollisionFile(source));
        gfxSwarmActorPlane actor("spitfire");
        ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
        cnCollisionModelPrototype* prototype = actor.CreateCollisionPrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_FALSE(prototype->IsOwnedByDatabase());
        ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 2);
        EXPECT_STREQ(prototype->GetHitLocationTemplate(0)->LocationName.c_str(), "COL_Body");
        EXPECT_STREQ(prototype->GetHitLocationTemplate(1)->LocationName.c_str(), "COL_Wing");
        // Nothing in the source text states a mass, so 500 is what a plane without a record ends
        // up with.
        EXPECT_FLOAT_EQ(prototype->Mass, 500.0f);
        EXPECT_TRUE(Contains(log.Text(), "global/collision/planes/spitfire is not in the database"));
        cnCollisionModelPrototype_Release(prototype);
    }
    {
        const std::vector<uint8_t> low = LowChunk("spitfire", {});
        gfxSwarmActorPlane actor("spitfire");
        ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
        EXPECT_FALSE(actor.HasCollisionMesh());
        EXPECT_EQ(actor.CreateCollisionPrototype(), nullptr);
    }
    {
        // 64 bytes that are no collision file. The chunk still installs and HasCollisionMesh still
        // answers true, so it reports that bytes are present and not that they can be read. The
        // failure shows only when the prototype is created.
        const std::vector<uint8_t> low = LowChunk("spitfire", std::vector<uint8_t>(64, 0xAB));
        gfxSwarmActorPlane actor("spitfire");
        ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
        EXPECT_TRUE(actor.HasCollisionMesh());
        EXPECT_EQ(actor.CreateCollisionPrototype(), nullptr);
        EXPECT_TRUE(Contains(log.Text(), "Plane spitfire: the collision mesh of the low chunk is unreadable"));
    }
}
