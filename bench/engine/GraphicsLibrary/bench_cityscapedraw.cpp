// Cityscape buildings on llvmpipe: 10,000 placements of one building drawn by a model render bin
// (instance vertices written into pooled buffers, one instanced draw a buffer) against two peers:
// the same model drawn once per placement under its transform through the model's command
// stream, and a minimal raw GL instanced draw of the same mesh (the model's vertex and index
// bytes in buffers of its own), the same 20-byte instance vertices written from the placements
// and uploaded in one buffer, one program of the same transform and flat colour (the bin's
// world-view-projection and colour, read back from the bin's program) and one instanced draw,
// into the same target under the same view. Before any timing the three frames are read back;
// the raw draw's must be the bin's (at most kRawDifferentPixels pixels apart). Items are
// placements; each run ends with glFinish.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
constexpr int kPlacements = 10000;
// Pixels (of 65,536) the raw draw's frame may differ from the bin's by more than two levels.
constexpr int kRawDifferentPixels = 64;

// kGlLess is a value for DepthFunc; the others are state names that Save passes to GetIntegerv.
enum : GLenum
{
    kGlLess = 0x0201,
    kGlCullFaceMode = 0x0B45,
    kGlFrontFace = 0x0B46,
    kGlDepthWriteMask = 0x0B72,
    kGlDepthFunc = 0x0B74,
    kGlArrayBufferBinding = 0x8894,
    kGlVertexArrayBinding = 0x85B5,
    kGlCurrentProgram = 0x8B8D,
};

// The bin's transform of cityscape.glsl and a flat colour; the inputs on the bin's slots.
const char* const kRawVertexShader = R"(#version 330 core
layout(location = %d) in vec4 a_position;
layout(location = %d) in vec4 a_placement;
layout(location = %d) in vec4 a_codes;
uniform mat4 u_worldViewProjection;
float Unit(float n) { return (n * 255.0 * 0.003921569 - 0.5) * 2.0; }
void main()
{
    float s = Unit(a_codes.x);
    float c = Unit(a_codes.y);
    float x = (1.0 + 0.1 * Unit(a_codes.z)) * a_position.x;
    float z = (1.0 + 0.1 * Unit(a_codes.w)) * a_position.z;
    vec3 world = vec3(c * x - s * z, a_position.y, c * z + s * x) + a_placement.xyz;
    gl_Position = vec4(world, 1.0) * u_worldViewProjection;
}
)";
const char* const kRawFragmentShader = R"(#version 330 core
uniform vec4 u_colour;
out vec4 o_colour;
void main() { o_colour = u_colour; }
)";

// Returns 0 when compilation fails, which Create takes as a reason to give up. The null length
// means the source is read up to its terminating zero.
GLuint RawShader(GLenum kind, const std::string& text)
{
    const GLuint shader = pmGL.CreateShader(kind);
    const char* source = text.c_str();
    pmGL.ShaderSource(shader, 1, &source, nullptr);
    pmGL.CompileShader(shader);
    GLint ok = 0;
    pmGL.GetShaderiv(shader, PM_GL_COMPILE_STATUS, &ok);
    return ok != 0 ? shader : 0;
}

// The raw draw's objects and the GL state it sets (and puts back for the library, whose
// state cache does not know of it).
struct RawInstancedDraw
{
    GLuint program = 0, vertexArray = 0, vertices = 0, indices = 0, instances = 0;
    // -1 is also what GL returns for a uniform it cannot find, and setting a uniform at -1 is
    // silently ignored.
    GLint transform = -1, colour = -1;
    float worldViewProjection[16] = {};
    float modelColour[4] = {};
    GLenum mode = PM_GL_TRIANGLES, indexType = PM_GL_UNSIGNED_SHORT;
    GLsizei indexCount = 0;
    size_t firstIndexByte = 0;
    GLint baseVertex = 0;
    GLint cullMode = PM_GL_BACK, frontFace = PM_GL_CCW, cullOn = 0;
    // Create sizes this for a fixed number of placements and Draw fills it through a bare pointer.
    // Draw must therefore get as many placements as Create was told of.
    std::vector<uint8_t> upload;
    // Save fills this in the order of its names array and Restore reads it by the same indices, so
    // a new state has to be added in both places.
    GLint saved[9] = {};

