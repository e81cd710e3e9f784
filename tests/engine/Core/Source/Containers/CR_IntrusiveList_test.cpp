/*
 * Checks crIntrusiveList, a doubly linked list whose links sit in the nodes themselves, here local
 * Listener objects. The tests change the list at its ends and in the middle, then use Values to
 * compare the order in both directions.
 */
#include "Containers/CR_IntrusiveList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Derives from the node type, so a node taken from a list of Listeners can be cast back to reach
// its value.
struct Listener : crIntrusiveListNode
{
    explicit Listener(int v) : value(v) {}
    int value;
};

std::vector<int> Values(const crIntrusiveList& list)
{
    std::vector<int> values;
    for (crIntrusiveListNode* n = list.First(); n != nullptr; n = n->next)
        values.push_back(static_cast<Listener*>(n)->value);
    // The backward walk must give the same nodes.
    std::vector<int> backward;
    // Inserting at the front turns the backward walk round, so both vectors should be equal.
    for (crIntrusiveListNode* n = list.Last(); n != nullptr; n = n->previous)
        backward.insert(backward.begin(), static_cast<Listener*>(n)->value);
    EXPECT_EQ(values, backward);
    EXPECT_TRUE(list.IsValid());
    EXPECT_EQ(list.Count(), int32_t(values.size()));
    return values;
}
}  // namespace

TEST(CrIntrusiveList, PushAndRemove)
{
    crIntrusiveList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    Listener a(1), b(2), c(3);
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    list.Remove(&b);
    // The neighbours are joined to each other and the removed node's own links are cleared.
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.previous, nullptr);
    EXPECT_EQ(list.Contains(&b), nullptr);
    EXPECT_EQ(list.Contains(&c), &c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    list.Remove(&a);
    EXPECT_EQ(list.First(), &c);
    list.Remove(&c);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(CrIntrusiveList, FrontAndInserts)
{
    crIntrusiveList list;
    Listener a(1), b(2), c(3), d(4), e(5);
    list.PushFront(&b);
    EXPECT_EQ(list.First(), &b);
    EXPECT_EQ(list.Last(), &b);
    list.PushFront(&a);
    list.InsertAfter(&b, &d);        // after the last: becomes last
    EXPECT_EQ(list.Last(), &d);
    list.InsertBefore(&d, &c);
    list.InsertBefore(&a, &e);       // before the first: becomes first
    EXPECT_EQ(list.First(), &e);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 1, 2, 3, 4}));
    // Takes out the last and the first node; e then goes back in between a and b, as a removed
    // node can be linked again.
    list.Remove(&d);
    list.Remove(&e);
    list.InsertAfter(&a, &e);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 2, 3}));
    list.Initialise();
    EXPECT_EQ(list.Count(), 0);
}

TEST(CrIntrusiveList, IsValidFindsBrokenLinks)
{
    crIntrusiveList list;
    Listener a(1), b(2);
    list.PushBack(&a);
    list.PushBack(&b);
    // Breaks the backward link only: a forward walk would still find both nodes.
    b.previous = nullptr;
    EXPECT_FALSE(list.IsValid());
    crIntrusiveList_Link(&a, &b);
    EXPECT_TRUE(list.IsValid());
}
