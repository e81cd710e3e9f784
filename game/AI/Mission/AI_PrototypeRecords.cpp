/*
 * Copies a prototype's records into a clone as raw bytes, once the entity manager's component
 * tables show the same element size for both entity types.
 */
#include "AI/Mission/AI_PrototypeRecords.h"

#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_PhysicsRecord.h"

namespace
{
uint32_t ElementSize(const aiEntity& entity, int32_t component)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    // A missing manager, table or component gives 0, which Copy takes as nothing to copy.
    return table != nullptr && table->HasComponent(component) ? table->GetBlock(component).descriptor.elementSize : 0;
}

void Copy(aiEntity& clone, const aiEntity& prototype, int32_t component, uint32_t from)
{
    const uint32_t size = ElementSize(clone, component);
    // A size of 0 also ends here. With size 96 and from 64, the last 32 bytes are copied.
    if (size <= from || size != ElementSize(prototype, component))
        return;
    uint8_t* to = static_cast<uint8_t*>(aiEntity_GetComponentData(clone, component));
    const uint8_t* source = static_cast<const uint8_t*>(aiEntity_GetComponentData(prototype, component));
    // memcpy must not be given overlapping ranges, so a shared record is left alone.
    if (to != nullptr && source != nullptr && to != source)
        std::memcpy(to + from, source + from, size - from);
}
} // namespace

void aiEntity_CopyRecordsFromPrototype(aiEntity& clone, const aiEntity& prototype, bool logic)
{
    // The leading aiPhysics part stays the clone's own.
    Copy(clone, prototype, aiEntityComponentType_Physics, uint32_t(sizeof(aiPhysics)));
    if (logic)
        Copy(clone, prototype, aiEntityComponentType_Logic, 0);
}
