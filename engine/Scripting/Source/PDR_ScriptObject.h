#pragma once
// pdrScriptObject: the script language's object, named properties plus an
// optional parent that lookups fall back to. The properties are a
// height-balanced search tree ordered by the names' text (byte-wise), whose
// nodes come from the one program-wide pool pdrScriptObjectPropertyPool, so
// property changes never reach the general allocator.

#include <cstdint>

#include "Scripting/PDR_Operand.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_ObjectPool.h"

class memGarbageCollectedPool;
class memGCHandle;

struct pdrPropertyNode
{
    pdrPropertyNode* left = nullptr;
    pdrPropertyNode* right = nullptr;
    pdrPropertyNode* parent = nullptr;
    // 0 for a leaf; an absent child counts -1.
    int32_t height = 0;
    pdrString key;
    pdrOperand value;
};

// The pool of every property node ("pindrel script object properties"); the
// host makes it once at start-up with the capacity it chooses.
class pdrScriptObjectPropertyPool : public crSingleton<pdrScriptObjectPropertyPool>,
                                    public utlObjectPool<pdrPropertyNode>
{
public:
    explicit pdrScriptObjectPropertyPool(uint32_t capacity);
};

class pdrPropertyMap
{
public:
    pdrPropertyMap();
    ~pdrPropertyMap() { Clear(); }
    pdrPropertyMap(const pdrPropertyMap&) = delete;
    pdrPropertyMap& operator=(const pdrPropertyMap&) = delete;

    pdrPropertyNode* Find(const pdrOperand& name) const;
    // The node of the name, made (with a Null value) when absent; null when the pool is empty.
    pdrPropertyNode* FindOrInsert(const pdrString& name);
    void Remove(const pdrOperand& name);
    void Clear();
    // The node at the position in name order (0 = smallest), null past the end.
    const pdrPropertyNode* GetAt(uint32_t index) const;

    const pdrPropertyNode* GetRoot() const { return m_root; }
    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_root == nullptr; }
    // A number no other map state of this process has had: it changes whenever a node may leave
    // or take another name (a removal or a clear); an insertion keeps every node where it is.
    uint64_t GetRevision() const { return m_revision; }

private:
    pdrPropertyNode* Insert(pdrPropertyNode* node, const pdrString& name, pdrPropertyNode*& found);
    void FreeTree(pdrPropertyNode* node);

    pdrScriptObjectPropertyPool* m_pool;
    pdrPropertyNode* m_root;
    uint32_t m_count;
    uint64_t m_revision;
};

class pdrArgumentList;
class pdrCallContext;

class pdrScriptObject
{
public:
    pdrScriptObject() : m_parent(nullptr) {}
    virtual ~pdrScriptObject() {}
    pdrScriptObject(const pdrScriptObject&) = delete;
    pdrScriptObject& operator=(const pdrScriptObject&) = delete;

    // The value (a copy) found here or along the parents; "this" is the object itself.
    void GetProperty(pdrOperand& result, const pdrOperand& name) const;
    pdrOperand GetProperty(const pdrOperand& name) const;
    pdrOperand GetProperty(const char* name) const { return GetProperty(pdrString(name)); }
    bool HasProperty(const pdrOperand& name) const { return FindProperty(name) != nullptr; }
    // The node of the name here or along the parents (as HasProperty looks), or null.
    const pdrPropertyNode* FindProperty(const pdrOperand& name) const;
    bool HasProperty(const char* name) const { return HasProperty(pdrString(name)); }
    // Sets the property in the object itself (a reference value counted).
    void SetProperty(const pdrString& name, const pdrOperand& value) { SetOwnProperty(name, value); }
    // As SetProperty; the node that holds the value (null when the pool is empty).
    pdrPropertyNode* SetOwnProperty(const pdrString& name, const pdrOperand& value);
    void SetProperty(const char* name, const pdrOperand& value) { SetProperty(pdrString(name), value); }
    // As SetProperty, a reference value stored borrowed (links upwards, no count).
    void SetPropertyWeak(const pdrString& name, const pdrOperand& value);
    void SetPropertyWeak(const char* name, const pdrOperand& value) { SetPropertyWeak(pdrString(name), value); }
    // Stores the value when forced or when neither the object nor a parent has the name.
    void DefineProperty(const pdrString& name, const pdrOperand& value, bool force);
    void RemoveProperty(const pdrOperand& name);
    void RemoveProperty(const char* name) { RemoveProperty(pdrString(name)); }
    // The name at the position in name order, null past the end.
    const pdrString* GetPropertyNameAt(uint32_t index) const;
    uint32_t GetPropertyCount() const { return m_properties.GetCount(); }
    void Clear() { m_properties.Clear(); }

    pdrScriptObject* GetParent() const { return m_parent; }
    void SetParent(pdrScriptObject* parent) { m_parent = parent; }
    const pdrPropertyMap& GetProperties() const { return m_properties; }

    // Calls the named method from native code in a new frame of the context's machine, with
    // this object as "this": no argument, one, or a list (whose element 0 is argument 0; a
    // name the object lacks calls nothing). The result is what the method set, else Null.
    // Only native methods run here: a byte-code method is reported and not run.
    pdrOperand& CallMethod(pdrOperand& result, pdrCallContext& context, const char* name);
    pdrOperand& CallMethod(pdrOperand& result, pdrCallContext& context, const char* name, const pdrOperand& argument);
    pdrOperand& CallMethod(pdrOperand& result, pdrCallContext& context, const char* name,
                           const pdrArgumentList& arguments);
    // As CallMethod with no argument or one (when given), the method being the object's value of
    // the name that the caller has looked up already.
    pdrOperand& CallFoundMethod(pdrOperand& result, pdrCallContext& context, const char* name, const pdrOperand& method,
                                const pdrOperand* argument);
    // As CallMethod without arguments, in a private context outside the machine's frames.
    pdrOperand& CallMethodDetached(pdrOperand& result, const char* name);

    // Writes the properties to the log (information level), indented by depth tabs.
    void DumpXml(uint32_t depth) const;

    // A new object in the heap, held by result as a counted reference (the
    // object ends with the last count); false and result Null when the heap has no room.
    static bool CreateInHeap(memGarbageCollectedPool* heap, pdrOperand& result);
    // A new empty object in the heap; the handle holds its one count (empty when the heap has no room).
    static memGCHandle NewInHeap(memGarbageCollectedPool* heap);

private:
    pdrPropertyMap m_properties;
    pdrScriptObject* m_parent;
};
