/*
 * Hosts the UI library inside the game. Startup makes the single Core, whose constructor creates
 * the library's pools, script heap, instance manager and executor, then hooks the UI into the
 * focus stack, window messages and cursor; its destructor takes these apart again. While it lives,
 * Update compacts the script heap, and the pool methods report or compare usage. StageKeyInput
 * turns control signals into key presses queued on a stage. WalkCommandBuffer checks a recorded
 * render command stream, and the movie texture functions are the callbacks the library gets for
 * its bitmaps.
 */
#include "StandardGame/UI/SG_Quillane.h"

#include "Tracing/CR_Log.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "StandardGame/SG_Cursor.h"
#include "PM_ShaderSymbols.h"
#include "StandardGame/UI/SG_QuillaneShaders.h"
#include "StandardGame/UI/SG_QuillaneTextEditor.h"
#include "UI/Stage/QLN_Stage.h"

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_ScriptObject.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "PM_Texture.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_ShaderCollection.h"
#include "Utility/UTL_LinearAllocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sgQuillane
{
namespace
{
// Indexed by key code, so the order must match the enum. Bind also looks up control signals by
// these strings, so changing one changes which signal is connected.
const char* const k_keyCodeNames[KeyCode_Count] = {"Left",   "Right",     "Home", "End",    "Insert",
                                                   "Delete", "Backspace", "Enter", "Up",    "Down",
                                                   "PageUp", "PageDown",  "Tab",  "Escape"};

// What was installed before the Core. The message hook is still called from OnWindowMessage, and
// the destructor puts both back.
pmWindowMessageHook g_previousMessageHook = nullptr;
sgCursorPlacer g_previousPlacer = nullptr;

// The window's messages for the UI: keys and characters to the text editor, mouse moves to the
// pointer's pending position (the coordinates signed 16-bit).
void OnWindowMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == pmWindowMessage_KeyDown || message == pmWindowMessage_Char)
    {
        if (sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance())
            editor->HandleWindowMessage(window, uint32_t(message), wParam, lParam);
    }
    else if (message == pmWindowMessage_MouseMove)
        sgCursor_SetPendingPosition(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
    // The earlier hook sees every message, including those the UI has just used.
    if (g_previousMessageHook != nullptr)
        g_previousMessageHook(window, message, wParam, lParam);
}

// Objects in use of the four pools: shader-name linkers, property nodes, instance mapping and
// frame labels.
void PoolUsage(uint32_t usage[4])
{
    const qlnShaderCollectionLinkerPool* linkers = qlnShaderCollectionLinkerPool::GetInstance();
    const pdrScriptObjectPropertyPool* properties = pdrScriptObjectPropertyPool::GetInstance();
    usage[0] = linkers != nullptr ? linkers->GetCapacity() - linkers->GetFreeCount() : 0;
    usage[1] = properties != nullptr ? properties->GetCapacity() - properties->GetFreeCount() : 0;
    usage[2] = qlnStageInstanceMappingPool().GetUsed();
    usage[3] = qlnStageFrameLabelPool().GetUsed();
}
}  // namespace

// Returns null for a code outside the table, so callers must check before using the name.
const char* GetKeyCodeName(int32_t code)
{
    return code >= 0 && code < KeyCode_Count ? k_keyCodeNames[code] : nullptr;
}

void GetPlatformFileName(char* buffer, size_t size, const char* name)
{
    if (buffer == nullptr || size == 0)
        return;
    // "menu" becomes "menu.w32", and a null name becomes ".w32". A short buffer gets a cut but
    // terminated string: size 6 gives "menu.".
    std::snprintf(buffer, size, "%s.w32", name != nullptr ? name : "");
}

