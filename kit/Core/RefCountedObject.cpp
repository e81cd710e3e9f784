/*
 * Counts references without taking a lock; the release that finds a count of 1 deletes the object.
 */
#include "kit/Core/RefCountedObject.h"

#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
RefCountedObject::~RefCountedObject()
{
    m_refCount.store(0);
}

CriticalSection& RefCountedObject::GetReferenceLock()
{
    // Created on first use and never deleted, so it outlives static destruction.
    static CriticalSection* lock = new ("RefCountedObject", 0) CriticalSection();
    return *lock;
}

RefCountedObject* RefCountedObject::AddRef()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void RefCountedObject::Release()
{
    uint16_t count = m_refCount.load(std::memory_order_acquire);
    for (;;)
    {
        if (count == 1)
        {
            delete this;
            return;
        }
        // A failed exchange reloads count, so the test for 1 is repeated.
        if (m_refCount.compare_exchange_weak(count, uint16_t(count - 1), std::memory_order_acq_rel))
            return;
    }
}
}  // namespace Ostrel
