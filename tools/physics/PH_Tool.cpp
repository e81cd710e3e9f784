/*
 * Turns line-based text into a collision model prototype, writes it as a file and prints what a
 * stored file holds. phTool_Main dispatches the two commands; the build path goes through
 * phTool_BuildFromText, whose Parse grows a node tree under the prototype's root and whose Prepare
 * call follows only a successful parse. Ownership moves on the way: built meshes sit in a separate
 * vector and boxes hang on bare nodes until parsing has succeeded. Saving and loading run between
 * StartFiles and fiSystem_Shutdown, and a build replaces its output only after the saved file has
 * been loaded and compared.
 */
#include "PH_Tool.h"

#include "../common/TL_SourceLines.h"
#include "TL_OutputFiles.h"

#include <filesystem>

#include "FileIO/FI_FileSystem.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
// A mesh as collected from the source, kept as plain arrays until a node asks for it. Positions
// hold three floats per vertex and triangles three indices per triangle, so sizes are divided by 3
// for counts.
struct MeshSource
{
    std::vector<float> positions;
    std::vector<uint16_t> triangles;
    // Used when the mesh line gives no resolution; 2 is also the smallest value Parse accepts.
    int32_t resolution = 2;
    // Null until the first usemesh; later uses take the same pointer, so nodes can share one mesh.
    phyCollisionMesh* built = nullptr;  // owned by the prototype once a node uses it
};

