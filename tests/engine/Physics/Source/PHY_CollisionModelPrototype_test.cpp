/*
 * Checks how a collision model prototype is saved, loaded, scaled and instanced. Two builders make
 * node trees in memory and call Prepare; the tests then save them to bytes, load those back and
 * compare trees, boxes, mesh groups and bounds. Refusal tests patch single words of a good file,
 * or write one by hand, and expect both a null result and a particular message in the log. Their
 * byte offsets follow the layout spelled out in WorkedExampleIsByteExact, so a format change means
 * updating them together.
 */
#include "FileIO/FI_FileSystem.h"
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "PHY_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// root (identity, one child) -> hull (one box named box01): the worked two-node file.
std::unique_ptr<phyCollisionModelPrototype> MakeWorkedExample()
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    auto* root = new phyCollisionModelNode;
    root->name = crString("root");
    root->SetLocalTransform(maMatrix4x4_Identity);
    auto* hull = new phyCollisionModelNode;
    hull->name = crString("hull");
    hull->SetLocalTransform(maMatrix4x4_Identity);
    root->AddChild(hull);
    auto* box = new phyHitBox;
    box->name = crString("box01");
    box->localMin = maVector3D(-1, -1, -1);
    box->localMax = maVector3D(1, 1, 1);
    hull->boxes.push_back(box);
    prototype->root = root;
    // Prepare comes after the whole tree is linked, since it works from root. The tests rely on
    // the nodes list being filled by then.
    prototype->Prepare();
    return prototype;
}

// A prototype with two meshes (one shared by two nodes), boxes on mesh and mesh-less nodes.
std::unique_ptr<phyCollisionModelPrototype> MakeRichPrototype()
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    // Grid sizes 8 and 2 give 128 and 8 triangles. Node a and its child c point at the same ground
    // mesh, so a saved file must store it once and restore the sharing.
    phyCollisionMesh* ground = MakeGridMesh(8);
    phyCollisionMesh* small = MakeGridMesh(2);
    auto* root = new phyCollisionModelNode;
    root->name = crString("root");
    auto* a = new phyCollisionModelNode;
    a->name = crString("a");
    maMatrix4x4 moved = maMatrix4x4_Identity;
    moved.m[3][0] = 5.0f;
    // Of the four nodes, a alone gets an explicit local transform. The round-trip test compares
    // that flag node by node, so the others must come back without it.
    a->SetLocalTransform(moved);
    a->mesh = ground;
    auto* b = new phyCollisionModelNode;
    b->name = crString("b");
    b->mesh = small;
    auto* c = new phyCollisionModelNode;
    c->name = crString("c");
    c->mesh = ground;
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(c);
    int key = 0;
    for (phyCollisionModelNode* node : {root, a, b, c})
    {
        auto* box = new phyHitBox;
        box->name = crString::Printf("box_%s", node->name.c_str());
        box->localMin = maVector3D(-1, -2, -3);
        box->localMax = maVector3D(1, 2, 3);
        // Ids start at 40 so that the renumbering to 0, 1, 2, 3 on load shows. The key is read
        // here and incremented on the next line, giving ids 40 to 43 and query keys 0, 1, 2, 0.
        box->m_id = 40 + key;
        box->queryKey = uint32_t(key++ % 3);
        node->boxes.push_back(box);
    }
    prototype->root = root;
    prototype->Prepare();
    return prototype;
}

