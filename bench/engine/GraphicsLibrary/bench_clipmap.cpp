// Terrain clipmaps on llvmpipe (EGL surfaceless) and the splat cache:
// - one clipmap level (1024 x 1024, 3 x 3 tiles of 32 splat quads each) rendered in full by the
//   texture cache, against a minimal GL loop drawing the same quads into the same target: one
//   program, one vertex array over all the tiles' vertices, and per tile a projection matrix and
//   one glDrawElementsBaseVertex. Both wait with glFinish; the time is the level's. The plain loop
//   puts back the vertex array, program and texture it changed behind the device layer (whose
//   cached bindings would otherwise point at them), and both sides must pass the same number of
//   samples, or the row is skipped.
// - a hit in the per-tile splat cache (eight tiles, asked for in turn) against a lookup in a
//   std::unordered_map of the same eight tiles.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainSplatStreaming.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "bench_headless.h"

namespace
{
// The vertex shader multiplies a row vector by the matrix, so the translation sits in the fourth
// row of g_slSplatProjection and a row-major matrix has to be uploaded with the transpose flag, as
// DrawRaw does. Only the xy of a_texCoord is used, so the third texture value of each vertex has
// no effect on the picture here.
const char k_clipmapShaderText[] =
    "technique Default\npass P0\n@vertex\n#version 330 core\nuniform mat4 g_slSplatProjection;\n"
    "in vec4 a_position;\nin vec4 a_colour;\nin vec4 a_texCoord;\nout vec4 v_colour;\nout vec2 v_texCoord;\n"
    "void main() { gl_Position = vec4(a_position.xy, 0.0, 1.0) * g_slSplatProjection; v_colour = a_colour;"
    " v_texCoord = a_texCoord.xy; }\n"
    "@fragment\n#version 330 core\nuniform sampler2D m_pmDiffuseTexture;\nin vec4 v_colour;\nin vec2 v_texCoord;\n"
    "out vec4 o_colour;\nvoid main() { o_colour = v_colour * texture(m_pmDiffuseTexture, v_texCoord); }\n";

// Gives a tile 32 x 4 = 128 vertices and 32 x 6 = 192 indices.
constexpr uint32_t k_benchQuadsPerTile = 32;

// F is passed as the decltype of the field that receives the pointer, so the field's declaration
// alone fixes the signature of the call. A null result is kept and tested later by the constructor
// of ClipDevice.
template <class F>
F ClipEntry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Chunks and files from memory; every read finishes at once.
class ClipMemoryIO final : public slTerrainFileIO
{
public:
    // A name that is not in the map has size 0, the same answer as an empty file.
    uint32_t GetChunkSize(const char* name) override
    {
        const auto found = files.find(name);
        return found != files.end() ? uint32_t(found->second.size()) : 0u;
    }
    // The whole chunk is copied before the handle is returned, so destination must have room for
    // GetChunkSize bytes. Handles start at 1, which leaves 0 to mean that the name was not found.
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        const auto found = files.find(name);
        if (found == files.end())
            return 0;
        std::memcpy(destination, found->second.data(), found->second.size());
        return ++requests;
    }
    // The handle is not looked at, because RequestChunk has already done its copy by the time
    // anyone can ask.
    int32_t GetRequestStatus(uint32_t) override { return 1; }
    // On a missing name the caller's vector is left as it was.
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override
    {
        const auto found = files.find(name);
        if (found == files.end())
            return false;
        *bytes = found->second;
        return true;
    }
    // Filled by the fixtures before anything asks for a file; the keys are full names with the
    // directory prefix included.
    std::map<std::string, std::vector<uint8_t>> files;
    uint32_t requests = 0;
};