    void Save()
    {
        const GLenum names[9] = {kGlCurrentProgram, kGlVertexArrayBinding, kGlArrayBufferBinding,
                                 kGlDepthFunc,      kGlCullFaceMode,       kGlFrontFace,
                                 PM_GL_CULL_FACE,   PM_GL_DEPTH_TEST,      kGlDepthWriteMask};
        for (int i = 0; i < 9; ++i)
            pmGL.GetIntegerv(names[i], &saved[i]);
    }
    void Restore() const
    {
        // The vertex array brings its element buffer binding back with it. The array buffer
        // binding is not part of a vertex array, so it is saved and bound separately.
        pmGL.UseProgram(GLuint(saved[0]));
        pmGL.BindVertexArray(GLuint(saved[1]));
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, GLuint(saved[2]));
        pmGL.DepthFunc(GLenum(saved[3]));
        pmGL.CullFace(GLenum(saved[4]));
        pmGL.FrontFace(GLenum(saved[5]));
        if (saved[6] != 0)
            pmGL.Enable(PM_GL_CULL_FACE);
        else
            pmGL.Disable(PM_GL_CULL_FACE);
        if (saved[7] != 0)
            pmGL.Enable(PM_GL_DEPTH_TEST);
        else
            pmGL.Disable(PM_GL_DEPTH_TEST);
        pmGL.DepthMask(GLboolean(saved[8] != 0 ? 1 : 0));
    }

    // One frame: the placements' instance vertices written and uploaded, one instanced draw.
    void Draw(const std::vector<slCityScapePlacement>& placements)
    {
        // Draw changes GL state without putting it back; the caller brackets it with Save and
        // Restore. DrawRaw does so for one frame, the timed benchmark once around its whole loop,
        // which keeps the state queries out of the measurement.
        uint8_t* out = upload.data();
        for (const slCityScapePlacement& p : placements)
        {
            // The fourth float joins condition and fade: condition 2 with fade 51 gives 2 + 0.999
            // - 0.2 = 2.799. The raw vertex shader reads just xyz, but the value is still computed
            // and uploaded so that the instance vertex has its full 20 bytes.
            const float xyzw[4] = {p.position.x, p.position.y, p.position.z,
                                   float(int8_t(p.condition)) + 0.999f - float(p.fade) / 255.0f};
            std::memcpy(out, xyzw, 16);
            // These four bytes reach the shader as a_codes, where Unit maps 0 to -1 and 255 to 1.
            // For the scales this means a factor from 0.9 to 1.1.
            out[16] = p.sine;
            out[17] = p.cosine;
            out[18] = p.scaleX;
            out[19] = p.scaleZ;
            out += slCityScapeInstanceVertexSize;
        }
        pmGL.UseProgram(program);
        // No transpose: GetUniformfv returned the matrix in the column order that this call
        // expects, so the bin's values go back unchanged.
        pmGL.UniformMatrix4fv(transform, 1, 0, worldViewProjection);
        pmGL.Uniform4fv(colour, 1, modelColour);
        pmGL.Enable(PM_GL_DEPTH_TEST);
        pmGL.DepthMask(1);
        pmGL.DepthFunc(kGlLess);
        if (cullOn != 0)
            pmGL.Enable(PM_GL_CULL_FACE);
        else
            pmGL.Disable(PM_GL_CULL_FACE);
        pmGL.CullFace(GLenum(cullMode));
        pmGL.FrontFace(GLenum(frontFace));
        pmGL.BindVertexArray(vertexArray);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instances);
        // Replaces the whole store that Create allocated; the size is the same because upload is
        // not resized after that.
        pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(upload.size()), upload.data());
        // With an element buffer bound, the pointer argument is a byte offset into it. That buffer
        // comes from the vertex array, which is why Draw does not bind one. baseVertex is added to
        // every index that is fetched.
        pmGL.DrawElementsInstancedBaseVertex(mode, indexCount, indexType, reinterpret_cast<const void*>(firstIndexByte),
                                             GLsizei(placements.size()), baseVertex);
    }

    // Built after a draw of the bin, whose program and states are still bound: the mesh's bytes
    // and the bin's layout, transform, colour and culling.
    bool Create(slCityScapeModelEntry_Model::RenderBin* bin, pmModel* model, size_t placementCount)
    {
        // Zero means that no program is current, so there is nothing to copy from. The uniforms
        // and culling states are read first, before the calls below can change what is bound.
        GLint binProgram = 0;
        pmGL.GetIntegerv(kGlCurrentProgram, &binProgram);
        if (binProgram == 0)
            return false;
        pmGL.GetUniformfv(GLuint(binProgram), pmGL.GetUniformLocation(GLuint(binProgram), "g_pmWorldViewProjection"),
                          worldViewProjection);
        pmGL.GetUniformfv(GLuint(binProgram), pmGL.GetUniformLocation(GLuint(binProgram), "g_modelColour"), modelColour);
        // Culling is copied from the bin so that both draws drop the same faces. The depth states
        // are not copied: Draw sets them to fixed values.
        pmGL.GetIntegerv(PM_GL_CULL_FACE, &cullOn);
        pmGL.GetIntegerv(kGlCullFaceMode, &cullMode);
        pmGL.GetIntegerv(kGlFrontFace, &frontFace);

        // The geometry stream is looked up through what is currently bound, so the model has to be
        // bound first.
        pmModel_BindStreams(model);
        const pmModelStream* geometry = pmModel_GetBoundGeometryStream();
        if (geometry == nullptr)
            return false;
        pmVertexBuffer* vertexBuffer = pmModelGeometryStream_GetVertexBuffer(geometry);
        pmIndexBuffer* indexBuffer = pmModelGeometryStream_GetIndexBuffer(geometry);
        const pmModelGeometryBatch& draw = bin->GetDraw();
        pmVertexDecl* decl = bin->GetDecl();
        // The mesh is uploaded again from the library's own copy of the bytes, so both buffers
        // must still have data that the CPU can read.
        if (vertexBuffer == nullptr || indexBuffer == nullptr || decl == nullptr ||
            pmVertexBuffer_GetData(vertexBuffer) == nullptr || pmIndexBuffer_GetData(indexBuffer) == nullptr)
            return false;
        // Other primitive kinds are refused, because the choice of mode below knows just these
        // two.
        if (draw.m_kind != pmPrimitive_TriangleList && draw.m_kind != pmPrimitive_TriangleStrip)
            return false;
        mode = draw.m_kind == pmPrimitive_TriangleList ? PM_GL_TRIANGLES : PM_GL_TRIANGLE_STRIP;
        const uint32_t indexSize = pmIndexType_GetSize(pmIndexBuffer_GetType(indexBuffer));
        indexType = indexSize == 4 ? PM_GL_UNSIGNED_INT : PM_GL_UNSIGNED_SHORT;
        // The batch counts primitives while GL wants indices: 12 triangles are 36 indices as a
        // list, but 14 as a strip.
        indexCount = GLsizei(pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t(draw.m_kind), int32_t(draw.m_primitiveCount)));
        // From an index number to a byte offset: a start index of 36 with 2-byte indices gives 72.
        firstIndexByte = size_t(draw.m_startIndex) * indexSize;
        baseVertex = GLint(draw.m_baseVertex);

        // The shader's inputs on the slots the bin's layout feeds.
        const pmVertexComponent* components = pmVertexDecl_GetComponents(decl);
        const int32_t componentCount = pmVertexDecl_GetComponentCount(decl);
        // The same three positions are used in usages, used and slots, and in the order of the
        // shader's inputs: the mesh position, then the instance's placement, then its four codes.
        // Reordering one means reordering all.
        const uint32_t usages[3] = {pmVertexUsage_Position, pmVertexUsage_TexCoords0 + 3, pmVertexUsage_TexCoords0 + 4};
        const pmVertexComponent* used[3] = {};
        // All three inputs must turn up in the bin's layout. If a usage appears twice, the later
        // component wins.
        for (int32_t i = 0; i < componentCount; ++i)
            for (int u = 0; u < 3; ++u)
                if (components[i].usage == usages[u])
                    used[u] = &components[i];
        if (used[0] == nullptr || used[1] == nullptr || used[2] == nullptr)
            return false;
        const int32_t slots[3] = {pmVertexUsage_GetAttributeSlot(usages[0]), pmVertexUsage_GetAttributeSlot(usages[1]),
                                  pmVertexUsage_GetAttributeSlot(usages[2])};
        char text[2048];
        // The slots are printed into the layout(location) qualifiers, so the shader's inputs match
        // the attribute arrays enabled below. The shader text is a format string here: a literal
        // percent sign in it would have to be doubled.
        std::snprintf(text, sizeof(text), kRawVertexShader, slots[0], slots[1], slots[2]);
        const GLuint vertex = RawShader(PM_GL_VERTEX_SHADER, text);
        const GLuint fragment = RawShader(PM_GL_FRAGMENT_SHADER, kRawFragmentShader);
        if (vertex == 0 || fragment == 0)
            return false;
        program = pmGL.CreateProgram();
        pmGL.AttachShader(program, vertex);
        pmGL.AttachShader(program, fragment);
        pmGL.LinkProgram(program);
        GLint ok = 0;
        pmGL.GetProgramiv(program, PM_GL_LINK_STATUS, &ok);
        if (ok == 0)
            return false;
        transform = pmGL.GetUniformLocation(program, "u_worldViewProjection");
        colour = pmGL.GetUniformLocation(program, "u_colour");

        // The returns of false all come before this point, so none of them leaves raw bindings
        // behind. An early return added further down would have to call Restore first.
        Save();
        pmGL.GenVertexArrays(1, &vertexArray);
        pmGL.BindVertexArray(vertexArray);
        GLuint buffers[3];
        pmGL.GenBuffers(3, buffers);
        vertices = buffers[0];
        indices = buffers[1];
        instances = buffers[2];
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, vertices);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(pmVertexBuffer_GetSize(vertexBuffer)),
                        pmVertexBuffer_GetData(vertexBuffer), PM_GL_STATIC_DRAW);
        // The element buffer binding is recorded in the bound vertex array, so this must come
        // after BindVertexArray and before Restore. Draw relies on it.
        pmGL.BindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, indices);
        pmGL.BufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(pmIndexBuffer_GetCount(indexBuffer)) * indexSize),
                        pmIndexBuffer_GetData(indexBuffer), PM_GL_STATIC_DRAW);
        // For 10,000 placements this is 200,000 bytes. The GL buffer below gets the same size with
        // null data, which allocates storage without filling it; Draw supplies the contents.
        upload.resize(placementCount * slCityScapeInstanceVertexSize);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instances);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(upload.size()), nullptr, PM_GL_DYNAMIC_DRAW);
        for (int u = 0; u < 3; ++u)
        {
            // Format and offset come from the bin's declaration, so the bytes are read as the bin
            // reads them. With a normalised format a byte of 255 arrives in the shader as 1.0.
            const pmVertexGLType type = pmVertexComponent_GetGLType(used[u]->declaredCount, used[u]->dataType);
            const GLuint stream = used[u]->stream;
            pmGL.EnableVertexAttribArray(GLuint(slots[u]));
            pmGL.VertexAttribFormat(GLuint(slots[u]), type.size, type.type, type.normalised ? 1 : 0, used[u]->offset);
            pmGL.VertexAttribBinding(GLuint(slots[u]), stream);
        }
        // Binding points stand for the declaration's streams: 0 is fed by the mesh and 1 by the
        // instances. The attributes were tied to their stream numbers in the loop above, so the
        // numbers here have to agree with the declaration.
        pmGL.BindVertexBuffer(0, vertices, 0, GLsizei(pmVertexDecl_GetStreamStride(decl, 0)));
        pmGL.BindVertexBuffer(1, instances, 0, GLsizei(slCityScapeInstanceVertexSize));
        // Stream 1 advances once an instance rather than once a vertex, so all vertices of a
        // building share one placement.
        pmGL.VertexBindingDivisor(1, 1);
        Restore();
        return true;
    }
};

