#include "kit/RefCountedObject.h"

#include "kit/Core/MutexPrimitive.h"

namespace Ostrel
{
RefCountedObject::~RefCountedObject()
{
    m_refCount = 0;
}

CriticalSection& RefCountedObject::GetReferenceLock()
{
    static CriticalSection* lock = new ("RefCountedObject", 0) CriticalSection();
    return *lock;
}

RefCountedObject* RefCountedObject::AddRef()
{
    CriticalSection& lock = GetReferenceLock();
    lock.Enter();
    ++m_refCount;
    lock.Leave();
    return this;
}

void RefCountedObject::Release()
{
    CriticalSection& lock = GetReferenceLock();
    lock.Enter();
    if (m_refCount == 1)
    {
        lock.Leave();
        delete this;
        return;
    }
    --m_refCount;
    lock.Leave();
}
}  // namespace Ostrel
