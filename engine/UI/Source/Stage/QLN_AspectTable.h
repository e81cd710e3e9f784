#pragma once
// The aspects of the instance manager: one table per facet of an instance (its resource,
// transform, target name, clip depth, clip actions, build-scene callbacks, script object,
// stage), keyed by instance id. Ids stay sorted (unsigned) in one array and the values sit at
// the same positions in another; ids only grow, so an insertion is an append in the normal
// course. An erased id stays in place, marked gone, until the gone outnumber the present ones:
// then one pass closes the gaps (erasing a frame's clips costs no shift of the rest per clip).
// The capacity is a sizing: a full table grows by half.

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
        m_present.reserve(capacity);
    }

    // The index of the id, or -1 (also for an erased id).
    int32_t Find(uint32_t id) const
    {
        const int32_t index = FindSlot(id);
        return index >= 0 && m_present[size_t(index)] != 0 ? index : -1;
    }

    // No duplicate check: each id is inserted once per aspect.
    void Insert(uint32_t id, Value value)
    {
        // An erased id inserted again takes its old place.
        if (!m_ids.empty() && id <= m_ids.back())
        {
            const int32_t slot = FindSlot(id);
            if (slot >= 0 && m_present[size_t(slot)] == 0)
            {
                m_values[size_t(slot)] = std::move(value);
                m_present[size_t(slot)] = 1;
                --m_erased;
                return;
            }
        }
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
            m_present.insert(m_present.begin() + long(at), uint8_t(1));
            return;
        }
        m_ids.push_back(id);
        m_values.push_back(std::move(value));
        m_present.push_back(1);
    }

    void Erase(uint32_t id)
    {
        const int32_t index = Find(id);
        if (index < 0)
            return;
        // The value ends after the table is consistent: its end may erase other ids.
        [[maybe_unused]] Value gone = std::move(m_values[size_t(index)]);
        m_values[size_t(index)] = Value();
        m_present[size_t(index)] = 0;
        ++m_erased;
        if (m_erased * 2 > m_ids.size())
            CloseGaps();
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

    // The present ids.
    uint32_t GetCount() const { return uint32_t(m_ids.size() - m_erased); }
    uint32_t GetCapacity() const { return m_capacity; }
    // The value at an index Find answered.
    const Value& GetValue(uint32_t index) const { return m_values[index]; }
    // Calls visit(id, value) for every present id in id order.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_present[i] != 0)
                visit(m_ids[i], m_values[i]);
    }
    void ReportUsage(const char* name) const { qlnReportAspectUsage(name, GetCount(), m_capacity); }

private:
    // The index of the id whether present or erased, or -1.
    int32_t FindSlot(uint32_t id) const
    {
        // Ids mostly run on from the first without a gap: the id's offset is tried first.
        if (!m_ids.empty())
        {
            const uint32_t guess = id - m_ids.front();
            if (guess < m_ids.size() && m_ids[guess] == id)
                return int32_t(guess);
        }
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

    // Drops the erased ids and values in one pass.
    void CloseGaps()
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_ids.size(); ++i)
        {
            if (m_present[i] == 0)
                continue;
            if (kept != i)
            {
                m_ids[kept] = m_ids[i];
                m_values[kept] = std::move(m_values[i]);
                m_present[kept] = 1;
            }
            ++kept;
        }
        m_ids.resize(kept);
        m_values.resize(kept);
        m_present.resize(kept);
        m_erased = 0;
    }

    // A full table grows to one and a half times its capacity.
    void Grow()
    {
        if (m_ids.size() >= m_capacity && m_erased > 0)
            CloseGaps();
        if (m_ids.size() < m_capacity)
            return;
        m_capacity = std::max<uint32_t>(m_capacity + m_capacity / 2, uint32_t(m_ids.size()) + 1);
        m_ids.reserve(m_capacity);
        m_values.reserve(m_capacity);
        m_present.reserve(m_capacity);
    }

    uint32_t m_capacity;
    std::vector<uint32_t> m_ids;
    std::vector<Value> m_values;
    // 1 for a present id, 0 for an erased one not yet dropped.
    std::vector<uint8_t> m_present;
    size_t m_erased = 0;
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
