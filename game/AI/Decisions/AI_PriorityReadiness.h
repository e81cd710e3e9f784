#pragma once
// The attack and defend tests of the priority evaluation, answered from what one pass gathers
// once per entity list: the list's live members, the first two with a free attack token, and a
// grid of the members a defend test may find. Every asker then costs its four held tokens and a
// few grid cells instead of a walk over every member of the other side.
//
// A pass is valid while nothing changes the entities or their tokens (main thread, inside one
// evaluation of every slot). AttackReady and DefendReady are the main thread's; the Try forms may
// run on several job workers at once for lists prepared beforehand, each list gathered once by
// whichever thread asks first.

#include <cstdint>
#include <memory>
#include <vector>

#include "Maths/MA_Vector.h"

class aiEntity;
class aiRuntimeEntityList;

class aiPriorityReadiness
{
public:
    aiPriorityReadiness();
    ~aiPriorityReadiness();
    aiPriorityReadiness(const aiPriorityReadiness&) = delete;
    aiPriorityReadiness& operator=(const aiPriorityReadiness&) = delete;

    // A live member other than the asker on which the asker holds an attack token or that has a
    // free one. The token test's reports on members that can never give one are made once per
    // pass, for the first asker that is not the player.
    bool AttackReady(int32_t asker, const aiRuntimeEntityList& list);
    // An active member, neither dying nor dead, other than self inside the cube of the half-size
    // around the position (bounds included).
    bool DefendReady(const aiEntity* self, const maVector3D& position, float halfSize, const aiRuntimeEntityList& list);

    // Main thread, before the Try forms: the list's entry, with room for what its gathering
    // keeps (so that a job worker gathering it does not allocate).
    void Prepare(const aiRuntimeEntityList& list);

    // The same answers without any report, from any thread: Defer when the list was not
    // prepared, or when the attack test would report (a member that can never give a token):
    // the main thread then asks AttackReady in the slots' order.
    enum Answer : uint8_t
    {
        Answer_No,
        Answer_Yes,
        Answer_Defer,
    };
    Answer TryAttackReady(int32_t asker, const aiRuntimeEntityList& list);
    Answer TryDefendReady(const aiEntity* self, const maVector3D& position, float halfSize,
                          const aiRuntimeEntityList& list);

private:
    struct Entry;
    Entry& EntryOf(const aiRuntimeEntityList& list);
    Entry* FindEntry(const aiRuntimeEntityList& list) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
};
