#pragma once
// Pseudo-global variables: a global of any type that the kit can multiply into one copy per kit
// instance. Every variable registers in one kit-wide list at static initialisation; instance 0
// always uses the variable's own value, further instances their copies (made at the default).

#include <cstdint>
#include <vector>

#include "kit/Core/InstanceTable.h"
#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class PseudoGlobalVariableRoot : public RootObject
{
public:
    PseudoGlobalVariableRoot() = default;
    virtual ~PseudoGlobalVariableRoot() = default;
    PseudoGlobalVariableRoot(const PseudoGlobalVariableRoot&) = delete;
    PseudoGlobalVariableRoot& operator=(const PseudoGlobalVariableRoot&) = delete;

    // One copy per kit instance, each at the default value.
    virtual void CreateInstanceCopies() = 0;
    virtual void DestroyInstanceCopies() = 0;
    // That instance's copy back to the default (nothing without copies).
    virtual void ResetInstance(uint32_t index) = 0;
    virtual PseudoGlobalVariableRoot* GetNext() = 0;
    virtual void SetNext(PseudoGlobalVariableRoot* next) = 0;
};

// The kit-wide list of variables and the number of kit instances (1 unless set).
class PseudoGlobalVariableList : public RootObject
{
public:
    static void Add(PseudoGlobalVariableRoot* variable);
    static void Remove(PseudoGlobalVariableRoot* variable);
    static PseudoGlobalVariableRoot* GetAt(uint32_t index);
    // 0xFFFF when absent.
    static uint32_t IndexOf(const PseudoGlobalVariableRoot* variable);
    static uint32_t GetCount();
    static void SetNumberOfInstances(uint32_t count);
    static void ResetToOneInstance();
    static void ResetInstance(uint32_t index);
    static uint32_t GetNumberOfInstances();
};

template <class T>
class PseudoGlobalVariable : public PseudoGlobalVariableRoot
{
public:
    explicit PseudoGlobalVariable(const T& defaultValue) : m_value(defaultValue), m_default(defaultValue)
    {
        PseudoGlobalVariableList::Add(this);
        if (PseudoGlobalVariableList::GetNumberOfInstances() > 1)
            CreateInstanceCopies();
    }
    ~PseudoGlobalVariable() override { PseudoGlobalVariableList::Remove(this); }

    // The value of the current kit instance.
    T& Get() { return GetFor(InstanceControl::GetCurrentContext()); }
    void Set(const T& value) { GetFor(InstanceControl::GetCurrentContext()) = value; }
    T& GetFor(uint32_t instance) { return instance == 0 || instance >= m_copies.size() ? m_value : m_copies[instance]; }
    void SetFor(uint32_t instance, const T& value) { GetFor(instance) = value; }
    const T& GetDefault() const { return m_default; }
    uint32_t GetCopyCount() const { return uint32_t(m_copies.size()); }

    void CreateInstanceCopies() override
    {
        m_copies.assign(PseudoGlobalVariableList::GetNumberOfInstances(), m_default);
    }
    void DestroyInstanceCopies() override
    {
        m_copies.clear();
        m_copies.shrink_to_fit();
    }
    void ResetInstance(uint32_t index) override
    {
        if (index < m_copies.size())
            m_copies[index] = m_default;
    }
    PseudoGlobalVariableRoot* GetNext() override { return m_next; }
    void SetNext(PseudoGlobalVariableRoot* next) override { m_next = next; }

private:
    PseudoGlobalVariableRoot* m_next = nullptr;
    std::vector<T, KitAllocator<T>> m_copies;
    T m_value;
    T m_default;
};

// The kit's default port (9103) of the current kit instance.
uint16_t GetDefaultPort();
void SetDefaultPort(uint16_t port);
}  // namespace Ostrel