// Shaders from the data's start-up WAD folder, by lower-case name and extension.
char* CityDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

// Builds a one-box model in memory: a text description is parsed, turned into a model file and
// loaded. model stays null if parsing or building fails, and CityDevice tests for that.
struct CityModelImage
{
    explicit CityModelImage(const char* shader)
    {
        // The box is 8 wide, 6 high and 6 deep. The shader name is the one thing that differs
        // between the two images, so the instanced and the single model share mesh and colour.
        const std::string text = std::string("material paint\n  shader ") + shader +
                                 "\n  vector4 g_modelColour 0.8 0.5 0.3 1\nnode body\n  parent -\n  flags 1\n"
                                 "  box -4 0 -3 4 6 3\n  mesh box\n  use paint\n";
        mtDescription d;
        std::string error;
        std::vector<uint8_t> file;
        if (!mtTool_Parse(text, &d, &error) || !mtTool_BuildFile(d, &file, &error))
            return;
        // The file vector ends with this constructor, so its bytes are copied to a 64-byte aligned
        // block that the struct keeps beside the model.
        bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
        std::memcpy(bytes, file.data(), file.size());
        model = pmModel_LoadFromMemory(bytes, file.size());
    }
    uint8_t* bytes = nullptr;
    pmModel* model = nullptr;
};

