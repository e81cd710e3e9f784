#include "AI/Decisions/AI_PriorityReadiness.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"

namespace
{
// Coordinates past this (or not finite) are not put in grid cells: such members are tested on
// every query, and such an asker walks the whole list.
constexpr float k_readinessGridLimit = 1.0e8f;
constexpr int64_t k_readinessCellBias = int64_t(1) << 20;
// The smallest half-size the grid serves: its cells then stay inside the key's 21 bits.
constexpr float k_readinessMinHalfSize = 100.0f;

bool ReadinessIsActive(const aiEntityManager& manager, const aiEntity& entity)
{
    const aiEntityComponents* table = manager.GetComponents(entity.currentType);
    return table != nullptr && table->GetStatus(entity.m_componentSlot) == aiComponentStatus_Active;
}

bool ReadinessInGrid(const maVector3D& p)
{
    return std::fabs(p.x) <= k_readinessGridLimit && std::fabs(p.y) <= k_readinessGridLimit &&
           std::fabs(p.z) <= k_readinessGridLimit;
}

int64_t ReadinessCell(float value, float cellSize)
{
    return int64_t(std::floor(value / cellSize));
}

uint64_t ReadinessKey(int64_t x, int64_t y, int64_t z)
{
    return (uint64_t(x + k_readinessCellBias) << 42) | (uint64_t(y + k_readinessCellBias) << 21) |
           uint64_t(z + k_readinessCellBias);
}

bool ReadinessInBox(const maVector3D& p, const maVector3D& low, const maVector3D& high)
{
    return !(p.x < low.x || p.y < low.y || p.z < low.z || p.x > high.x || p.y > high.y || p.z > high.z);
}
} // namespace

struct aiPriorityReadiness::Entry
{
    const aiRuntimeEntityList* list = nullptr;

    // Attack: live members by entity id, the first two live members with a free attack token,
    // and the members whose token test reports (no record, or never any token).
    bool attackBuilt = false;
    bool faultsReported = false;
    std::vector<uint8_t> live;
    int32_t firstFree = -1;
    int32_t secondFree = -1;
    std::vector<std::pair<int32_t, aiTokenSystem::FreeTokenState>> faults;

    // Defend: the candidate members by grid cell (cells twice the half-size), and the members
    // that lie outside the grid.
    bool defendBuilt = false;
    float cellSize = 0.0f;
    std::vector<std::pair<uint64_t, const aiEntity*>> cells;
    std::vector<const aiEntity*> outside;

    void BuildAttack(const aiEntityManager& manager, const aiTokenSystem& tokens)
    {
        attackBuilt = true;
        for (const aiEntity* member : list->GetActiveMembers())
        {
            if (member == nullptr || member->IsDeadOrDying() || !ReadinessIsActive(manager, *member))
                continue;
            const int32_t id = member->GetId();
            if (id < 0)
                continue;
            if (size_t(id) >= live.size())
                live.resize(size_t(id) + 1, 0);
            const bool seen = live[size_t(id)] != 0;
            live[size_t(id)] = 1;
            if (seen)
                continue;
            const aiTokenSystem::FreeTokenState state = tokens.GetFreeTokenState(id, aiTokenType_Attack);
            if (state == aiTokenSystem::FreeToken_Free)
            {
                if (firstFree < 0)
                    firstFree = id;
                else if (secondFree < 0)
                    secondFree = id;
            }
            else if (state == aiTokenSystem::FreeToken_NoRecord || state == aiTokenSystem::FreeToken_NoneEver)
                faults.emplace_back(id, state);
        }
    }

    bool IsLive(int32_t id) const { return id >= 0 && size_t(id) < live.size() && live[size_t(id)] != 0; }