// Returns false in every case, so a caller can report a fault and leave Parse in one statement.
bool Fail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// Parses the source into the prototype (root attached); meshes nobody uses are dropped.
bool Parse(const std::string& text, phyCollisionModelPrototype* prototype,
           std::vector<std::unique_ptr<phyCollisionMesh>>* unused, std::string* error)
{
    // A std::map keeps its elements in place when others are added, which is what lets the mesh
    // pointer below refer into it.
    std::map<std::string, MeshSource> meshes;
    std::map<std::string, phyCollisionModelNode*> nodes;
    MeshSource* mesh = nullptr;
    // The node that position, rotation, usemesh and box lines apply to. A mesh block does not
    // reset it, so a box line after "end" still goes to the node started before that mesh.
    phyCollisionModelNode* node = nullptr;
    tlSourceLines lines(text);
    std::string word;
    while (lines.Next(&word))
    {
        const int number = lines.Number();
        std::istringstream& in = lines.Rest();
        // While a mesh is open, only vertex, triangle and end are understood. The continue at the
        // bottom of this branch keeps such lines away from the node statements, and a "node" line
        // before "end" is reported as unknown.
        if (mesh != nullptr)
        {
            if (word == "vertex")
            {
                float x, y, z;
                if (!(in >> x >> y >> z))
                    return Fail(error, number, "vertex needs three numbers");
                // Indices are stored in 16 bits, so the highest one is 65535 and vertex 65537
                // could not be named.
                if (mesh->positions.size() / 3 >= 65536)
                    return Fail(error, number, "a mesh holds at most 65536 vertices");
                mesh->positions.insert(mesh->positions.end(), {x, y, z});
            }
            else if (word == "triangle")
            {
                long a, b, c;
                if (!(in >> a >> b >> c))
                    return Fail(error, number, "triangle needs three vertex indices");
                // Counts the vertices read so far, so a triangle has to follow the vertices it
                // names. With three vertices read, indices 0 to 2 pass and 3 is refused. The check
                // on long values also makes the casts to uint16_t below lossless.
                const long count = long(mesh->positions.size() / 3);
                if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
                    return Fail(error, number, "triangle names a vertex the mesh does not have (yet)");
                mesh->triangles.insert(mesh->triangles.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
            }
            else if (word == "end")
                mesh = nullptr;
            else
                return Fail(error, number, "unknown mesh statement '" + word + "'");
            continue;
        }
        if (word == "mesh")
        {
            std::string name, option;
            if (!(in >> name))
                return Fail(error, number, "mesh needs a name");
            // Tested before the lookup below, because operator[] would quietly hand back the
            // existing mesh and append to it.
            if (meshes.count(name))
                return Fail(error, number, "mesh '" + name + "' is defined twice");
            mesh = &meshes[name];
            if (in >> option)
            {
                // The tests run left to right: the word, then the number, then its range.
                // "resolution 1" and "resolution" without a number both end in the same message.
                if (option != "resolution" || !(in >> mesh->resolution) || mesh->resolution < 2)
                    return Fail(error, number, "expected 'resolution <n>' with n of 2 or more");
            }
        }
        else if (word == "node")
        {
            std::string name, parent;
            if (!(in >> name >> parent))
                return Fail(error, number, "node needs a name and a parent (or -)");
            if (nodes.count(name))
                return Fail(error, number, "node '" + name + "' is defined twice");
            node = new phyCollisionModelNode;
            node->name = crString(name.c_str());
            // Gives the node a defined transform at once: position and rotation each replace one
            // part of it and read the other part back.
            node->SetLocalTransform(maMatrix4x4_Identity);
            if (parent == "-")
            {
                if (prototype->root != nullptr)
                {
                    // The new node is not attached to the tree yet, so nothing else would free it;
                    // the same holds for the unknown parent below.
                    delete node;
                    return Fail(error, number, "only the first node may be the root");
                }
                prototype->root = node;
            }
            else
            {
                // Looks only among nodes already read, which rules out cycles: a node cannot name
                // itself or a later node as its parent.
                const auto found = nodes.find(parent);
                if (found == nodes.end())
                {
                    delete node;
                    return Fail(error, number, "parent '" + parent + "' is not defined before its child");
                }
                found->second->AddChild(node);
            }
            // Registered only after it is attached, so the nodes in the map are part of the tree.
            nodes[name] = node;
        }
        else if (node == nullptr)
            return Fail(error, number, "'" + word + "' before the first node");
        else if (word == "position")
        {
            float x, y, z;
            if (!(in >> x >> y >> z))
                return Fail(error, number, "position needs three numbers");
            // Starts from the current transform and overwrites only axis 3, the translation, so a
            // rotation given earlier survives.
            maMatrix4x4 m = node->transform;
            maMatrix4x4_SetAxis(&m, 3, maVector3D(x, y, z), 1.0f);
            node->SetLocalTransform(m);
        }
        else if (word == "rotation")
        {
            float ax, ay, az, degrees;
            // An axis of length zero has no direction and could not be normalised, so it is
            // refused together with missing numbers.
            if (!(in >> ax >> ay >> az >> degrees) || maVector3D::Length(maVector3D(ax, ay, az)) == 0.0f)
                return Fail(error, number, "rotation needs an axis and an angle in degrees");
            maVector3D axis;
            maVector3D::Normalised(&axis, maVector3D(ax, ay, az));
            maQuaternion q;
            maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{maDegreesToRadians(degrees), axis});
            maMatrix4x4 m;
            maMatrix4x4_FromQuaternion(&m, q);
            // The matrix from the quaternion replaces the whole transform, so the translation is
            // copied over from the old one. Position and rotation lines can therefore come in
            // either order, and a repeated line replaces the earlier value instead of adding to
            // it.
            maMatrix4x4_SetAxis(&m, 3, maMatrix4x4_GetAxis(node->transform, 3), 1.0f);
            node->SetLocalTransform(m);
        }
        else if (word == "usemesh")
        {
            std::string name;
            // A missing name and an unknown name both become end(), and so share one message.
            const auto found = (in >> name) ? meshes.find(name) : meshes.end();
            if (found == meshes.end())
                return Fail(error, number, "usemesh names no mesh defined above");
            MeshSource& source = found->second;
            // Geometry is built on first use, so a mesh that no node names costs no build and is
            // not checked for triangles.
            if (source.built == nullptr)
            {
                if (source.triangles.empty())
                    return Fail(error, number, "mesh '" + name + "' has no triangles");
                source.built = new phyCollisionMesh;
                // The vector owns the built mesh from here on; the pointers in source and node
                // only refer to it. If a later line fails, the vector frees it.
                unused->emplace_back(source.built);
                source.built->BuildFromGeometry(source.positions.data(), uint32_t(source.positions.size() / 3),
                                                source.triangles.data(), uint32_t(source.triangles.size() / 3),
                                                source.resolution, 0.0f);
                // Runs after BuildFromGeometry, on the geometry that call has just set up.
                source.built->BuildQuadTree();
            }
            node->mesh = source.built;
        }
        else if (word == "box")
        {
            std::string name;
            uint32_t key;
            float v[6];
            if (!(in >> name >> key >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]))
                return Fail(error, number, "box needs a name, a key, a min and a max");
            // Compared axis by axis; equal values pass, so a box may be flat: min 0 0 0 with max 1
            // 0 1 is accepted.
            if (v[0] > v[3] || v[1] > v[4] || v[2] > v[5])
                return Fail(error, number, "box min lies above its max");
            // Held by a unique_ptr until the line is fully read, so a bad "at" part frees the box
            // on return. The release below hands it to the node.
            auto box = std::make_unique<phyHitBox>();
            box->name = crString(name.c_str());
            box->queryKey = key;
            box->localMin = maVector3D(v[0], v[1], v[2]);
            box->localMax = maVector3D(v[3], v[4], v[5]);
            std::string at;
            if (in >> at)
            {
                float x, y, z;
                if (at != "at" || !(in >> x >> y >> z))
                    return Fail(error, number, "expected 'at <x> <y> <z>'");
                // Writes only the translation axis; without "at" the box keeps the transform it
                // was constructed with.
                maMatrix4x4_SetAxis(&box->transform, 3, maVector3D(x, y, z), 1.0f);
            }
            node->boxes.push_back(box.release());
        }
        else
            return Fail(error, number, "unknown statement '" + word + "'");
    }
    // Both checks need the whole text: an open mesh would have swallowed the lines after it, and a
    // source holding only meshes gives no root to prepare.
    if (mesh != nullptr)
        return Fail(error, lines.Number(), "mesh without 'end'");
    if (prototype->root == nullptr)
        return Fail(error, lines.Number(), "no node");
    return true;
}

