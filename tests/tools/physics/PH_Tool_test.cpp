/*
 * Drives the text-to-collision-model builder and checks what comes out at several stages. One test
 * inspects the built prototype directly, one feeds faulty sources and looks for the message, one
 * runs the command line to build and then dump a file, and the last saves a model to memory, loads
 * it again and lists its boxes. The demo test needs the TW_SOURCE_DIR environment variable; the
 * others carry their sources as string literals.
 */
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "PH_Tool.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
TEST(PhysicsTool, BuildsTreeMeshesAndBoxesFromText)
{
    // The source mixes the cases on purpose: hull sits on a node without a mesh, tip on a node
    // with one, and wing and tail name the same mesh.
    const std::string text = "mesh m\n vertex 0 0 0\n vertex 4 0 0\n vertex 0 0 4\n vertex 4 0 4\n"
                             " triangle 0 2 1\n triangle 1 2 3 # a comment\n end\n"
                             "node root -\n box hull 0 -1 -1 -1 1 1 1\n"
                             "node wing root\n position 3 0 0\n rotation 0 1 0 90\n usemesh m\n"
                             " box tip 2 0 0 0 1 1 1 at 5 0 0\n"
                             "node tail root\n usemesh m\n";
    std::string error;
    std::unique_ptr<phyCollisionModelPrototype> p(phTool_BuildFromText(text, &error));
    ASSERT_NE(p, nullptr) << error;
    ASSERT_EQ(p->nodes.size(), 3u);
    EXPECT_STREQ(p->nodes[1]->name.c_str(), "wing");
    // Two usemesh lines give one shared mesh, so the model has a single mesh group for both nodes.
    EXPECT_EQ(p->nodes[1]->mesh, p->nodes[2]->mesh);
    ASSERT_EQ(p->meshGroups.size(), 1u);
    EXPECT_EQ(p->meshGroups[0]->mesh->triangles.size(), 2u);
    EXPECT_NE(p->meshGroups[0]->mesh->root, nullptr);
    // A box is filed by its node: tip joins the group of wing's mesh, while hull, whose node has
    // no mesh, goes to freeBoxes.
    EXPECT_EQ(p->meshGroups[0]->boxes.size(), 1u);
    EXPECT_EQ(p->freeBoxes.size(), 1u);
    EXPECT_EQ(p->nodes[1]->boxes[0]->queryKey, 2u);
    // Row 3 of the matrix holds the translation. The box keeps its own 5 and the node its own 3;
    // neither is combined with the other here.
    EXPECT_FLOAT_EQ(p->nodes[1]->boxes[0]->transform.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(p->nodes[1]->transform.m[3][0], 3.0f);
    EXPECT_NEAR(p->nodes[1]->transform.m[0][2], -1.0f, 1e-6f);  // x turned onto -z
    EXPECT_TRUE(p->Validate());
}

TEST(PhysicsTool, RefusesBadSourcesWithTheLine)
{
    struct Case
    {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"", "no node"},
        {"box b 0 0 0 0 1 1 1\n", "line 1: 'box' before the first node"},
        {"node a -\nnode b -\n", "line 2: only the first node"},
        {"node a -\nnode b c\n", "parent 'c' is not defined"},
        {"node a -\nnode a a\n", "defined twice"},
        {"mesh m\nvertex 0 0 0\ntriangle 0 0 1\nend\n", "line 3: triangle names a vertex"},
        {"mesh m\nvertex 0 0\n", "vertex needs three numbers"},
        {"mesh m\n", "mesh without 'end'"},
        {"node a -\nusemesh m\n", "usemesh names no mesh"},
        {"mesh m\nend\nnode a -\nusemesh m\n", "has no triangles"},
        {"node a -\nbox b 0 1 1 1 0 0 0\n", "min lies above its max"},
        {"node a -\nbox b 0 0 0 0 1 1 1 near 1 2 3\n", "expected 'at"},
        {"node a -\nrotation 0 0 0 30\n", "rotation needs an axis"},
        {"node a -\nwobble\n", "unknown statement 'wobble'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(phTool_BuildFromText(c.text, &error), nullptr);
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// The demo data's sources build, write and read back.
TEST(PhysicsTool, DemoSourcesBuild)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    twScopedTempDir dir;
    for (const char* name : {"crate", "hangar"})
    {
        SCOPED_TRACE(name);
        const std::string input = std::string(source) + "/data/physics/" + name + ".txt";
        const std::string output = dir.Path() + "/" + name + ".col.w32";
        const char* argv[] = {"twphys", "build", input.c_str(), output.c_str()};
        EXPECT_EQ(phTool_Main(4, const_cast<char**>(argv)), 0);
        // The dump reads the file the build above has just written, so the order matters.
        const char* dump[] = {"twphys", "dump", output.c_str()};
        EXPECT_EQ(phTool_Main(3, const_cast<char**>(dump)), 0);
    }
    // Exit code 1 means a known command that failed, 2 a command the tool does not know.
    const char* missing[] = {"twphys", "build", "/nonexistent/source.txt", "/tmp/x"};
    EXPECT_EQ(phTool_Main(4, const_cast<char**>(missing)), 1);
    const char* usage[] = {"twphys", "frobnicate"};
    EXPECT_EQ(phTool_Main(2, const_cast<char**>(usage)), 2);
}
// The collision file as its readers see it: a built file read back lists each box with its name,
// its offset through the node chain (a turned node moves a box's origin) and its own corners.
TEST(PhysicsTool, AShapeFileReadBackListsItsBoxesAtTheirOffsets)
{
    const std::string text = "node root -\n position 0 2 0\n box hull 0 -1 -1 -1 1 1 1\n"
                             "node wing root\n position 3 0 0\n rotation 0 1 0 90\n"
                             " box tip_min 2 0 0 0 1 1 1 at 5 0 0\n";
    std::string error;
    std::unique_ptr<phyCollisionModelPrototype> built(phTool_BuildFromText(text, &error));
    ASSERT_NE(built, nullptr) << error;
    std::vector<uint8_t> bytes;
    built->SaveToMemory(&bytes);
    // The checks below run on the loaded copy, so they see only what survives saving.
    std::unique_ptr<phyCollisionModelPrototype> shape(
        phyCollisionModelPrototype::LoadFromMemory(bytes.data(), bytes.size(), "col"));
    ASSERT_NE(shape, nullptr);
    std::vector<phyShapeBoxEntry> boxes;
    phyShape_GetBoxes(*shape, &boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_STREQ(boxes[0].name.c_str(), "hull");
    // hull has no "at", so its offset is just the root's position, (0, 2, 0). Its corners stay in
    // the box's own space: localMin.x is still -1.
    EXPECT_FLOAT_EQ(boxes[0].offset.y, 2.0f);
    EXPECT_FLOAT_EQ(boxes[0].localMin.x, -1.0f);
    EXPECT_STREQ(boxes[1].name.c_str(), "tip_min");
    // 5 along the wing's x, which the quarter turn lays on the model's -z, from (3, 2, 0).
    EXPECT_NEAR(boxes[1].offset.x, 3.0f, 1e-5f);
    EXPECT_NEAR(boxes[1].offset.y, 2.0f, 1e-5f);
    EXPECT_NEAR(boxes[1].offset.z, -5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(boxes[1].localMax.y, 1.0f);
}

}  // namespace
