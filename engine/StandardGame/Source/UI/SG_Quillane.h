#pragma once
// The UI player's host: one Core makes the player's pools and singletons in their order (the
// shader-name linkers, the property pool, the global objects, the stage node budgets, the script
// heap, the instance manager, the executor), registers the UI resource kinds and installs the
// method invokers; its destruction takes them down in the reverse order. It compacts the script
// heap once a frame, makes script strings, and draws the stages' render command buffers
// (SG_QuillaneRender). Beside it: the player's key codes and their input binding, and the
// platform file-name rule.

#include "GameFlow/FW_FocusStack.h"
#include "Input/SignalManager/CTL_InputConnection.h"
#include "Utility/CR_Singleton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class memGarbageCollectedPool;
class pdrOperand;
class pdrScriptObject;
class qlnStage;
class utlLinearAllocator;
struct pmShader;
struct qlnRenderParameters;
template <class Owner, class Arg>
class utlCommandSignalInterface;
class ctlSignalManager;

namespace sgQuillane
{
struct Capacities
{
    uint32_t instances = 2048;
    uint32_t stages = 1024;
    uint32_t extraScriptObjects = 128;
    uint32_t assertMode = 1;
    // Twice the 32-bit build's 0x18000 bytes: the heap's objects hold 8-byte pointers.
    uint32_t heapBytes = 0x30000;
    uint32_t heapHandles = 4096;
    uint32_t propertyNodes = 8192;
};

// The key codes every caller of qlnStage::KeyPress passes; their names are also the names of the
// input signals StageKeyInput connects.
enum KeyCode : int32_t
{
    KeyCode_Left = 0,
    KeyCode_Right,
    KeyCode_Home,
    KeyCode_End,
    KeyCode_Insert,
    KeyCode_Delete,
    KeyCode_Backspace,
    KeyCode_Enter,
    KeyCode_Up,
    KeyCode_Down,
    KeyCode_PageUp,
    KeyCode_PageDown,
    KeyCode_Tab,
    KeyCode_Escape,
    KeyCode_Count
};
// The name of a key code; null outside the table.
const char* GetKeyCodeName(int32_t code);

// "<name>.w32" into the buffer, cut at its size (always terminated when size > 0).
void GetPlatformFileName(char* buffer, size_t size, const char* name);

// What one walk of a command buffer found (layout checks without drawing).
struct CommandWalk
{
    uint32_t commands = 0;
    uint32_t stageHeaders = 0;
    uint32_t instances = 0;
    uint32_t transforms = 0;
    uint32_t shaders = 0;
    float frameWidth = 0.0f;
    float frameHeight = 0.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    // The unread bytes did not hold a whole command (a command running past the end, or less
    // than a header).
    bool malformed = false;
};

// A replacement for the drawing of one command kind: it gets the buffer at the command's header
// and must read the whole command; the current transform and the header's stage size pair.
typedef void (*RenderCommandHandler)(utlLinearAllocator& buffer, const qlnRenderParameters& transform,
                                     const float stageSize[2]);
constexpr uint32_t kRenderCommandHandlerCount = 22;

// On the focus stack while it exists (when there is one), so that the heap is compacted once a frame.
class Core : public fwFocusObject, public crSingleton<Core>
{
public:
    explicit Core(const Capacities& capacities = Capacities());
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    memGarbageCollectedPool* GetHeap() const { return m_heap.get(); }
    memGarbageCollectedPool* GetScriptHeap() const { return m_heap.get(); }

    // The frame: compacts the script heap.
    void Update() override;

    // A String operand referencing a copy of the text (the empty text for null) in the script
    // heap: its length and terminator, at least 1 byte. Null when the heap is full.
    void CreateScriptString(pdrOperand& result, const char* text);

    // A handler for kind 0 .. 21 (null restores the built-in drawing); other kinds are ignored.
    void SetRenderCommandHandler(uint32_t kind, RenderCommandHandler handler);
    RenderCommandHandler GetRenderCommandHandler(uint32_t kind) const
    {
        return kind < kRenderCommandHandlerCount ? m_renderCommandHandlers[kind] : nullptr;
    }

    // Draws the buffer's commands from its read position until byteCount bytes are consumed (-1:
    // all of them); the read position moves past what was read (SG_QuillaneRender).
    void RenderCommandBuffer(utlLinearAllocator& buffer, int32_t byteCount = -1);

    // Walks the buffer's written bytes without drawing: the two headers, then every command by
    // its size; pushes and pops must pair. False when the buffer is empty or malformed.
    static bool WalkCommandBuffer(const utlLinearAllocator& buffer, CommandWalk* walk = nullptr);

    int32_t GetBoundsSymbol() const { return m_boundsSymbol; }
    // The UI's own 2-D shader (vertex colours read as the UI writes them, R, G, B, A), or null.
    pmShader* GetDefaultShader() const { return m_defaultShader; }

    // Pool diagnostics: the usage lines of the four pools, the heap's and the instance manager's.
    void ReportPoolUsage() const;
    void TakePoolSnapshot();
    // True when no instance is alive and every pool is back at the snapshot's usage.
    bool CheckPoolSnapshot() const;

private:
    std::unique_ptr<uint64_t[]> m_heapMemory;
    std::unique_ptr<memGarbageCollectedPool> m_heap;
    std::unique_ptr<pdrScriptObject> m_textFieldPrototype;
    RenderCommandHandler m_renderCommandHandlers[kRenderCommandHandlerCount] = {};
    int32_t m_boundsSymbol = -1;
    pmShader* m_defaultShader = nullptr;
    uint32_t m_snapshot[4] = {0, 0, 0, 0};
};

// The key-code signals of one stage: each pressed signal queues its code on the stage.
class StageKeyInput
{
public:
    explicit StageKeyInput(qlnStage* stage);
    ~StageKeyInput();
    StageKeyInput(const StageKeyInput&) = delete;
    StageKeyInput& operator=(const StageKeyInput&) = delete;

    // Connects one record per key-code name, in code order, with the priority, to the signals
    // of that name the interface publishes. The handlers never consume the signal.
    void Bind(utlCommandSignalInterface<ctlSignalManager, const ctlInputData&>& signals, int32_t priority);
    size_t GetConnectionCount() const { return m_connections.size(); }

private:
    struct Connection
    {
        StageKeyInput* owner = nullptr;
        int32_t code = 0;
        ctlInputConnection record;
    };
    static bool OnKey(void* connection, const ctlInputData& data);

    qlnStage* m_stage;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// A movie bitmap's texture (formats 0 and 2: 32-bit pixels uploaded as ARGB or luminance; 3:
// DXT5 blocks uploaded compressed), and its release; the functions the host installs.
void* CreateMovieTexture(const char* name, uint32_t format, uint32_t width, uint32_t height, const void* pixels,
                         uint32_t size);
void ReleaseMovieTexture(void* texture);

// Makes the host with the usual capacities unless there is one; true when this call made it.
bool Startup();
// Destroys the host (nothing when there is none).
void Shutdown();
}  // namespace sgQuillane
