#pragma once
// Record sets: lists of record items whose links come from one process-wide pool
// of linkers (made with the game data, 256 of them).

#include <cstdint>

#include "Database/FW_Table.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_ObjectPool.h"

template <class T>
struct crLinkedListLinker
{
    T m_item{};
    crLinkedListLinker* m_next = nullptr;
    crLinkedListLinker* m_previous = nullptr;
    uint32_t m_inUse = 1;
};

typedef crLinkedListLinker<fwRecordItem> fwRecordSetLinker;

class fwRecordSetLinkerPool : public crSingleton<fwRecordSetLinkerPool>, public utlObjectPool<fwRecordSetLinker>
{
public:
    static constexpr uint32_t kDefaultCapacity = 256;

    explicit fwRecordSetLinkerPool(uint32_t capacity = kDefaultCapacity)
        : utlObjectPool<fwRecordSetLinker>("fablewood record set linkers")
    {
        Initialise(capacity);
    }
};

class fwRecordSet
{
public:
    // Draws on the process-wide linker pool.
    fwRecordSet() : m_pool(fwRecordSetLinkerPool::GetInstance()) {}
    explicit fwRecordSet(fwRecordSetLinkerPool* pool) : m_pool(pool) {}
    // Gives the linkers back, so sets that come and go do not drain the pool.
    ~fwRecordSet() { Clear(); }

    fwRecordSet(const fwRecordSet&) = delete;
    fwRecordSet& operator=(const fwRecordSet&) = delete;

    void PushBack(const fwRecordItem& item);
    void Clear();

    fwRecordSetLinker* GetFirst() const { return m_first; }
    fwRecordSetLinker* GetLast() const { return m_last; }
    uint32_t GetCount() const;

private:
    fwRecordSetLinker* m_first = nullptr;
    fwRecordSetLinker* m_last = nullptr;
    fwRecordSetLinkerPool* m_pool;
};