// Quads scattered over the tile, each a sixth of it, textured from the atlas.
void ClipTileQuads(uint32_t seed, std::vector<slSplatVertex>* vertices, std::vector<uint32_t>* indices)
{
    // Unsigned arithmetic wraps, and the + 1 gives seed 0 a start of 1. The sequence depends on
    // the seed alone, so the same tile can be generated again later with the same quads.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        // The top 24 bits of the state become a value from 0 up to but not including 1, which a
        // float holds exactly. Seed 0 steps from 1 to 1015568748, and 3967065 / 16777216 gives
        // about 0.236.
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (uint32_t q = 0; q < k_benchQuadsPerTile; ++q)
    {
        // The declarations run in order, so x takes the first number and y the second. For seed 0
        // the first quad starts at x = 0.236 x 0.84, about 0.199.
        const float x = next() * 0.84f, y = next() * 0.84f, s = 1.0f / 6.0f;
        // Read before the four corners are added, so the indices of this quad start at its own
        // first vertex.
        const uint32_t base = uint32_t(vertices->size());
        const uint32_t colour = 0xC0FFFFFFu;
        vertices->push_back({x, y, colour, 0, 0, 0.5f});
        vertices->push_back({x + s, y, colour, 1, 0, 0.5f});
        vertices->push_back({x + s, y + s, colour, 1, 1, 0.5f});
        vertices->push_back({x, y + s, colour, 0, 1, 0.5f});
        // Two triangles share the diagonal from corner 0 to corner 2. The second quad has base 4
        // and gets 4 5 6 and 4 6 7.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices->push_back(base + i);
    }
}

// The caller owns the result and gives it back with slSplatData::Destroy.
slSplatData* ClipTileData(uint32_t seed)
{
    std::vector<slSplatVertex> vertices;
    std::vector<uint32_t> indices;
    ClipTileQuads(seed, &vertices, &indices);
    return slSplatData::Create(vertices, indices);
}

// Makes the file image of a single tile; the splat object lives just long enough to be saved, and
// the bytes are independent of it.
std::vector<uint8_t> ClipTileBytes(uint32_t seed)
{
    slSplatData* data = ClipTileData(seed);
    std::vector<uint8_t> bytes;
    slSplatData::SaveToMemory(data, &bytes);
    slSplatData::Destroy(data);
    return bytes;
}

// An 8 x 8 terrain of 256-metre tiles with its splat group in memory, the cache's level 3 placed
// over 3 x 3 tiles and everything streamed in.
struct ClipDevice
{
    // Builds the cache's side first, then the plain loop's copy, and last compares the two. Each
    // early return leaves ready false with both sample counts still 0, and ClipNotReady reads that
    // combination as a missing context.
    ClipDevice()
    {
        control = benchHeadlessControl(64, 64);
        if (control == nullptr)
            return;
        // The file IO is a global setting and has to be in place before the cache asks for its
        // first chunk.
        slTerrainFileIO_Set(&io);
        pmMatrixStack_Startup(8);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        // Both splat shader names are given the same text. Only the first result is kept, because
        // the plain loop takes its GL program from it.
        shader = benchShaderFromText("SL_SplatPCT3", k_clipmapShaderText);
        benchShaderFromText("SL_SplatNormalPCT3", k_clipmapShaderText);
        if (shader == nullptr)
            return;
        // The same prefix names the files built below and is passed as the cache's directory; if
        // they differed, the lookups in io would fail.
        const std::string prefix = "bench/";
        // The group's 8 x 8 tiles in arrays of 4 x 4.
        std::vector<slSplatData*> tiles;
        // Seeds run row by row from 0 to 63, so tile (3, 2) has seed 19. The plain loop uses the
        // same formula to regenerate its tiles and must stay in step with this one.
        for (uint32_t ty = 0; ty < 8; ++ty)
            for (uint32_t tx = 0; tx < 8; ++tx)
                tiles.push_back(ClipTileData(ty * 8 + tx));
        // Both file sets are built from the same tiles, so these can be destroyed only after the
        // second pass.
        for (char letter : {'D', 'N'})
        {
            std::vector<slTerrainSplatGroupFile> files;
            slTerrainTileSplatGroup_BuildFiles(8, 8, 4, 4, tiles.data(), prefix.c_str(), letter, &files);
            for (slTerrainSplatGroupFile& file : files)
                io.files[file.name] = std::move(file.bytes);
        }
        for (slSplatData* data : tiles)
            slSplatData::Destroy(data);
        // One texture stands in both atlas slots and is also bound by DrawRaw, so both sides
        // sample the same texels.
        atlas = pmTextureDefaults_GetWhite();

        slTerrainTextureCacheSetup setup;
        // The 8 x 8 tiles must agree with the group built above. At 256 metres a tile the terrain
        // is 2048 metres across.
        setup.tilesX = setup.tilesY = 8;
        setup.tileSize = 256.0f;
        setup.directory = prefix.c_str();
        setup.splatBlockSize = 1u << 20;
        setup.splatBlockCount = 4;
        setup.splatActiveCount = 4;
        setup.diffuseSplatlas = setup.normalSplatlas = atlas;
        cache = std::make_unique<slTerrainTextureCache>(setup);
        // The centre decides which tiles level 3 covers, so it is set before the splats are
        // requested, and the requests are polled before the level is drawn. Had a visible tile not
        // arrived, the cache would pass fewer samples than the plain loop and the comparison at
        // the end would leave ready false.
        cache->GetController()->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(0, 0, 0), 0.25f);
        cache->RequestClipmapSplats();
        cache->IsLoading();
        // The frame opened here is not closed in this constructor, so the sample counts and both
        // level benchmarks draw inside it.
        if (pmRenderControl_BeginRender() != 1)
            return;
        // A first render outside the timed loops, so that work done only on first use does not
        // fall into a measurement.
        cache->RenderClipmapLevel(3, 0, false);