// The order matters: the heap comes before the instance manager and executor that receive it, and
// the text editor exists before the message hook that feeds it is installed.
Core::Core(const Capacities& capacities)
    : m_heapMemory(new uint64_t[capacities.heapBytes / 8])
{
    qlnShaderCollectionLinkerPool::CreateInstance(qlnShaderCollectionLinkerPool::DefaultCapacity);
    pdrScriptObjectPropertyPool::CreateInstance(capacities.propertyNodes);
    qlnGlobalObjects::CreateInstance();
    qlnStageInstanceMappingPool().SetCapacity(4096);
    qlnStageFrameLabelPool().SetCapacity(1024);
    // -1 marks that there is no symbol id because the shader symbols have not been started.
    m_boundsSymbol = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("Bounds") : -1;
    // The size is rounded down to a multiple of 8 to match the block allocated in whole words. For
    // 100 bytes, 12 words are allocated and the pool is told 96.
    m_heap = std::make_unique<memGarbageCollectedPool>(m_heapMemory.get(), capacities.heapBytes & ~7u,
                                                       capacities.heapHandles);
    crSingleton<qlnInstanceManager>::CreateInstance(capacities.instances, capacities.stages,
                                                    capacities.extraScriptObjects, m_heap.get());
    qlnSetScriptAssertMode(capacities.assertMode);
    qlnExecutor::CreateInstance(m_heap.get());
    qlnRegisterResourceTypes();
    qlnInstallMethodInvokers();
    // The heap enters the script language's heap table on its first reference and stays there:
    // enter it now, from the host's own pool.
    pdrOperand first;
    pdrScriptObject::CreateInHeap(m_heap.get(), first);
    qlnSetTextureFunctions(&CreateMovieTexture, &ReleaseMovieTexture);
    // Outside the script heap: its compaction moves the heap's objects, and every text field's
    // object holds the prototype as its parent.
    m_textFieldPrototype = std::make_unique<pdrScriptObject>();
    qlnSetTextFieldPrototype(m_textFieldPrototype.get());
    m_defaultShader = LoadDefaultShader();
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(this, true);
    sgQuillaneTextEditor::CreateInstance();
    StartLoadedBitmaps();
    g_previousMessageHook = pmRenderControl_SetWindowMessageHook(&OnWindowMessage);
    g_previousPlacer = sgCursor_SetSystemCursorPlacer(&pmRenderControl_SetCursorPosition);
}

// Outside hooks go first, so no window message or cursor call reaches parts being torn down. The
// library's users of the heap go next, then the heap, then the pools.
Core::~Core()
{
    sgCursor_SetSystemCursorPlacer(g_previousPlacer);
    pmRenderControl_SetWindowMessageHook(g_previousMessageHook);
    StopLoadedBitmaps();
    sgQuillaneTextEditor::DestroyInstance();
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(this, true);
    if (m_defaultShader != nullptr)
        pmShader_Destroy(m_defaultShader);
    m_defaultShader = nullptr;
    std::fill(std::begin(m_renderCommandHandlers), std::end(m_renderCommandHandlers), nullptr);
    // The library's pointer is cleared before the prototype it refers to is freed.
    qlnSetTextFieldPrototype(nullptr);
    m_textFieldPrototype.reset();
    qlnSetTextureFunctions(nullptr, nullptr);
    qlnExecutor::DestroyInstance();
    qlnInstanceManager::DestroyInstance();
    // Runs after the executor and instance manager are gone, and while the global objects and the
    // property pool still exist. The memory under the heap is a member, so it outlives the heap
    // reset below.
    m_heap->Compact();
    m_heap.reset();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
    qlnShaderCollectionLinkerPool::DestroyInstance();
}

// Compaction moves script objects, so a raw pointer to an object in the heap must not be kept
// across this call.
void Core::Update()
{
    m_heap->Compact();
}

void Core::CreateScriptString(pdrOperand& result, const char* text)
{
    result = qlnMakeStringOperand(m_heap.get(), text);
}

// A kind outside the table is ignored. Null empties an entry.
void Core::SetRenderCommandHandler(uint32_t kind, RenderCommandHandler handler)
{
    if (kind < kRenderCommandHandlerCount)
        m_renderCommandHandlers[kind] = handler;
}

