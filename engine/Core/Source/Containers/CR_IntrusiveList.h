#pragma once
// A doubly linked list whose nodes carry their own links. The list never
// allocates or frees nodes.

#include <cstdint>

// Link part of a node; the owner's payload follows it (derive from it).
struct crIntrusiveListNode
{
    crIntrusiveListNode* next = nullptr;
    crIntrusiveListNode* previous = nullptr;
};

// Links a to b: a's next is b and b's previous is a (either may be null).
inline void crIntrusiveList_Link(crIntrusiveListNode* a, crIntrusiveListNode* b)
{
    if (a != nullptr)
        a->next = b;
    if (b != nullptr)
        b->previous = a;
}

class crIntrusiveList
{
public:
    crIntrusiveList() { Initialise(); }

    void Initialise()
    {
        m_first = nullptr;
        m_last = nullptr;
    }

    crIntrusiveListNode* First() const { return m_first; }
    crIntrusiveListNode* Last() const { return m_last; }
    bool IsEmpty() const { return m_first == nullptr; }

    void PushBack(crIntrusiveListNode* node)
    {
        node->next = nullptr;
        node->previous = m_last;
        if (m_last == nullptr)
            m_first = node;
        else
            m_last->next = node;
        m_last = node;
    }

    void PushFront(crIntrusiveListNode* node)
    {
        node->previous = nullptr;
        node->next = m_first;
        if (m_first == nullptr)
            m_last = node;
        else
            m_first->previous = node;
        m_first = node;
    }

    void InsertAfter(crIntrusiveListNode* node, crIntrusiveListNode* newNode)
    {
        crIntrusiveListNode* after = node->next;
        crIntrusiveList_Link(newNode, after);
        crIntrusiveList_Link(node, newNode);
        if (m_last == node)
            m_last = newNode;
    }

    void InsertBefore(crIntrusiveListNode* node, crIntrusiveListNode* newNode)
    {
        crIntrusiveListNode* before = node->previous;
        crIntrusiveList_Link(before, newNode);
        crIntrusiveList_Link(newNode, node);
        if (m_first == node)
            m_first = newNode;
    }

    void Remove(crIntrusiveListNode* node)
    {
        if (m_first == node)
            m_first = node->next;
        if (m_last == node)
            m_last = node->previous;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        node->next = nullptr;
        node->previous = nullptr;
    }

    int32_t Count() const
    {
        int32_t count = 0;
        for (const crIntrusiveListNode* n = m_first; n != nullptr; n = n->next)
            ++count;
        return count;
    }

    // The node when it is reached from first along next, else null.
    crIntrusiveListNode* Contains(const crIntrusiveListNode* node) const
    {
        for (crIntrusiveListNode* n = m_first; n != nullptr; n = n->next)
            if (n == node)
                return n;
        return nullptr;
    }

    bool IsValid() const
    {
        for (const crIntrusiveListNode* n = m_first; n != nullptr; n = n->next)
        {
            if (n->next != nullptr && n->next->previous != n)
                return false;
            if (n->previous != nullptr && n->previous->next != n)
                return false;
        }
        return true;
    }

private:
    crIntrusiveListNode* m_first;
    crIntrusiveListNode* m_last;
};
