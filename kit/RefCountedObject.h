#pragma once
// Base of the kit's shared objects: a 16-bit reference count, 1 after construction. AddRef and
// Release change it under the process-wide kit reference lock; the release of the last
// reference deletes the object (after leaving the lock), so the count never reaches 0 while
// the object lives.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class CriticalSection;

class RefCountedObject : public RootObject
{
public:
    RefCountedObject() = default;
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;
    virtual ~RefCountedObject();

    virtual RefCountedObject* AddRef();
    virtual void Release();
    uint16_t GetRefCount() const { return m_refCount; }

    // The kit reference lock (it does nothing in single-threaded mode).
    static CriticalSection& GetReferenceLock();

private:
    uint16_t m_refCount = 1;
};
}  // namespace Ostrel
