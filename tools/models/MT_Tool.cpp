#include "MT_Tool.h"
#include "TL_OutputFiles.h"

#include "../common/TL_SourceLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_VertexDecl.h"

namespace
{
bool MtFail(std::string* error, size_t line, const std::string& text)
{
    *error = "line " + std::to_string(line) + ": " + text;
    return false;
}

bool MtFloats(std::istringstream& in, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!(in >> out[i]))
            return false;
    std::string rest;
    return !(in >> rest);
}

// out = a * b (row vectors: a applies first).
void MtMultiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = sum;
        }
    std::memcpy(out, r, sizeof(r));
}

int32_t MtFind(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int32_t(i);
    return -1;
}

// The eight corners of a box and its twelve triangles, facing outwards: seen from outside they
// take the winding of the level's own meshes (the sky dome seen from within, the terrain from
// above), the one the passes' culling keeps. A textured node's box has four corners a face, each
// with its place in the face's texture rectangle.
void MtAddBox(mtNode* node)
{
    const uint32_t base = uint32_t(node->positions.size() / 3);
    const auto corner = [node](uint32_t c, float u, float v, const float* rect) {
        node->positions.push_back(node->box[(c & 1) ? 3 : 0]);
        node->positions.push_back(node->box[(c & 2) ? 4 : 1]);
        node->positions.push_back(node->box[(c & 4) ? 5 : 2]);
        node->bones.push_back(float(node->bone));
        node->uvs.push_back(rect[0] + u * (rect[2] - rect[0]));
        node->uvs.push_back(rect[1] + v * (rect[3] - rect[1]));
    };
    mtBatch batch{uint32_t(node->indices.size()), 36};
    if (!node->textured)
    {
        static const float none[4] = {0, 0, 0, 0};
        for (uint32_t c = 0; c < 8; ++c)
            corner(c, 0.0f, 0.0f, none);
        static const uint32_t faces[36] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                           2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
        for (uint32_t i : faces)
            node->indices.push_back(base + i);
        node->batches.push_back(batch);
        return;
    }
    // Per face (+x -x +y -y +z -z): the corners a b c d of its triangles (a b c) and (b d c).
    static const uint32_t quads[6][4] = {{1, 5, 3, 7}, {0, 2, 4, 6}, {2, 3, 6, 7},
                                         {0, 4, 1, 5}, {4, 6, 5, 7}, {0, 1, 2, 3}};
    for (uint32_t f = 0; f < 6; ++f)
    {
        const uint32_t first = uint32_t(node->positions.size() / 3);
        for (uint32_t c : quads[f])
        {
            const float x = float(c & 1), y = float((c >> 1) & 1), z = float((c >> 2) & 1);
            // u to the right and v down as the face is seen from outside; top and bottom along +z.
            const float u[6] = {1.0f - z, z, x, x, x, 1.0f - x};
            const float v[6] = {1.0f - y, 1.0f - y, z, z, 1.0f - y, 1.0f - y};
            corner(c, u[f], v[f], node->uvRects[f]);
        }
        for (uint32_t i : {0u, 1u, 2u, 1u, 3u, 2u})
            node->indices.push_back(first + i);
    }
    node->batches.push_back(batch);
}

// Orders the nodes depth-first (children in the order they were listed) and renumbers the
// parents.
std::vector<mtNode> MtDepthFirst(const std::vector<mtNode>& nodes)
{
    std::vector<mtNode> ordered;
    std::vector<int32_t> renumbered(nodes.size(), -1);
    std::function<void(int32_t)> visit = [&](int32_t parent) {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i].parent != parent)
                continue;
            renumbered[i] = int32_t(ordered.size());
            ordered.push_back(nodes[i]);
            ordered.back().parent = parent < 0 ? -1 : renumbered[size_t(parent)];
            visit(int32_t(i));
        }
    };
    visit(-1);
    return ordered;
}