        // The plain loop's copy of the same quads: the level's tiles in one buffer pair.
        const slClipmapRect& level = cache->GetController()->GetStack(0)->GetLevel(3).current;
        // Dividing by 256 turns metres into tile numbers, both ends included. A level from x = 700
        // to 1212 covers tiles 2, 3 and 4. The bound of 8 stops at the terrain's edge, and the
        // minimum must not be negative because it is cast to unsigned.
        for (uint32_t ty = uint32_t(level.minZ) / 256; ty <= uint32_t(level.maxZ) / 256 && ty < 8; ++ty)
            for (uint32_t tx = uint32_t(level.minX) / 256; tx <= uint32_t(level.maxX) / 256 && tx < 8; ++tx)
            {
                // Where this tile begins in the shared buffers, taken before anything is appended:
                // the first in indices, the base in vertices of 16 bytes. After one tile of 128
                // vertices and 192 indices they are 192 and 128.
                const uint32_t first = uint32_t(rawIndices.size()), base = uint32_t(rawVertices.size() / 16);
                std::vector<slSplatVertex> vertices;
                std::vector<uint32_t> indices;
                ClipTileQuads(ty * 8 + tx, &vertices, &indices);
                // The quads go through slSplatData::Create once more so that the plain loop draws
                // the packed vertices the splat format uses, not the float vertices of the
                // generator.
                slSplatData* data = slSplatData::Create(vertices, indices);
                rawVertices.insert(rawVertices.end(), data->GetVertexData(), data->GetVertexData() + data->vertexBytes);
                // Indices stay relative to their own tile, since the draw call adds the base
                // vertex. The copy through memcpy reads two bytes without assuming that the data
                // is aligned for uint16_t.
                for (uint32_t i = 0; i < data->indexCount; ++i)
                {
                    uint16_t index;
                    std::memcpy(&index, data->GetIndexData() + i * 2, 2);
                    rawIndices.push_back(index);
                }
                slSplatData::Destroy(data);
                // The tile's left, top, right and bottom edges as fractions of the level. With a
                // level 512 metres wide that starts at x = 700, tile 2 runs from (512 - 700) / 512
                // = -0.367 to (768 - 700) / 512 = 0.133; values outside 0 to 1 are cut off by
                // clipping.
                const float tile[4] = {(float(tx) * 256 - float(level.minX)) / float(level.sizeX),
                                       (float(ty) * 256 - float(level.minZ)) / float(level.sizeZ),
                                       (float(tx + 1) * 256 - float(level.minX)) / float(level.sizeX),
                                       (float(ty + 1) * 256 - float(level.minZ)) / float(level.sizeZ)};
                maMatrix4x4 projection{};
                // Maps the tile's own 0 to 1 square to clip space. In the example above the x
                // scale is 2 x 0.5 = 1 and the offset 2 x -0.367 - 1 = -1.734, so the tile spans
                // -1.734 to -0.734. The y scale is negative and its offset starts from 1, so
                // smaller z lies at the top.
                projection.m[0][0] = 2.0f * (tile[2] - tile[0]);
                projection.m[1][1] = -2.0f * (tile[3] - tile[1]);
                projection.m[2][2] = 1.0f;
                projection.m[3][0] = 2.0f * tile[0] - 1.0f;
                projection.m[3][1] = 1.0f - 2.0f * tile[1];
                projection.m[3][3] = 1.0f;
                rawTiles.push_back({first, uint32_t(indices.size()), base, projection});
            }
        // The plain loop calls the driver directly through these pointers, which keeps the device
        // layer's own cost out of its time.
        useProgram = ClipEntry<decltype(useProgram)>("glUseProgram");
        genVertexArrays = ClipEntry<decltype(genVertexArrays)>("glGenVertexArrays");
        bindVertexArray = ClipEntry<decltype(bindVertexArray)>("glBindVertexArray");
        genBuffers = ClipEntry<decltype(genBuffers)>("glGenBuffers");
        bindBuffer = ClipEntry<decltype(bindBuffer)>("glBindBuffer");
        bufferData = ClipEntry<decltype(bufferData)>("glBufferData");
        enableAttribute = ClipEntry<decltype(enableAttribute)>("glEnableVertexAttribArray");
        attributePointer = ClipEntry<decltype(attributePointer)>("glVertexAttribPointer");
        attributeLocation = ClipEntry<decltype(attributeLocation)>("glGetAttribLocation");
        uniformLocation = ClipEntry<decltype(uniformLocation)>("glGetUniformLocation");
        uniformMatrix4fv = ClipEntry<decltype(uniformMatrix4fv)>("glUniformMatrix4fv");
        drawElementsBaseVertex = ClipEntry<decltype(drawElementsBaseVertex)>("glDrawElementsBaseVertex");
        clearColour = ClipEntry<decltype(clearColour)>("glClearColor");
        clear = ClipEntry<decltype(clear)>("glClear");
        finish = ClipEntry<decltype(finish)>("glFinish");
        getIntegerv = ClipEntry<decltype(getIntegerv)>("glGetIntegerv");
        genQueries = ClipEntry<decltype(genQueries)>("glGenQueries");
        deleteQueries = ClipEntry<decltype(deleteQueries)>("glDeleteQueries");
        beginQuery = ClipEntry<decltype(beginQuery)>("glBeginQuery");
        endQuery = ClipEntry<decltype(endQuery)>("glEndQuery");
        getQueryObjectuiv = ClipEntry<decltype(getQueryObjectuiv)>("glGetQueryObjectuiv");
        activeTexture = ClipEntry<decltype(activeTexture)>("glActiveTexture");
        bindTexture = ClipEntry<decltype(bindTexture)>("glBindTexture");
        uniform1i = ClipEntry<decltype(uniform1i)>("glUniform1i");
        // Using the program of the shader made for the cache gives both sides the same vertex and
        // fragment work.
        program = pmShader_GetProgram(shader, 0);
        // A null among these pointers, or a program of 0, ends the setup before the first raw GL
        // call is made.
        ready = finish != nullptr && genVertexArrays != nullptr && program != 0 && getIntegerv != nullptr &&
                genQueries != nullptr && getQueryObjectuiv != nullptr && activeTexture != nullptr &&
                bindTexture != nullptr && uniform1i != nullptr;
        if (!ready)
            return;
        // Taken before the first raw bind, while the bindings still match what the device layer
        // has cached.
        const RawSaved saved = SaveRawState();
        // The plain loop's vertex array: position 2 halves, colour 4 bytes, texture 4 halves.
        genVertexArrays(1, &vertexArray);
        // Must come before the index buffer and the attribute set-up, because GL records both in
        // the vertex array that is bound at that moment.
        bindVertexArray(vertexArray);
        // The names are not kept: the vertex array refers to both buffers, and they are filled
        // once and not touched again.
        GLuint buffers[2];
        genBuffers(2, buffers);
        // glVertexAttribPointer captures the buffer bound here, so this bind has to come before
        // the attribute calls below.
        bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, buffers[0]);
        bufferData(0x8892, GLsizeiptr(rawVertices.size()), rawVertices.data(), 0x88E4 /* GL_STATIC_DRAW */);
        bindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        bufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(rawIndices.size() * 2), rawIndices.data(), 0x88E4);
        // The linker chooses the locations, so they are asked for by name. An input that the
        // linker dropped gives -1 and its attribute is left off.
        const GLint position = attributeLocation(program, "a_position"), colour = attributeLocation(program, "a_colour");
        const GLint texCoord = attributeLocation(program, "a_texCoord");
        if (position >= 0)
        {
            enableAttribute(GLuint(position));
            // A vertex is 16 bytes: the position takes bytes 0 to 3, the colour 4 to 7 and the
            // texture coordinate 8 to 15.
            attributePointer(GLuint(position), 2, 0x140B /* GL_HALF_FLOAT */, 0, 16, reinterpret_cast<void*>(0));
        }
        if (colour >= 0)
        {
            enableAttribute(GLuint(colour));
            // The 1 asks for normalised values, so a byte of 255 arrives in the shader as 1.0 and
            // one of 192 as about 0.753.
            attributePointer(GLuint(colour), 4, 0x1401 /* GL_UNSIGNED_BYTE */, 1, 16, reinterpret_cast<void*>(4));
        }
        if (texCoord >= 0)
        {
            enableAttribute(GLuint(texCoord));
            attributePointer(GLuint(texCoord), 4, 0x140B, 0, 16, reinterpret_cast<void*>(8));
        }
        projectionLocation = uniformLocation(program, "g_slSplatProjection");
        samplerLocation = uniformLocation(program, "m_pmDiffuseTexture");
        // The device layer draws next and relies on its cached bindings, so they must be true
        // again by then.
        RestoreRawState(saved);
        // Both sides must draw the same fragments.
        oursSamples = Samples([this] { cache->RenderClipmapLevel(3, 0, false); });
        // The save and restore are inside the counted function, but they draw nothing and so leave
        // the count unchanged.
        rawSamples = Samples([this] {
            const RawSaved before = SaveRawState();
            DrawRaw();
            RestoreRawState(before);
        });
        // Two counts of 0 are equal as well, so a non-zero count is asked for too; otherwise two
        // empty pictures would pass as a match.
        ready = oursSamples != 0 && oursSamples == rawSamples;
    }

    // The bindings the plain loop changes, as the device layer left them.
    struct RawSaved
    {
        // Signed because glGetIntegerv writes GLint; RestoreRawState casts the values back to GL
        // names. The texture is the 2D binding of unit 0, whichever unit was active.
        GLint vertexArray = 0, program = 0, activeTexture = 0, texture = 0;
    };
    // Texture bindings belong to a unit, so unit 0 is made active for the query and the former
    // unit is selected again afterwards. Saving therefore leaves the state as it found it.
    RawSaved SaveRawState() const
    {
        RawSaved saved;
        getIntegerv(0x85B5 /* GL_VERTEX_ARRAY_BINDING */, &saved.vertexArray);
        getIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &saved.program);
        getIntegerv(0x84E0 /* GL_ACTIVE_TEXTURE */, &saved.activeTexture);
        activeTexture(0x84C0 /* GL_TEXTURE0 */);
        getIntegerv(0x8069 /* GL_TEXTURE_BINDING_2D */, &saved.texture);
        activeTexture(GLenum(saved.activeTexture));
        return saved;
    }
    // The active unit is put back last, because glBindTexture acts on the unit that is active and
    // the saved texture belongs to unit 0.
    void RestoreRawState(const RawSaved& saved) const
    {
        bindVertexArray(GLuint(saved.vertexArray));
        useProgram(GLuint(saved.program));
        activeTexture(0x84C0);
        bindTexture(0x0DE1 /* GL_TEXTURE_2D */, GLuint(saved.texture));
        activeTexture(GLenum(saved.activeTexture));
    }
    // The samples that pass while draw runs.
    template <class F>
    GLuint Samples(F&& draw) const
    {
        GLuint query = 0, samples = 0;
        genQueries(1, &query);
        // GL allows one active query for this target at a time, so draw must not start a samples
        // query of its own.
        beginQuery(0x8914 /* GL_SAMPLES_PASSED */, query);
        draw();
        endQuery(0x8914);
        // Asking for the result waits until the GPU has it, so the count is final without a
        // glFinish.
        getQueryObjectuiv(query, 0x8866 /* GL_QUERY_RESULT */, &samples);
        deleteQueries(1, &query);
        return samples;
    }
    // Leaves its own program, vertex array and texture bound, so callers put SaveRawState and
    // RestoreRawState around it. It does not wait for the GPU either; the timed loop does that.
    void DrawRaw() const
    {
        slSplatTarget* target = cache->GetClipmapTarget();
        // Goes through the cache's own splat target, so both sides write to the same level of the
        // same surface.
        target->BeginClipmapLevel(3, false);
        clearColour(0, 0, 0, 0);
        clear(PM_GL_COLOR_BUFFER_BIT);
        useProgram(program);
        activeTexture(0x84C0 /* GL_TEXTURE0 */);
        bindTexture(0x0DE1 /* GL_TEXTURE_2D */, pmTexture_GetGLTexture(atlas));
        // glUniform1i sets a uniform of the program in use, so it has to follow useProgram. The
        // value is the texture unit, not the texture's name.
        uniform1i(samplerLocation, 0);
        bindVertexArray(vertexArray);
        for (const RawTile& tile : rawTiles)
        {
            // The third argument asks GL to transpose, which turns the row-major maMatrix4x4 into
            // the layout the shader's row vector product expects.
            uniformMatrix4fv(projectionLocation, 1, 1, &tile.projection.m[0][0]);
            // With an index buffer bound, the pointer argument is an offset in bytes, so a first
            // index of 192 becomes 384. GL then adds the base vertex to each index it reads.
            drawElementsBaseVertex(PM_GL_TRIANGLES, GLsizei(tile.indexCount), PM_GL_UNSIGNED_SHORT,
                                   reinterpret_cast<void*>(uintptr_t(tile.firstIndex) * 2), GLint(tile.baseVertex));
        }
        target->EndClipmapLevel();
    }

    // One draw call of the plain loop: a range of rawIndices, the vertex its indices count from
    // and the matrix that places the tile.
    struct RawTile
    {
        uint32_t firstIndex;
        uint32_t indexCount;
        uint32_t baseVertex;
        maMatrix4x4 projection;
    };

    // Becomes true only at the end of the constructor; the level benchmarks test it before they
    // touch anything else.
    bool ready = false;
    GLuint oursSamples = 0, rawSamples = 0;
    pmRenderControl* control = nullptr;
    // The global file IO points at this member, so it must outlive its users. Being declared
    // before the cache, it is destroyed after it.
    ClipMemoryIO io;
    pmShader* shader = nullptr;
    pmTexture* atlas = nullptr;
    std::unique_ptr<slTerrainTextureCache> cache;
    // Raw bytes, 16 to a vertex, so a vertex number is the byte offset divided by 16.
    std::vector<uint8_t> rawVertices;
    std::vector<uint16_t> rawIndices;
    std::vector<RawTile> rawTiles;
    GLuint program = 0;
    GLuint vertexArray = 0;
    // A location of -1 is ignored without an error by the glUniform calls, so a uniform that was
    // not found leaves no trace but a wrong picture.
    GLint projectionLocation = -1;
    GLint samplerLocation = -1;
    void (*activeTexture)(GLenum) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*uniform1i)(GLint, GLint) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    void (*genVertexArrays)(GLsizei, GLuint*) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
    void (*genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void (*enableAttribute)(GLuint) = nullptr;
    void (*attributePointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    GLint (*attributeLocation)(GLuint, const char*) = nullptr;
    GLint (*uniformLocation)(GLuint, const char*) = nullptr;
    void (*uniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*drawElementsBaseVertex)(GLenum, GLsizei, GLenum, const void*, GLint) = nullptr;
    void (*clearColour)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*finish)() = nullptr;
    void (*getIntegerv)(GLenum, GLint*) = nullptr;
    void (*genQueries)(GLsizei, GLuint*) = nullptr;
    void (*deleteQueries)(GLsizei, const GLuint*) = nullptr;
    void (*beginQuery)(GLenum, GLuint) = nullptr;
    void (*endQuery)(GLenum) = nullptr;
    void (*getQueryObjectuiv)(GLuint, GLenum, GLuint*) = nullptr;
};

