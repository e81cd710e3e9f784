#pragma once
// A reference count that also pins its ancestors: adding a reference adds one to
// every object up to the root, releasing takes them away again.

#include <atomic>
#include <cstdint>

class fwReferencedObject
{
public:
    explicit fwReferencedObject(fwReferencedObject* parent = nullptr) : m_referenceCount(0), m_parent(parent) {}
    virtual ~fwReferencedObject() {}

    fwReferencedObject(const fwReferencedObject&) = delete;
    fwReferencedObject& operator=(const fwReferencedObject&) = delete;

    void AddReference();
    void Release();

    uint32_t GetReferenceCount() const { return m_referenceCount.load(std::memory_order_acquire); }
    fwReferencedObject* GetParent() const { return m_parent; }
    void SetParent(fwReferencedObject* parent) { m_parent = parent; }

protected:
    // Called when the count returns to zero.
    virtual void OnReleased() = 0;

private:
    std::atomic<uint32_t> m_referenceCount;
    fwReferencedObject* m_parent;
};