void MtAppendWords(std::vector<uint32_t>* words, std::initializer_list<uint32_t> values)
{
    words->insert(words->end(), values.begin(), values.end());
}

std::vector<uint32_t> MtCommands(const mtDescription& d)
{
    std::vector<uint32_t> words = {0};
    std::function<void(int32_t)> visit = [&](int32_t parent) {
        for (size_t n = 0; n < d.nodes.size(); ++n)
        {
            const mtNode& node = d.nodes[n];
            if (node.parent != parent)
                continue;
            MtAppendWords(&words, {pmModelCommand_Make(pmModelCommand_SetNodeId, 0, uint32_t(n)),
                                   pmModelCommand_Make(pmModelCommand_PushPostMultipliedId, 0, 0)});
            if (!node.batches.empty())
                MtAppendWords(&words, {pmModelCommand_Make(pmModelCommand_BindMaterialId, 0, 0),
                                       pmModelCommand_Make(pmModelCommand_DrawId, 0, 0)});
            visit(int32_t(n));
            words.push_back(pmModelCommand_Make(pmModelCommand_PopMatrixId, 0, 0));
        }
    };
    visit(-1);
    words.push_back(pmModelCommand_Make(pmModelCommand_End, 0, 0));
    return words;
}

bool MtSkinned(const mtDescription& d)
{
    for (const mtNode& node : d.nodes)
        if (!node.joints.empty())
            return true;
    return false;
}

bool MtTextured(const mtDescription& d)
{
    return std::any_of(d.nodes.begin(), d.nodes.end(), [](const mtNode& node) { return node.textured; });
}

std::vector<uint32_t> MtGeometry(const mtDescription& d)
{
    const uint32_t nodeCount = uint32_t(d.nodes.size());
    std::vector<uint32_t> p(12, 0);
    p[0] = pmModelGeometry_Version;
    p[1] = nodeCount;
    p[2] = 3;
    const bool skinned = MtSkinned(d);
    const bool textured = MtTextured(d);
    const uint32_t stride = 3 + (skinned ? 1 : 0) + (textured ? 2 : 0);
    std::vector<pmVertexComponent> components = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3)};
    if (skinned)
        components.push_back(
            pmVertexComponent_Make(pmVertexUsage_BlendIndices, pmVertexRange_Unbounded, pmVertexQuality_Full, 1));
    if (textured)
        components.push_back(
            pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2));
    p[11] = uint32_t(components.size());
    for (const pmVertexComponent& component : components)
    {
        const uint32_t* componentWords = reinterpret_cast<const uint32_t*>(&component);
        p.insert(p.end(), componentWords, componentWords + 10);
    }
    const size_t table = p.size();
    p.resize(p.size() + nodeCount, pmModelGeometry_NoNode);
    // Vertices and indices of the whole model; each node draws its own range.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const mtNode& node = d.nodes[n];
        const uint32_t baseVertex = uint32_t(vertices.size() / stride);
        const uint32_t baseIndex = uint32_t(indices.size());
        for (size_t v = 0; v < node.positions.size() / 3; ++v)
        {
            vertices.insert(vertices.end(), node.positions.begin() + ptrdiff_t(3 * v), node.positions.begin() + ptrdiff_t(3 * v + 3));
            if (skinned)
                vertices.push_back(v < node.bones.size() ? node.bones[v] : 0.0f);
            if (textured)
            {
                vertices.push_back(2 * v + 1 < node.uvs.size() ? node.uvs[2 * v] : 0.0f);
                vertices.push_back(2 * v + 1 < node.uvs.size() ? node.uvs[2 * v + 1] : 0.0f);
            }
        }
        indices.insert(indices.end(), node.indices.begin(), node.indices.end());
        if (node.batches.empty())
            continue;
        p[table + n] = 4 * uint32_t(p.size());
        MtAppendWords(&p, {1, 4 * uint32_t(p.size() + 2)});
        p.push_back(uint32_t(node.batches.size()));
        for (const mtBatch& batch : node.batches)
            MtAppendWords(&p, {uint32_t(pmPrimitive_TriangleList), baseVertex, 0, uint32_t(node.positions.size() / 3),
                               baseIndex + batch.firstIndex, batch.indexCount / 3});
    }
    p[3] = 4 * uint32_t(p.size());
    p[4] = uint32_t(4 * vertices.size());
    for (float v : vertices)
    {
        uint32_t word;
        std::memcpy(&word, &v, 4);
        p.push_back(word);
    }
    const bool wide = vertices.size() / stride > 0xFFFF;
    p[5] = wide ? 1 : 0;
    p[6] = 4 * uint32_t(p.size());
    p[7] = uint32_t(indices.size());
    if (wide)
        p.insert(p.end(), indices.begin(), indices.end());
    else
        for (size_t i = 0; i < indices.size(); i += 2)
            p.push_back(indices[i] | (i + 1 < indices.size() ? indices[i + 1] << 16 : 0));
    return p;
}

