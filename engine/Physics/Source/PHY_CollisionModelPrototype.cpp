/*
 * Builds, checks, scales, saves and loads the shared template of a collision model: a tree of
 * nodes that point to meshes and hit boxes. The nodes own their children, while the geometry
 * object owns the meshes and boxes through its groups and its list of free boxes. Loading first
 * parses the bytes into temporary records, then checks the links between them, and only then
 * builds the real tree. After a change to the tree, Prepare must run again, because the flat node
 * list, the groups, the largest triangle count and the bounds are derived from it. Instances share
 * the geometry and receive their own copy of the node tree.
 */
#include "PHY_CollisionModelPrototype.h"

#include "PHY_CollisionMesh.h"
#include "SF_FileFunctionTable.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>

namespace
{
// Both hooks are optional and null means none. LoadFromMemory calls the first with a finished
// prototype, and the destructor calls the second before anything is torn down.
phyPrototypeRegisterHook s_registerHook = nullptr;
phyPrototypeForgetHook s_forgetHook = nullptr;

void Extend(maAlignedBox* box, const maMatrix4x4& m, const maVector3D& p)
{
    maVector3D q;
    maMatrix4x4_TransformPoint(&q, m, p);
    maBoundingBox_AddPoint(box, q);
}

// The centre is computed before either corner is overwritten, since both corners need it. With min
// 0, max 2 and s 3 the centre is 1 and the result runs from -2 to 4.
void ScaleAboutCentre(maVector3D* min, maVector3D* max, float s)
{
    const maVector3D c((min->x + max->x) * 0.5f, (min->y + max->y) * 0.5f, (min->z + max->z) * 0.5f);
    *min = maVector3D(c.x + (min->x - c.x) * s, c.y + (min->y - c.y) * s, c.z + (min->z - c.z) * s);
    *max = maVector3D(c.x + (max->x - c.x) * s, c.y + (max->y - c.y) * s, c.z + (max->z - c.z) * s);
}

// Pre-order over the tree with an explicit stack of the path from the root.
template <typename Visit>
void PreOrder(phyCollisionModelNode* root, Visit visit)
{
    if (root == nullptr)
        return;
    std::vector<std::pair<phyCollisionModelNode*, size_t>> path;  // node, next child to take
    visit(root);
    path.push_back({root, 0});
    while (!path.empty())
    {
        // These are references into the vector, so they are dead after the push_back below. The
        // child index is advanced and the child copied out before that happens.
        auto& [node, next] = path.back();
        if (next < node->children.size())
        {
            phyCollisionModelNode* child = node->children[next++];
            visit(child);
            path.push_back({child, 0});
        }
        else
            path.pop_back();
    }
}
}  // namespace

void phyCollisionModelPrototype_SetRegisterHook(phyPrototypeRegisterHook hook) { s_registerHook = hook; }
void phyCollisionModelPrototype_SetForgetHook(phyPrototypeForgetHook hook) { s_forgetHook = hook; }

// ---------------------------------------------------------------------------
// Nodes

phyCollisionModelNode::~phyCollisionModelNode()
{
    // Only the children are deleted. Meshes and boxes are shared with clones and belong to the
    // geometry.
    for (phyCollisionModelNode* child : children)
        delete child;
}

// Copies the subtree recursively. Names, transforms and flags are duplicated, but the mesh and box
// pointers are shared, so a clone is valid only while the geometry lives.
phyCollisionModelNode* phyCollisionModelNode::Clone(const phyCollisionModelNode* node, phyCollisionModelNode* newParent)
{
    phyCollisionModelNode* copy = new phyCollisionModelNode;
    copy->name = node->name;
    copy->transform = node->transform;
    copy->flags = node->flags;
    copy->mesh = node->mesh;
    copy->boxes = node->boxes;
    copy->parent = newParent;
    copy->children.reserve(node->children.size());
    for (const phyCollisionModelNode* child : node->children)
        copy->children.push_back(Clone(child, copy));
    return copy;
}

maMatrix4x4 phyCollisionModelNode::GetWorldTransform() const
{
    maMatrix4x4 world = transform;
    // Walks from the node to the root, applying each parent after what has been gathered so far: a
    // node at x 1 under a parent at x 10 ends at x 11. The multiply gets the same matrix as input
    // and output.
    for (const phyCollisionModelNode* up = parent; up != nullptr; up = up->parent)
        maMatrix4x4_Multiply(&world, up->transform, world);
    return world;
}

