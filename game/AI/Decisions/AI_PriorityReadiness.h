#pragma once
// The attack and defend tests of the priority evaluation, answered from what one pass gathers
// once per entity list: the list's live members, the first two with a free attack token, and a
// grid of the members a defend test may find. Every asker then costs its four held tokens and a
// few grid cells instead of a walk over every member of the other side.
//
// A pass is valid while nothing changes the entities or their tokens (main thread, inside one
// evaluation of every slot).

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

private:
    struct Entry;
    Entry& EntryOf(const aiRuntimeEntityList& list);

    std::vector<std::unique_ptr<Entry>> m_entries;
};