void BE32(std::vector<uint8_t>& out, uint32_t v)
{
    // Highest byte first: 0x3F800000 goes out as 3F 80 00 00.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
void BEMatrixIdentity(std::vector<uint8_t>& out)
{
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, and 0x3F800000 is the bit
    // pattern of 1.0f. The matrix takes 64 bytes.
    for (int i = 0; i < 16; ++i)
        BE32(out, (i % 5 == 0) ? 0x3F800000u : 0u);
}

TEST(CollisionModelPrototypeFile, WorkedExampleIsByteExact)
{
    auto prototype = MakeWorkedExample();
    std::vector<uint8_t> bytes;
    prototype->SaveToMemory(&bytes);

    // The header is 9 bytes: the byte-order flag, where 1 means big-endian, then the node count at
    // offset 1 and the mesh count at 5.
    std::vector<uint8_t> expected = {1};
    BE32(expected, 2);
    BE32(expected, 0);
    // Root's record runs from 9 to 104: name length, name, parent (-1 for none), matrix at 21,
    // flags at 85, mesh index at 89 (-1 for none), box count at 93, child count at 97 and the
    // child's index at 101.
    BE32(expected, 4);
    expected.insert(expected.end(), {'r', 'o', 'o', 't'});
    BE32(expected, 0xFFFFFFFFu);
    BEMatrixIdentity(expected);
    BE32(expected, 2);
    BE32(expected, 0xFFFFFFFFu);
    BE32(expected, 0);
    BE32(expected, 1);
    BE32(expected, 1);
    // Hull's record starts at 105, which puts its parent at 113, mesh index at 185 and box count
    // at 189.
    BE32(expected, 4);
    expected.insert(expected.end(), {'h', 'u', 'l', 'l'});
    BE32(expected, 0);
    BEMatrixIdentity(expected);
    BE32(expected, 2);
    BE32(expected, 0xFFFFFFFFu);
    BE32(expected, 1);
    // memcpy takes the float's bits without a conversion, so -1.0f is written as BF 80 00 00.
    for (float v : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f})
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        BE32(expected, bits);
    }
    BEMatrixIdentity(expected);
    BE32(expected, 5);
    expected.insert(expected.end(), {'b', 'o', 'x', '0', '1'});
    // Two words close the box, one is hull's child count and the last is the file's trailer. That
    // brings the total to 306 bytes.
    BE32(expected, 0);
    BE32(expected, 0);
    BE32(expected, 0);
    BE32(expected, 0);
    ASSERT_EQ(expected.size(), 306u);
    EXPECT_EQ(bytes, expected);
    // Spot checks of the offsets.
    EXPECT_EQ(bytes[85 + 3], 2);
    EXPECT_EQ(bytes[21], 0x3F);
    EXPECT_EQ(std::string(bytes.begin() + 285, bytes.begin() + 290), "box01");
}

