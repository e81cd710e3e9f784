#pragma once
// The transport's memory: every allocation goes through rudp_engine_malloc, under the transport's
// pool when one is set; running out is fatal. And the transport's list: circular, doubly linked,
// with a sentinel.

#include <cstddef>
#include <cstdint>
#include <new>

// The pool the transport allocates from (-1: the caller's current pool).
void rudp_set_memory_pool(int32_t pool);
int32_t rudp_get_memory_pool();

void* rudp_engine_malloc(size_t size);
void rudp_engine_free(void* block);

// Makes and deletes a transport object.
template <typename T>
T* rudp_new()
{
    return new (rudp_engine_malloc(sizeof(T))) T();
}

template <typename T>
void rudp_delete(T* object)
{
    if (!object)
        return;
    object->~T();
    rudp_engine_free(object);
}

struct rudpListNode
{
    rudpListNode* next = nullptr;
    rudpListNode* previous = nullptr;
};

struct rudpList
{
    rudpListNode sentinel;
    rudpList() { rudp_list_clear(this); }
    rudpList(const rudpList&) = delete;
    rudpList& operator=(const rudpList&) = delete;

    static void rudp_list_clear(rudpList* list)
    {
        list->sentinel.next = &list->sentinel;
        list->sentinel.previous = &list->sentinel;
    }
    rudpListNode* begin() { return sentinel.next; }
    rudpListNode* end() { return &sentinel; }
    rudpListNode* back() { return sentinel.previous; }
    bool empty() const { return sentinel.next == &sentinel; }
};

inline void rudp_list_clear(rudpList* list)
{
    rudpList::rudp_list_clear(list);
}

// Puts the node before position; returns the node.
inline rudpListNode* rudp_list_insert(rudpListNode* position, rudpListNode* node)
{
    node->previous = position->previous;
    node->next = position;
    position->previous->next = node;
    position->previous = node;
    return node;
}

inline rudpListNode* rudp_list_remove(rudpListNode* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = node->previous = nullptr;
    return node;
}

size_t rudp_list_size(rudpList* list);
