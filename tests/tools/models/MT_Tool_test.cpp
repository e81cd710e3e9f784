// The model tool: descriptions become models with depth-first nodes, their hierarchy,
// commands, geometry and materials; bad descriptions are refused with the line; files are
// the same bytes every time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_VertexDecl.h"
#include "TW_TestSupport.h"

namespace
{
class mtToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
    }
};

// A tree listed out of depth-first order: root {a {b, c}, d}, with d listed before b.
const char k_tree[] = R"(
material paint
  shader PM_Model
  vector4 g_modelColour 1 0.5 0 1
  float gloss 0.25
  texture g_detail -
  texture g_skin skin01
node root
  box -1 -1 -1 1 1 1
  mesh box
  use paint
node a
  parent root
  translate 1 2 3
node d
  parent root
  flags 0
node b
  parent a
  scale 2
  translate 1 0 0
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  vertex 1 1 0
  triangles 0 1 2
  triangles 2 1 3
  use paint
  use paint
node c
  parent a
)";

std::vector<uint32_t> mtPayloadWords(const pmModelStream* stream)
{
    const uint32_t* words = static_cast<const uint32_t*>(pmModelStream_GetPayload(stream));
    return std::vector<uint32_t>(words, words + pmModelStream_GetPayloadSize(stream) / 4);
}
}  // namespace