    void BuildDefend(const aiEntityManager& manager, float halfSize)
    {
        defendBuilt = true;
        cellSize = 2.0f * halfSize;
        const aiEntityList& members = list->GetList();
        for (uint32_t i = 0; i < members.GetCount(); ++i)
        {
            const aiEntity* entity = manager.GetEntity(members.GetMember(i));
            if (entity == nullptr || !ReadinessIsActive(manager, *entity) || entity->IsDying() || entity->IsDead())
                continue;
            const maVector3D p = entity->GetPosition();
            if (!ReadinessInGrid(p))
            {
                outside.push_back(entity);
                continue;
            }
            cells.emplace_back(ReadinessKey(ReadinessCell(p.x, cellSize), ReadinessCell(p.y, cellSize),
                                            ReadinessCell(p.z, cellSize)),
                               entity);
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
};

aiPriorityReadiness::aiPriorityReadiness() = default;
aiPriorityReadiness::~aiPriorityReadiness() = default;

aiPriorityReadiness::Entry& aiPriorityReadiness::EntryOf(const aiRuntimeEntityList& list)
{
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (entry->list == &list)
            return *entry;
    m_entries.push_back(std::make_unique<Entry>());
    m_entries.back()->list = &list;
    return *m_entries.back();
}

bool aiPriorityReadiness::AttackReady(int32_t asker, const aiRuntimeEntityList& list)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    if (tokens == nullptr || manager == nullptr)
        return false;
    Entry& entry = EntryOf(list);
    if (!entry.attackBuilt)
        entry.BuildAttack(*manager, *tokens);
    const int32_t player = manager->GetPlayerEntityId();
    if (!entry.faultsReported && !(asker == player && asker != -1))
    {
        entry.faultsReported = true;
        for (const auto& [id, state] : entry.faults)
            if (id != asker)
                tokens->ReportFreeTokenState(state, id, aiTokenType_Attack, asker);
    }
    if ((entry.firstFree >= 0 && entry.firstFree != asker) || entry.secondFree >= 0)
        return true;
    const aiEntity* self = asker >= 0 ? manager->GetEntity(asker) : nullptr;
    const auto* held = self != nullptr ? static_cast<const aiTokens*>(aiEntity_GetTokensData(*self)) : nullptr;
    if (held == nullptr)
        return false;
    for (uint32_t target : held->held[aiTokenType_Attack])
        if (target != aiTokens_Empty && int32_t(target) != asker && entry.IsLive(int32_t(target)))
            return true;
    return false;
}

bool aiPriorityReadiness::DefendReady(const aiEntity* self, const maVector3D& position, float halfSize,
                                      const aiRuntimeEntityList& list)
{
    const maVector3D low(position.x - halfSize, position.y - halfSize, position.z - halfSize);
    const maVector3D high(position.x + halfSize, position.y + halfSize, position.z + halfSize);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    Entry& entry = EntryOf(list);
    if (manager != nullptr && !entry.defendBuilt && halfSize >= k_readinessMinHalfSize)
        entry.BuildDefend(*manager, halfSize);
    // An asker off the grid, or another size than the grid's, walks the list.
    if (manager == nullptr || !entry.defendBuilt || entry.cellSize != 2.0f * halfSize || !ReadinessInGrid(low) ||
        !ReadinessInGrid(high))
        return list.FindNearestMemberInBox(position, self, aiRuntimeEntityList::AnyMember, low, high) >= 0;
    for (const aiEntity* entity : entry.outside)
        if (entity != self && ReadinessInBox(entity->GetPosition(), low, high))
            return true;
    const float cell = entry.cellSize;
    const auto byKey = [](const std::pair<uint64_t, const aiEntity*>& a, uint64_t key) { return a.first < key; };
    for (int64_t x = ReadinessCell(low.x, cell); x <= ReadinessCell(high.x, cell); ++x)
        for (int64_t y = ReadinessCell(low.y, cell); y <= ReadinessCell(high.y, cell); ++y)
            for (int64_t z = ReadinessCell(low.z, cell); z <= ReadinessCell(high.z, cell); ++z)
            {
                const uint64_t key = ReadinessKey(x, y, z);
                for (auto at = std::lower_bound(entry.cells.begin(), entry.cells.end(), key, byKey);
                     at != entry.cells.end() && at->first == key; ++at)
                    if (at->second != self && ReadinessInBox(at->second->GetPosition(), low, high))
                        return true;
            }
    return false;
}