// Why a row cannot be measured: no context, or the two sides do not draw the same samples.
const char* ClipNotReady(const ClipDevice& device)
{
    // Both counts are 0 after any early return of the constructor, so the first text also covers a
    // missing shader or entry point.
    return device.oursSamples == 0 && device.rawSamples == 0 ? "no headless GL context"
                                                                : "the two sides draw different samples";
}

// Built on the first call and shared by both level benchmarks, so its cost stays out of their
// timed loops.
ClipDevice& GetClipDevice()
{
    static ClipDevice device;
    return device;
}

void BM_ClipmapLevel_Tarnwing(benchmark::State& state)
{
    ClipDevice& device = GetClipDevice();
    if (!device.ready)
    {
        state.SkipWithError(ClipNotReady(device));
        return;
    }
    // The splat cache fixture installs its own file IO, so the device's is set again in case that
    // one ran in between.
    slTerrainFileIO_Set(&device.io);
    // Clears the draws made during set-up, so that dividing the total by the iterations gives the
    // draws of one level.
    pmDrawStats_Reset();
    for (auto _ : state)
    {
        device.cache->RenderClipmapLevel(3, 0, false);
        // Without the wait only the submission of the commands would be timed, not the drawing.
        device.finish();
    }
    state.counters["draws"] = benchmark::Counter(double(pmDrawStats_Get().draws) / double(state.iterations()));
    state.counters["samples"] = double(device.oursSamples);
    // An item is one tile; the list made for the plain loop supplies the number for both sides.
    state.SetItemsProcessed(state.iterations() * int64_t(device.rawTiles.size()));
}
// Wall time is used because llvmpipe rasterises on worker threads, whose work the main thread's
// CPU time does not show.
BENCHMARK(BM_ClipmapLevel_Tarnwing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The minimal loop into the same target, with the atlas the level render binds.
void BM_ClipmapLevel_RawGL(benchmark::State& state)
{
    ClipDevice& device = GetClipDevice();
    if (!device.ready)
    {
        state.SkipWithError(ClipNotReady(device));
        return;
    }
    slTerrainFileIO_Set(&device.io);
    // Done once around the loop, so that the state queries and the rebinding are not part of the
    // measured time.
    const ClipDevice::RawSaved saved = device.SaveRawState();
    for (auto _ : state)
    {
        device.DrawRaw();
        device.finish();
    }
    device.RestoreRawState(saved);
    state.counters["samples"] = double(device.rawSamples);
    state.SetItemsProcessed(state.iterations() * int64_t(device.rawTiles.size()));
}
BENCHMARK(BM_ClipmapLevel_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight tiles of the per-tile splat cache, every one resident.
struct SplatCacheFixture
{
    // Writes the tile files first, then pumps the manager until it can hand out each tile, and
    // records the same pointers in the map. Both benchmarks thus look up identical data.
    SplatCacheFixture()
    {
        slTerrainFileIO_Set(&io);
        for (uint32_t x = 0; x < 8; ++x)
            io.files[slSplatData_TileFileName("cache/", x, 0, 'D')] = ClipTileBytes(x);
        manager = std::make_unique<slTerrainSplatManager>('D', 64, "cache/");
        for (uint32_t x = 0; x < 8; ++x)
        {
            // GetSplatData gives null until the tile is resident, and Update moves the loading on.
            // The loop ends only when the tile arrives, so the prefix, row and letter here must
            // match the file names written above.
            while (manager->GetSplatData(x, 0) == nullptr)
                manager->Update();
            // The map borrows the pointer and the manager keeps ownership, so an entry is good
            // only while its tile stays resident. In row 0 the tile number y * 64 + x is just x.
            map[int32_t(x)] = manager->GetSplatData(x, 0);
        }
    }
    // Declared before the manager so that it is destroyed after it.
    ClipMemoryIO io;
    std::unique_ptr<slTerrainSplatManager> manager;
    std::unordered_map<int32_t, slSplatData*> map;
};

SplatCacheFixture& GetSplatCache()
{
    static SplatCacheFixture fixture;
    return fixture;
}

void BM_SplatCacheHit_Tarnwing(benchmark::State& state)
{
    SplatCacheFixture& fixture = GetSplatCache();
    // The clipmap benchmarks may have installed another file IO since this fixture was built.
    slTerrainFileIO_Set(&fixture.io);
    uint32_t x = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.manager->GetSplatData(x, 0));
        // The mask wraps 7 back to 0, so that successive lookups ask for different tiles.
        x = (x + 1) & 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplatCacheHit_Tarnwing);

void BM_SplatCacheHit_UnorderedMap(benchmark::State& state)
{
    SplatCacheFixture& fixture = GetSplatCache();
    int32_t x = 0;
    for (auto _ : state)
    {
        // The same key: tile (x, 0) of a 64-tile-wide terrain.
        const auto found = fixture.map.find(x);
        // The test for a missing key stays in the timed work, since a real caller would need it to
        // tell a miss from a hit.
        benchmark::DoNotOptimize(found != fixture.map.end() ? found->second : nullptr);
        x = (x + 1) & 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplatCacheHit_UnorderedMap);
}  // namespace

BENCHMARK_MAIN();