TEST_F(mtToolTest, NodesGoDepthFirstWithTheirLinksAndTransforms)
{
    mtDescription d;
    std::string error;
    ASSERT_TRUE(mtTool_Parse(k_tree, &d, &error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(mtTool_BuildFile(d, &file, &error)) << error;
    uint8_t* bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
    std::memcpy(bytes, file.data(), file.size());
    pmModel* model = pmModel_LoadUnresolvedFromMemory(bytes, file.size());
    ASSERT_NE(model, nullptr);

    const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
    const char* order[5] = {"root", "a", "b", "c", "d"};
    for (uint16_t n = 0; n < 5; ++n)
        EXPECT_STREQ(pmModelNodeNameStream_GetName(names, n), order[n]);
    const pmModelStream* h = pmModel_GetStreamOfType(model, pmModelStreamType_Hierarchy);
    const uint16_t none = pmModel_NoNodex;
    struct Links
    {
        uint16_t parent, first, last, next, previous, nextInOrder, previousInOrder;
    };
    const Links expected[5] = {
        {none, 1, 4, none, none, 1, none},  // root
        {0, 2, 3, 4, none, 2, 0},           // a
        {1, none, none, 3, none, 3, 1},     // b
        {1, none, none, none, 2, 4, 2},     // c
        {0, none, none, none, 1, none, 3},  // d
    };
    for (uint16_t n = 0; n < 5; ++n)
    {
        const Links& e = expected[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetParent(h, n), e.parent) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetFirstChild(h, n), e.first) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetLastChild(h, n), e.last) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetNextSibling(h, n), e.next) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetPreviousSibling(h, n), e.previous) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetNextInOrder(h, n), e.nextInOrder) << order[n];
        EXPECT_EQ(pmNodeHierarchyStream_GetPreviousInOrder(h, n), e.previousInOrder) << order[n];
    }

    // Transforms compose in the order written: scale 2, then move by (1, 0, 0).
    const pmModelStream* transforms = pmModel_GetStreamOfType(model, pmModelStreamType_Transforms);
    const float* m = pmModelTransformStream_GetMatrix(transforms, 2);
    EXPECT_EQ(std::vector<float>(m, m + 16), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1}));
    EXPECT_EQ(pmModelTransformStream_GetMatrix(transforms, 1)[13], 2.0f);
    const pmModelStream* flags = pmModel_GetStreamOfType(model, pmModelStreamType_NodeFlags);
    EXPECT_EQ(*pmNodeFlagsStream_GetFlags(flags, 4), 0u);
    EXPECT_EQ(*pmNodeFlagsStream_GetFlags(flags, 0), 1u);

    // Commands: each node pushes its matrix onto its parent's, nodes with batches bind and
    // draw, children inside their parent's block.
    const auto cmd = [](uint32_t id, uint32_t value = 0) { return pmModelCommand_Make(id, 0, value); };
    std::vector<uint32_t> commands = {0};
    for (uint32_t n : {0u, 1u, 2u})
    {
        commands.push_back(cmd(pmModelCommand_SetNodeId, n));
        commands.push_back(cmd(pmModelCommand_PushPostMultipliedId));
        if (n != 1)
        {
            commands.push_back(cmd(pmModelCommand_BindMaterialId));
            commands.push_back(cmd(pmModelCommand_DrawId));
        }
    }
    for (uint32_t w : {cmd(pmModelCommand_PopMatrixId), cmd(pmModelCommand_SetNodeId, 3),
                       cmd(pmModelCommand_PushPostMultipliedId), cmd(pmModelCommand_PopMatrixId),
                       cmd(pmModelCommand_PopMatrixId), cmd(pmModelCommand_SetNodeId, 4),
                       cmd(pmModelCommand_PushPostMultipliedId), cmd(pmModelCommand_PopMatrixId),
                       cmd(pmModelCommand_PopMatrixId), cmd(pmModelCommand_End)})
        commands.push_back(w);
    EXPECT_EQ(mtPayloadWords(pmModel_GetStreamOfType(model, pmModelStreamType_Command)), commands);

    // Geometry: the root's box (8 vertices, 12 triangles) then b's two batches over its four.
    const pmModelStream* geometry = pmModel_GetStreamOfType(model, pmModelStreamType_Geometry);
    EXPECT_EQ(pmModelGeometryStream_GetNodexCount(geometry), 5u);
    EXPECT_TRUE(pmModelGeometryStream_HasNodex(geometry, 0));
    EXPECT_FALSE(pmModelGeometryStream_HasNodex(geometry, 1));
    const uint32_t* lists = pmModelGeometryStream_GetNodeLists(geometry, 2);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists[0], 1u);
    const uint32_t* list =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pmModelStream_GetPayload(geometry)) + lists[1]);
    ASSERT_EQ(list[0], 2u);
    EXPECT_EQ(std::vector<uint32_t>(list + 1, list + 13),
              (std::vector<uint32_t>{pmPrimitive_TriangleList, 8, 0, 4, 36, 1, pmPrimitive_TriangleList, 8, 0, 4, 39, 1}));

    // Materials: one for the root, two for b; the settings as written.
    const pmModelStream* states = pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(states, 0), 1u);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(states, 1), 0u);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(states, 2), 2u);
    auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(states, 2, 1));
    EXPECT_STREQ(material->m_shaderName, "PM_Model");
    ASSERT_EQ(material->m_settingCount, 4u);
    EXPECT_EQ(pmModelRenderState_FindSetting(material, "gloss")->m_type, uint32_t(pmModelRenderStateValue_Float));
    EXPECT_STREQ(pmModelRenderStateSetting_GetTextureName(pmModelRenderState_GetSetting(material, 2)), "");
    EXPECT_STREQ(pmModelRenderStateSetting_GetTextureName(pmModelRenderState_GetSetting(material, 3)), "skin01");
    pmModel_Destroy(model);
    mem_Free(bytes);

    // The same description gives the same bytes.
    std::vector<uint8_t> again;
    ASSERT_TRUE(mtTool_BuildFile(d, &again, &error));
    EXPECT_EQ(again, file);
}

