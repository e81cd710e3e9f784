#pragma once
// Helpers of the graphics tests: a render control of a chosen back end, and a running
// file system whose root is a folder of the test's own.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Font.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "TW_TestSupport.h"

// True where a GL context is required (scripts/test.sh sets TW_REQUIRE_GL=1): there a
// missing context fails the GL tests instead of skipping them.
inline bool pmTestRequiresGL()
{
    const char* value = std::getenv("TW_REQUIRE_GL");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// Skips the test without a GL context, or fails it where one is required.
#define PM_SKIP_WITHOUT_GL(ready)                                                                   \
    if (!(ready))                                                                                   \
    {                                                                                               \
        if (pmTestRequiresGL())                                                                     \
            FAIL() << "no surfaceless EGL context with OpenGL 4.5 core, and TW_REQUIRE_GL is set";   \
        GTEST_SKIP() << "no surfaceless EGL context with OpenGL 4.5 core on this machine";          \
    }

// Makes a render control of the back end and removes it afterwards.
class pmTestControl
{
public:
    pmTestControl(int32_t backEnd, uint32_t width, uint32_t height)
    {
        m_previous = pmRenderControl_GetRequestedBackEnd();
        pmRenderControl_SetBackEnd(backEnd);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, width, height, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
    }
    ~pmTestControl()
    {
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
        pmRenderControl_SetBackEnd(m_previous);
    }
    pmTestControl(const pmTestControl&) = delete;
    pmTestControl& operator=(const pmTestControl&) = delete;

    pmRenderControl* Get() const { return m_control; }

private:
    pmRenderControl* m_control = nullptr;
    int32_t m_previous = pmBackEnd_Auto;
};

// The file system and the filename archive, rooted at a fresh temporary folder.
class pmTestFiles
{
public:
    pmTestFiles()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        fiSetRootPath(m_dir.Path().c_str());
        sfFileManager_InitFilenameArchive(32, 8);
    }
    ~pmTestFiles()
    {
        sfFileManager_FreeFilenameArchive();
        fiSystem_Shutdown();
    }
    pmTestFiles(const pmTestFiles&) = delete;
    pmTestFiles& operator=(const pmTestFiles&) = delete;

    // Writes a file below the root, making its folders.
    void Write(const std::string& relative, const std::string& text) const
    {
        const std::string path = m_dir.Path() + "/" + relative;
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // Removes a file below the root.
    void Remove(const std::string& relative) const { std::filesystem::remove(m_dir.Path() + "/" + relative); }

    // The data build's start-up font "TNR22", copied in as "fonts/tnr22.font.w32" and loaded;
    // null, with a failure, when the build has none.
    pmFont* LoadDataFont() const
    {
        const std::string font = twReadFile(twBinaryDir() + "/data/stage/startup/gdata/fonts/TNR22.font.w32");
        if (font.empty())
        {
            ADD_FAILURE() << "the data build has no TNR22 font";
            return nullptr;
        }
        Write("fonts/tnr22.font.w32", font);
        return pmFont_LoadFile("fonts/TNR22.font");
    }

    // The text of a file of the source tree's data.
    static std::string SourceData(const std::string& relative)
    {
        const char* root = std::getenv("TW_SOURCE_DIR");
        return twReadFile(std::string(root != nullptr ? root : ".") + "/data/" + relative);
    }

private:
    twScopedTempDir m_dir;
};

// A copy of the text as a shader load hook returns a file (the loader deletes it).
inline char* pmTestShaderText(const char* text, size_t length, size_t* size)
{
    char* data = new char[length];
    std::memcpy(data, text, length);
    *size = length;
    return data;
}

// A shader file of the data's start-up WAD below the folder, by name (lower-cased) and extension
// (included files come with ""), as a shader load hook returns it.
inline char* pmTestDataShaderFile(const std::string& folder, const char* name, const char* extension, size_t* size)
{
    std::string file = name;
    for (char& c : file)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string text = pmTestFiles::SourceData(folder + file + extension);
    if (text.empty())
        return nullptr;
    return pmTestShaderText(text.data(), text.size(), size);
}

// The shader load hook of the tests that draw the data's models.
inline char* pmTestDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return pmTestDataShaderFile("wads/startup/gdata/shaders/", name, extension, size);
}