pmModelStream* MtMaterials(const mtDescription& d)
{
    std::vector<std::vector<uint8_t>> items;
    std::vector<uint32_t> perNode;
    for (const mtNode& node : d.nodes)
    {
        perNode.push_back(uint32_t(node.materials.size()));
        for (uint32_t m : node.materials)
        {
            const mtMaterial& material = d.materials[m];
            items.emplace_back();
            std::vector<uint8_t>& bytes = items.back();
            pmModelRenderState_Append(&bytes, material.shader.c_str());
            for (const mtMaterialSetting& s : material.settings)
            {
                if (s.type == pmModelRenderStateValue_Texture)
                    pmModelRenderState_AppendTexture(&bytes, 0, s.symbol.c_str(), s.texture.c_str());
                else
                    pmModelRenderState_AppendSetting(&bytes, 0, s.symbol.c_str(), s.type, s.values.data(),
                                                     uint32_t(4 * s.values.size()));
            }
        }
    }
    std::vector<const void*> data;
    std::vector<uint32_t> sizes;
    for (const std::vector<uint8_t>& item : items)
    {
        data.push_back(item.data());
        sizes.push_back(uint32_t(item.size()));
    }
    return pmModelStream_CreateOffsetLists(pmModelStreamType_RenderStates, data.data(), sizes.data(),
                                           uint32_t(items.size()), perNode.data(), uint32_t(perNode.size()));
}

// The four 16-bit links of every node (parent, previous sibling, next in order, last of
// subtree) for nodes in depth-first order.
std::vector<pmNodeHierarchyNode> MtHierarchy(const mtDescription& d)
{
    const uint16_t none = pmModel_NoNodex;
    const size_t count = d.nodes.size();
    std::vector<pmNodeHierarchyNode> records(count);
    for (size_t n = 0; n < count; ++n)
    {
        pmNodeHierarchyNode& r = records[n];
        r.m_parent = d.nodes[n].parent < 0 ? none : uint16_t(d.nodes[n].parent);
        r.m_nextInOrder = n + 1 < count ? uint16_t(n + 1) : none;
        size_t last = n;
        while (last + 1 < count)
        {
            // The subtree runs on while the next node descends from n.
            int32_t p = d.nodes[last + 1].parent;
            while (p >= 0 && size_t(p) != n)
                p = d.nodes[size_t(p)].parent;
            if (p < 0)
                break;
            ++last;
        }
        r.m_lastOfSubtree = uint16_t(last);
        r.m_previousSibling = none;
    }
    for (size_t n = 0; n < count; ++n)
    {
        // Children of n in order; the first child's previous sibling is the last child.
        std::vector<uint16_t> children;
        for (size_t c = 0; c < count; ++c)
            if (d.nodes[c].parent == int32_t(n))
                children.push_back(uint16_t(c));
        for (size_t i = 0; i < children.size(); ++i)
            records[children[i]].m_previousSibling = i == 0 ? children.back() : children[i - 1];
    }
    return records;
}
}  // namespace

