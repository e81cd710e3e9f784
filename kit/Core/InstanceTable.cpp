/*
 * Maps a context index and a slot number to the one control registered there. Context 0 is a
 * separate object that exists without Init; further contexts live in an array that Init makes,
 * CreateContext fills and Destroy frees. An InstanceControl registers itself on construction and
 * unregisters on destruction, and a PseudoSingleton gets its object afterwards through SetObject.
 * Changes to slots and to the array are made under the lock, while GetInstance reads without it.
 */
#include "kit/Core/InstanceTable.h"

#include <vector>

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/PseudoGlobalVariable.h"

namespace Ostrel
{
namespace
{
// A slot holds the object as its control (slots 8 and 9) or in its control's object field.
bool SlotHolds(const InstanceControl* control, const void* object)
{
    return control != nullptr && (control == object || control->GetObject() == object);
}

typedef std::vector<InstanceContext*, KitAllocator<InstanceContext*>> ContextArray;

// The default context is valid from the start; the array of further contexts stays null until
// Init makes it.
InstanceContext& DefaultContext()
{
    static InstanceContext* context = new ("InstanceTable", 0) InstanceContext();
    return *context;
}
constinit ContextArray* s_contexts = nullptr;

// Both exist before the program's entry runs.
struct InstanceTableStart
{
    InstanceTableStart()
    {
        // Both are function-local statics, so a static constructor elsewhere that runs before this
        // one creates them on its first call.
        GetInstanceLock();
        DefaultContext();
    }
} s_instanceTableStart;
}  // namespace

CriticalSection& GetInstanceLock()
{
    static CriticalSection* lock = new ("InstanceLock", 0) CriticalSection();
    return *lock;
}

// Null marks a free slot; Register refuses a slot holding anything else.
InstanceContext::InstanceContext()
{
    for (std::atomic<InstanceControl*>& slot : slots)
        slot.store(nullptr);
}

// Callers have two failures to tell apart: null for a valid but empty slot, and the invalid handle
// for a bad type or context. The invalid handle is not null and must not be dereferenced.
InstanceControl* InstanceTable::GetInstance(uint32_t type, uint32_t context)
{
    InstanceContext* found = nullptr;
    if (context == 0)
        found = &DefaultContext();
    else if (s_contexts != nullptr && context < s_contexts->size())
        found = (*s_contexts)[context];
    if (found == nullptr || type >= InstanceSlotCount)
    {
        SignalError(nullptr, 0, ErrorIndexOutOfBound, 0);
        return InvalidHandle();
    }
    return found->slots[type];
}

void InstanceTable::Init(uint32_t count)
{
    ScopedCS hold(GetInstanceLock());
    if (s_contexts == nullptr)
    {
        // Raw storage plus placement new, which is why Destroy calls the destructor by hand and
        // then KitFree. If the allocation fails the array stays null and only context 0 can be
        // used.
        void* storage = MemoryManager::Allocate(MemoryManager::GetDefault(), sizeof(ContextArray), "InstanceTable", 32);
        if (storage != nullptr)
            s_contexts = new (storage) ContextArray();
    }
    // The count includes entry 0, which stays unused because index 0 means the default context.
    // Init(4) therefore leaves room for contexts 1 to 3.
    if (s_contexts != nullptr)
        s_contexts->assign(count, nullptr);
}

uint32_t InstanceTable::CreateContext()
{
    uint32_t index = InvalidContextIndex;
    {
        ScopedCS hold(GetInstanceLock());
        if (s_contexts == nullptr)
            return InvalidContextIndex;
        // Takes the lowest free entry, so an index freed by DeleteContext is used again. The
        // second bound keeps a real index from equalling the failure value.
        for (uint32_t i = 1; i < s_contexts->size() && i < InvalidContextIndex; ++i)
        {
            if ((*s_contexts)[i] == nullptr)
            {
                InstanceContext* context = new ("InstanceTable", 68) InstanceContext();
                if (context == nullptr)
                    return InvalidContextIndex;
                (*s_contexts)[i] = context;
                index = i;
                break;
            }
        }
    }
    // Done after the lock's block has closed, and only for a context that was really created. The
    // index may have belonged to a deleted context, whose settings must not carry over.
    if (index != InvalidContextIndex)
        PseudoGlobalVariableList::ResetInstance(index);
    return index;
}

// The default context cannot be deleted, so index 0 is refused. An entry within range that is
// already empty still gives true, as deleting null does nothing.
bool InstanceTable::DeleteContext(uint32_t index)
{
    ScopedCS hold(GetInstanceLock());
    if (s_contexts == nullptr || index == 0 || index >= s_contexts->size())
    {
        SignalError(nullptr, 0, ErrorIndexOutOfBound, 0);
        return false;
    }
    delete (*s_contexts)[index];
    (*s_contexts)[index] = nullptr;
    return true;
}

void InstanceTable::Destroy()
{
    ScopedCS hold(GetInstanceLock());
    if (s_contexts == nullptr)
        return;
    s_contexts->~ContextArray();
    KitFree(s_contexts);
    s_contexts = nullptr;
}

// Counts the entries that can hold a context, used or not: 3 after Init(4). Without an array the
// answer is 0, and after a first Init(0) it is -1.
int32_t InstanceTable::GetContextCount()
{
    ScopedCS hold(GetInstanceLock());
    if (s_contexts == nullptr)
        return 0;
    if (s_contexts->capacity() == 0)
        return -1;
    return int32_t(s_contexts->size()) - 1;
}

bool InstanceTable::IsValidContext(uint32_t index)
{
    if (index == 0)
        return true;
    ScopedCS hold(GetInstanceLock());
    return s_contexts != nullptr && index < s_contexts->size() && (*s_contexts)[index] != nullptr;
}

// Searches the default context first, then the others by rising index, and returns the first
// match.
uint32_t InstanceTable::FindContext(const void* object, uint32_t type)
{
    ScopedCS hold(GetInstanceLock());
    if (type < InstanceSlotCount)
    {
        if (SlotHolds(DefaultContext().slots[type], object))
            return 0;
        if (s_contexts != nullptr)
        {
            for (uint32_t i = 1; i < s_contexts->size(); ++i)
            {
                InstanceContext* context = (*s_contexts)[i];
                if (context != nullptr && SlotHolds(context->slots[type], object))
                    return i;
            }
        }
    }
    SignalError(nullptr, 0, ErrorNotFound, 0);
    return InvalidContextIndex;
}

// Every check comes before the first write, so a refused control keeps m_registered false and the
// slot keeps its earlier holder.
bool InstanceTable::Register(InstanceControl* control, uint32_t type, uint32_t context)
{
    ScopedCS hold(GetInstanceLock());
    InstanceContext* target = &DefaultContext();
    if (context != 0)
    {
        if (s_contexts == nullptr || context >= s_contexts->size())
        {
            SignalError(nullptr, 0, ErrorIndexOutOfBound, 0);
            return false;
        }
        target = (*s_contexts)[context];
        if (target == nullptr)
        {
            SignalError(nullptr, 0, ErrorNotInitialized, 0);
            return false;
        }
    }
    if (type >= InstanceSlotCount)
    {
        SignalError(nullptr, 0, ErrorIndexOutOfBound, 0);
        return false;
    }
    if (target->slots[type] != nullptr)
    {
        SignalError(nullptr, 0, ErrorMultipleInstances, 0);
        return false;
    }
    target->slots[type] = control;
    control->m_context = context;
    control->m_type = type;
    // The object is attached later, through SetObject for a PseudoSingleton; until then GetObject
    // returns null.
    control->m_object = nullptr;
    control->m_registered = true;
    return true;
}

void InstanceTable::Unregister(InstanceControl* control)
{
    ScopedCS hold(GetInstanceLock());
    // Makes the call harmless for a control whose registration failed or that was already
    // unregistered.
    if (!control->m_registered)
        return;
    control->m_registered = false;
    if (control->m_type >= InstanceSlotCount)
    {
        SignalError(nullptr, 0, ErrorIndexOutOfBound, 0);
        return;
    }
    InstanceContext* context = control->m_context == 0 ? &DefaultContext()
                               : s_contexts != nullptr && control->m_context < s_contexts->size()
                                   ? (*s_contexts)[control->m_context]
                                   : nullptr;
    // The context may have been deleted, or deleted and made again with another control in this
    // slot, so the slot is cleared only if it still holds this control.
    if (context != nullptr && context->slots[control->m_type] == control)
        context->slots[control->m_type] = nullptr;
}

// A constructor cannot return the result of Register, so the maker must ask IsRegistered before
// relying on the slot.
InstanceControl::InstanceControl(uint32_t type, uint32_t context)
{
    InstanceTable::Register(this, type, context);
}

InstanceControl::~InstanceControl()
{
    InstanceTable::Unregister(this);
}

bool InstanceControl::SetCurrentContext(uint32_t)
{
    SignalError(nullptr, 0, ErrorInvalidOperation, 0);
    return false;
}

// Changes only the object field; the control stays in its slot, so null can be stored to detach
// the object without unregistering.
void PseudoSingleton::SetObject(void* object)
{
    ScopedCS hold(GetInstanceLock());
    m_object = object;
}
}  // namespace Ostrel
