#pragma once
// The aspects of the instance manager: one table per facet of an instance (its resource,
// transform, target name, clip depth, clip actions, build-scene callbacks, script object,
// stage), keyed by instance id. Ids stay sorted (unsigned) in one array and the values sit at
// the same positions in another; ids only grow, so an insertion is an append in the normal
// course. The capacity is a sizing: a full table grows by half.

#include "Scripting/PDR_Operand.h"

#include <cstdint>
#include <utility>
#include <vector>

class memGarbageCollectedPool;
class utlLinearAllocator;

// Prints "<name> is using <count> of <capacity> allocated objects." to the UI output.
void qlnReportAspectUsage(const char* name, uint32_t count, uint32_t capacity);

template <typename Value>
class qlnAspectTable
{
public:
    explicit qlnAspectTable(uint32_t capacity) : m_capacity(capacity)
    {
        m_ids.reserve(capacity);
        m_values.reserve(capacity);
    }

    // The index of the id, or -1.
    int32_t Find(uint32_t id) const
    {
        int64_t low = 0;
        int64_t high = int64_t(m_ids.size()) - 1;
        while (low <= high)
        {
            const int64_t middle = (low + high) / 2;
            if (id < m_ids[size_t(middle)])
                high = middle - 1;
            else if (id > m_ids[size_t(middle)])
                low = middle + 1;
            else
                return int32_t(middle);
        }
        return -1;
    }

    // No duplicate check: each id is inserted once per aspect.
    void Insert(uint32_t id, Value value)
    {
        Grow();
        if (!m_ids.empty() && id < m_ids.back())
        {
            size_t at = 0;
            size_t count = m_ids.size();
            while (count > 0)
            {
                const size_t half = count / 2;
                if (m_ids[at + half] < id)
                {
                    at += half + 1;
                    count -= half + 1;
                }
                else
                    count = half;
            }
            m_ids.insert(m_ids.begin() + long(at), id);
            m_values.insert(m_values.begin() + long(at), std::move(value));
            return;
        }
        m_ids.push_back(id);
        m_values.push_back(std::move(value));
    }

    void Erase(uint32_t id)
    {
        const int32_t index = Find(id);
        if (index < 0)
            return;
        m_ids.erase(m_ids.begin() + index);
        m_values.erase(m_values.begin() + index);
    }

    // The value of the id; absent gives the fallback (none, Null).
    Value Get(uint32_t id, const Value& absent = Value()) const
    {
        const int32_t index = Find(id);
        return index >= 0 ? m_values[size_t(index)] : absent;
    }
    // The stored value, or null.
    Value* Lookup(uint32_t id)
    {
        const int32_t index = Find(id);
        return index >= 0 ? &m_values[size_t(index)] : nullptr;
    }

    // Overwrites a present id's value; an absent id stays absent.
    void Set(uint32_t id, Value value)
    {
        if (Value* stored = Lookup(id))
            *stored = std::move(value);
    }

    // Exchanges the values of two present ids.
    void Swap(uint32_t a, uint32_t b)
    {
        Value* first = Lookup(a);
        Value* second = Lookup(b);
        if (first != nullptr && second != nullptr)
            std::swap(*first, *second);
    }

    uint32_t GetCount() const { return uint32_t(m_ids.size()); }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetId(uint32_t index) const { return m_ids[index]; }
    const Value& GetValue(uint32_t index) const { return m_values[index]; }
    void ReportUsage(const char* name) const { qlnReportAspectUsage(name, GetCount(), m_capacity); }

private:
    // A full table grows to one and a half times its capacity.
    void Grow()
    {
        if (m_ids.size() < m_capacity)
            return;
        m_capacity = std::max<uint32_t>(m_capacity + m_capacity / 2, uint32_t(m_ids.size()) + 1);
        m_ids.reserve(m_capacity);
        m_values.reserve(m_capacity);
    }

    uint32_t m_capacity;
    std::vector<uint32_t> m_ids;
    std::vector<Value> m_values;
};

typedef void (*qlnBuildSceneUserCallback)(void* userData, uint32_t id, utlLinearAllocator* buffer);
typedef void (*qlnBuildSceneCallback)(uint32_t id, utlLinearAllocator* buffer);

struct qlnBuildSceneEntry
{
    void* m_userData = nullptr;
    qlnBuildSceneUserCallback m_userCallback = nullptr;
    qlnBuildSceneCallback m_callback = nullptr;
};

class qlnBuildSceneAspect : public qlnAspectTable<qlnBuildSceneEntry>
{
public:
    using qlnAspectTable::qlnAspectTable;
    // Overwrites the three fields of a present id.
    void SetCallbacks(uint32_t id, void* userData, qlnBuildSceneUserCallback userCallback, qlnBuildSceneCallback callback);
    // The callback with user data when there is user data, else the plain one; nothing for an absent id.
    void BuildScene(uint32_t id, utlLinearAllocator* buffer) const;
};

class qlnScriptObjectAspect : public qlnAspectTable<pdrOperand>
{
public:
    using qlnAspectTable::qlnAspectTable;
    void SetScriptHeap(memGarbageCollectedPool* heap) { m_heap = heap; }
    // Inserts a new empty script object of the heap for the id (Null, reported, when the heap is
    // full or there is none) and answers it.
    pdrOperand CreateScriptObject(uint32_t id);

private:
    memGarbageCollectedPool* m_heap = nullptr;
};