bool mtTool_Parse(const std::string& text, mtDescription* out, std::string* error)
{
    *out = mtDescription();
    std::vector<std::string> nodeNames;
    std::vector<std::string> materialNames;
    tlSourceLines lines(text);
    mtNode* node = nullptr;
    mtMaterial* material = nullptr;
    std::string key;
    while (lines.Next(&key))
    {
        const size_t number = lines.Number();
        std::istringstream& in = lines.Rest();
        if (key == "bounds")
        {
            if (out->hasBounds)
                return MtFail(error, number, "bounds is given twice");
            if (!MtFloats(in, out->bounds, 6))
                return MtFail(error, number, "bounds takes six numbers");
            out->hasBounds = true;
            continue;
        }
        if (key == "node" || key == "material")
        {
            std::string name, rest;
            if (!(in >> name) || (in >> rest))
                return MtFail(error, number, key + " takes one name");
            if (name.size() >= pmModelRenderState_NameSize)
                return MtFail(error, number, "the name \"" + name + "\" is longer than 63 characters");
            std::vector<std::string>& names = key == "node" ? nodeNames : materialNames;
            if (MtFind(names, name) >= 0)
                return MtFail(error, number, key + " \"" + name + "\" is defined twice");
            names.push_back(name);
            if (key == "node")
            {
                out->nodes.emplace_back();
                out->nodes.back().name = name;
                node = &out->nodes.back();
                material = nullptr;
            }
            else
            {
                out->materials.emplace_back();
                out->materials.back().name = name;
                material = &out->materials.back();
                node = nullptr;
            }
            continue;
        }
        if (material != nullptr)
        {
            mtMaterialSetting setting;
            const char* kinds[] = {"float", "vector2", "vector3", "vector4"};
            if (key == "shader")
            {
                if (!(in >> material->shader) || material->shader.size() >= pmModelRenderState_NameSize)
                    return MtFail(error, number, "shader takes a name of at most 63 characters");
                continue;
            }
            if (!(in >> setting.symbol) || setting.symbol.size() >= pmModelRenderState_NameSize)
                return MtFail(error, number, key + " takes a symbol name of at most 63 characters");
            if (key == "texture")
            {
                setting.type = pmModelRenderStateValue_Texture;
                if (!(in >> setting.texture))
                    return MtFail(error, number, "texture takes a symbol and a texture name (\"-\" for none)");
                if (setting.texture == "-")
                    setting.texture.clear();
            }
            else
            {
                for (uint32_t k = 0; k < 4; ++k)
                    if (key == kinds[k])
                        setting.type = pmModelRenderStateValue_Float + k;
                if (setting.type == 0)
                    return MtFail(error, number, "unknown material line \"" + key + "\"");
                setting.values.resize(setting.type);
                if (!MtFloats(in, setting.values.data(), setting.values.size()))
                    return MtFail(error, number, key + " takes " + std::to_string(setting.type) + " numbers");
            }
            material->settings.push_back(setting);
            continue;
        }
        if (node == nullptr)
            return MtFail(error, number, "\"" + key + "\" outside a node or material");
        if (key == "parent")
        {
            std::string name;
            if (!(in >> name))
                return MtFail(error, number, "parent takes a node name or \"-\"");
            node->parent = name == "-" ? -1 : MtFind(nodeNames, name);
            if (name != "-" && (node->parent < 0 || node->parent == int32_t(out->nodes.size() - 1)))
                return MtFail(error, number, "parent \"" + name + "\" is not a node listed before");
        }
        else if (key == "translate" || key == "scale" || key == "matrix")
        {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            float v[16];
            const size_t count = key == "translate" ? 3 : key == "scale" ? 1 : 16;
            if (!MtFloats(in, v, count))
                return MtFail(error, number, key + " takes " + std::to_string(count) + " numbers");
            if (key == "translate")
                std::memcpy(m + 12, v, 12);
            else if (key == "scale")
                m[0] = m[5] = m[10] = v[0];
            else
                std::memcpy(m, v, sizeof(m));
            MtMultiply(node->matrix, m, node->matrix);
        }
        else if (key == "flags")
        {
            if (!(in >> node->flags))
                return MtFail(error, number, "flags takes a number");
        }
        else if (key == "box")
        {
            if (!MtFloats(in, node->box, 6))
                return MtFail(error, number, "box takes six numbers");
        }
        else if (key == "mesh")
        {
            std::string kind;
            if (!(in >> kind) || kind != "box")
                return MtFail(error, number, "mesh takes \"box\"");
            MtAddBox(node);
        }
        else if (key == "vertex")
        {
            std::vector<float> v;
            float value;
            while (in >> value)
                v.push_back(value);
            if (!in.eof() || (v.size() != 3 && v.size() != 5))
                return MtFail(error, number, "vertex takes three numbers, or five with its texture coordinates");
            node->positions.insert(node->positions.end(), v.begin(), v.begin() + 3);
            node->bones.push_back(float(node->bone));
            node->uvs.push_back(v.size() == 5 ? v[3] : 0.0f);
            node->uvs.push_back(v.size() == 5 ? v[4] : 0.0f);
            node->textured = node->textured || v.size() == 5;
        }
        else if (key == "uv")
        {
            float rect[4];
            std::string face, rest;
            for (float& r : rect)
                if (!(in >> r))
                    return MtFail(error, number, "uv takes u0 v0 u1 v1 and, for one face, +x -x +y -y +z or -z");
            static const char* const faces[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};
            int32_t only = -1;
            if (in >> face)
            {
                for (int32_t f = 0; f < 6; ++f)
                    if (face == faces[f])
                        only = f;
                if (only < 0 || (in >> rest))
                    return MtFail(error, number, "uv takes u0 v0 u1 v1 and, for one face, +x -x +y -y +z or -z");
            }
            for (int32_t f = 0; f < 6; ++f)
                if (only < 0 || f == only)
                    std::memcpy(node->uvRects[f], rect, sizeof(rect));
            node->textured = true;
        }
        else if (key == "joints")
        {
            node->joints.clear();
            uint32_t joint;
            while (in >> joint)
                node->joints.push_back(joint);
            if (!in.eof() || node->joints.empty() || node->joints.size() > 48)
                return MtFail(error, number, "joints takes one to 48 joint indices");
        }
        else if (key == "bone")
        {
            if (!(in >> node->bone) || node->bone >= node->joints.size())
                return MtFail(error, number, "bone takes a position in the node's joints line");
        }
        else if (key == "triangles")
        {
            mtBatch batch{uint32_t(node->indices.size()), 0};
            uint32_t index;
            while (in >> index)
            {
                if (index >= node->positions.size() / 3)
                    return MtFail(error, number, "index " + std::to_string(index) + " names no vertex of the node");
                node->indices.push_back(index);
                ++batch.indexCount;
            }
            if (!in.eof() || batch.indexCount == 0 || batch.indexCount % 3 != 0)
                return MtFail(error, number, "triangles takes vertex indices, three a triangle");
            node->batches.push_back(batch);
        }
        else if (key == "locator")
        {
            mtLocator locator;
            if (!(in >> locator.type) || !MtFloats(in, locator.matrix + 12, 3))
                return MtFail(error, number, "locator takes a type and a position");
            node->locators.push_back(locator);
        }
        else if (key == "use")
        {
            std::string name;
            if (!(in >> name) || MtFind(materialNames, name) < 0)
                return MtFail(error, number, "use takes the name of a material listed before");
            node->materials.push_back(uint32_t(MtFind(materialNames, name)));
        }
        else
            return MtFail(error, number, "unknown node line \"" + key + "\"");
    }
    for (const mtMaterial& m : out->materials)
        if (m.shader.empty())
            return MtFail(error, size_t(lines.Number()), "material \"" + m.name + "\" has no shader");
    for (const mtNode& n : out->nodes)
        if (!n.batches.empty() && n.materials.empty())
            return MtFail(error, size_t(lines.Number()), "node \"" + n.name + "\" draws batches without a material");
    if (out->nodes.empty())
        return MtFail(error, size_t(lines.Number()), "no nodes");
    if (out->nodes.size() >= pmModel_NoNodex)
        return MtFail(error, size_t(lines.Number()), "more than 65534 nodes");
    out->nodes = MtDepthFirst(out->nodes);
    return true;
}

