#include "AI/AI_MissionManagers.h"

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "PHY_VectorOps.h"

std::vector<std::string>& aiManagerRecord_Get()
{
    static std::vector<std::string> record;
    return record;
}

void aiManagerRecord_Add(const char* name, bool created)
{
    aiManagerRecord_Get().push_back(std::string(created ? "+" : "-") + name);
}

void aiQueryManager::VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        if (model == nullptr || id > 0xFFFE)
            continue;
        aiEntityOccupancyData occupancy;
        occupancy.entityId = uint16_t(id);
        occupancy.position = phyTranslationOf(model->GetWorldMatrix());
        occupancy.radius = model->GetScaledRadius();
        maAlignedBox own = {occupancy.position, occupancy.position};
        maAlignedBox_Grow(&own, occupancy.radius);
        if (maAlignedBox_Overlaps(own, box) && visitor.Visit(&occupancy) == 0)
            return;
    }
}