TEST(CollisionModelPrototypeFile, SaveLoadSaveKeepsTreeAndBytesAndRenumbersBoxes)
{
    auto prototype = MakeRichPrototype();
    std::vector<uint8_t> first, second;
    prototype->SaveToMemory(&first);
    std::unique_ptr<phyCollisionModelPrototype> loaded(
        phyCollisionModelPrototype::LoadFromMemory(first.data(), first.size(), "rich"));
    ASSERT_NE(loaded, nullptr);
    loaded->SaveToMemory(&second);
    // Equal bytes after a second save show that the loader kept whatever the writer puts out; a
    // field lost on the way in would differ here.
    EXPECT_EQ(first, second);

    ASSERT_EQ(loaded->nodes.size(), 4u);
    // Nodes are numbered depth first, so c, the child of a, comes before its uncle b although b
    // was created earlier.
    const char* order[] = {"root", "a", "c", "b"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(loaded->nodes[i]->name.c_str(), order[i]);
        ASSERT_EQ(loaded->nodes[i]->boxes.size(), 1u);
        EXPECT_EQ(loaded->nodes[i]->boxes[0]->m_id, int32_t(i));
        EXPECT_EQ(loaded->nodes[i]->flags & phyCollisionModelNode::Flag_LocalTransformSet,
                  prototype->nodes[i]->flags & phyCollisionModelNode::Flag_LocalTransformSet);
    }
    EXPECT_EQ(loaded->root, loaded->nodes[0]);
    EXPECT_EQ(loaded->nodes[2]->parent, loaded->nodes[1]);
    EXPECT_FLOAT_EQ(loaded->nodes[1]->GetWorldTransform().m[3][0], 5.0f);
    EXPECT_EQ(loaded->scale, 1.0f);
    // Mesh groups in file order: the ground mesh (nodes a and c), then the small one (b).
    ASSERT_EQ(loaded->meshGroups.size(), 2u);
    // Boxes are grouped by the mesh of their node: a and c share the ground mesh and so one group
    // of two, b has its own. Root has no mesh, so its box lands in freeBoxes.
    EXPECT_EQ(loaded->meshGroups[0]->boxes.size(), 2u);
    EXPECT_EQ(loaded->meshGroups[1]->boxes.size(), 1u);
    ASSERT_EQ(loaded->freeBoxes.size(), 1u);
    EXPECT_STREQ(loaded->freeBoxes[0]->name.c_str(), "box_root");
    EXPECT_EQ(loaded->largestTriangleCount, 128);
    EXPECT_EQ(loaded->GetBoxCount(), 4);
    EXPECT_TRUE(loaded->Validate());
    phyCollisionModelNode* node = nullptr;
    // A partial name is enough: "x_b" finds box_b. The search also hands back the node that owns
    // the box.
    EXPECT_EQ(loaded->FindBox(crString("x_b"), &node), loaded->nodes[3]->boxes[0]);
    EXPECT_EQ(node, loaded->nodes[3]);
    EXPECT_EQ(loaded->FindBox(crString("nothing"), &node), nullptr);
    // Bounds agree with the built prototype's.
    EXPECT_TRUE(maVector3D::IsEqual(loaded->bounds.min, prototype->bounds.min, 1e-5f));
    EXPECT_TRUE(maVector3D::IsEqual(loaded->bounds.max, prototype->bounds.max, 1e-5f));
    // The loaded mesh answers like the built one.
    float height = 0.0f;
    EXPECT_TRUE(loaded->meshGroups[0]->mesh->GetHeightAt(3.3f, 4.6f, &height, nullptr, nullptr));
    EXPECT_NEAR(height, 0.0f, 1e-6f);
}

