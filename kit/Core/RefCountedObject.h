#pragma once
// Base of the kit's shared objects: a 16-bit reference count, 1 after construction. AddRef and
// Release change it atomically (the kit reference lock stays for callers that read and act on a
// count together); the release of the last reference deletes the object instead of counting
// down, so the count never reaches 0 while the object lives.

#include <atomic>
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
    uint16_t GetRefCount() const { return m_refCount.load(); }

    // The kit reference lock (it does nothing in single-threaded mode).
    static CriticalSection& GetReferenceLock();

private:
    std::atomic<uint16_t> m_refCount{1};
};
}  // namespace Ostrel