// The constructor does all the work of setting up, checking the pictures and opening the frame in
// which the timed draws run. Each early return leaves ready false, which makes the benchmarks skip
// with an error.
struct CityDevice
{
    CityDevice()
    {
        control = benchHeadlessControl(256, 256);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(64);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        // Set before the models below are built, since their materials name shaders that come from
        // this hook.
        pmShader_SetLoadHook(CityDataShaderHook);
        pmModelStream_RegisterTypes();
        slCityScapeRenderBinSettings settings;
        settings.allocationSize = 4u << 20;
        slCityScapeRenderBins_Startup(settings);
        // 10,000 placements at 512 a buffer come to 19.5, so 20 buffers are filled in a frame,
        // against the 32 passed here. The 512 is repeated in the next call and has to match.
        pool = pmVertexBufferPool_Create(512 * 20, 32);
        slCityScapeInstanceBuffers_Set(pool, 512);
        instanced = new CityModelImage("SL_CityScapeSpec");
        single = new CityModelImage("PM_Model");
        if (instanced->model == nullptr || single->model == nullptr)
            return;
        entry = new slCityScapeModelEntry(slCityScapeModelEntry::Kind_Model, "bench");
        entry->SetModel(instanced->model);
        // A fixed seed, so every run draws the same city.
        std::mt19937 random(93);
        std::uniform_real_distribution<float> coordinate(-120.0f, 120.0f), unit(-1.0f, 1.0f);
        for (int i = 0; i < kPlacements; ++i)
        {
            slCityScapePlacement p{};
            // The depth grows with the index, from 60 to just under 90, so where buildings overlap
            // the depth test has a clear order to go by.
            p.position = maVector3D(coordinate(random), coordinate(random), 60.0f + 0.003f * float(i));
            const float angle = 3.14159f * unit(random);
            // Maps -1..1 to 0..255 and drops the fraction. An angle of 0 gives a sine of 127.5,
            // stored as 127, which the shader turns back into about -0.004; its cosine of 1 is
            // stored as 255 and comes back as 1.
            p.sine = uint8_t((std::sin(angle) * 0.5f + 0.5f) * 255.0f);
            p.cosine = uint8_t((std::cos(angle) * 0.5f + 0.5f) * 255.0f);
            p.scaleX = uint8_t(random() & 0xFF);
            p.scaleZ = uint8_t(random() & 0xFF);
            placements.push_back(p);
        }
        viewport = pmViewport_Create();
        // An orthographic view: 128 units reach the edge of the picture. A position of 120 lands
        // at 0.94, and a building turned and scaled up reaches about 5.5 further, to 0.98, so none
        // is cut off. Depths of 60 to 90 become 0.3 to 0.45.
        const maMatrix4x4 projection = {{{1.0f / 128.0f, 0, 0, 0}, {0, 1.0f / 128.0f, 0, 0}, {0, 0, 1.0f / 200.0f, 0},
                                         {0, 0, 0, 1}}};
        pmViewport_SetProjectionMatrix(viewport, projection);
        // DrawInstanced and raw.Create use bin 0 alone, so a model split over several bins would
        // not be drawn whole.
        if (entry->GetRenderBinCount() != 1)
            return;
        // Both ways must show the buildings before they are timed, and the raw draw the bin's picture.
        std::vector<uint8_t> binPicture, rawPicture;
        // raw.Create runs inside the bin's frame, right after its draw, because it reads the
        // program and states that the draw left bound. It draws nothing itself, so the picture
        // read back is still the bin's.
        drawnInstanced = CountLit([&] {
            DrawInstanced();
            rawReady = raw.Create(static_cast<slCityScapeModelEntry_Model::RenderBin*>(entry->GetRenderBin(0)),
                                  instanced->model, placements.size());
        }, &binPicture);
        drawnOneByOne = CountLit([&] { DrawOneByOne(); });
        if (rawReady)
        {
            drawnRaw = CountLit([&] { DrawRaw(); }, &rawPicture);
            // Leaves the -1 that means the pictures were never compared.
            rawDifferent = 0;
            // A pixel counts once, by its largest difference in red, green or blue; alpha is
            // ignored. Green 128 against 130 passes, 128 against 131 is counted.
            for (size_t i = 0; i < binPicture.size(); i += 4)
            {
                int most = 0;
                for (size_t c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(binPicture[i + c]) - int(rawPicture[i + c])));
                rawDifferent += most > 2 ? 1 : 0;
            }
        }
        // This frame is not ended here, unlike those in CountLit. The timed loops issue their
        // draws into it, with the viewport and the identity matrix set below, so opening a frame
        // is no part of their time.
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
        // At least 1,001 of the 65,536 pixels must be lit both ways, so a benchmark cannot time
        // draws that show nothing. The raw draw is not part of this test and is checked in its own
        // benchmark.
        ready = finish != nullptr && drawnInstanced > 1000 && drawnOneByOne > 1000;
    }

    void DrawInstanced()
    {
        // Reset, fill and draw have to run in this order. All three are timed, so the result
        // includes adding the entries and not just the draw call.
        slCityScapeRenderBin* bin = entry->GetRenderBin(0);
        slCityScapeRenderBins_FrameReset();
        for (const slCityScapePlacement& p : placements)
            bin->AddEntry(&p);
        slCityScapeRenderBins_DrawModelPass();
    }

    void DrawRaw()
    {
        raw.Save();
        raw.Draw(placements);
        raw.Restore();
    }

    void DrawOneByOne()
    {
        // The peer pays for a matrix push, a model bind and a run of the command stream for every
        // building. The pop keeps the stack level over 10,000 turns, as it was started with room
        // for just 64.
        for (const slCityScapePlacement& p : placements)
        {
            maMatrix4x4 m;
            p.GetMatrix(&m);
            pmMatrixStack_PushSetMatrix(&m);
            pmModel_BindStreams(single->model);
            pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
            pmMatrixStack_PopMatrix();
        }
    }

    // The pixels a frame of the drawing lights.
    template <class Draw>
    int CountLit(Draw draw, std::vector<uint8_t>* picture = nullptr)
    {
        // Runs one whole frame around the drawing. A frame that cannot begin or be read back
        // counts as 0 lit pixels, which fails the tests on the count.
        if (pmRenderControl_BeginRender() != 1)
            return 0;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        draw();
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        std::vector<uint8_t> rgba(256 * 256 * 4);
        if (!pmRenderControl_ReadPixels(0, 0, 256, 256, rgba.data()))
            return 0;
        int lit = 0;
        // Judged by red alone: the paint's 0.8 is 204 of 255 before any shading, well above the
        // threshold of 100.
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] > 100 ? 1 : 0;
        // The pixels are moved out, not copied, so this has to follow the count.
        if (picture != nullptr)
            *picture = std::move(rgba);
        return lit;
    }

    bool ready = false;
    int drawnInstanced = 0;
    int drawnOneByOne = 0;
    bool rawReady = false;
    int drawnRaw = 0;
    int rawDifferent = -1;
    RawInstancedDraw raw;
    pmRenderControl* control = nullptr;
    pmVertexBufferPool* pool = nullptr;
    CityModelImage* instanced = nullptr;
    CityModelImage* single = nullptr;
    slCityScapeModelEntry* entry = nullptr;
    std::vector<slCityScapePlacement> placements;
    pmViewport* viewport = nullptr;
    void (*finish)() = nullptr;
};

