// A page of 5,000 glyphs on llvmpipe (EGL surfaceless), laid out and printed each frame and
// waited for with glFinish, against a minimal GL loop that places the same monospaced quads on
// the CPU, sends them with glBufferSubData and draws them with one glDrawElements. Items are
// glyphs; the time is the frame's.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
// Sizes the text, the plain loop's two buffers and the item count. At 160 columns the 5,000 glyphs
// fill 31.25 rows, so 32 rows of 8 pixels take 256 of the 480 pixels of height and no quad leaves
// the view.
constexpr int kGlyphs = 5000;
constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr float kScale = 0.5f;   // 4 x 8 pixel cells: 160 columns

// The cast is unchecked: F has to match the GL prototype of the entry point that name asks for.
template <class F>
F FontEntry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Maps pixels to clip space with y turned over: x 0 to 640 becomes -1 to 1, y 0 to 480 becomes 1
// to -1. The divisors 320 and 240 are half of kWidth and kHeight and have to change with them.
const char k_rawVertex[] = "#version 330 core\nin vec2 a_position;\nin vec4 a_colour;\nin vec2 a_texCoord;\n"
                           "out vec4 v_colour;\nout vec2 v_texCoord;\n"
                           "void main() { gl_Position = vec4(a_position.x / 320.0 - 1.0, 1.0 - a_position.y / 240.0, "
                           "0.0, 1.0); v_colour = a_colour; v_texCoord = a_texCoord; }\n";
// m_font is never set, so it keeps GL's initial value 0 and the quads sample whatever texture is
// bound to unit 0.
const char k_rawFragment[] = "#version 330 core\nuniform sampler2D m_font;\nin vec4 v_colour;\nin vec2 v_texCoord;\n"
                             "out vec4 o_colour;\nvoid main() { o_colour = v_colour * texture(m_font, v_texCoord); }\n";

// 20 bytes without padding. The attribute setup in MakeRawLoop() spells out the offsets 8 (colour)
// and 12 (u, v) as numbers, so a change of order or type here has to be made there too.
struct RawVertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};

// The headless device in a viewport render, a font of 8 x 16 cells, the page's text (4-letter
// words and spaces, 5,000 glyphs with the spaces) and the plain loop's program and buffers.
struct FontDevice
{
    // Each early return leaves ready false, which both benchmarks test before they touch anything
    // else. The viewport render begun here is left open, so the benchmarks draw inside it.
    FontDevice()
    {
        control = benchHeadlessControl(kWidth, kHeight);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmDrawImmediateVertices_Startup(1 << 20);
        // The 2-D shader of the data, made current by immediate 2-D's start-up.
        const std::string im2D = ReadText(TW_BENCH_SOURCE_DIR "/data/wads/startup/startup/shaders/pm_im2dpct.shader.w32");
        im2DShader = benchShaderFromText("PM_Im2DPCT", im2D);
        pmImmediate2D_Startup();
        if (im2DShader == nullptr || pmImmediate2D_GetShader() == nullptr)
            return;
        texture = pmTexture_Create2D("bench_font", 256, 64, 1, 1);
        std::string metrics = "METRICS1 bench_font 4 16 0\n";
        const char cells[] = "abcdefghijklmnopqrstuvwxyz .";
        // One line per character: its code, then a cell 8 texels wide and 16 high at i * 8. 'c' is
        // i = 2 and gives "99 16 0 24 16 8 0 16". The 28 cells take 224 of the texture's 256
        // texels, and PlaceRawQuads() relies on the same order.
        for (int i = 0; cells[i] != '\0'; ++i)
            metrics += std::to_string(int(cells[i])) + " " + std::to_string(i * 8) + " 0 " + std::to_string(i * 8 + 8) +
                       " 16 8 0 16\n";
        font = pmFont_LoadText(metrics.data(), metrics.size(), "bench_font", texture, 0);
        if (font == nullptr)
            return;
        // The letter follows i and not the count of letters, so each space swallows one: "abcd
        // fghi klmn ...".
        for (int i = 0; i < kGlyphs; ++i)
            text += (i % 5 == 4) ? ' ' : char('a' + i % 26);
        const pmTextRegion region = {0.0f, 0.0f, float(kWidth), float(kHeight), pmTextAlign_Left, 0};
        pmFont_SetRegion(font, &region);
        viewport = pmViewport_Create();
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmFont_SetScaleAndRenderStates(font, 1.0f, float(kWidth), float(kHeight));
        // Comes last because MakeRawLoop() saves and restores the bindings that the library's
        // set-up has left behind.
        ready = MakeRawLoop();
    }