// The headless GL device at width x height with the test data's shaders: the control, the files,
// the shader symbols, the matrix stack and the data's shader load hook. Rendering tests never
// skip: llvmpipe is part of the build's requirements (call under ASSERT_NO_FATAL_FAILURE).
inline void pmTestStartDataDevice(std::unique_ptr<pmTestControl>* control, std::unique_ptr<pmTestFiles>* files,
                                  int32_t width, int32_t height)
{
    *control = std::make_unique<pmTestControl>(pmBackEnd_Headless, width, height);
    ASSERT_TRUE((*control)->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
    *files = std::make_unique<pmTestFiles>();
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(32);
    pmShader_SetLoadHook(pmTestDataShaderHook);
}

// The same for the skinned models' shaders (their own folder).
inline char* pmTestSkinningShaderHook(const char* name, const char* extension, size_t* size)
{
    return pmTestDataShaderFile("wads/startup/gdata/shaders/skinning/", name, extension, size);
}

// A shader text with both bodies (enough for a device that compiles nothing).
inline std::string pmTestShaderText(const std::string& tag = "")
{
    return "technique T" + tag + "\npass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
}

// A load hook that gives every shader that text.
inline char* pmTestShaderTextHook(const char*, const char*, size_t* size)
{
    const std::string text = pmTestShaderText();
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    *size = text.size();
    return data;
}

// Target parameters of width x height pixels: the colour targets' formats in order (at most four)
// and the depth-stencil format (pmTextureFormat_None for none).
inline pmTargetParameters pmTestTargetParameters(uint32_t width, uint32_t height,
                                                 std::initializer_list<pmTextureFormat> colours,
                                                 pmTextureFormat depth)
{
    pmTargetParameters params = {};
    params.width = width;
    params.height = height;
    for (pmTextureFormat& format : params.colourFormats)
        format = pmTextureFormat_None;
    for (pmTextureFormat format : colours)
        if (params.colourCount < 4)
            params.colourFormats[params.colourCount++] = format;
    params.depthFormat = depth;
    return params;
}

// An off-screen viewport over textures of its own, made to the parameters (its colour targets and
// its depth-stencil target), that sees as the camera does; the textures go with it.
struct pmTestOffscreenViewport
{
    pmTargetParameters params;
    pmViewport* viewport = nullptr;
    pmTexture* colours[4] = {};
    pmTexture* depth = nullptr;

    pmTestOffscreenViewport(const pmTargetParameters& parameters, pmViewport* camera)
        : params(parameters), viewport(pmViewport_CreateOffscreen(&params))
    {
        if (viewport == nullptr)
            return;
        pmTarget* targets = pmViewport_GetTarget(viewport);
        for (uint32_t i = 0; i < params.colourCount; ++i)
        {
            const std::string name = "test_offscreen_colour" + std::to_string(i);
            colours[i] = pmTarget_CreateMatchingColorTexture(name.c_str(), targets, int32_t(i), 1);
            pmViewport_SetColorTargetTexture(viewport, int32_t(i), colours[i]);
        }
        if (params.depthFormat != pmTextureFormat_None)
        {
            depth = pmTarget_CreateMatchingDepthStencilTexture("test_offscreen_depth", targets, 1);
            pmViewport_SetDepthStencilTargetTexture(viewport, depth);
        }
        pmViewport_SetProjection(viewport, pmViewport_GetProjectionParams(camera));
        pmViewport_SetCameraMatrix(viewport, pmViewport_GetCameraMatrix(camera));
    }
    ~pmTestOffscreenViewport()
    {
        if (viewport != nullptr)
            pmViewport_Destroy(viewport);
        for (pmTexture* texture : colours)
            if (texture != nullptr)
                pmTexture_Destroy(texture);
        if (depth != nullptr)
            pmTexture_Destroy(depth);
    }
    pmTestOffscreenViewport(const pmTestOffscreenViewport&) = delete;
    pmTestOffscreenViewport& operator=(const pmTestOffscreenViewport&) = delete;

    // Every texture was made.
    bool Complete() const
    {
        for (uint32_t i = 0; i < params.colourCount; ++i)
            if (colours[i] == nullptr)
                return false;
        return viewport != nullptr && (params.depthFormat == pmTextureFormat_None || depth != nullptr);
    }

    // Colour target i's texels read back into the buffer (its format's bytes a texel); false when
    // the read fails.
    bool Read(uint32_t i, void* buffer, size_t bytes) const
    {
        const pmTargetParameters one = pmTestTargetParameters(params.width, params.height,
                                                              {params.colourFormats[i]}, pmTextureFormat_None);
        pmTarget* read = pmTarget_Create(&one, nullptr);
        if (read == nullptr)
            return false;
        pmTarget_SetColorTexture(read, colours[i], 0);
        const bool done = pmTarget_GetPixels(read, buffer, bytes) == 1;
        pmTarget_Destroy(read);
        return done;
    }
};

// The GL sampler object bound on a texture unit (0 for none).
inline GLint pmTestBoundSampler(GLuint unit)
{
    constexpr GLenum k_samplerBinding = 0x8919;
    GLint name = 0;
    pmGL.ActiveTexture(PM_GL_TEXTURE0 + unit);
    pmGL.GetIntegerv(k_samplerBinding, &name);
    pmGL.ActiveTexture(PM_GL_TEXTURE0);
    return name;
}

// A rectangle from (x0, y0) to (x1, y1) in pixels of the current viewport, in one colour
// (0xAARRGGBB), drawn through immediate 2D with its shader.
inline void pmTestDrawQuad2D(float x0, float y0, float x1, float y1, uint32_t colour)
{
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
    ASSERT_NE(it, nullptr);
    pmImmediate2D_WriteRect(&it->at, x0, y0, x1, y1, colour, 0.0f, 0.0f, 1.0f, 1.0f);
    pmImmediate2D_End();
}

// Draws one frame into the viewport (cleared first), reads it back as RGBA and keeps it as
// "<stem>.png"/".tga" in the build tree (TW_BINARY_DIR; the working folder without it). Without a
// frame to render the pixels stay 0.
template <class Draw>
std::vector<uint8_t> pmTestRenderFrame(pmViewport* viewport, uint32_t width, uint32_t height, const std::string& stem,
                                       Draw draw)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    if (pmRenderControl_BeginRender() != 1)
        return rgba;
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmMatrixStack_PushIdentity();
    draw();
    pmMatrixStack_PopMatrix();
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, width, height, rgba.data()));
    const char* binary = std::getenv("TW_BINARY_DIR");
    pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(), width,
                            height);
    return rgba;
}