// A box's twelve triangles cover its six faces twice each, every one wound so that its
// right-hand normal points into the box: seen from outside they take the winding of the level's
// own meshes, which the passes' culling keeps (the other winding drew the boxes inside out).
TEST_F(mtToolTest, BoxTrianglesTakeTheWindingTheCullingKeeps)
{
    // A plain box (eight shared corners) and a textured one (four corners a face).
    for (const char* uv : {"", "uv 0 0 1 1\n"})
    {
        SCOPED_TRACE(uv);
        mtDescription d;
        std::string error;
        ASSERT_TRUE(mtTool_Parse(std::string("material paint\nshader PM_Model\nnode root\nbox -1 -2 -3 4 5 6\n") + uv +
                                     "mesh box\nuse paint\n",
                                 &d, &error))
            << error;
        ASSERT_EQ(d.nodes.size(), 1u);
        EXPECT_EQ(d.nodes[0].positions.size() / 3, *uv != 0 ? 24u : 8u);
        const mtNode& node = d.nodes[0];
        ASSERT_EQ(node.indices.size(), 36u);
        const float centre[3] = {1.5f, 1.5f, 1.5f};
        int perFace[6] = {};
        for (size_t t = 0; t < 36; t += 3)
        {
            float p[3][3];
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    p[v][k] = node.positions[node.indices[t + size_t(v)] * 3 + size_t(k)];
            float e1[3], e2[3];
            for (int k = 0; k < 3; ++k)
                e1[k] = p[1][k] - p[0][k], e2[k] = p[2][k] - p[0][k];
            const float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
            // The face the triangle lies on: the axis its normal runs along, the side its corners share.
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (std::abs(normal[k]) > std::abs(normal[axis]))
                    axis = k;
            const float outward = (p[0][axis] + p[1][axis] + p[2][axis]) / 3.0f - centre[axis];
            EXPECT_LT(normal[axis] * outward, 0.0f) << "triangle " << t / 3;
            ++perFace[axis * 2 + (outward > 0.0f ? 1 : 0)];
        }
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(perFace[f], 2) << "face " << f;
    }
}

// A textured box lays each face's rectangle over it as the face is seen from outside (u to the
// right, v down; the top along +z), one face's own rectangle over the rest; its skinned model's
// vertices are position, blend index and texture coordinates, and a vertex without coordinates
// takes 0 0.
TEST_F(mtToolTest, UvRectanglesLieOnTheBoxFacesAndTheVerticesCarryThem)
{
    mtDescription d;
    std::string error;
    ASSERT_TRUE(mtTool_Parse("material m\nshader S\nnode head\njoints 5\nbox 0 0 0 2 4 6\nuv 0 0 1 0.25\n"
                             "uv 0.5 0.5 1 1 +z\nmesh box\nvertex 9 9 9\nvertex 8 8 8 0.75 0.125\n"
                             "triangles 24 25 24\nuse m\nuse m\n",
                             &d, &error))
        << error;
    const mtNode& node = d.nodes[0];
    ASSERT_EQ(node.positions.size(), 26u * 3);
    ASSERT_EQ(node.uvs.size(), 26u * 2);
    // The corners' coordinates by face: the corner's place on the face and the expected uv.
    const auto uvAt = [&](float x, float y, float z, int face) {
        // Face order +x -x +y -y +z -z, four corners each.
        for (uint32_t c = 4 * uint32_t(face); c < 4 * uint32_t(face) + 4; ++c)
            if (node.positions[3 * c] == x && node.positions[3 * c + 1] == y && node.positions[3 * c + 2] == z)
                return std::vector<float>{node.uvs[2 * c], node.uvs[2 * c + 1]};
        return std::vector<float>{-1, -1};
    };
    const struct
    {
        float x, y, z;
        int face;
        std::vector<float> uv;
    } cases[] = {
        {0, 4, 6, 4, {0.5f, 0.5f}},  // front: top left seen from +z
        {2, 0, 6, 4, {1.0f, 1.0f}},  // front: bottom right
        {2, 4, 0, 5, {0.0f, 0.0f}},  // back: top left seen from -z is +x
        {0, 0, 0, 5, {1.0f, 0.25f}},
        {2, 4, 6, 0, {0.0f, 0.0f}},  // +x side: seen from +x the front (+z) is on the left
        {0, 4, 0, 1, {0.0f, 0.0f}},  // -x side: the back on the left
        {0, 4, 6, 2, {0.0f, 0.25f}}, // top: v along +z
        {2, 0, 0, 3, {1.0f, 0.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uvAt(c.x, c.y, c.z, c.face), c.uv) << c.x << " " << c.y << " " << c.z << " face " << c.face;
    EXPECT_EQ(std::vector<float>(node.uvs.begin() + 48, node.uvs.end()), (std::vector<float>{0, 0, 0.75f, 0.125f}));

    // The geometry: three components, six floats a vertex, the vertex after the box as written.
    std::vector<uint8_t> file;
    ASSERT_TRUE(mtTool_BuildFile(d, &file, &error)) << error;
    uint8_t* bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
    std::memcpy(bytes, file.data(), file.size());
    pmModel* model = pmModel_LoadUnresolvedFromMemory(bytes, file.size());
    ASSERT_NE(model, nullptr);
    const auto* words =
        static_cast<const uint32_t*>(pmModelStream_GetPayload(pmModel_GetStreamOfType(model, pmModelStreamType_Geometry)));
    ASSERT_EQ(words[11], 3u);
    const pmVertexComponent texCoords =
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2);
    EXPECT_EQ(std::memcmp(words + 12 + 20, &texCoords, sizeof(texCoords)), 0) << "the third component";
    EXPECT_EQ(words[4], 26u * 6 * 4) << "vertex bytes";
    const float* vertices = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(words) + words[3]);
    EXPECT_EQ(std::vector<float>(vertices + 25 * 6, vertices + 26 * 6), (std::vector<float>{8, 8, 8, 0, 0.75f, 0.125f}));
    pmModel_Destroy(model);
    mem_Free(bytes);
}