TEST(CollisionModelPrototypeFile, FlagZeroReadsLittleEndianAndEmptyFileHasNoRoot)
{
    // Flag 0, N = 1, M = 0, node "n" with no parent, identity, flags 0, no mesh, boxes or children.
    std::vector<uint8_t> file = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'n', 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t bits = (i % 5 == 0) ? 0x3F800000u : 0u;
        // The shift counts up here, so the lowest byte goes first and 1.0f becomes 00 00 80 3F.
        for (int s = 0; s < 32; s += 8)
            file.push_back(uint8_t(bits >> s));
    }
    // These 16 bytes end the node record and the file. No trailer follows, and the load must still
    // succeed.
    file.insert(file.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    std::unique_ptr<phyCollisionModelPrototype> p(phyCollisionModelPrototype::LoadFromMemory(file.data(), file.size(), "le"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->nodes.size(), 1u);
    EXPECT_STREQ(p->root->name.c_str(), "n");
    EXPECT_EQ(p->root->transform.m[1][1], 1.0f);

    const uint8_t empty[] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<phyCollisionModelPrototype> none(phyCollisionModelPrototype::LoadFromMemory(empty, sizeof(empty), "empty"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->root, nullptr);
    EXPECT_TRUE(none->nodes.empty());
    // With no boxes the bounds stay inverted, minimum above maximum, so that the first point added
    // to them would set both.
    EXPECT_EQ(none->bounds.min.x, maFloatMax);
    EXPECT_EQ(none->bounds.max.x, -maFloatMax);
}

TEST(CollisionModelPrototypeFile, SetScaleCompoundsOnBoxes)
{
    auto prototype = MakeWorkedExample();
    phyHitBox* box = prototype->nodes[1]->boxes[0];
    box->localMin = maVector3D(1, 1, 1);
    box->localMax = maVector3D(3, 3, 3);
    box->transform.m[3][0] = 10.0f;
    prototype->SetScale(2.0f);
    // A box grows about its own centre: 1 to 3 has centre 2 and half size 1, so doubling gives 0
    // to 4. Its translation is multiplied as well, 10 to 20.
    EXPECT_TRUE(maVector3D::IsEqual(box->localMin, maVector3D(0, 0, 0), 1e-6f));
    EXPECT_TRUE(maVector3D::IsEqual(box->localMax, maVector3D(4, 4, 4), 1e-6f));
    EXPECT_FLOAT_EQ(box->transform.m[3][0], 20.0f);
    // The second call works on the already scaled box: half size 2 becomes 4, giving -2 to 6, and
    // the translation reaches 40. The scale field holds the last factor, 2, not the product 4.
    // Bounds follow as 40 - 2 = 38 and 40 + 6 = 46.
    prototype->SetScale(2.0f);
    EXPECT_TRUE(maVector3D::IsEqual(box->localMin, maVector3D(-2, -2, -2), 1e-6f));
    EXPECT_TRUE(maVector3D::IsEqual(box->localMax, maVector3D(6, 6, 6), 1e-6f));
    EXPECT_FLOAT_EQ(box->transform.m[3][0], 40.0f);
    EXPECT_EQ(prototype->scale, 2.0f);
    EXPECT_FLOAT_EQ(prototype->bounds.min.x, 38.0f);
    EXPECT_FLOAT_EQ(prototype->bounds.max.x, 46.0f);
}

TEST(CollisionModelPrototypeFile, ChildIndexMinusOneIsSkipped)
{
    auto prototype = MakeWorkedExample();
    std::vector<uint8_t> bytes;
    prototype->SaveToMemory(&bytes);
    // Node 0 lists two children: 1 and -1.
    std::vector<uint8_t> edited(bytes.begin(), bytes.begin() + 97);
    // The first 97 bytes end just before root's child count. Three new words replace the old count
    // and index, and copying resumes at 105, where hull's record begins.
    BE32(edited, 2);
    BE32(edited, 1);
    BE32(edited, 0xFFFFFFFFu);
    edited.insert(edited.end(), bytes.begin() + 105, bytes.end());
    std::unique_ptr<phyCollisionModelPrototype> p(
        phyCollisionModelPrototype::LoadFromMemory(edited.data(), edited.size(), "skip"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->root->children.size(), 1u);
}

// Malformed files: every one is refused with an error, builds nothing and reads nothing out of bounds.
TEST(CollisionModelPrototypeFile, MalformedFilesAreRefused)
{
    auto prototype = MakeRichPrototype();
    std::vector<uint8_t> good;
    prototype->SaveToMemory(&good);
    twLogCapture log;
    // Every truncation short of the trailer (which the reader does not need).
    for (size_t cut = 0; cut + 4 < good.size(); cut += (cut < 400 ? 1 : 97))
    {
        // Copying the prefix, rather than passing a shorter length for the full buffer, means a
        // read beyond the cut leaves the allocation instead of finding valid data.
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_EQ(phyCollisionModelPrototype::LoadFromMemory(part.data(), part.size(), "cut"), nullptr) << cut;
    }
    EXPECT_NE(log.Text().find("bad collision file"), std::string::npos);

    // The bytes are taken by value, so each case damages its own copy of the good file. Words are
    // written big-endian to match the file's flag of 1.
    auto withWord = [&](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
        return bytes;
    };
    auto worked = MakeWorkedExample();
    std::vector<uint8_t> w;
    worked->SaveToMemory(&w);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    // Each value breaks one rule. With two nodes, child 2 is the first index out of range; with no
    // meshes, even mesh 0 is. Parent 1 for hull is in range but names hull itself, while root is
    // the node that lists it.
    const Case cases[] = {
        {"huge node count", withWord(w, 1, 0x7FFFFFFF), "counts need more bytes"},
        {"mesh count without meshes", withWord(w, 5, 1), "ends early"},
        {"parent out of range", withWord(w, 113, 7), "parent index is out of range"},
        {"mesh index out of range", withWord(w, 185, 0), "mesh index is out of range"},
        {"child out of range", withWord(w, 101, 2), "child index is out of range"},
        {"node 0 listed as its own child", withWord(w, 101, 0), "listed as a child"},
        {"wrong parent", withWord(w, 113, 1), "parent index does not match"},
        {"name past the end", withWord(w, 9, 0x10000), "longer than a name can be"},
        {"box count past the end", withWord(w, 189, 1000), "more hit boxes"},
        {"child count past the end", withWord(w, 97, 0x40000000), "more children"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is emptied first so that the message found below belongs to this case. Checking
        // its text matters because another check could also return null.
        log.Take();
        EXPECT_EQ(phyCollisionModelPrototype::LoadFromMemory(c.bytes.data(), c.bytes.size(), "bad"), nullptr);
        EXPECT_NE(log.Text().find(c.fault), std::string::npos) << log.Text();
    }
}

// Nodes 1 and 2 list each other: every node is listed once and names its lister as parent, but
// node 0 reaches neither.
TEST(CollisionModelPrototypeFile, CyclesAwayFromTheRootAreRefused)
{
    std::vector<uint8_t> file = {1};
    BE32(file, 3);
    BE32(file, 0);
    // Each parent matches the node that lists it, so checks made one node at a time pass. What
    // gives the file away is that a walk from node 0 reaches one node out of three.
    const int32_t parents[3] = {-1, 2, 1};
    const int32_t children[3] = {-1, 2, 1};
    for (int i = 0; i < 3; ++i)
    {
        BE32(file, 0);  // empty name
        BE32(file, uint32_t(parents[i]));
        BEMatrixIdentity(file);
        BE32(file, 0);
        BE32(file, 0xFFFFFFFFu);
        BE32(file, 0);  // no boxes
        if (children[i] < 0)
            BE32(file, 0);
        else
        {
            BE32(file, 1);
            BE32(file, uint32_t(children[i]));
        }
    }
    BE32(file, 0);
    twLogCapture log;
    EXPECT_EQ(phyCollisionModelPrototype::LoadFromMemory(file.data(), file.size(), "cycle"), nullptr);
    EXPECT_NE(log.Text().find("do not form one tree"), std::string::npos) << log.Text();
}

// Quad-tree faults inside a mesh record: triangle indices, vertex indices, depth.
TEST(CollisionModelPrototypeFile, MalformedMeshesAreRefused)
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    auto* root = new phyCollisionModelNode;
    root->mesh = MakeGridMesh(1);  // two triangles, a single leaf
    prototype->root = root;
    prototype->Prepare();
    std::vector<uint8_t> good;
    prototype->SaveToMemory(&good);
    // Layout: 9 header, node 88 bytes (empty name), mesh at 97: 36 bytes of vectors, V at 133.
    const size_t vertexCountAt = 97 + 36;
    const size_t trianglesAt = vertexCountAt + 4 + 4 * 12 + 4;
    const size_t quadAt = trianglesAt + 2 * 6;
    // A leaf is a count, its triangle indices, a 24-byte box, a depth word and four child bytes,
    // and the trailer ends the file at 249. If the layout changes, this stops the test before it
    // patches the wrong bytes.
    ASSERT_EQ(good.size(), quadAt + 4 + 2 * 4 + 24 + 4 + 4 + 4);
    twLogCapture log;
    struct Case
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    // With 4 vertices and 2 triangles, vertex 9 and triangle 2 do not exist. The root's depth must
    // be 0. A child byte of 0 means a child record follows, but just 7 bytes remain.
    const Case cases[] = {
        {"vertex index", trianglesAt, {0, 9}, "names a vertex"},
        {"triangle index", quadAt + 4, {0, 0, 0, 2}, "names a triangle"},
        {"depth", quadAt + 12 + 24, {0, 0, 0, 1}, "depth does not match"},
        {"child past the end", quadAt + 12 + 28, {0}, "past the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
        log.Take();
        EXPECT_EQ(phyCollisionModelPrototype::LoadFromMemory(bytes.data(), bytes.size(), "mesh"), nullptr);
        EXPECT_NE(log.Text().find(c.fault), std::string::npos) << log.Text();
    }
    // A chain of quad-tree nodes nine deep: each node's child 0 present, the others absent.
    std::vector<uint8_t> deep(good.begin(), good.begin() + quadAt);
    for (uint32_t depth = 0; depth <= 9; ++depth)
    {
        BE32(deep, 0);
        for (int i = 0; i < 6; ++i)
            BE32(deep, 0);
        BE32(deep, depth);
        // A child's record sits directly behind its byte in the parent, so each level writes its
        // first child byte and nests. The node at depth 9 marks all four children absent.
        deep.push_back(depth == 9 ? 1 : 0);
        if (depth == 9)
            deep.insert(deep.end(), {1, 1, 1});
    }
    // On the way back out, each of the nine ancestors still owes the bytes for its other three
    // children. Depth words are correct throughout, so it is the nesting limit that has to refuse
    // the file.
    for (int level = 0; level < 9; ++level)
        deep.insert(deep.end(), {1, 1, 1});
    BE32(deep, 0);
    log.Take();
    EXPECT_EQ(phyCollisionModelPrototype::LoadFromMemory(deep.data(), deep.size(), "deep"), nullptr);
    EXPECT_NE(log.Text().find("nested too deep"), std::string::npos);
}

TEST(CollisionModelPrototypeFile, FilesThroughTheFileTable)
{
    twScopedTempDir dir;
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_None;
    // The file system has to be running before the first Save or Load and is shut down after the
    // last.
    fiSystem_Startup(&options);
    const std::string path = dir.Path() + "/model.col";
    auto prototype = MakeRichPrototype();
    ASSERT_TRUE(prototype->Save(path.c_str()));
    std::unique_ptr<phyCollisionModelPrototype> loaded(phyCollisionModelPrototype::Load(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->nodes.size(), 4u);
    twLogCapture log;
    EXPECT_EQ(phyCollisionModelPrototype::Load((dir.Path() + "/missing.col").c_str()), nullptr);
    EXPECT_EQ(log.Text().find("phyCollisionModelPrototype"), std::string::npos);  // nothing of its own
    // Save does not create folders, so a path through missing ones must return false and log the
    // failure to open.
    EXPECT_FALSE(prototype->Save((dir.Path() + "/no/such/folder/model.col").c_str()));
    EXPECT_NE(log.Text().find("cannot open"), std::string::npos);
    fiSystem_Shutdown();
}

TEST(CollisionModelPrototype, InstancesOutliveTheirPrototype)
{
    auto prototype = MakeRichPrototype();
    phyCollisionModelInstance* first = prototype->CreateInstance();
    phyCollisionModelInstance* second = prototype->CreateInstance();
    EXPECT_EQ(prototype->instanceCount, 2);
    ASSERT_NE(first->root, nullptr);
    EXPECT_NE(first->root, prototype->root);
    // An instance has nodes of its own but shares the meshes with the prototype.
    EXPECT_EQ(first->root->children[0]->mesh, prototype->root->children[0]->mesh);
    // The candidate list has room for 128 entries, as many as the largest mesh has triangles.
    EXPECT_EQ(first->candidates.capacity, 128u);
    prototype->ReleaseInstance(second);
    EXPECT_EQ(prototype->instanceCount, 1);
    twLogCapture log;
    // One instance is still counted, so destroying the prototype logs a complaint. The boxes and
    // shared meshes that instance uses must survive until it is deleted at the end.
    prototype.reset();
    EXPECT_NE(log.Text().find("THIS IS BAD - Deleting prototype with models still referencing it"), std::string::npos);
    // What the instance points into is still there (the sanitizer build checks the reads).
    EXPECT_STREQ(first->root->children[0]->boxes[0]->name.c_str(), "box_a");
    EXPECT_EQ(first->nodes[1]->mesh->triangles.size(), 128u);
    delete first;
}
}  // namespace
