#pragma once
// Value storage of objects whose types are known only from type files: one heap
// record per single value, laid out as the member would be in a compiled class,
// and the vectors of vector attributes, among them the vector of embedded objects.

#include <vector>

#include "Database/DB_Vector.h"

class dbProxyDataInterface
{
public:
    virtual ~dbProxyDataInterface() {}
    virtual void* GetValueAddress() = 0;
};

template <class T>
class dbProxyData : public dbProxyDataInterface
{
public:
    explicit dbProxyData(const T& value) : m_value(value) {}
    void* GetValueAddress() override { return &m_value; }

private:
    T m_value;
};

// Elements are embedded objects held by pointer; a null entry gets its object on first access.
// The vector owns its element objects.
class dbProxyObjectVector : public dbVectorBase
{
public:
    // The element type is an object attribute held by value (not owned).
    explicit dbProxyObjectVector(dbAttributeType* elementType) : m_elementType(elementType) {}
    ~dbProxyObjectVector() override;
    dbProxyObjectVector(const dbProxyObjectVector&) = delete;
    dbProxyObjectVector& operator=(const dbProxyObjectVector&) = delete;

    void PushBack(const void* element) override;
    void Insert(int32_t index, const void* element) override;
    void InsertDefault(int32_t index) override;
    void Erase(int32_t index) override;
    void* At(int32_t index) override;
    const void* At(int32_t index) const override;
    int32_t GetSize() const override { return int32_t(m_objects.size()); }
    int32_t GetCapacity() const override { return int32_t(m_objects.capacity()); }
    void Resize(int32_t count) override;
    void Reserve(int32_t count) override { m_objects.reserve(size_t(count)); }
    int32_t GetElementSize() const override { return int32_t(sizeof(dbNamedObject*)); }
    int32_t IndexOf(const void* element) const override;

    dbNamedObject* GetObject(int32_t index) const { return m_objects[size_t(index)]; }

private:
    dbNamedObject* CreateElement(const char* name) const;
    void DestroyElement(dbNamedObject* object) const;

    std::vector<dbNamedObject*> m_objects;
    dbAttributeType* m_elementType;
};

// A new record of the kind with its zero or empty value; null for kinds without one
// (unknown, object, vector and codes outside the kinds).
dbProxyDataInterface* dbProxyData_Create(int32_t kind);
// New storage for a vector attribute with the element type; null for element kinds
// without vector storage (bool, vectors, unknown).
dbVectorBase* dbProxyVector_Create(dbAttributeType* elementType);