TEST_F(mtToolTest, BadDescriptionsAreRefusedWithTheirLine)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"node a\nnode a\n", "line 2: node \"a\" is defined twice"},
        {"node a\nparent b\n", "line 2: parent \"b\" is not a node listed before"},
        {"node a\nparent a\n", "line 2: parent \"a\" is not a node listed before"},
        {"translate 1 2 3\n", "line 1: \"translate\" outside a node or material"},
        {"node a\ntranslate 1 2\n", "line 2: translate takes 3 numbers"},
        {"node a\nbox 1 2 3 4 5 6 7\n", "line 2: box takes six numbers"},
        {"node a\nvertex 0 0 0\ntriangles 0 0 1\n", "line 3: index 1 names no vertex"},
        {"node a\nvertex 0 0 0\ntriangles 0 0\n", "line 3: triangles takes vertex indices"},
        {"node a\nmesh sphere\n", "line 2: mesh takes \"box\""},
        {"node a\nuse paint\n", "line 2: use takes the name of a material"},
        {"node a\nspin 3\n", "unknown node line \"spin\""},
        {"material m\nshader s\nvector3 tint 1 2\n", "line 3: vector3 takes 3 numbers"},
        {"material m\nshader s\nmatrix x 1\n", "unknown material line \"matrix\""},
        {"material m\nnode a\n", "material \"m\" has no shader"},
        {"node a\nmesh box\n", "node \"a\" draws batches without a material"},
        {"# nothing\n", "no nodes"},
        {"bounds 0 0 0 1 1\nnode a\n", "line 1: bounds takes six numbers"},
        {"bounds 0 0 0 1 1 2\nnode a\nbounds 0 0 0 1 1 2\n", "line 3: bounds is given twice"},
        {"node a\nlocator 300 1 2\n", "line 2: locator takes a type and a position"},
        {"node a\nlocator gun 1 2 3\n", "line 2: locator takes a type and a position"},
        {"node a\nuv 0 0 1\n", "line 2: uv takes u0 v0 u1 v1"},
        {"node a\nuv 0 0 1 1 +w\n", "line 2: uv takes u0 v0 u1 v1"},
        {"node a\nuv 0 0 1 1 +x -x\n", "line 2: uv takes u0 v0 u1 v1"},
        {"node a\nvertex 0 0 0 1\n", "line 2: vertex takes three numbers, or five"},
        {"node a\nvertex 0 0 0 1 u\n", "line 2: vertex takes three numbers, or five"},
        {"node a123456789012345678901234567890123456789012345678901234567890123\n", "longer than 63 characters"},
    };
    for (const auto& c : cases)
    {
        mtDescription d;
        std::string error;
        EXPECT_FALSE(mtTool_Parse(c.text, &d, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

// A "bounds" line gives the model a bounds-record stream of one record; without it there is none.
TEST_F(mtToolTest, TheBoundsLineGivesTheBoundsRecordStream)
{
    for (const bool withBounds : {true, false})
    {
        mtDescription d;
        std::string error;
        const std::string text = std::string(withBounds ? "bounds -0.5 0 0 0.5 0.25 6\n" : "") +
                                 "node a\nbox -1 -1 -1 1 1 1\nnode b\nparent a\n";
        ASSERT_TRUE(mtTool_Parse(text, &d, &error)) << error;
        pmModel* model = mtTool_BuildModel(d);
        ASSERT_NE(model, nullptr);
        const pmModelStream* bounds = pmModel_GetStreamOfType(model, pmModelStreamType_Boxes);
        if (withBounds)
        {
            ASSERT_NE(bounds, nullptr);
            const float* record = static_cast<const float*>(pmModelStream_GetNodexData(bounds, 0));
            ASSERT_NE(record, nullptr);
            const float expected[6] = {-0.5f, 0.0f, 0.0f, 0.5f, 0.25f, 6.0f};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(record[i], expected[i]) << i;
        }
        else
            EXPECT_EQ(bounds, nullptr);
        // The node boxes stay per node either way.
        const pmModelStream* boxes = pmModel_GetStreamOfType(model, pmModelStreamType_Bounds);
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(static_cast<const float*>(pmModelStream_GetNodexData(boxes, 0))[5], 1.0f);
        mtTool_FreeModel(model);
    }
}

// Locators become the node-data stream: each node's items in their order with ordinals from 0,
// following their node into depth-first order; a model without any has no such stream.
TEST_F(mtToolTest, LocatorsBecomeTheNodesDataItemsInDepthFirstOrder)
{
    mtDescription d;
    std::string error;
    ASSERT_TRUE(mtTool_Parse("node root\nnode late\nparent root\nnode early\nparent -\n"
                             "locator 300 1 2 3\nlocator 301 -4 5 6\n",
                             &d, &error))
        << error;
    // Depth-first: root, late, early.
    ASSERT_EQ(d.nodes.size(), 3u);
    ASSERT_EQ(d.nodes[2].name, "early");
    pmModel* model = mtTool_BuildModel(d);
    const pmModelStream* items = pmModel_GetStreamOfType(model, pmModelStreamType_Locators);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorCount(items, 0), 0u);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorCount(items, 1), 0u);
    ASSERT_EQ(pmModelLocatorStream_GetLocatorCount(items, 2), 2u);
    const float expected[2][3] = {{1, 2, 3}, {-4, 5, 6}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(pmModelLocatorStream_GetLocatorType(items, 2, i), 300u + i);
        EXPECT_EQ(pmModelLocatorStream_GetLocatorOrdinal(items, 2, i), i);
        const float* m = pmModelLocatorStream_GetMatrix(items, 2, i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m[0], 1.0f);
        EXPECT_EQ(m[5], 1.0f);
        EXPECT_EQ(m[10], 1.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m[12 + k], expected[i][k]) << i << " " << k;
    }
    mtTool_FreeModel(model);

    ASSERT_TRUE(mtTool_Parse("node plain\n", &d, &error)) << error;
    model = mtTool_BuildModel(d);
    EXPECT_EQ(pmModel_GetStreamOfType(model, pmModelStreamType_Locators), nullptr);
    mtTool_FreeModel(model);
}

// The data's demo model builds, and its file is what the data build wrote.
TEST_F(mtToolTest, TheDemoModelBuildsAsTheDataHasIt)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string text = twReadFile(std::string(source != nullptr ? source : ".") + "/data/models/demo.model.txt");
    ASSERT_FALSE(text.empty());
    mtDescription d;
    std::string error;
    ASSERT_TRUE(mtTool_Parse(text, &d, &error)) << error;
    ASSERT_EQ(d.nodes.size(), 2u);
    EXPECT_EQ(d.nodes[1].parent, 0);
    std::vector<uint8_t> file;
    ASSERT_TRUE(mtTool_BuildFile(d, &file, &error));
    const std::string built = twReadFile(twBinaryDir() + "/data/models/demo.msf");
    EXPECT_EQ(std::string(file.begin(), file.end()), built);
}