// Counts the calls of one GL entry point while it lives (each call still reaches the driver), e.g.
// pmTestGLCalls<&pmGLFunctions::BindTexture> binds; ... binds.Count(). Made after the context
// and gone before it.
template <typename F, F pmGLFunctions::*Member>
struct pmTestGLCounting;

template <typename Ret, typename... Args, Ret (*pmGLFunctions::*Member)(Args...)>
struct pmTestGLCounting<Ret (*)(Args...), Member>
{
    static inline Ret (*s_next)(Args...) = nullptr;
    static inline int s_count = 0;
    static Ret Call(Args... args)
    {
        ++s_count;
        return s_next(args...);
    }
};

template <typename T>
struct pmTestGLMember;
template <typename F>
struct pmTestGLMember<F pmGLFunctions::*>
{
    using Type = F;
};

template <auto Member>
class pmTestGLCalls
{
    using Counting = pmTestGLCounting<typename pmTestGLMember<decltype(Member)>::Type, Member>;

public:
    pmTestGLCalls()
    {
        Counting::s_next = pmGL.*Member;
        Counting::s_count = 0;
        pmGL.*Member = &Counting::Call;
    }
    ~pmTestGLCalls() { pmGL.*Member = Counting::s_next; }
    pmTestGLCalls(const pmTestGLCalls&) = delete;
    pmTestGLCalls& operator=(const pmTestGLCalls&) = delete;

    // The calls since it was made or last taken.
    int Take()
    {
        const int count = Counting::s_count;
        Counting::s_count = 0;
        return count;
    }
};
