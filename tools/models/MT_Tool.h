#pragma once
// The model tool: a text description of a model becomes a ".msf" file. '#' starts a
// comment; nodes are listed parents first, each node's lines follow its "node" line.
//
//   material red                        # a material and its shader constants
//     shader pm_model
//     vector4 g_modelColour 1 0 0 1     # float, vector2, vector3, vector4 <symbol> <values>
//     texture g_modelDetail -           # texture <symbol> <name>, "-" for none
//   node body                           # a named node
//     parent -                          # the parent node's name, "-" for a root
//     translate 0 0 2                   # transform (row vectors): scale s, translate x y z,
//     matrix 1 0 0 0 ... (16 values)    #   or a whole matrix; later lines apply after earlier
//     flags 1                           # node flag word (bit 0: drawn)
//     box -1 -1 -1 1 1 1                # bounding box, minimum then maximum
//     uv 0 0 1 0.5 +z                   # texture rectangle u0 v0 u1 v1 of the next boxes' faces
//                                       #   (+x -x +y -y +z -z; without one: all six)
//     mesh box                          # a batch: the node's box as 12 triangles
//     vertex 0 0 0                      # or vertices of the node (positions, "u v" may follow) ...
//     triangles 0 1 2 2 1 3             # ... and a batch of triangles over them
//     use red                           # the node's materials, in batch order
//     joints 5 9                        # skinned: the node's joints (a keyed list, up to 48)
//     bone 1                            # the list position the node's next vertices follow
//     locator 300 0 0 1.5               # a data item: its type and position in the node's frame
//   bounds 0 0 0 1 1 2                  # the whole model's bounds record, minimum then maximum
//
// The model holds the streams: command, transforms, geometry (one float3 position
// component), materials, node flags, hierarchy, boxes and names. A model with joint lists is
// skinned: its vertices add a float blend index (the list position) and it holds the keyed
// lists of its nodes' joints. A model with a "uv" line or a vertex with texture coordinates is
// textured: its vertices add float2 texture coordinates (v = 0 the image's top row; vertices
// given none take 0 0) and its boxes get four corners a face, each face the rectangle given for
// it, u running to the right and v down as the face is seen from outside (the top and bottom
// faces with v along +z). A model with locators holds the node-data stream (each node's
// items in their order, ordinals 0, 1, ...). A model with a "bounds" line also holds a bounds-record stream
// whose first record is those six values.

#include <cstdint>
#include <string>
#include <vector>

struct pmModel;
struct pmModelStream;

struct mtMaterialSetting
{
    std::string symbol;
    uint32_t type = 0;  // pmModelRenderStateValue_*
    std::vector<float> values;
    std::string texture;
};

struct mtMaterial
{
    std::string name;
    std::string shader;
    std::vector<mtMaterialSetting> settings;
};

struct mtBatch
{
    uint32_t firstIndex = 0;  // into the node's indices
    uint32_t indexCount = 0;
};

struct mtLocator
{
    uint32_t type = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct mtNode
{
    std::string name;
    int32_t parent = -1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t flags = 1;
    float box[6] = {0, 0, 0, 0, 0, 0};
    std::vector<float> positions;   // three floats a vertex
    std::vector<uint32_t> indices;  // relative to the node's vertices
    std::vector<mtBatch> batches;
    std::vector<uint32_t> joints;  // skinned nodes: the joints their bones name
    std::vector<float> bones;      // one list position a vertex
    std::vector<float> uvs;        // textured models: two coordinates a vertex
    bool textured = false;         // a "uv" line was given: boxes get per-face corners
    float uvRects[6][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    uint32_t bone = 0;
    std::vector<uint32_t> materials;  // indices into the materials
    std::vector<mtLocator> locators;  // the node's data items, in order
};

struct mtDescription
{
    std::vector<mtMaterial> materials;
    std::vector<mtNode> nodes;  // in depth-first order once parsed
    bool hasBounds = false;
    float bounds[6] = {0, 0, 0, 0, 0, 0};
};

// Reads a description; false with a message naming the line.
bool mtTool_Parse(const std::string& text, mtDescription* out, std::string* error);
// A model of the description's streams (pmModel_Create); free with mtTool_FreeModel.
pmModel* mtTool_BuildModel(const mtDescription& d);
void mtTool_FreeModel(pmModel* model);
// The ".msf" file bytes of a description.
bool mtTool_BuildFile(const mtDescription& d, std::vector<uint8_t>* file, std::string* error);
// "build <source.txt> <output.msf>", "dump <file.msf>"; the process exit code.
int mtTool_Main(int argc, char** argv);
