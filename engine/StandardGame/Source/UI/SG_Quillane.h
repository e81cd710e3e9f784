#pragma once
// The UI player's host, least form: one Core makes the player's singletons in their order (the
// property pool, the script heap, the shader-name linkers, the global objects, the executor over
// the heap, the instance manager), registers the UI resource kinds and installs the method invokers; its
// destruction takes them down in the reverse order. RenderCommandBuffer walks a stage's render
// commands and checks their layout; drawing them comes with the UI renderer.

#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <memory>

class memGarbageCollectedPool;
class pdrOperand;
class utlLinearAllocator;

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

// What one walk of a command buffer found.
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

class Core : public crSingleton<Core>
{
public:
    explicit Core(const Capacities& capacities = Capacities());
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    memGarbageCollectedPool* GetHeap() const { return m_heap.get(); }

    // Walks the buffer's written bytes: the two headers, then every command by its size; pushes
    // and pops must pair. False when the buffer is empty or malformed.
    static bool RenderCommandBuffer(const utlLinearAllocator& buffer, CommandWalk* walk = nullptr);

private:
    std::unique_ptr<uint64_t[]> m_heapMemory;
    std::unique_ptr<memGarbageCollectedPool> m_heap;
    std::unique_ptr<pdrOperand> m_textFieldPrototype;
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