void Core::ReportPoolUsage() const
{
    static const char* const names[4] = {"qlnShaderCollectionLinkerPool", "pdrScriptObjectPropertyPool",
                                         "qlnStageInstanceMappingPool", "qlnStageFrameLabelPool"};
    uint32_t usage[4];
    PoolUsage(usage);
    const qlnShaderCollectionLinkerPool* linkers = qlnShaderCollectionLinkerPool::GetInstance();
    const pdrScriptObjectPropertyPool* properties = pdrScriptObjectPropertyPool::GetInstance();
    const uint32_t capacity[4] = {linkers != nullptr ? linkers->GetCapacity() : 0,
                                  properties != nullptr ? properties->GetCapacity() : 0,
                                  qlnStageInstanceMappingPool().GetCapacity(), qlnStageFrameLabelPool().GetCapacity()};
    // The low-water mark is the fewest objects ever free, so capacity minus it is the peak. With
    // 100 objects, 70 free now and 40 at the lowest, 30 are in use and the peak was 60. For the
    // last two pools the current use is printed as the maximum.
    const uint32_t most[4] = {linkers != nullptr ? linkers->GetCapacity() - linkers->GetLowWaterMark() : 0,
                              properties != nullptr ? properties->GetCapacity() - properties->GetLowWaterMark() : 0,
                              usage[2], usage[3]};
    for (int i = 0; i < 4; ++i)
        crLog_Info("%s::GetSingleton() currently using %d of a total %d objects (max was %d).", names[i],
                   int(usage[i]), int(capacity[i]), int(most[i]));
    m_heap->ReportLeaks();
    if (const qlnInstanceManager* manager = qlnInstanceManager::GetInstance())
        manager->ReportUsage();
}

void Core::TakePoolSnapshot()
{
    PoolUsage(m_snapshot);
}

// Tells whether the pools are back at the counts TakePoolSnapshot stored. The match must be exact,
// so a lower count fails too, and any living instance fails it at once.
bool Core::CheckPoolSnapshot() const
{
    const qlnInstanceManager* manager = qlnInstanceManager::GetInstance();
    if (manager != nullptr && manager->GetInstanceCount() != 0)
        return false;
    uint32_t usage[4];
    PoolUsage(usage);
    return std::equal(std::begin(usage), std::end(usage), std::begin(m_snapshot));
}

StageKeyInput::StageKeyInput(qlnStage* stage) : m_stage(stage)
{
    m_connections.reserve(256);
}

StageKeyInput::~StageKeyInput()
{
    // The signals hold pointers to these records, so each one is disconnected before its memory is
    // freed.
    for (std::unique_ptr<Connection>& connection : m_connections)
        connection->record.Disconnect();
    m_connections.clear();
}

// Connects one record per key code at the given priority. A further call adds another set and
// leaves the earlier one connected.
void StageKeyInput::Bind(utlCommandSignalInterface<ctlSignalManager, const ctlInputData&>& signals, int32_t priority)
{
    for (int32_t code = 0; code < KeyCode_Count; ++code)
    {
        // Allocated on its own because the signal keeps its address, which must stay the same when
        // the vector grows. It also points back to this object, so the object must stay in place
        // once bound.
        auto connection = std::make_unique<Connection>();
        connection->owner = this;
        connection->code = code;
        connection->record.priority = priority;
        signals.Connect(ctlSignalName_GetIndex(crString(k_keyCodeNames[code])), connection.get(), &StageKeyInput::OnKey,
                        nullptr, &connection->record);
        m_connections.push_back(std::move(connection));
    }
}

bool StageKeyInput::OnKey(void* record, const ctlInputData& data)
{
    const Connection* connection = static_cast<const Connection*>(record);
    // Releases are ignored. The result is false either way, so it does not say whether a press was
    // queued.
    if (data.IsPressed() && connection->owner->m_stage != nullptr)
        connection->owner->m_stage->QueueKeyPress(connection->code);
    return false;
}

