#pragma once
// The instance table: numbered slots in which the objects that exist once per kit instance (the
// core, the network object, the online UI flow, the lobby binding) register, and in which every
// other kit class finds them. Several instance contexts are possible; the kit works in context 0.
// The InstanceLock guards the table, the registrations and the creation and release of the core.

#include <atomic>
#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class CriticalSection;
class InstanceControl;

// The process-wide InstanceLock (made before the program's entry runs).
CriticalSection& GetInstanceLock();

constexpr uint32_t InstanceSlotCount = 11;
constexpr uint32_t InvalidContextIndex = 0xffff;

// Slots in use.
enum InstanceType : uint32_t
{
    InstanceNetwork = 1,
    InstanceCore = 3,
    InstanceUIFlow = 8,
    InstanceLobbyBinding = 9
};

class InstanceContext : public RootObject
{
public:
    InstanceContext();
    // Read without a lock (GetInstance), written under the InstanceLock.
    std::atomic<InstanceControl*> slots[InstanceSlotCount];
    uint8_t valid = 1;
};

class InstanceTable
{
public:
    // Slot `type` of the context (0: the default context), possibly null; the invalid handle (all
    // bits set) with 0xe0000003 signalled for a type of 11 or more or an unknown context. Takes no
    // lock.
    static InstanceControl* GetInstance(uint32_t type, uint32_t context);
    static InstanceControl* InvalidHandle() { return reinterpret_cast<InstanceControl*>(~uintptr_t(0)); }

    // The further contexts (this system uses context 0 only).
    static void Init(uint32_t count);
    // The index of a new context, 0xffff when the array has no free entry; the new instance's
    // settings variables start at their defaults.
    static uint32_t CreateContext();
    static bool DeleteContext(uint32_t index);
    static void Destroy();
    static int32_t GetContextCount();
    static bool IsValidContext(uint32_t index);
    // The context whose slot `type` holds the object (0 for the default context); 0xffff with
    // 0xa0000006 signalled when none does.
    static uint32_t FindContext(const void* object, uint32_t type);

    // Registration of an instance control (under the InstanceLock): false with the error
    // signalled when the context or slot is unknown or the slot is taken.
    static bool Register(InstanceControl* control, uint32_t type, uint32_t context);
    static void Unregister(InstanceControl* control);
};

// A registration in one slot of one context. The object it stands for is in its object field
// (slots 1 and 3), or it is itself the object (slots 8 and 9).
class InstanceControl : public RootObject
{
public:
    InstanceControl(uint32_t type, uint32_t context);
    virtual ~InstanceControl();
    InstanceControl(const InstanceControl&) = delete;
    InstanceControl& operator=(const InstanceControl&) = delete;

    bool IsRegistered() const { return m_registered; }
    uint32_t GetType() const { return m_type; }
    uint32_t GetContextIndex() const { return m_context; }
    void* GetObject() const { return m_object.load(); }

    // The calling thread's instance context: always 0.
    static uint32_t GetCurrentContext() { return 0; }
    // Per-thread contexts are not supported: signals 0xe000000e and answers false.
    static bool SetCurrentContext(uint32_t index);

protected:
    friend class InstanceTable;
    uint32_t m_context = 0;
    uint32_t m_type = 0;
    std::atomic<void*> m_object{nullptr};
    bool m_registered = false;
};

// An instance control in context 0.
class PseudoSingleton : public InstanceControl
{
public:
    explicit PseudoSingleton(uint32_t type) : InstanceControl(type, 0) {}
    ~PseudoSingleton() override = default;
    // Stores the object under the InstanceLock.
    void SetObject(void* object);
};
}  // namespace Ostrel
