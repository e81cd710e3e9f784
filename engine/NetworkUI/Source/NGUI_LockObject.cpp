#include "NetworkUI/NGUI_LockObject.h"

#include <new>

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

ngUiEmbrinLockObject::ngUiEmbrinLockObject()
{
    m_lock = new ngUiScopedKitLock;
    if (m_lock == nullptr)
        return;
    // The core's lock is re-entrant: manager calls under a lock object make further ones.
    m_lock->section = &Ostrel::Core::GetCoreLock();
    m_lock->held = true;
    m_lock->section->Enter();
}

ngUiEmbrinLockObject::~ngUiEmbrinLockObject()
{
    if (m_lock == nullptr)
        return;
    if (m_lock->held)
    {
        m_lock->section->Leave();
        m_lock->held = false;
    }
    delete m_lock;
}