// Steps through the buffer without running anything: four floats of sizes, then commands made of a
// header and m_size bytes of payload. Counts go to walk, which may be null. Returns true only for
// a stream with no damage found.
bool Core::WalkCommandBuffer(const utlLinearAllocator& buffer, CommandWalk* walk)
{
    CommandWalk found;
    const uint8_t* cursor = buffer.GetReadPosition();
    const uint8_t* end = buffer.GetBuffer() + buffer.GetUsed();
    if (cursor == nullptr || end - cursor < 16)
    {
        // A buffer with nothing left to read returns false without being marked malformed; one
        // with 1 to 15 bytes is marked.
        found.malformed = cursor != end;
        if (walk != nullptr)
            *walk = found;
        return false;
    }
    float sizes[4];
    std::memcpy(sizes, cursor, sizeof(sizes));
    found.frameWidth = sizes[0];
    found.frameHeight = sizes[1];
    found.viewportWidth = sizes[2];
    found.viewportHeight = sizes[3];
    cursor += sizeof(sizes);
    // Current nesting depths, unlike the totals in found, which only grow.
    int32_t transforms = 0;
    int32_t shaders = 0;
    int32_t instances = 0;
    while (cursor < end)
    {
        qlnRenderCommandHeader header;
        if (size_t(end - cursor) < sizeof(header))
        {
            found.malformed = true;
            break;
        }
        // Copied out because a header can follow a payload of any length and so need not be
        // aligned.
        std::memcpy(&header, cursor, sizeof(header));
        cursor += sizeof(header);
        // m_size does not include the header. It is checked before the skip, so the cursor cannot
        // pass the end.
        if (size_t(end - cursor) < header.m_size)
        {
            found.malformed = true;
            break;
        }
        cursor += header.m_size;
        ++found.commands;
        switch (header.m_type)
        {
        case qlnRenderCommand_StageHeader:
            ++found.stageHeaders;
            break;
        case qlnRenderCommand_PushTransform:
            ++found.transforms;
            ++transforms;
            break;
        case qlnRenderCommand_PopTransform:
            --transforms;
            break;
        case qlnRenderCommand_PushShader:
            ++found.shaders;
            ++shaders;
            break;
        case qlnRenderCommand_PopShader:
            --shaders;
            break;
        case qlnRenderCommand_BeginInstance:
        // Clip layers share the instance depth, as EndInstance closes both kinds.
        case qlnRenderCommand_BeginClipLayer:
            ++found.instances;
            ++instances;
            break;
        case qlnRenderCommand_EndInstance:
            --instances;
            break;
        // Other types are stepped over by their size and still add to the command count.
        default:
            break;
        }
        // Push, pop, pop takes a depth through 1, 0 and -1, and the last step marks the stream for
        // good. Each kind is tracked alone, so a transform popped while a later shader is still
        // pushed passes.
        found.malformed = found.malformed || transforms < 0 || shaders < 0 || instances < 0;
    }
    // A buffer the allocator cut short may end inside open pushes: that is a truncation, not damage.
    if (walk != nullptr)
        *walk = found;
    return !found.malformed;
}

void* CreateMovieTexture(const char* name, uint32_t format, uint32_t width, uint32_t height, const void* pixels,
                         uint32_t size)
{
    // Rows of the format table: A8R8G8B8, L8 and DXT5.
    constexpr pmTextureFormat argb = 1, luminance = 2, dxt5 = 26;
    const bool compressed = format == qlnBitmapFormat_Dxt5;
    // The product is taken in 64 bits so that large sizes cannot wrap. DXT5 needs one byte per
    // pixel, and the other formats need four, luminance included: 64 x 64 needs 4096 or 16384
    // bytes.
    if ((format != qlnBitmapFormat_Argb && format != qlnBitmapFormat_Luminance && !compressed) || width == 0 ||
        height == 0 || uint64_t(size) < uint64_t(width) * height * (compressed ? 1 : 4))
        return nullptr;
    pmTexture* texture = pmTexture_Create2D(name, width, height,
                                            compressed ? dxt5 : format == qlnBitmapFormat_Argb ? argb : luminance, 1);
    if (texture == nullptr)
        return nullptr;
    // Compressed blocks are uploaded as they are. The other formats go through the 32-bit pixel
    // conversion.
    if (compressed)
        pmTexture_FillRaw(texture, pixels);
    else
    {
        // Pixels may sit at any byte: copied into words before the upload turns them into ARGB.
        std::vector<uint32_t> words(size_t(width) * height);
        std::memcpy(words.data(), pixels, words.size() * 4);
        pmTexture_FillFromRGBA(texture, words.data());
    }
    return texture;
}

void ReleaseMovieTexture(void* texture) { pmTexture_Destroy(static_cast<pmTexture*>(texture)); }

// Returns false and leaves the running Core alone when there already is one.
bool Startup()
{
    if (Core::GetInstance() != nullptr)
        return false;
    Core::CreateInstance();
    return true;
}

// Does nothing when no Core exists, so it may follow a failed or repeated start.
void Shutdown()
{
    if (Core::GetInstance() != nullptr)
        Core::DestroyInstance();
}
}  // namespace sgQuillane
