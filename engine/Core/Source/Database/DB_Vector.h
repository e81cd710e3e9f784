#pragma once
// dbVector: the growable array of exposed list members, with dbVectorBase, its
// untyped interface, and dbVectorType, the attribute type of such a member.

#include <type_traits>
#include <vector>

#include "Database/DB_AttributeType.h"
#include "Memory/MEM_PoolSTLAllocator.h"

// A standard vector whose storage comes from the pool current at its construction.
template <class T>
using crVector = std::vector<T, memPoolSTLAllocator<T>>;

class dbVectorBase
{
public:
    virtual ~dbVectorBase() {}
    virtual void PushBack(const void* element) = 0;
    virtual void Insert(int32_t index, const void* element) = 0;
    virtual void InsertDefault(int32_t index) = 0;
    virtual void Erase(int32_t index) = 0;
    // Address of the element (no range check).
    virtual void* At(int32_t index) = 0;
    virtual const void* At(int32_t index) const = 0;
    virtual int32_t GetSize() const = 0;
    virtual int32_t GetCapacity() const = 0;
    virtual void Resize(int32_t count) = 0;
    virtual void Reserve(int32_t count) = 0;
    virtual int32_t GetElementSize() const = 0;
    virtual int32_t IndexOf(const void* element) const = 0;
};

template <class T>
class dbVector : public dbVectorBase, public crVector<T>
{
    static_assert(!std::is_same_v<T, bool>, "vectors of bool are not exposed");

public:
    using crVector<T>::crVector;
    dbVector() = default;
    // A copy keeps the source's pool; its capacity is the element count.
    dbVector(const dbVector& other) : dbVectorBase(), crVector<T>(other) {}
    dbVector& operator=(const dbVector& other)
    {
        crVector<T>::operator=(other);
        return *this;
    }

    void PushBack(const void* element) override { this->push_back(*static_cast<const T*>(element)); }
    void Insert(int32_t index, const void* element) override
    {
        this->insert(this->begin() + index, *static_cast<const T*>(element));
    }
    void InsertDefault(int32_t index) override { this->insert(this->begin() + index, T()); }
    void Erase(int32_t index) override { this->erase(this->begin() + index); }
    void* At(int32_t index) override { return this->data() + index; }
    const void* At(int32_t index) const override { return this->data() + index; }
    int32_t GetSize() const override { return int32_t(this->size()); }
    int32_t GetCapacity() const override { return int32_t(this->capacity()); }
    void Resize(int32_t count) override { this->resize(size_t(count)); }
    void Reserve(int32_t count) override { this->reserve(size_t(count)); }
    int32_t GetElementSize() const override { return int32_t(sizeof(T)); }
    int32_t IndexOf(const void* element) const override
    {
        return int32_t((static_cast<const char*>(element) - static_cast<const char*>(At(0))) / ptrdiff_t(sizeof(T)));
    }
};

class dbVectorType : public dbAttributeType
{
public:
    explicit dbVectorType(dbObjectType* owner);
    // Takes ownership of the element type and sets its offset to 0.
    dbVectorType(dbObjectType* owner, const char* name, int32_t offset, dbAttributeType* elementType);
    dbVectorType(const dbVectorType& other);
    ~dbVectorType() override;

    dbAttributeType* Clone() const override { return new dbVectorType(*this); }
    // The base description, then the element type's own.
    bool Serialise(SerialiserInfo& info) override;

    virtual dbAttributeType* GetElementType() { return m_elementType; }
    virtual const dbAttributeType* GetElementType() const { return m_elementType; }
    // The vector member of the instance at the address.
    virtual dbVectorBase* GetVector(void* object) const { return static_cast<dbVectorBase*>(GetAddress(object)); }
    // Sets the element count; new elements of an object-pointer vector are null.
    virtual void ResizeVector(dbVectorBase* vector, int32_t count) const;

    void SetElementType(dbAttributeType* elementType);
    int32_t GetSize(void* object) const { return GetVector(object)->GetSize(); }
    int32_t GetCapacity(void* object) const { return GetVector(object)->GetCapacity(); }
    // The element's address; null when the index is outside the elements.
    void* GetElementAddress(void* object, int32_t index) const;
    // The element's address for a write: an index at the end or inside the reserved
    // capacity grows the vector to index + 1 elements; null for an index beyond that.
    void* GetElementAddressForWrite(void* object, int32_t index) const;
    // "Array index out of bounds." and false for an index outside the elements.
    bool GetElementAsText(void* object, int32_t index, char* buffer, size_t size) const;
    bool SetElementFromText(void* object, int32_t index, const char* text);
    void Resize(void* object, int32_t count) const { ResizeVector(GetVector(object), count); }
    void Reserve(void* object, int32_t count) const { GetVector(object)->Reserve(count); }

private:
    dbAttributeType* m_elementType = nullptr;
};
