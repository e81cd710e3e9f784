#pragma once
// The render command buffer a root stage writes each frame into the host's linear allocator: two
// raw 8-byte headers (the movie's frame size, then the viewport size), then commands of a 32-bit
// type and a 32-bit payload size followed by the payload. Pointers in payloads take 8 bytes and
// are valid for the frame only; fields are written and read with memcpy (no alignment).

#include <cstdint>

class utlLinearAllocator;

enum qlnRenderCommandType : uint32_t
{
    qlnRenderCommand_PushTransform = 0,    // a qlnRenderParameters (40 bytes)
    qlnRenderCommand_PopTransform = 1,     // nothing
    qlnRenderCommand_BitmapShape = 2,      // the resource
    qlnRenderCommand_DynamicText = 3,      // qlnDynamicTextCommand
    qlnRenderCommand_RasterisedShape = 4,  // the resource
    qlnRenderCommand_StaticText = 5,       // the resource
    qlnRenderCommand_TrifanShape = 6,      // the resource
    qlnRenderCommand_BeginInstance = 7,    // depth (u32)
    qlnRenderCommand_BeginClipLayer = 8,   // depth, clip depth (u32, u32)
    qlnRenderCommand_EndInstance = 9,      // nothing
    qlnRenderCommand_StageHeader = 10,     // qlnStageHeaderCommand
    qlnRenderCommand_PushShader = 11,      // qlnPushShaderCommand
    qlnRenderCommand_PopShader = 12,       // nothing
    qlnRenderCommand_LoadedBitmap = 13     // the host's loaded bitmap
};

struct qlnRenderCommandHeader
{
    uint32_t m_type;
    uint32_t m_size;
};

// The stage's background colour and the unit square's corners through its render parameters.
struct qlnStageHeaderCommand
{
    uint32_t m_colour;
    float m_x0;
    float m_y0;
    float m_x1;
    float m_y1;
};
static_assert(sizeof(qlnStageHeaderCommand) == 20, "the stage header is 20 bytes");

struct qlnPushShaderCommand
{
    const char* m_name;
    const char* m_value;
};

class pdrScriptObject;
class qlnDynamicText;

// The payload of a dynamic-text command. A text printed from a script value that holds no text
// (a number) follows these fields in the payload, 0-terminated, and m_text points at it.
struct qlnDynamicTextCommand
{
    const qlnDynamicText* m_resource;
    const char* m_text;
    const pdrScriptObject* m_object;
};

// Allocates a command of the type with room for size payload bytes and copies the payload in
// (when given); the payload's place, or null when the allocator refused it (nothing written).
void* qlnWriteRenderCommand(utlLinearAllocator* allocator, uint32_t type, const void* payload, uint32_t size);
