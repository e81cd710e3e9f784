// Draws each input as a UI render command buffer on the null device: a 16-byte header (the
// input's first bytes), then the rest as commands walked by their own sizes. The pointer slots of
// the kinds that carry pointers are first set to real objects (shapes, a text field without a
// font, a shader name, a loaded bitmap), so what is tried is the walk: sizes past the end, short
// payloads, unknown kinds, unbalanced pushes, pops, clips and shaders. Nothing may be read past
// the buffer.

#include "FZ_NullDevice.h"
#include "PM_Draw.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneShaders.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(const char*) {}

struct Objects
{
    qlnBitmapShape bitmapShape;
    qlnRasterisedShape rasterised;
    qlnTrifanShape trifan;
    qlnStaticText staticText;
    qlnDynamicText field;
    sgQuillane::LoadedBitmap bitmap;
    const char* text = "fuzz";

    Objects()
    {
        bitmapShape.m_paths.resize(1);
        bitmapShape.m_paths[0].m_points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        rasterised.m_colours = {0, 0xFF0000FFu};
        rasterised.m_edges = {{0, 0, 0, 1, 0, 0, 0, 0x10, 0}, {1, 0, 1, 1, 0, 0, 0, 0x01, 0}};
        rasterised.UpdateBounds();
        trifan.m_points = {{0, 0}, {0, 0}, {1, 0}, {1, 1}};
        trifan.m_fillColour = 0xFFFFFFFFu;
    }
};

// The pointer slot at the offset, when the payload holds it.
void Patch(std::vector<uint8_t>& bytes, size_t payload, uint32_t size, uint32_t offset, const void* pointer)
{
    if (offset + sizeof(pointer) <= size)
        std::memcpy(bytes.data() + payload + offset, &pointer, sizeof(pointer));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (!fzNullDevice())
            std::abort();
        crLog_SetOutputSink(Quiet);
        pmDrawImmediateVertices_Startup(1 << 16);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(64);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(16);
        pmImmediate2D_Startup();
        static pmViewport* viewport = pmViewport_Create();
        pmViewportStack_Push(viewport);
        sgQuillane::Core::CreateInstance();
        sgQuillane::RegisterUIShader("fz", nullptr, nullptr, nullptr);
        return true;
    }();
    (void)ready;
    static Objects objects;
    if (size > (1u << 16))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // The same walk as the interpreter's: set the pointer slots of the commands it reaches.
    for (size_t at = 16; at + 8 <= bytes.size();)
    {
        uint32_t kind = 0, length = 0;
        std::memcpy(&kind, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 4);
        const size_t payload = at + 8;
        if (length > bytes.size() - payload)
            break;
        switch (kind)
        {
        case qlnRenderCommand_BitmapShape: Patch(bytes, payload, length, 0, &objects.bitmapShape); break;
        case qlnRenderCommand_RasterisedShape: Patch(bytes, payload, length, 0, &objects.rasterised); break;
        case qlnRenderCommand_StaticText: Patch(bytes, payload, length, 0, &objects.staticText); break;
        case qlnRenderCommand_TrifanShape: Patch(bytes, payload, length, 0, &objects.trifan); break;
        case qlnRenderCommand_LoadedBitmap: Patch(bytes, payload, length, 0, &objects.bitmap); break;
        case qlnRenderCommand_DynamicText:
            Patch(bytes, payload, length, 0, &objects.field);
            Patch(bytes, payload, length, 8, objects.text);
            Patch(bytes, payload, length, 16, nullptr);
            break;
        case qlnRenderCommand_PushShader:
            Patch(bytes, payload, length, 0, "fz");
            Patch(bytes, payload, length, 8, nullptr);
            break;
        default: break;
        }
        at = payload + length;
    }
    utlLinearAllocator buffer;
    buffer.Init(uint32_t(bytes.size()) + 16);
    if (!bytes.empty())
        std::memcpy(buffer.Allocate(uint32_t(bytes.size())), bytes.data(), bytes.size());
    sgQuillane::Core::GetInstance()->RenderCommandBuffer(buffer, -1);
    if (buffer.GetUnread() > bytes.size())
        std::abort();
    return 0;
}