void phyCollisionModelNode::SetLocalTransform(const maMatrix4x4& matrix)
{
    transform = matrix;
    // The flag records that a transform was given. Mesh collision uses the full matrix only when
    // this node and all its ancestors carry it.
    flags |= Flag_LocalTransformSet;
}

// Sets both directions of the link. The parent now owns the child and deletes it, so a child must
// not be added under two parents.
void phyCollisionModelNode::AddChild(phyCollisionModelNode* child)
{
    child->parent = this;
    children.push_back(child);
}

// Each box has to be in exactly one place, either the free list or one group, and each mesh in one
// group, or it would be deleted twice.
phyCollisionModelGeometry::~phyCollisionModelGeometry()
{
    delete root;
    for (phyHitBox* box : freeBoxes)
        delete box;
    for (phyMeshBoxGroup* group : meshGroups)
    {
        delete group->mesh;
        for (phyHitBox* box : group->boxes)
            delete box;
        delete group;
    }
}

// ---------------------------------------------------------------------------
// Prototype

phyCollisionModelPrototype::phyCollisionModelPrototype()
    : m_geometry(std::make_shared<phyCollisionModelGeometry>()),
      root(m_geometry->root),
      meshGroups(m_geometry->meshGroups),
      freeBoxes(m_geometry->freeBoxes)
{
}

phyCollisionModelPrototype::~phyCollisionModelPrototype()
{
    // The hook runs while the members are still intact, so it can still look at the prototype.
    if (s_forgetHook != nullptr)
        s_forgetHook(this);
    // Instances point into the geometry: it goes with the last of them.
    if (instanceCount > 0)
        crLog_Info("THIS IS BAD - Deleting prototype with models still referencing it, what are you doing!?!\n");
}

phyCollisionModelInstance* phyCollisionModelPrototype::CreateInstance()
{
    phyCollisionModelInstance* instance = new phyCollisionModelInstance;
    if (root != nullptr)
        instance->root = phyCollisionModelNode::Clone(root, nullptr);
    instance->nodes = nodes;
    instance->bounds = bounds;
    instance->scale = scale;
    // A candidate list holds no repeats, so the triangle count of the largest mesh is enough room
    // for a walk over any one of them.
    if (largestTriangleCount > 0)
        instance->candidates.Allocate(uint32_t(largestTriangleCount));
    // The shared pointer keeps meshes and boxes alive for the instance even if the prototype goes
    // first.
    instance->geometry = m_geometry;
    ++instanceCount;
    return instance;
}

// Pairs with CreateInstance: the count falls by one per call, and the destructor relies on it for
// its warning.
void phyCollisionModelPrototype::ReleaseInstance(phyCollisionModelInstance* instance)
{
    delete instance;
    --instanceCount;
}

// Appends in pre-order, parents ahead of their children, and skips nodes already in the list. The
// caller's existing entries are kept.
void phyCollisionModelPrototype::CollectNodes(std::vector<phyCollisionModelNode*>& list) const
{
    PreOrder(root, [&](phyCollisionModelNode* node) {
        if (std::find(list.begin(), list.end(), node) == list.end())
            list.push_back(node);
    });
}

// Several nodes may point to one mesh; it is listed once, at the place of the first node that uses
// it.
void phyCollisionModelPrototype::CollectMeshes(std::vector<phyCollisionMesh*>& list) const
{
    PreOrder(root, [&](phyCollisionModelNode* node) {
        if (node->mesh != nullptr && std::find(list.begin(), list.end(), node->mesh) == list.end())
            list.push_back(node->mesh);
    });
}

// Fills two parallel lists: entry i of the node list is the owner of box i, so a node with three
// boxes appears three times.
void phyCollisionModelPrototype::CollectBoxes(std::vector<phyHitBox*>& boxList,
                                              std::vector<phyCollisionModelNode*>& nodeList) const
{
    for (phyCollisionModelNode* node : nodes)
        for (phyHitBox* box : node->boxes)
        {
            boxList.push_back(box);
            nodeList.push_back(node);
        }
}

int32_t phyCollisionModelPrototype::GetBoxCount() const
{
    int32_t count = 0;
    for (const phyCollisionModelNode* node : nodes)
        count += static_cast<int32_t>(node->boxes.size());
    return count;
}

// Matches on part of a name and returns the first match in node order. On failure the node output
// is left untouched.
phyHitBox* phyCollisionModelPrototype::FindBox(const crString& text, phyCollisionModelNode** node) const
{
    for (phyCollisionModelNode* candidate : nodes)
        for (phyHitBox* box : candidate->boxes)
            if (box->name.Contains(text))
            {
                if (node != nullptr)
                    *node = candidate;
                return box;
            }
    return nullptr;
}

