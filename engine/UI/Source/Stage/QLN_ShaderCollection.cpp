/*
 * Lets scripts list shader names on an object whose properties mirror a linked list of those
 * names. AddShader checks its argument, copies the text into the script heap, appends a linker and
 * sets a property of the same name; the list keeps the order, the property carries the parameter
 * object. Clear walks the list to remove the properties, sweeps out leftovers and hands the
 * linkers back. The linkers come from a pool shared by the collections, so that pool must exist
 * before a name can be listed.
 */
#include "UI/Stage/QLN_ShaderCollection.h"

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_ScriptFunction.h"

#include <cstring>
#include <string>

namespace
{
const char* const k_addShader = "addShader";
const char* const k_clear = "clear";

// Without a virtual machine the counts are just compared; with one, a mismatch also goes through
// Assert with the message. Both script methods return true even after a mismatch, so their result
// does not tell whether anything was changed.
bool CheckCount(pdrCallContext& context, uint32_t expected, uint32_t received)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return expected == received;
    return machine->Assert(expected == received, "Expected %d parameter(s), received %d\n", int32_t(expected),
                           int32_t(received));
}
}  // namespace

qlnShaderCollectionLinkerPool::qlnShaderCollectionLinkerPool(uint32_t capacity)
    : utlObjectPool<qlnShaderNameLinker>("quillane shader collection linkers")
{
    Initialise(capacity);
}

qlnShaderCollection::qlnShaderCollection()
    : m_addShader(this, &qlnShaderCollection::AddShader, nullptr), m_clear(this, &qlnShaderCollection::ClearMethod, nullptr)
{
    PublishMethods();
}

qlnShaderCollection::qlnShaderCollection(const qlnShaderCollection& other)
    : pdrScriptObject(),
      m_addShader(this, &qlnShaderCollection::AddShader, nullptr),
      m_clear(this, &qlnShaderCollection::ClearMethod, nullptr)
{
    // The base starts empty and the methods are bound to this object, so only the names are taken
    // over, front to back to keep their order.
    for (const qlnShaderNameLinker* linker = other.m_first; linker != nullptr; linker = linker->m_next)
        Append(linker->m_name);
    PublishMethods();
}

qlnShaderCollection::~qlnShaderCollection()
{
    Clear();
    ReleaseLinkers();
}

void qlnShaderCollection::PublishMethods()
{
    SetProperty(k_addShader, pdrOperand(&m_addShader));
    SetProperty(k_clear, pdrOperand(&m_clear));
}

bool qlnShaderCollection::Append(const pdrOperand& name)
{
    qlnShaderCollectionLinkerPool* pool = qlnShaderCollectionLinkerPool::GetInstance();
    qlnShaderNameLinker* linker = pool != nullptr ? pool->TryAllocate() : nullptr;
    if (linker == nullptr)
    {
        crLog_Info("(crLinkedList::push_back)Warning! Cannot create any more linkers.\n");
        return false;
    }
    linker->m_name = name;
    linker->m_next = nullptr;
    // m_first and m_last are null together, so a null m_last means an empty list and the new
    // linker becomes both ends.
    if (m_last != nullptr)
        m_last->m_next = linker;
    else
        m_first = linker;
    m_last = linker;
    ++m_count;
    return true;
}

void qlnShaderCollection::ReleaseLinkers()
{
    qlnShaderCollectionLinkerPool* pool = qlnShaderCollectionLinkerPool::GetInstance();
    for (qlnShaderNameLinker* linker = m_first; linker != nullptr;)
    {
        // The successor is read before the linker goes back to the pool, and the name is reset so
        // that a pooled linker no longer refers to a string in the script heap.
        qlnShaderNameLinker* next = linker->m_next;
        linker->m_name = pdrOperand();
        if (pool != nullptr)
            pool->Free(linker);
        linker = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
}

// Walks from the front, so the cost grows with the index; an index past the end gives null.
const char* qlnShaderCollection::GetShaderName(uint32_t index) const
{
    const qlnShaderNameLinker* linker = m_first;
    for (uint32_t i = 0; i < index && linker != nullptr; ++i)
        linker = linker->m_next;
    return linker != nullptr ? linker->m_name.GetString() : nullptr;
}

void qlnShaderCollection::Clear()
{
    for (const qlnShaderNameLinker* linker = m_first; linker != nullptr; linker = linker->m_next)
        RemoveProperty(linker->m_name);
    // The index moves on after a removal, so one pass may step over an entry. Passes repeat until
    // two properties are left or a pass removes nothing.
    while (GetPropertyCount() > 2)
    {
        const uint32_t before = GetPropertyCount();
        for (uint32_t index = 0; index < GetPropertyCount(); ++index)
        {
            const pdrString* name = GetPropertyNameAt(index);
            if (name == nullptr)
                continue;
            // Copied first, because the removal below takes away the property this name belongs
            // to.
            const std::string text = name->GetString() != nullptr ? name->GetString() : "";
            if (text == k_addShader || text == k_clear)
                continue;
            crLog_Warning("Detected invalid property '%s' added to a shader collection.\n", text.c_str());
            RemoveProperty(pdrString(text.c_str()));
        }
        // The methods themselves were removed by a script: nothing more to take away.
        if (GetPropertyCount() == before)
            break;
    }
    ReleaseLinkers();
}

bool qlnShaderCollection::AddShader(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    auto* self = static_cast<qlnShaderCollection*>(object);
    if (!CheckCount(context, 1, arguments.GetCount()))
        return true;
    char buffer[1024];
    const pdrOperand& argument = arguments.Get(0);
    const char* text = argument.GetString();
    // Other types are printed into the buffer, which text then points at until the copy into the
    // heap.
    if (argument.GetType() != pdrType_String && argument.GetType() != pdrType_Constant)
    {
        argument.ToString(buffer, sizeof(buffer));
        text = buffer;
    }
    if (text == nullptr)
        text = "";
    // A name already listed keeps its linker and parameter object: adding "glow" twice leaves one
    // entry.
    for (const qlnShaderNameLinker* linker = self->m_first; linker != nullptr; linker = linker->m_next)
        if (std::strcmp(linker->m_name.GetString(), text) == 0)
            return true;

    pdrVirtualMachine* machine = context.GetVirtualMachine();
    memGarbageCollectedPool* heap = machine != nullptr ? machine->GetHeap() : nullptr;
    const memGCHandle parameters = qlnNewScriptObject(heap);
    const size_t length = std::strlen(text);
    // The terminator counts towards the block: "glow" needs 5 bytes.
    if (parameters.IsEmpty() || length + 1 > size_t(memGarbageCollectedPool::kMaxBlockSize))
        return true;
    const int32_t id = heap->Allocate(uint32_t(length + 1), true, nullptr);
    if (id < 0)
        return true;
    std::memcpy(heap->Lookup(id), text, length + 1);
    pdrOperand name;
    name.SetReference(memGCHandle(heap, id), pdrType_String);
    pdrOperand value;
    value.SetReference(parameters, pdrType_ScriptObject);
    self->Append(name);
    self->SetProperty(pdrString(name), value);
    return true;
}

bool qlnShaderCollection::ClearMethod(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (CheckCount(context, 0, arguments.GetCount()))
        static_cast<qlnShaderCollection*>(object)->Clear();
    return true;
}
