#pragma once
// A fixed-capacity pool of objects of one type, handed out and taken back
// without touching the memory pools after Initialise. Not locked: the owner
// serialises its use.

#include <cstdint>
#include <new>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "Tracing/CR_Log.h"

template <class T>
class utlObjectPool_Base
{
public:
    explicit utlObjectPool_Base(const char* name)
        : m_freeObjects(nullptr), m_freeCount(0), m_capacity(0), m_lowWaterMark(0), m_name(name)
    {
    }
    virtual ~utlObjectPool_Base() { delete[] m_freeObjects; }

    utlObjectPool_Base(const utlObjectPool_Base&) = delete;
    utlObjectPool_Base& operator=(const utlObjectPool_Base&) = delete;

    uint32_t GetFreeCount() const { return m_freeCount; }
    uint32_t GetCapacity() const { return m_capacity; }
    // The smallest free count seen since the pool was filled.
    uint32_t GetLowWaterMark() const { return m_lowWaterMark; }
    const char* GetName() const { return m_name; }

protected:
    T** m_freeObjects;
    uint32_t m_freeCount;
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
        delete[] this->m_freeObjects;
        this->m_freeObjects = nullptr;
        this->m_freeCount = 0;
        this->m_capacity = 0;
        this->m_lowWaterMark = 0;
        m_objects.clear();
        if (capacity >= (1u << 30) || (this->m_freeObjects = new T*[capacity]) == nullptr)
        {
            crLog_Fatal("Ran out of memory while initialising an object pool (%s) of %u objects.", this->m_name,
                        capacity);
            return;
        }
        this->m_capacity = capacity;
        this->m_lowWaterMark = capacity;
        m_objects.reserve(capacity);
        for (uint32_t i = 0; i < capacity; ++i)
            m_objects.emplace_back();
        for (uint32_t i = 0; i < capacity; ++i)
            this->m_freeObjects[this->m_freeCount++] = &m_objects[i];
    }

    // An object, or null (after a fatal error) when the pool is exhausted.
    T* Allocate()
    {
        if (this->m_freeCount == 0)
        {
            crLog_Fatal("Ran out of objects while allocating from an object pool (%s).", this->m_name);
            return nullptr;
        }
        --this->m_freeCount;
        if (this->m_freeCount < this->m_lowWaterMark)
            this->m_lowWaterMark = this->m_freeCount;
        return this->m_freeObjects[this->m_freeCount];
    }

    // Puts an object taken from this pool back, reset to the type's initial value.
    void Free(T* object)
    {
        object->~T();
        ::new (static_cast<void*>(object)) T();
        this->m_freeObjects[this->m_freeCount++] = object;
    }

private:
    std::vector<T, memPoolSTLAllocator<T>> m_objects;
};
