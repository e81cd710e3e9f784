/*
 * Builds an infantry group's physics and logic records, with an initialised action queue and
 * soldiers at identity transforms, as plain data held by value. The queue lives inside the logic
 * record, so both accessors and queued moves work on the same storage.
 */
#pragma once
// An infantry group's records without an entity: its physics and logic records and a few
// soldiers laid out in its frame.

#include <cstring>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Squads/AI_LittlePerson.h"

struct twInfantryRecords
{
    aiLittlePeopleGroupPhysics physics;
    aiLogicLittlePeopleGroup logic;
    std::vector<aiLittlePerson> people;

    explicit twInfantryRecords(uint32_t count = 1, float radius = 2.0f)
    {
        std::memset(&physics, 0, sizeof(physics));
        // The cast lets memset clear a record that may not be a trivial type; field set-up has to
        // follow this.
        std::memset(static_cast<void*>(&logic), 0, sizeof(logic));
        physics.m_common.m_entityId = 900; // no entity manager: no group behind it
        // The scalar comes first, so this is the identity rotation; the zeroed quaternion would be
        // no rotation.
        physics.m_common.m_trajectory.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
        physics.m_radius = radius;
        physics.m_groupFlags = 0x07;
        physics.m_moveAnimation = 1;
        // Comes after the memset of logic, which would wipe the queue's initial state.
        aiActionQueue_Init(aiLittlePeopleGroup_GetQueue(logic));
        people.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            std::memset(&people[i], 0, sizeof(aiLittlePerson));
            people[i].m_index = int32_t(i);
            people[i].m_localMatrix = maMatrix4x4_Identity;
            people[i].m_worldMatrix = maMatrix4x4_Identity;
        }
    }

    aiActionQueue& Queue() { return aiLittlePeopleGroup_GetQueue(logic); }

    aiAction& PushMove(const maVector3D& target, float speed)
    {
        aiAction* action = aiActionQueue_Push(Queue());
        aiAction_LittlePeopleMoveToPosition_Init(action, target, &physics);
        // Set after Init so that the caller's speed is the one that stands.
        action->As<aiAction_LittlePeopleMoveToPosition>().speed = speed;
        return *action;
    }

    maVector3D Position() const { return physics.m_common.m_trajectory.m_position; }
};

inline maVector3D twTranslation(const maMatrix4x4& m)
{
    // Translation sits in the fourth row, not the fourth column.
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}
