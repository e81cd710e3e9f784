/*
 * Folds the state of the entities into one 64-bit FNV-1a hash, so equal state gives an equal
 * number. The hasher starts at the offset basis and takes each entity's id, type, flags, position,
 * orientation and health in turn. The order of ids and fields is part of the result, and a manager
 * with no entities gives the offset basis itself.
 */
#include "AI/AI_StateHash.h"

#include <cstring>

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"

namespace
{
constexpr uint64_t k_offsetBasis = 0xCBF29CE484222325ull;
constexpr uint64_t k_prime = 0x100000001B3ull;

struct StateHasher
{
    uint64_t value = k_offsetBasis;

    void Word(uint32_t word)
    {
        // Shifting takes the low byte first on any machine: 0x01020304 is fed as 04, 03, 02, 01.
        for (int shift = 0; shift < 32; shift += 8)
        {
            value ^= (word >> shift) & 0xFFu;
            value *= k_prime;
        }
    }
    // The float's bits, with -0 taken as +0 so that equal values hash equal.
    void Float(float number)
    {
        if (number == 0.0f)
            number = 0.0f;
        uint32_t bits = 0;
        // Copying the bytes reads the float's bits without breaking the aliasing rules.
        std::memcpy(&bits, &number, sizeof(bits));
        Word(bits);
    }
};
} // namespace

uint64_t aiStateHash_Compute(const aiEntityManager& manager)
{
    StateHasher hasher;
    const int32_t count = manager.GetEntityCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const aiEntity* entity = manager.GetEntity(id);
        if (entity == nullptr)
            continue;
        // Empty slots are skipped, so the id is hashed to make the same entity in another slot
        // give different input.
        hasher.Word(uint32_t(id));
        hasher.Word(uint32_t(entity->type));
        hasher.Word(entity->m_stateFlags);
        const maVector3D position = entity->GetPosition();
        hasher.Float(position.x);
        hasher.Float(position.y);
        hasher.Float(position.z);
        const maQuaternion orientation = entity->GetOrientation();
        hasher.Float(orientation.w);
        hasher.Float(orientation.x);
        hasher.Float(orientation.y);
        hasher.Float(orientation.z);
        hasher.Float(entity->currentHealth);
    }
    return hasher.value;
}