pmModel* mtTool_BuildModel(const mtDescription& d)
{
    const uint32_t count = uint32_t(d.nodes.size());
    std::vector<float> matrices, boxes;
    std::vector<uint32_t> flags;
    std::vector<const void*> names;
    std::vector<uint32_t> nameSizes;
    for (const mtNode& node : d.nodes)
    {
        matrices.insert(matrices.end(), node.matrix, node.matrix + 16);
        boxes.insert(boxes.end(), node.box, node.box + 6);
        flags.push_back(node.flags);
        names.push_back(node.name.c_str());
        nameSizes.push_back(uint32_t(node.name.size() + 1));
    }
    const std::vector<uint32_t> commands = MtCommands(d);
    const std::vector<uint32_t> geometry = MtGeometry(d);
    const std::vector<pmNodeHierarchyNode> hierarchy = MtHierarchy(d);
    pmModel* model = pmModel_Create();
    pmModel_AddStream(model, pmModelStream_Create(pmModelStreamType_Command, commands.data(), uint32_t(4 * commands.size())));
    pmModel_AddStream(model, pmModelStream_CreateFixedStride(pmModelStreamType_Transforms, matrices.data(), count, 64));
    pmModel_AddStream(model, pmModelStream_Create(pmModelStreamType_Geometry, geometry.data(), uint32_t(4 * geometry.size())));
    pmModel_AddStream(model, MtMaterials(d));
    pmModel_AddStream(model, pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, flags.data(), count, 4));
    pmModel_AddStream(model, pmModelStream_CreateFixedStride(pmModelStreamType_Hierarchy, hierarchy.data(), count, 8));
    pmModel_AddStream(model, pmModelStream_CreateFixedStride(pmModelStreamType_Bounds, boxes.data(), count, 24));
    pmModel_AddStream(model, pmModelStream_CreateOffsetTable(pmModelStreamType_NodeNames, names.data(), nameSizes.data(), count));
    if (d.hasBounds)
        pmModel_AddStream(model, pmModelStream_CreateFixedStride(pmModelStreamType_Boxes, d.bounds, 1, 24));
    if (MtSkinned(d))
    {
        std::vector<pmModelKeyedListEntry> entries;
        for (uint32_t n = 0; n < count; ++n)
            if (!d.nodes[n].joints.empty())
                entries.push_back({n, uint32_t(d.nodes[n].joints.size()), d.nodes[n].joints.data()});
        uint32_t size = 0;
        uint8_t* payload = pmModelKeyedListStream_BuildPayload(entries.data(), uint32_t(entries.size()), &size);
        pmModel_AddStream(model, pmModelStream_Create(pmModelStreamType_KeyedLists, payload, size));
        mem_Free(payload);
    }
    if (std::any_of(d.nodes.begin(), d.nodes.end(), [](const mtNode& n) { return !n.locators.empty(); }))
    {
        std::vector<std::vector<uint32_t>> types(count), ordinals(count);
        std::vector<std::vector<float>> matrices(count);
        std::vector<pmModelLocatorRow> rows(count);
        std::vector<const pmModelLocatorRow*> rowPointers(count);
        for (uint32_t n = 0; n < count; ++n)
        {
            for (const mtLocator& locator : d.nodes[n].locators)
            {
                types[n].push_back(locator.type);
                ordinals[n].push_back(uint32_t(ordinals[n].size()));
                matrices[n].insert(matrices[n].end(), locator.matrix, locator.matrix + 16);
            }
            rows[n] = {uint32_t(types[n].size()), types[n].data(), ordinals[n].data(), matrices[n].data()};
            rowPointers[n] = &rows[n];
        }
        uint32_t size = 0;
        uint8_t* payload = pmModelLocatorStream_BuildPayload(rowPointers.data(), count, &size);
        pmModel_AddStream(model, pmModelStream_Create(pmModelStreamType_Locators, payload, size));
        mem_Free(payload);
    }
    // Same-type indices: one stream of each type.
    for (pmModelStream* s = pmModel_GetFirstStream(model); s != nullptr; s = pmModel_GetNextStream(model, s))
        s->m_index = 0;
    return model;
}

