#pragma once
// A fixed-capacity pool of objects of one type, handed out and taken back
// without touching the memory pools after Initialise. Not locked: the owner
// serialises its use.

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Containers/UTL_RecordSet.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Tracing/CR_Log.h"

template <class T>
class utlObjectPool_Base
{
public:
    explicit utlObjectPool_Base(const char* name)
        : m_capacity(0), m_lowWaterMark(0), m_name(name)
    {
    }
    virtual ~utlObjectPool_Base() { m_free.Shutdown(); }

    utlObjectPool_Base(const utlObjectPool_Base&) = delete;
    utlObjectPool_Base& operator=(const utlObjectPool_Base&) = delete;

    uint32_t GetFreeCount() const { return uint32_t(m_free.GetFreeCount()); }
    uint32_t GetCapacity() const { return m_capacity; }
    // The smallest free count seen since the pool was filled.
    uint32_t GetLowWaterMark() const { return m_lowWaterMark; }
    const char* GetName() const { return m_name; }

protected:
    // The objects, given out and taken back as a stack.
    utlRecordSet<T> m_free;
    uint32_t m_capacity;
    uint32_t m_lowWaterMark;
    const char* m_name;
};

template <class T>
class utlObjectPool : public utlObjectPool_Base<T>
{
public:
    // The objects' storage comes from the pool current at construction.
    explicit utlObjectPool(const char* name) : utlObjectPool_Base<T>(name), m_objects(memPoolSTLAllocator<T>()) {}

    // Makes the capacity objects (with the type's initial value) and puts them
    // on the free stack in order, so the first allocation returns the last one.
    void Initialise(uint32_t capacity)
    {
        this->m_free.Shutdown();
        this->m_capacity = 0;
        this->m_lowWaterMark = 0;
        m_objects.clear();
        if (capacity >= (1u << 30))
        {
            FatalOutOfMemory(capacity);
            return;
        }
        m_objects.reserve(capacity);
        for (uint32_t i = 0; i < capacity; ++i)
            m_objects.emplace_back();
        this->m_free.StartupOver(m_objects.data(), int32_t(capacity));
        if (capacity > 0 && this->m_free.m_list == nullptr)
        {
            FatalOutOfMemory(capacity);
            return;
        }
        std::reverse(this->m_free.m_list, this->m_free.m_list + capacity);
        this->m_capacity = capacity;
        this->m_lowWaterMark = capacity;
    }

    // An object, or null (after a fatal error) when the pool is exhausted.
    T* Allocate()
    {
        T* object = Take();
        if (object == nullptr)
            crLog_Fatal("Ran out of objects while allocating from an object pool (%s).", this->m_name);
        return object;
    }

    // As Allocate, for callers that carry on without the object: exhaustion is
    // reported as an error instead of a fatal one.
    T* TryAllocate()
    {
        T* object = Take();
        if (object == nullptr)
            crLog_Error("Ran out of objects while allocating from an object pool (%s).", this->m_name);
        return object;
    }

    // Puts an object taken from this pool back, reset to the type's initial value.
    void Free(T* object)
    {
        object->~T();
        ::new (static_cast<void*>(object)) T();
        this->m_free.GiveBack(object);
    }

private:
    // The next free object (null when none), keeping the low-water mark.
    T* Take()
    {
        T* object = this->m_free.Take();
        if (object != nullptr && this->GetFreeCount() < this->m_lowWaterMark)
            this->m_lowWaterMark = this->GetFreeCount();
        return object;
    }

    void FatalOutOfMemory(uint32_t capacity)
    {
        crLog_Fatal("Ran out of memory while initialising an object pool (%s) of %u objects.", this->m_name, capacity);
    }

    std::vector<T, memPoolSTLAllocator<T>> m_objects;
};