CityDevice& Device()
{
    // Built by the first benchmark that asks and shared by the rest. A failed setup is not tried
    // again: later calls get the same object with ready still false.
    static CityDevice device;
    return device;
}

void BM_CityInstancedBin(benchmark::State& state)
{
    CityDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError(("no headless GL context, or nothing drawn: " + std::to_string(device.drawnInstanced) + " / " + std::to_string(device.drawnOneByOne) + " pixels").c_str());
        return;
    }
    for (auto _ : state)
    {
        device.DrawInstanced();
        // GL may return before the drawing is done. Waiting inside the loop puts the rasterising
        // into the time of the iteration that caused it.
        device.finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}
// Wall-clock time, since a software rasteriser may work on threads of its own that the calling
// thread's CPU time leaves out.
BENCHMARK(BM_CityInstancedBin)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CityOneDrawEach(benchmark::State& state)
{
    CityDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError(("no headless GL context, or nothing drawn: " + std::to_string(device.drawnInstanced) + " / " + std::to_string(device.drawnOneByOne) + " pixels").c_str());
        return;
    }
    for (auto _ : state)
    {
        device.DrawOneByOne();
        device.finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}
BENCHMARK(BM_CityOneDrawEach)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CityRawInstanced(benchmark::State& state)
{
    CityDevice& device = Device();
    // Stricter than the other two: the raw draw must have been built, light enough pixels and
    // match the bin's picture. A negative difference means that no comparison took place. A fast
    // result for a different picture would say nothing about the bin.
    if (!device.ready || !device.rawReady || device.drawnRaw <= 1000 || device.rawDifferent < 0 ||
        device.rawDifferent > kRawDifferentPixels)
    {
        state.SkipWithError(("no raw draw, or not the bin's picture: " + std::string(device.rawReady ? "built" : "not built") +
                             ", " + std::to_string(device.drawnRaw) + " / " + std::to_string(device.drawnInstanced) +
                             " pixels lit, " + std::to_string(device.rawDifferent) + " different")
                                .c_str());
        return;
    }
    // Saved and restored once, outside the loop. That works because nothing between the iterations
    // draws through the library, whose cached state would not match.
    device.raw.Save();
    for (auto _ : state)
    {
        device.raw.Draw(device.placements);
        device.finish();
    }
    device.raw.Restore();
    // Reported with the timing, so that a reader can see how close the compared pictures were.
    state.counters["lit_pixels"] = double(device.drawnRaw);
    state.counters["different_pixels"] = double(device.rawDifferent);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}
BENCHMARK(BM_CityRawInstanced)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