// Checks that node transforms look like plain rotations, within a tolerance, so that scaled or
// skewed axes are reported.
bool phyCollisionModelPrototype::Validate() const
{
    bool valid = true;
    PreOrder(root, [&](phyCollisionModelNode* node) {
        // The walk cannot be stopped from inside a visit, so the remaining nodes are passed over
        // quickly.
        if (!valid)
            return;
        const maMatrix4x4& m = node->transform;
        for (int row = 0; row < 3; ++row)
            if (std::abs(maVector3D::LengthSquared(maMatrix4x4_GetAxis(m, row)) - 1.0f) > 0.01f)
                valid = false;
        const maVector3D z = maMatrix4x4_GetAxis(m, 2);
        if (std::abs(maVector3D::Dot(z, maMatrix4x4_GetAxis(m, 0))) > 0.01f ||
            std::abs(maVector3D::Dot(z, maMatrix4x4_GetAxis(m, 1))) > 0.01f)
            valid = false;
    });
    return valid;
}

// Rebuilds everything derived from the tree. The node list comes first, because the box loop and
// the bounds both run over it.
void phyCollisionModelPrototype::Prepare()
{
    nodes.clear();
    CollectNodes(nodes);
    for (phyMeshBoxGroup* group : meshGroups)
        delete group;  // the meshes and boxes stay: the tree names them
    meshGroups.clear();
    freeBoxes.clear();
    std::vector<phyCollisionMesh*> meshes;
    CollectMeshes(meshes);
    largestTriangleCount = 0;
    // One group per distinct mesh; the largest triangle count later sizes the candidate list of
    // each new instance.
    for (phyCollisionMesh* mesh : meshes)
    {
        largestTriangleCount = std::max(largestTriangleCount, static_cast<int32_t>(mesh->triangles.size()));
        phyMeshBoxGroup* group = new phyMeshBoxGroup;
        group->mesh = mesh;
        meshGroups.push_back(group);
    }
    for (phyCollisionModelNode* node : nodes)
        for (phyHitBox* box : node->boxes)
        {
            if (node->mesh == nullptr)
            {
                freeBoxes.push_back(box);
                continue;
            }
            // Nodes that share a mesh share its group, so the boxes of all of them gather there.
            // Meshes are distinct across groups, so a box lands in one group only.
            for (phyMeshBoxGroup* group : meshGroups)
                if (group->mesh == node->mesh)
                    group->boxes.push_back(box);
        }
    ComputeBounds();
}

void phyCollisionModelPrototype::ComputeBounds()
{
    // Starting from the empty box lets the first point define the bounds. A model without meshes
    // or boxes keeps the empty box.
    bounds = maAlignedBox_Empty;
    for (const phyCollisionModelNode* node : nodes)
    {
        const maMatrix4x4 w = node->GetWorldTransform();
        if (node->mesh != nullptr)
        {
            Extend(&bounds, w, node->mesh->bounds.min);
            Extend(&bounds, w, node->mesh->bounds.max);
        }
        for (const phyHitBox* box : node->boxes)
        {
            maMatrix4x4 b;
            maMatrix4x4_Multiply(&b, w, box->transform);
            Extend(&bounds, b, box->localMin);
            Extend(&bounds, b, box->localMax);
        }
    }
}

// Hit boxes are rescaled in place, and clones see this because they share them. Node transforms
// and meshes stay as they are; only their share of the bounds is scaled.
void phyCollisionModelPrototype::SetScale(float s)
{
    scale = s;
    bounds = maAlignedBox_Empty;
    for (const phyCollisionModelNode* node : nodes)
    {
        maMatrix4x4 w = node->GetWorldTransform();
        // Works on a local copy of the world matrix, whose fourth row is the translation: a node
        // at x 2 with s 3 counts as x 6.
        w.m[3][0] *= s;
        w.m[3][1] *= s;
        w.m[3][2] *= s;
        if (node->mesh != nullptr)
        {
            maVector3D min = node->mesh->bounds.min, max = node->mesh->bounds.max;
            ScaleAboutCentre(&min, &max, s);
            Extend(&bounds, w, min);
            Extend(&bounds, w, max);
        }
        for (phyHitBox* box : node->boxes)
        {
            // The extents grow about the box's own centre and the offset to the node grows
            // separately, so both size and spacing follow the factor.
            ScaleAboutCentre(&box->localMin, &box->localMax, s);
            box->transform.m[3][0] *= s;
            box->transform.m[3][1] *= s;
            box->transform.m[3][2] *= s;
            box->transform.m[3][3] = 1.0f;
            maMatrix4x4 b;
            maMatrix4x4_Multiply(&b, w, box->transform);
            Extend(&bounds, b, box->localMin);
            Extend(&bounds, b, box->localMax);
        }
    }
}

