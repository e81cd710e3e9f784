#pragma once
// A reference count that also pins its ancestors: adding a reference adds one to
// every object up to the root, releasing takes them away again.

#include <atomic>
#include <cstdint>

class fwReferencedObject
{
public:
    fwReferencedObject() {}
    virtual ~fwReferencedObject() {}

    void AddReference();
    void Release();
    int32_t GetReferenceCount() const { return m_referenceCount.load(); }

protected:
    // Called when the count returns to zero.
    virtual void OnReleased() = 0;
    void SetReferenceParent(fwReferencedObject* parent) { m_referenceParent = parent; }

private:
    fwReferencedObject(const fwReferencedObject&) = delete;
    fwReferencedObject& operator=(const fwReferencedObject&) = delete;

    std::atomic<int32_t> m_referenceCount{0};
    fwReferencedObject* m_referenceParent = nullptr;
};