    // Builds the program, vertex array and buffers of the plain loop once, so that its timed part
    // is only placing, uploading and drawing. Returns false, before any GL call, when a tested
    // entry point is null.
    bool MakeRawLoop()
    {
        const auto createShader = FontEntry<GLuint (*)(GLenum)>("glCreateShader");
        const auto shaderSource = FontEntry<void (*)(GLuint, GLsizei, const char* const*, const GLint*)>("glShaderSource");
        const auto compileShader = FontEntry<void (*)(GLuint)>("glCompileShader");
        const auto createProgram = FontEntry<GLuint (*)()>("glCreateProgram");
        const auto attachShader = FontEntry<void (*)(GLuint, GLuint)>("glAttachShader");
        const auto bindAttribLocation = FontEntry<void (*)(GLuint, GLuint, const char*)>("glBindAttribLocation");
        const auto linkProgram = FontEntry<void (*)(GLuint)>("glLinkProgram");
        const auto genVertexArrays = FontEntry<void (*)(GLsizei, GLuint*)>("glGenVertexArrays");
        const auto genBuffers = FontEntry<void (*)(GLsizei, GLuint*)>("glGenBuffers");
        const auto enableVertexAttribArray = FontEntry<void (*)(GLuint)>("glEnableVertexAttribArray");
        const auto vertexAttribPointer =
            FontEntry<void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)>("glVertexAttribPointer");
        useProgram = FontEntry<decltype(useProgram)>("glUseProgram");
        bindVertexArray = FontEntry<decltype(bindVertexArray)>("glBindVertexArray");
        bindBuffer = FontEntry<decltype(bindBuffer)>("glBindBuffer");
        bufferData = FontEntry<decltype(bufferData)>("glBufferData");
        bufferSubData = FontEntry<decltype(bufferSubData)>("glBufferSubData");
        drawElements = FontEntry<decltype(drawElements)>("glDrawElements");
        getIntegerv = FontEntry<decltype(getIntegerv)>("glGetIntegerv");
        finish = FontEntry<decltype(finish)>("glFinish");
        // Has to precede Save(), which calls getIntegerv straight away.
        if (createShader == nullptr || finish == nullptr || drawElements == nullptr || getIntegerv == nullptr)
            return false;
        // The library's bindings, put back after the plain loop's setup and after each of its runs.
        const GLState kept = Save();
        const GLuint vertex = createShader(PM_GL_VERTEX_SHADER), fragment = createShader(PM_GL_FRAGMENT_SHADER);
        const char* vertexText = k_rawVertex;
        const char* fragmentText = k_rawFragment;
        shaderSource(vertex, 1, &vertexText, nullptr);
        shaderSource(fragment, 1, &fragmentText, nullptr);
        compileShader(vertex);
        compileShader(fragment);
        program = createProgram();
        attachShader(program, vertex);
        attachShader(program, fragment);
        // Attribute locations take effect at link time, so these three calls must stay ahead of
        // linkProgram. The numbers 0 to 2 are the ones the vertex array enables below.
        bindAttribLocation(program, 0, "a_position");
        bindAttribLocation(program, 1, "a_colour");
        bindAttribLocation(program, 2, "a_texCoord");
        linkProgram(program);
        genVertexArrays(1, &vertexArray);
        bindVertexArray(vertexArray);
        GLuint buffers[2];
        genBuffers(2, buffers);
        vertexBuffer = buffers[0];
        bindBuffer(PM_GL_ARRAY_BUFFER, vertexBuffer);
        // Null data only reserves the storage: 20 bytes * 4 corners * 5,000 glyphs = 400,000
        // bytes, which each frame then fills completely.
        bufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(sizeof(RawVertex) * 4 * kGlyphs), nullptr, PM_GL_STREAM_DRAW);
        enableVertexAttribArray(0);
        enableVertexAttribArray(1);
        enableVertexAttribArray(2);
        // Each pointer call records the buffer bound to the array target at that moment, so
        // vertexBuffer has to be bound already.
        vertexAttribPointer(0, 2, PM_GL_FLOAT, 0, sizeof(RawVertex), nullptr);
        // The 1 asks for normalising: a colour byte of 255 reaches the shader as 1.0.
        vertexAttribPointer(1, 4, PM_GL_UNSIGNED_BYTE, 1, sizeof(RawVertex), reinterpret_cast<void*>(8));
        vertexAttribPointer(2, 2, PM_GL_FLOAT, 0, sizeof(RawVertex), reinterpret_cast<void*>(12));
        std::vector<uint32_t> indices;
        indices.reserve(size_t(6) * kGlyphs);
        // Two triangles per quad that share the diagonal from corner 0 to corner 2. Quad 1 gives
        // 4, 5, 6, 4, 6, 7.
        for (uint32_t q = 0; q < uint32_t(kGlyphs); ++q)
            for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(4 * q + corner);
        // The element buffer binding belongs to the bound vertex array. Binding it before
        // Restore() stores it there, and the draw later needs only bindVertexArray.
        bindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        bufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), 0x88E4 /* static */);
        Restore(kept);
        // Sized once, so PlaceRawQuads() writes in place and no frame allocates.
        vertices.resize(size_t(4) * kGlyphs);
        return true;
    }

    // The bindings the plain loop changes. The element buffer is absent because it travels with
    // the vertex array.
    struct GLState
    {
        GLint program, vertexArray, arrayBuffer;
    };
    GLState Save() const
    {
        GLState state{};
        getIntegerv(0x8B8D /* current program */, &state.program);
        getIntegerv(0x85B5 /* vertex array binding */, &state.vertexArray);
        getIntegerv(0x8894 /* array buffer binding */, &state.arrayBuffer);
        return state;
    }
    // The array buffer is bound separately because, unlike the element buffer, it is not part of
    // the vertex array's state.
    void Restore(const GLState& state) const
    {
        useProgram(GLuint(state.program));
        bindVertexArray(GLuint(state.vertexArray));
        bindBuffer(PM_GL_ARRAY_BUFFER, GLuint(state.arrayBuffer));
    }

    // The plain loop's page: monospaced cells in rows of the region's width.
    void PlaceRawQuads()
    {
        const float advance = 8.0f * kScale, height = 16.0f * kScale;
        const uint32_t columns = uint32_t(float(kWidth) / advance);
        for (uint32_t i = 0; i < uint32_t(kGlyphs); ++i)
        {
            // Glyph 165 falls in column 5 of row 1, so x = 20 and y = 8.
            const float x = float(i % columns) * advance, y = float(i / columns) * height;
            // The text holds only 'a' to 'z' and spaces; the space is cell 26, right after 'z' as
            // in the font's metrics. Other characters would need a case of their own.
            const int cell = text[i] == ' ' ? 26 : text[i] - 'a';
            // For the 'j' of glyph 165 the cell is 9: u0 = 72 / 256 = 0.28125 and u1 = 0.3125. The
            // v of 0.25 below is 16 of the texture's 64 rows.
            const float u0 = float(cell * 8) / 256.0f, u1 = u0 + 8.0f / 256.0f;
            RawVertex* q = &vertices[size_t(i) * 4];
            // Corners run top left, top right, bottom right, bottom left, the order the index
            // pattern expects.
            q[0] = {x, y, 0xFFFFFFFFu, u0, 0.0f};
            q[1] = {x + advance, y, 0xFFFFFFFFu, u1, 0.0f};
            q[2] = {x + advance, y + height, 0xFFFFFFFFu, u1, 0.25f};
            q[3] = {x, y + height, 0xFFFFFFFFu, u0, 0.25f};
        }
    }

    // Returns an empty string when the file can't be opened; the constructor finds out through the
    // shader checks that follow.
    static std::string ReadText(const char* path)
    {
        std::string text;
        if (std::FILE* file = std::fopen(path, "rb"))
        {
            char chunk[4096];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
                text.append(chunk, got);
            std::fclose(file);
        }
        return text;
    }

    bool ready = false;
    pmRenderControl* control = nullptr;
    pmShader* im2DShader = nullptr;
    pmTexture* texture = nullptr;
    pmFont* font = nullptr;
    pmViewport* viewport = nullptr;
    std::string text;
    std::vector<RawVertex> vertices;
    GLuint program = 0, vertexArray = 0, vertexBuffer = 0;
    void (*useProgram)(GLuint) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void (*bufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
    void (*drawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    void (*getIntegerv)(GLenum, GLint*) = nullptr;
    void (*finish)() = nullptr;
};

// Built on the first call and shared by both benchmarks. A failed set-up is not tried again: ready
// stays false for the whole run.
FontDevice& GetFontDevice()
{
    static FontDevice device;
    return device;
}

void BM_FontPage_Tarnwing(benchmark::State& state)
{
    FontDevice& device = GetFontDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The text needs 32 rows of 160 columns, so 64 lines leave room to spare.
    pmTextLayoutLine lines[64];
    const pmTextTransform transform = {0.0f, 0.0f, kScale, kScale, 0.0f};
    for (auto _ : state)
    {
        // Started afresh in each iteration, so the time covers layout as well as printing.
        pmTextLayout layout{};
        pmTextLayout_Initialise(&layout, lines, 64);
        pmFont_GenerateLayoutA(device.font, &layout, &transform, device.text.c_str(), 0);
        pmFont_PrintLayoutA(device.font, &transform, device.text.c_str(), &layout, 0, -1);
        device.finish();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
// Wall time, because llvmpipe rasterises on worker threads that the main thread's CPU time would
// miss.
BENCHMARK(BM_FontPage_Tarnwing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The minimal GL loop: the quads placed on the CPU, one upload and one draw.
void BM_FontPage_RawGL(benchmark::State& state)
{
    FontDevice& device = GetFontDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Saved once outside the timed loop and restored after it, so the library finds its own
    // bindings whichever benchmark runs next.
    const FontDevice::GLState kept = device.Save();
    for (auto _ : state)
    {
        device.PlaceRawQuads();
        device.useProgram(device.program);
        device.bindVertexArray(device.vertexArray);
        device.bindBuffer(PM_GL_ARRAY_BUFFER, device.vertexBuffer);
        device.bufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(device.vertices.size() * sizeof(RawVertex)),
                             device.vertices.data());
        // 30,000 indices. The type has to stay 32-bit to match the index buffer, and the null
        // pointer is offset 0 in that buffer.
        device.drawElements(PM_GL_TRIANGLES, 6 * kGlyphs, PM_GL_UNSIGNED_INT, nullptr);
        device.finish();
    }
    device.Restore(kept);
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_FontPage_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
