#pragma once
// What a flow hands out around every call the manager makes into it: nothing for the local
// network, the kit's core lock for the online flow. The manager keeps it in a holder on its stack.

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class CriticalSection;
}

class ngUiAbstractLockObject
{
public:
    virtual ~ngUiAbstractLockObject() = default;
};

// The kit's core lock entered for the record's life; the record comes from the kit's allocator.
struct ngUiScopedKitLock : public Ostrel::RootObject
{
    Ostrel::CriticalSection* section = nullptr;
    bool held = false;
};

class ngUiEmbrinLockObject : public ngUiAbstractLockObject
{
public:
    ngUiEmbrinLockObject();
    ~ngUiEmbrinLockObject() override;
    ngUiEmbrinLockObject(const ngUiEmbrinLockObject&) = delete;
    ngUiEmbrinLockObject& operator=(const ngUiEmbrinLockObject&) = delete;
    // False when the record could not be allocated (nothing is held then).
    bool IsHeld() const { return m_lock != nullptr && m_lock->held; }

private:
    ngUiScopedKitLock* m_lock = nullptr;
};

// One lock object, owned; released on every way out of the scope.
class ngUiLockHolder
{
public:
    ngUiLockHolder() = default;
    ~ngUiLockHolder() { Release(); }
    ngUiLockHolder(const ngUiLockHolder&) = delete;
    ngUiLockHolder& operator=(const ngUiLockHolder&) = delete;

    void Set(ngUiAbstractLockObject* object)
    {
        Release();
        m_object = object;
    }
    bool IsEmpty() const { return m_object == nullptr; }
    void Release()
    {
        delete m_object;
        m_object = nullptr;
    }

private:
    ngUiAbstractLockObject* m_object = nullptr;
};