// ---------------------------------------------------------------------------
// The file: a byte-order flag, then big-endian (flag 1) or little-endian (flag 0) values.

namespace
{
// Appends values to a byte vector, high byte first, which is why SaveToMemory puts a 1 in the
// leading flag. Its layout must stay in step with Reader.
class Writer
{
public:
    explicit Writer(std::vector<uint8_t>* out) : m_out(out) {}
    void U8(uint8_t v) { m_out->push_back(v); }
    void U32(uint32_t v)
    {
        // The value 0x01020304 goes out as 01, 02, 03, 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_out->push_back(uint8_t(v >> shift));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v)
    {
        m_out->push_back(uint8_t(v >> 8));
        m_out->push_back(uint8_t(v));
    }
    void F32(float v)
    {
        uint32_t bits;
        // Copies the bit pattern, so a float comes back exactly as it was stored.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec(const maVector3D& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Matrix(const maMatrix4x4& m)
    {
        for (const auto& row : m.m)
            for (float v : row)
                F32(v);
    }
    void Text(const crString& text)
    {
        // The length goes in front and no terminator follows.
        U32(text.size());
        m_out->insert(m_out->end(), text.c_str(), text.c_str() + text.size());
    }

private:
    std::vector<uint8_t>* m_out;
};

// Writes a node and then its subtree, depth first. ReadQuadNode takes the fields in the same
// order.
void WriteQuadNode(Writer& w, const phyQuadTreeNode* node)
{
    w.U32(static_cast<uint32_t>(node->triangles.size()));
    for (uint32_t index : node->triangles)
        w.U32(index);
    w.Vec(node->box.min);
    w.Vec(node->box.max);
    w.U32(static_cast<uint32_t>(node->depth));
    for (const phyQuadTreeNode* child : node->children)
    {
        // The byte means absent: 1 for no child, 0 for a child record that follows at once.
        w.U8(child == nullptr ? 1 : 0);
        if (child != nullptr)
            WriteQuadNode(w, child);
    }
}

template <typename T>
int32_t IndexIn(const std::vector<T*>& list, const T* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}
}  // namespace

void phyCollisionModelPrototype::SaveToMemory(std::vector<uint8_t>* out) const
{
    std::vector<phyCollisionModelNode*> list;
    std::vector<phyCollisionMesh*> meshes;
    // The position in these lists is the index written to the file. Pre-order puts the root at 0,
    // as the loader demands.
    CollectNodes(list);
    CollectMeshes(meshes);
    out->clear();
    Writer w(out);
    w.U8(1);
    w.U32(static_cast<uint32_t>(list.size()));
    w.U32(static_cast<uint32_t>(meshes.size()));
    // Boxes are numbered across the whole file and not per node: two boxes in the first node and
    // one in the second get 0, 1 and 2.
    int32_t boxIndex = 0;
    for (const phyCollisionModelNode* node : list)
    {
        w.Text(node->name);
        w.I32(IndexIn(list, node->parent));
        w.Matrix(node->transform);
        w.U32(node->flags);
        w.I32(node->mesh != nullptr ? IndexIn(meshes, node->mesh) : -1);
        w.U32(static_cast<uint32_t>(node->boxes.size()));
        for (const phyHitBox* box : node->boxes)
        {
            w.Vec(box->localMin);
            w.Vec(box->localMax);
            w.Matrix(box->transform);
            w.Text(box->name);
            w.I32(boxIndex++);
            w.U32(box->queryKey);
        }
        w.U32(static_cast<uint32_t>(node->children.size()));
        for (const phyCollisionModelNode* child : node->children)
            w.I32(IndexIn(list, child));
    }
    for (const phyCollisionMesh* mesh : meshes)
    {
        w.Vec(mesh->gridStep);
        w.Vec(mesh->bounds.min);
        w.Vec(mesh->bounds.max);
        w.U32(static_cast<uint32_t>(mesh->vertices.size()));
        for (const phyMeshVertex& v : mesh->vertices)
            w.Vec(maVector3D(v.x, v.y, v.z));
        w.U32(static_cast<uint32_t>(mesh->triangles.size()));
        for (const phyMeshTriangle& t : mesh->triangles)
            for (uint16_t index : t.index)
                w.U16(index);
        if (mesh->root != nullptr)
            WriteQuadNode(w, mesh->root);
        else
        {
            // The format has a root record for every mesh, so a mesh without a tree gets a bare
            // node with no triangles and no children. Loading it yields a real root node.
            phyQuadTreeNode empty;
            empty.box = mesh->bounds;
            WriteQuadNode(w, &empty);
        }
    }
    w.U32(0);  // the serialiser's pointer table: no entries
}

bool phyCollisionModelPrototype::Save(const char* path) const
{
    std::vector<uint8_t> bytes;
    SaveToMemory(&bytes);
    sfFile* file = sfFile_Open(path, "wb");
    if (file == nullptr)
    {
        crLog_Error("phyCollisionModelPrototype::Save(%s) - cannot open the file for writing\n", path);
        return false;
    }
    const size_t written = sfFile_Write(bytes.data(), 1, bytes.size(), file);
    // The file is closed before the result is judged, so a close that fails counts as a failed
    // save even if all bytes were accepted.
    const bool closed = sfFile_Close(file) == 0;
    if (written != bytes.size() || !closed)
    {
        crLog_Error("phyCollisionModelPrototype::Save(%s) - wrote %zu of %zu bytes\n", path, written, bytes.size());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading

namespace
{
// Bounds-checked reader: the first fault stops everything and is kept for the error report.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_fault != nullptr; }
    const char* Fault() const { return m_fault; }
    size_t Offset() const { return m_position; }
    size_t Left() const { return m_size - m_position; }
    void Fail(const char* fault)
    {
        // Later faults are mostly consequences of the first, so only the first is kept.
        if (m_fault == nullptr)
            m_fault = fault;
    }
    // True selects high byte first. It must be set right after the flag byte, before any wider
    // value is read.
    void SetSwap(bool bigEndian) { m_bigEndian = bigEndian; }

    // True when count records of at least recordBytes each can still follow.
    bool Room(uint64_t count, uint64_t recordBytes, const char* fault)
    {
        if (Failed())
            return false;
        // Counts come from 32-bit fields and the product is formed in 64 bits, so it cannot wrap.
        // With 1000 bytes left, 11 records of 88 bytes fit (968) and 12 do not (1056).
        if (count * recordBytes > Left() || count > Left())
        {
            Fail(fault);
            return false;
        }
        return true;
    }

    uint8_t U8()
    {
        if (!Take(1))
            return 0;
        // Take has already moved the position, so the byte just consumed lies behind it.
        return m_data[m_position - 1];
    }
    uint32_t U32()
    {
        if (!Take(4))
            return 0;
        const uint8_t* p = m_data + m_position - 4;
        return m_bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                           : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    uint16_t U16()
    {
        if (!Take(2))
            return 0;
        const uint8_t* p = m_data + m_position - 2;
        return m_bigEndian ? uint16_t((p[0] << 8) | p[1]) : uint16_t((p[1] << 8) | p[0]);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    maVector3D Vec()
    {
        // Separate declarations fix the reading order; as constructor arguments the three calls
        // could run in any order.
        const float x = F32(), y = F32(), z = F32();
        return maVector3D(x, y, z);
    }
    maMatrix4x4 Matrix()
    {
        maMatrix4x4 m;
        for (auto& row : m.m)
            for (float& v : row)
                v = F32();
        return m;
    }
    crString Text()
    {
        const uint32_t length = U32();
        if (length > crString::kMaxCharacters)
        {
            Fail("a name is longer than a name can be");
            return crString();
        }
        // Also returns an empty name when an earlier read failed, since Room refuses everything
        // after a fault.
        if (!Room(length, 1, "a name runs past the end of the file"))
            return crString();
        const char* first = reinterpret_cast<const char*>(m_data + m_position);
        m_position += length;
        return crString(first, first + length);
    }

private:
    bool Take(size_t bytes)
    {
        if (Failed())
            return false;
        if (Left() < bytes)
        {
            Fail("the file ends early");
            return false;
        }
        m_position += bytes;
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_bigEndian = true;
    const char* m_fault = nullptr;
};

// Name length 4, parent 4, matrix 64, flags 4, mesh index 4 and two counts of 4 make 88. These
// minimums must change together with the format, or valid files are refused.
constexpr uint64_t kMinNodeBytes = 88;       // empty name, no boxes, no children
// Two corners 24, matrix 64, name length 4, id 4 and key 4 make 100.
constexpr uint64_t kMinBoxBytes = 100;       // empty name
// Grid step and bounds take 36 and the two counts 8, which makes 44; the root node adds 36.
constexpr uint64_t kMinMeshBytes = 44 + 36;  // no vertices or triangles, a bare root node
// Triangle count 4, box 24, depth 4 and four child bytes.
constexpr uint64_t kMinQuadNodeBytes = 36;

// Holds links as plain indices until they are checked; -1 means no parent or no mesh. The boxes
// are owned here, so a rejected file frees them.
struct ParsedNode
{
    crString name;
    int32_t parent = -1;
    maMatrix4x4 transform = maMatrix4x4_Identity;
    uint32_t flags = 0;
    int32_t mesh = -1;
    std::vector<std::unique_ptr<phyHitBox>> boxes;
    std::vector<int32_t> children;
};

phyQuadTreeNode* ReadQuadNode(Reader& r, uint32_t triangleCount, int32_t depth)
{
    // Bounds the recursion, since the nesting is dictated by the file.
    if (depth > phyCollisionModelPrototype::MaxFileQuadTreeDepth)
    {
        r.Fail("a mesh's quad tree is nested too deep");
        return nullptr;
    }
    std::unique_ptr<phyQuadTreeNode> node(new phyQuadTreeNode);
    const uint32_t count = r.U32();
    // The count is checked before the resize, so a false count cannot trigger a huge allocation.
    if (!r.Room(count, 4, "a quad-tree node lists more triangles than the file holds"))
        return nullptr;
    node->triangles.resize(count);
    for (uint32_t& index : node->triangles)
    {
        index = r.U32();
        if (index >= triangleCount)
            r.Fail("a quad-tree node names a triangle the mesh does not have");
    }
    node->box.min = r.Vec();
    node->box.max = r.Vec();
    const uint32_t storedDepth = r.U32();
    // The depth is known from the recursion, so the stored value serves only as a consistency
    // check.
    if (!r.Failed() && storedDepth != static_cast<uint32_t>(depth))
        r.Fail("a quad-tree node's depth does not match its place in the tree");
    node->depth = depth;
    for (phyQuadTreeNode*& child : node->children)
    {
        const uint8_t absent = r.U8();
        if (r.Failed())
            return nullptr;
        if (absent == 0)
        {
            if (!r.Room(1, kMinQuadNodeBytes, "a quad-tree child runs past the end of the file"))
                return nullptr;
            child = ReadQuadNode(r, triangleCount, depth + 1);
            if (child == nullptr)
                return nullptr;
        }
    }
    // Ownership passes to the caller only if nothing failed; on every earlier return the
    // unique_ptr frees the node.
    return r.Failed() ? nullptr : node.release();
}

phyCollisionMesh* ReadMesh(Reader& r)
{
    std::unique_ptr<phyCollisionMesh> mesh(new phyCollisionMesh);
    mesh->gridStep = r.Vec();
    mesh->bounds.min = r.Vec();
    mesh->bounds.max = r.Vec();
    const uint32_t vertexCount = r.U32();
    if (!r.Room(vertexCount, 12, "a mesh has more vertices than the file holds"))
        return nullptr;
    mesh->vertices.resize(vertexCount);
    for (phyMeshVertex& v : mesh->vertices)
    {
        const maVector3D p = r.Vec();
        v = {p.x, p.y, p.z};
    }
    const uint32_t triangleCount = r.U32();
    if (!r.Room(triangleCount, 6, "a mesh has more triangles than the file holds"))
        return nullptr;
    mesh->triangles.resize(triangleCount);
    for (phyMeshTriangle& t : mesh->triangles)
        for (uint16_t& index : t.index)
        {
            index = r.U16();
            // Every index is checked here, against a vertex count already known, so later code can
            // index the vertices without testing.
            if (index >= vertexCount)
                r.Fail("a triangle names a vertex the mesh does not have");
        }
    if (r.Failed())
        return nullptr;
    mesh->root = ReadQuadNode(r, triangleCount, 0);
    if (mesh->root == nullptr)
        return nullptr;
    // The file holds no parent pointers and ReadQuadNode leaves them null, so this runs once the
    // whole tree is in place.
    mesh->LinkParents();
    return mesh.release();
}

// The child lists must make one tree from node 0 in which every node occurs once, each child
// naming its lister as parent.
const char* CheckTree(const ParsedNode* parsed, size_t n)
{
    if (n == 0)
        return nullptr;
    if (parsed[0].parent != -1)
        return "node 0 has a parent";
    // Records which node lists each child, with -1 for not listed yet. Child indices were checked
    // against the upper limit during parsing, so they can index this directly.
    std::vector<int32_t> listedBy(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (int32_t child : parsed[i].children)
        {
            if (child < 0)
                continue;
            if (child == 0 || listedBy[child] != -1)
                return "a node is listed as a child more than once, or node 0 is listed as a child";
            listedBy[child] = static_cast<int32_t>(i);
        }
    // Starts at 1 because node 0 is the root and is listed by nobody.
    for (size_t i = 1; i < n; ++i)
        if (listedBy[i] == -1 || parsed[i].parent != listedBy[i])
            return "a node's parent index does not match the node that lists it";
    // Every node reached from node 0 (no cycles apart from the root).
    std::vector<int32_t> stack = {0};
    size_t reached = 0;
    std::vector<bool> seen(n, false);
    while (!stack.empty())
    {
        const int32_t i = stack.back();
        stack.pop_back();
        if (seen[i])
            return "the nodes do not form one tree";
        seen[i] = true;
        ++reached;
        for (int32_t child : parsed[i].children)
            if (child >= 0)
                stack.push_back(child);
    }
    // Catches closed loops apart from the root: if nodes 1 and 2 list each other, their parents
    // match, but only node 0 is reached out of 3.
    return reached == n ? nullptr : "the nodes do not form one tree from node 0";
}
}  // namespace

phyCollisionModelPrototype* phyCollisionModelPrototype::LoadFromMemory(const void* data, size_t size, const char* name)
{
    Reader r(static_cast<const uint8_t*>(data), size);
    r.SetSwap(r.U8() != 0);
    const uint32_t nodeCount = r.U32();
    const uint32_t meshCount = r.U32();
    // Rejects impossible counts before the array below is allocated. The constants are 64-bit, so
    // the products do not wrap.
    if (!r.Failed() && (nodeCount * kMinNodeBytes + meshCount * kMinMeshBytes > r.Left()))
        r.Fail("the node and mesh counts need more bytes than the file holds");

    // (An array: the records are built in place and never move.)
    std::unique_ptr<ParsedNode[]> parsed(r.Failed() ? nullptr : new ParsedNode[nodeCount]);
    for (uint32_t i = 0; i < nodeCount && !r.Failed(); ++i)
    {
        ParsedNode& node = parsed[i];
        node.name = r.Text();
        node.parent = r.I32();
        node.transform = r.Matrix();
        node.flags = r.U32();
        node.mesh = r.I32();
        if (node.parent < -1 || node.parent >= static_cast<int32_t>(nodeCount))
            r.Fail("a node's parent index is out of range");
        if (node.mesh < -1 || node.mesh >= static_cast<int32_t>(meshCount))
            r.Fail("a node's mesh index is out of range");
        const uint32_t boxCount = r.U32();
        if (!r.Room(boxCount, kMinBoxBytes, "a node has more hit boxes than the file holds"))
            break;
        for (uint32_t b = 0; b < boxCount && !r.Failed(); ++b)
        {
            std::unique_ptr<phyHitBox> box(new phyHitBox);
            box->localMin = r.Vec();
            box->localMax = r.Vec();
            box->transform = r.Matrix();
            box->name = r.Text();
            // Read in file order even though the links are still unchecked; from here on every
            // record must consume exactly what the writer produced.
            box->m_id = r.I32();
            box->queryKey = r.U32();
            node.boxes.push_back(std::move(box));
        }
        const uint32_t childCount = r.U32();
        if (!r.Room(childCount, 4, "a node has more children than the file holds"))
            break;
        node.children.resize(childCount);
        for (int32_t& child : node.children)
        {
            child = r.I32();
            if (child >= static_cast<int32_t>(nodeCount))
                r.Fail("a child index is out of range");
        }
    }
    std::vector<std::unique_ptr<phyCollisionMesh>> meshes;
    for (uint32_t m = 0; m < meshCount && !r.Failed(); ++m)
    {
        phyCollisionMesh* mesh = ReadMesh(r);
        if (mesh == nullptr)
        {
            // Has no effect if ReadMesh already recorded a more precise fault.
            r.Fail("a mesh record is malformed");
            break;
        }
        meshes.emplace_back(mesh);
    }
    // CheckTree relies on the range checks above, so it runs only when parsing succeeded.
    if (!r.Failed())
        if (const char* fault = CheckTree(parsed.get(), nodeCount))
            r.Fail(fault);
    if (r.Failed())
    {
        crLog_Error("phyCollisionModelPrototype::Load(%s) - bad collision file: %s (at byte %zu of %zu)\n",
                    name != nullptr ? name : "", r.Fault(), r.Offset(), size);
        return nullptr;
    }

    // Everything checked: build.
    phyCollisionModelPrototype* prototype = new phyCollisionModelPrototype;
    std::vector<phyCollisionModelNode*>& built = prototype->nodes;
    built.reserve(nodeCount);
    // All nodes are created first, so that parents and children can be linked by index in any
    // order.
    for (uint32_t i = 0; i < nodeCount; ++i)
        built.push_back(new phyCollisionModelNode);
    if (nodeCount > 0)
        prototype->root = built[0];
    // Groups are made in file order, one per mesh, so a node's mesh index is also its group index.
    // A mesh that no node names still gets a group and is freed with the geometry.
    for (std::unique_ptr<phyCollisionMesh>& mesh : meshes)
    {
        phyMeshBoxGroup* group = new phyMeshBoxGroup;
        group->mesh = mesh.release();
        prototype->meshGroups.push_back(group);
        prototype->largestTriangleCount =
            std::max(prototype->largestTriangleCount, static_cast<int32_t>(group->mesh->triangles.size()));
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ParsedNode& source = parsed[i];
        phyCollisionModelNode* node = built[i];
        node->name = source.name;
        node->SetLocalTransform(source.transform);
        // Has to follow SetLocalTransform, which turns its flag on; the stored flags then replace
        // it, so a node saved without the flag stays without it.
        node->flags = source.flags;
        node->parent = source.parent >= 0 ? built[source.parent] : nullptr;
        node->mesh = source.mesh >= 0 ? prototype->meshGroups[source.mesh]->mesh : nullptr;
        for (std::unique_ptr<phyHitBox>& box : source.boxes)
        {
            // From here the geometry owns the box, through exactly one of the two lists below,
            // while the node merely points to it.
            phyHitBox* owned = box.release();
            node->boxes.push_back(owned);
            if (source.mesh >= 0)
                prototype->meshGroups[source.mesh]->boxes.push_back(owned);
            else
                prototype->freeBoxes.push_back(owned);
        }
        for (int32_t child : source.children)
            if (child >= 0)
                node->children.push_back(built[child]);
    }
    prototype->ComputeBounds();
    if (s_registerHook != nullptr)
        s_registerHook(prototype);
    prototype->scale = 1.0f;
    return prototype;
}

// A file that cannot be opened returns null without a log line; bad content is reported by
// LoadFromMemory.
phyCollisionModelPrototype* phyCollisionModelPrototype::Load(const char* path)
{
    sfFile* file = sfFile_Open(path, "rb");
    if (file == nullptr)
        return nullptr;
    std::vector<uint8_t> bytes;
    const int32_t size = sfFile_Size(file);
    if (size > 0)
    {
        bytes.resize(size_t(size));
        // Shrinks the buffer to what was really read, so a short read shows up as a file that ends
        // early and not as trailing zeros.
        bytes.resize(sfFile_Read(bytes.data(), 1, bytes.size(), file));
    }
    sfFile_Close(file);
    // An empty file arrives here with size 0 and fails at the flag byte, so it is reported as a
    // bad file.
    return LoadFromMemory(bytes.data(), bytes.size(), path);
}

// Appends one entry per box in node order and leaves existing entries alone.
void phyShape_GetBoxes(const phyCollisionModelPrototype& shape, std::vector<phyShapeBoxEntry>* boxes)
{
    for (const phyCollisionModelNode* node : shape.nodes)
    {
        const maMatrix4x4 world = node->GetWorldTransform();
        for (const phyHitBox* box : node->boxes)
        {
            maMatrix4x4 placed;
            maMatrix4x4_Multiply(&placed, world, box->transform);
            phyShapeBoxEntry entry;
            entry.name = box->name;
            // The offset is the box origin in model space, while the corners below stay in the
            // box's own space and carry no rotation or offset.
            entry.offset = maVector3D(placed.m[3][0], placed.m[3][1], placed.m[3][2]);
            entry.localMin = box->localMin;
            entry.localMax = box->localMax;
            boxes->push_back(entry);
        }
    }
}
