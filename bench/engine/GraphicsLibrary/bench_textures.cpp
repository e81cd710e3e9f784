// Texture loads on llvmpipe (EGL surfaceless): a DXT5 DDS file of 1024 x 1024 with its full
// chain read into a texture record (header checks, dictionary, upload of every level) against
// the plain glCompressedTexImage2D of the same bytes. Both wait for the driver (glFinish).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <vector>

#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"

namespace
{
// Compares loading one compressed texture through the library with handing the same bytes to GL
// directly. TexDevice, built on first use and shared by both runs, starts the headless device,
// writes the DDS file into memory and fetches raw GL entry points by name. Each run checks Ready()
// before its loop, and each iteration creates the texture, waits for the driver and deletes it,
// all within the timing.
constexpr uint32_t kSize = 1024;

struct TexDevice
{
    TexDevice()
    {
        pmDirect3D_Startup();
        // The back end has to be chosen before the control is created, because creation acts on
        // it; Ready() later checks that the control really ended up headless.
        pmRenderControl_SetBackEnd(pmBackEnd_Headless);
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        control = pmRenderControl_Create(&params);
        pmDdsImage image = {pmD3DFormat_DXT5, kSize, kSize, 1, pmDds_FullChain(kSize, kSize), 1, false, false,
                            nullptr, 0};
        // Size of the whole chain: DXT5 takes 16 bytes per 4 x 4 block, so 1024 x 1024 down to 1 x
        // 1, eleven levels, comes to 1398128 bytes.
        std::vector<uint8_t> data(pmDds_SurfaceOffset(image, 1, 0));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 2654435761u >> 24);
        image.data = data.data();
        image.dataSize = data.size();
        pmDds_Write(image, &file);
        raw.genTextures = reinterpret_cast<decltype(raw.genTextures)>(eglGetProcAddress("glGenTextures"));
        raw.deleteTextures = reinterpret_cast<decltype(raw.deleteTextures)>(eglGetProcAddress("glDeleteTextures"));
        raw.bindTexture = reinterpret_cast<decltype(raw.bindTexture)>(eglGetProcAddress("glBindTexture"));
        raw.compressedTexImage2D =
            reinterpret_cast<decltype(raw.compressedTexImage2D)>(eglGetProcAddress("glCompressedTexImage2D"));
        raw.finish = reinterpret_cast<decltype(raw.finish)>(eglGetProcAddress("glFinish"));
    }
    bool Ready() const { return control != nullptr && pmRenderControl_GetBackEnd(control) == pmBackEnd_Headless; }

    pmRenderControl* control = nullptr;
    std::vector<uint8_t> file;
    struct
    {
        void (*genTextures)(GLsizei, GLuint*);
        void (*deleteTextures)(GLsizei, const GLuint*);
        void (*bindTexture)(GLenum, GLuint);
        void (*compressedTexImage2D)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
        void (*finish)();
    } raw;
};

TexDevice& GetTexDevice()
{
    static TexDevice device;
    return device;
}

void BM_Dxt5Load_Tarnwing(benchmark::State& state)
{
    TexDevice& device = GetTexDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        pmTexture* texture = pmTexture_CreateFromMemory("bench/dxt5", device.file.data(), device.file.size());
        pmGL.Finish();
        pmTexture_Destroy(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(device.file.size()));
}
BENCHMARK(BM_Dxt5Load_Tarnwing)->Unit(benchmark::kMillisecond);

// The same bytes straight to the driver: one texture, every level, no checks.
void BM_Dxt5Load_RawGL(benchmark::State& state)
{
    TexDevice& device = GetTexDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& gl = device.raw;
    const uint32_t levels = pmDds_FullChain(kSize, kSize);
    for (auto _ : state)
    {
        GLuint texture = 0;
        gl.genTextures(1, &texture);
        gl.bindTexture(PM_GL_TEXTURE_2D, texture);
        // Pixel data starts right after the header, largest level first, and the pointer then
        // moves on by each level's length.
        const uint8_t* bytes = device.file.data() + pmDds_HeaderSize;
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t size = pmDds_MipSize(kSize, level);
            // Level 3 is 128 x 128, or 32 x 32 blocks, 16384 bytes; the 2 x 2 and 1 x 1 levels
            // still take a full block of 16.
            const size_t length = pmDds_LevelSize(pmD3DFormat_DXT5, size, size);
            gl.compressedTexImage2D(PM_GL_TEXTURE_2D, GLint(level), PM_GL_COMPRESSED_RGBA_S3TC_DXT5, GLsizei(size),
                                    GLsizei(size), 0, GLsizei(length), bytes);
            bytes += length;
        }
        gl.finish();
        // Deleting the bound texture also resets the binding to zero, so nothing stale stays bound
        // between iterations.
        gl.deleteTextures(1, &texture);
    }
    // The header is counted here as in the library run, so both rates rest on the same number of
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(device.file.size()));
}
BENCHMARK(BM_Dxt5Load_RawGL)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