// Boxes of a tree that never reached the prototype's lists (a failed parse).
void DeleteTreeBoxes(phyCollisionModelNode* node)
{
    // Frees the boxes of this node and then those of its children, leaving the nodes themselves
    // alone. The pointers in the lists dangle afterwards, so the tree may only be destroyed.
    for (phyHitBox* box : node->boxes)
        delete box;
    for (phyCollisionModelNode* child : node->children)
        DeleteTreeBoxes(child);
}

// Starts the engine's file system with defaults but no chunk source, since the tool works on files
// named on the command line. Each call is paired with fiSystem_Shutdown.
void StartFiles()
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_None;
    fiSystem_Startup(&options);
}

int Usage()
{
    std::fprintf(stderr, "usage: twphys build <source.txt> <output>\n       twphys dump <file>\n");
    return 2;
}
}  // namespace

// The caller owns the result. On failure the boxes are freed by hand, then the meshes vector and
// last the prototype go, in reverse order of declaration.
phyCollisionModelPrototype* phTool_BuildFromText(const std::string& text, std::string* error)
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    std::vector<std::unique_ptr<phyCollisionMesh>> meshes;
    if (!Parse(text, prototype.get(), &meshes, error))
    {
        if (prototype->root != nullptr)
            DeleteTreeBoxes(prototype->root);
        return nullptr;
    }
    // The prototype owns the meshes its nodes use (through its mesh groups once prepared).
    for (std::unique_ptr<phyCollisionMesh>& mesh : meshes)
        mesh.release();
    // Comes after the meshes are released, so that they do not have two owners once the prototype
    // has taken them over.
    prototype->Prepare();
    return prototype.release();
}

int phTool_Main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "build" && argc == 4)
    {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "twphys: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        std::unique_ptr<phyCollisionModelPrototype> prototype(phTool_BuildFromText(text, &error));
        if (prototype == nullptr)
        {
            std::fprintf(stderr, "twphys: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::error_code code;
        const std::string output = std::filesystem::absolute(argv[3], code).string();
        // Runs before anything is opened for writing, so naming the source as the output cannot
        // overwrite it.
        if (tlRefuseOutputsThatAreInputs("twphys", {output}, {argv[2]}))
            return 2;
        StartFiles();
        // Written beside the output and renamed into place once it loads back: a failure
        // leaves the old file whole.
        tlOutputSet replacement;
        std::string temporary;
        std::string writeError;
        // Save is tried only when the temporary file could be opened; on failure ok stays false
        // and nothing is loaded below.
        bool ok = replacement.Open(output, &temporary, writeError) && prototype->Save(temporary.c_str());
        // The written file must load back to the same bytes.
        std::unique_ptr<phyCollisionModelPrototype> check(
            ok ? phyCollisionModelPrototype::Load(temporary.c_str()) : nullptr);
        std::vector<uint8_t> written, reread;
        if (check != nullptr)
        {
            // Compares the built prototype and the reloaded one through their serialised bytes,
            // which covers whatever the format stores without a field-by-field comparison.
            prototype->SaveToMemory(&written);
            check->SaveToMemory(&reread);
        }
        // The null test comes first because two empty vectors would compare equal after a failed
        // load. Commit is last, so it runs only when the bytes match.
        ok = check != nullptr && written == reread && replacement.Commit(writeError);
        fiSystem_Shutdown();
        if (!ok)
        {
            std::fprintf(stderr, "twphys: writing %s failed\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (command == "dump" && argc == 3)
    {
        StartFiles();
        std::unique_ptr<phyCollisionModelPrototype> prototype(phyCollisionModelPrototype::Load(argv[2]));
        // Shut down before the result is tested, so both outcomes leave the file system stopped;
        // the printing below needs only the loaded prototype.
        fiSystem_Shutdown();
        if (prototype == nullptr)
        {
            std::fprintf(stderr, "twphys: cannot load %s\n", argv[2]);
            return 1;
        }
        std::printf("nodes %zu, meshes %zu, boxes %d, largest triangle count %d\n", prototype->nodes.size(),
                    prototype->meshGroups.size(), prototype->GetBoxCount(), prototype->largestTriangleCount);
        std::printf("bounds (%g %g %g) (%g %g %g)\n", double(prototype->bounds.min.x), double(prototype->bounds.min.y),
                    double(prototype->bounds.min.z), double(prototype->bounds.max.x), double(prototype->bounds.max.y),
                    double(prototype->bounds.max.z));
        for (const phyCollisionModelNode* node : prototype->nodes)
        {
            std::printf("node %s parent %s mesh %s boxes %zu\n", node->name.c_str(),
                        node->parent != nullptr ? node->parent->name.c_str() : "-", node->mesh != nullptr ? "yes" : "no",
                        node->boxes.size());
            for (const phyHitBox* box : node->boxes)
                std::printf("  box %s id %d key %u\n", box->name.c_str(), box->m_id, box->queryKey);
        }
        return 0;
    }
    return Usage();
}
