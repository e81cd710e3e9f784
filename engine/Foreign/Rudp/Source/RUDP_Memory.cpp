/*
 * Routes transport allocations to the engine allocator, pushing the configured pool around each
 * call and popping it afterwards.
 */
#include "RUDP_Memory.h"

#include "Debugging/CR_Debug.h"
#include "Memory/MEM_PoolTable.h"

#include <atomic>

namespace
{
std::atomic<int32_t> s_rudpPool{-1};

struct rudpPoolScope
{
    explicit rudpPoolScope(int32_t pool) : m_pool(pool)
    {
        if (m_pool >= 0)
            mem_PushPool(m_pool);
    }
    ~rudpPoolScope()
    {
        if (m_pool >= 0)
            mem_PopPool();
    }
    // Kept so that the pop matches the push even if the configured pool changes in between.
    int32_t m_pool;
};
}  // namespace

void rudp_set_memory_pool(int32_t pool)
{
    s_rudpPool.store(pool);
}

int32_t rudp_get_memory_pool()
{
    return s_rudpPool.load();
}

void* rudp_engine_malloc(size_t size)
{
    void* block;
    {
        rudpPoolScope scope(s_rudpPool.load());
        // A zero size asks for one byte, so null can only mean failure.
        block = mem_Allocate(size ? size : 1);
    }
    if (!block)
        crDebug_FatalError("rudp_engine_malloc(): Out of memory\n");
    return block;
}

void rudp_engine_free(void* block)
{
    if (!block)
        return;
    rudpPoolScope scope(s_rudpPool.load());
    mem_Free(block);
}

// Walks the whole list, so the cost grows with its length.
size_t rudp_list_size(rudpList* list)
{
    size_t size = 0;
    for (rudpListNode* node = list->begin(); node != list->end(); node = node->next)
        ++size;
    return size;
}