void mtTool_FreeModel(pmModel* model)
{
    if (model == nullptr)
        return;
    std::vector<pmModelStream*> streams;
    for (pmModelStream* s = pmModel_GetFirstStream(model); s != nullptr; s = pmModel_GetNextStream(model, s))
        streams.push_back(s);
    pmModel_Destroy(model);
    for (pmModelStream* s : streams)
        pmModelStream_Destroy(s);
}

bool mtTool_BuildFile(const mtDescription& d, std::vector<uint8_t>* file, std::string* error)
{
    pmModel* model = mtTool_BuildModel(d);
    uint32_t size = 0;
    uint8_t* bytes = pmModel_SaveToMemory(model, 1, &size);
    mtTool_FreeModel(model);
    if (bytes == nullptr)
    {
        *error = "the model could not be saved";
        return false;
    }
    file->assign(bytes, bytes + size);
    mem_Free(bytes);
    return true;
}

int mtTool_Main(int argc, char** argv)
{
    pmModelStream_RegisterTypes();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4)
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        mtDescription d;
        std::string error;
        std::vector<uint8_t> file;
        if (!in || !mtTool_Parse(text.str(), &d, &error) || !mtTool_BuildFile(d, &file, &error))
        {
            std::fprintf(stderr, "twmodel: %s: %s\n", argv[2], in ? error.c_str() : "cannot be read");
            return 1;
        }
        if (tlRefuseOutputsThatAreInputs("twmodel", {argv[3]}, {argv[2]}))
            return 2;
        // Written whole or not at all: a failure leaves the old model.
        if (!tlWriteFile(argv[3], file, error))
        {
            std::fprintf(stderr, "twmodel: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "dump" && argc == 3)
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint8_t* copy = static_cast<uint8_t*>(mem_AllocateAligned(bytes.empty() ? 1 : bytes.size(), 64));
        if (!bytes.empty())
            std::memcpy(copy, bytes.data(), bytes.size());
        pmModel* model = pmModel_LoadUnresolvedFromMemory(copy, bytes.size());
        if (model == nullptr)
        {
            mem_Free(copy);
            std::fprintf(stderr, "twmodel: %s is not a model file\n", argv[2]);
            return 1;
        }
        for (pmModelStream* s = pmModel_GetFirstStream(model); s != nullptr; s = pmModel_GetNextStream(model, s))
            std::printf("stream type %u version %u length %u nodes %u items %u\n", pmModelStream_GetType(s),
                        s->m_version, s->m_length, s->m_nodexCount, s->m_itemCount);
        const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
        for (uint32_t n = 0; n < pmModelNodeNameStream_GetNodexCount(names); ++n)
            std::printf("node %u %s\n", n, pmModelNodeNameStream_GetName(names, uint16_t(n)));
        pmModel_Destroy(model);
        mem_Free(copy);
        return 0;
    }
    std::fprintf(stderr, "usage: twmodel build <source.txt> <output.msf>\n       twmodel dump <file.msf>\n");
    return 2;
}
