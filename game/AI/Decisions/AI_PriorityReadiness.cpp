/*
 * Answers whether an entity list holds something its asker can attack or defend, gathering each
 * list once and then serving many askers from the result. An entry per list has an attack half and
 * a defend half, each built by the first thread that needs it. Workers use the Try calls, which
 * only look entries up and defer when the main thread is needed, so lists must be prepared before
 * they start; the plain calls may add entries and report. The gathered data is a snapshot, good
 * only while entities and tokens stay unchanged.
 */
#include "AI/Decisions/AI_PriorityReadiness.h"

#include <algorithm>
#include <cmath>
#include <mutex>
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
// Moves cell numbers from -2^20 .. 2^20 - 1 to 0 .. 2^21 - 1, which fits 21 bits. At the smallest
// half-size cells are 200 wide, so the grid limit lies at cell 500000, well inside.
constexpr int64_t k_readinessCellBias = int64_t(1) << 20;
// The smallest half-size the grid serves: its cells then stay inside the key's 21 bits.
constexpr float k_readinessMinHalfSize = 100.0f;

bool ReadinessIsActive(const aiEntityManager& manager, const aiEntity& entity)
{
    const aiEntityComponents* table = manager.GetComponents(entity.currentType);
    return table != nullptr && table->GetStatus(entity.m_componentSlot) == aiComponentStatus_Active;
}

// A coordinate that is not a number fails the comparison and so counts as outside the grid, as
// infinity does.
bool ReadinessInGrid(const maVector3D& p)
{
    return std::fabs(p.x) <= k_readinessGridLimit && std::fabs(p.y) <= k_readinessGridLimit &&
           std::fabs(p.z) <= k_readinessGridLimit;
}

// Rounds down rather than towards zero, so the cells on either side of zero stay apart: with cells
// of 6000, -100 falls in cell -1 and 100 in cell 0.
int64_t ReadinessCell(float value, float cellSize)
{
    return int64_t(std::floor(value / cellSize));
}

// Packs x into bits 42 to 62, y into 21 to 41 and z into 0 to 20, so within the grid limit two
// cells never share a key.
uint64_t ReadinessKey(int64_t x, int64_t y, int64_t z)
{
    return (uint64_t(x + k_readinessCellBias) << 42) | (uint64_t(y + k_readinessCellBias) << 21) |
           uint64_t(z + k_readinessCellBias);
}

bool ReadinessInBox(const maVector3D& p, const maVector3D& low, const maVector3D& high)
{
    // Points on a face are inside. Because the test is negated, a coordinate that is not a number
    // does not put a point outside.
    return !(p.x < low.x || p.y < low.y || p.z < low.z || p.x > high.x || p.y > high.y || p.z > high.z);
}
} // namespace

// Holds pointers to the list and its entities without owning them, so it must not outlive either.
struct aiPriorityReadiness::Entry
{
    const aiRuntimeEntityList* list = nullptr;

    // Attack: live members by entity id, the first two live members with a free attack token,
    // and the members whose token test reports (no record, or never any token).
    std::once_flag attackOnce;
    bool faultsReported = false;
    std::vector<uint8_t> live;
    // Two ids are enough for every asker: an asker can rule out only itself, so a second free
    // member always serves.
    int32_t firstFree = -1;
    int32_t secondFree = -1;
    std::vector<std::pair<int32_t, aiTokenSystem::FreeTokenState>> faults;

    // Defend: the candidate members by grid cell (cells twice the half-size), and the members
    // that lie outside the grid.
    std::once_flag defendOnce;
    float cellSize = 0.0f;
    // Sorted by key once built; members in the same cell follow one another.
    std::vector<std::pair<uint64_t, const aiEntity*>> cells;
    std::vector<const aiEntity*> outside;

    void BuildAttack(const aiEntityManager& manager, const aiTokenSystem& tokens)
    {
        for (const aiEntity* member : list->GetActiveMembers())
        {
            if (member == nullptr || member->IsDeadOrDying() || !ReadinessIsActive(manager, *member))
                continue;
            const int32_t id = member->GetId();
            if (id < 0)
                continue;
            if (size_t(id) >= live.size())
                live.resize(size_t(id) + 1, 0);
            // A member listed twice must count once. Otherwise it could fill both free places and,
            // when it is itself the asker, pass for somebody else.
            const bool seen = live[size_t(id)] != 0;
            live[size_t(id)] = 1;
            if (seen)
                continue;
            // Other states leave the member live without a free token; it can then still count
            // through a token the asker already holds.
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

    // Walks the list's member ids, not the active members used for attack, and keeps entities that
    // are active and neither dying nor dead.
    void BuildDefend(const aiEntityManager& manager, float halfSize)
    {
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
        // DefendAnswer finds a cell by binary search, which needs this order.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Gathered once, by the first thread to ask.
    void EnsureAttack(const aiEntityManager& manager, const aiTokenSystem& tokens)
    {
        // Other threads that ask meanwhile wait here until the build is complete, so none reads a
        // half-filled entry.
        std::call_once(attackOnce, [&] { BuildAttack(manager, tokens); });
    }

    // False when the grid does not serve this half-size (too small, or another than the one it
    // was built for): the asker walks the list.
    bool EnsureDefend(const aiEntityManager& manager, float halfSize)
    {
        // Tested before the build, so a half-size the grid cannot serve never fixes the cell size.
        if (halfSize < k_readinessMinHalfSize)
            return false;
        std::call_once(defendOnce, [&] { BuildDefend(manager, halfSize); });
        // Exact comparison works because equal half-sizes give the same product. The first
        // half-size to arrive owns the grid.
        return cellSize == 2.0f * halfSize;
    }

    // Ready through a free member, or through a token the asker holds on a live one.
    bool AttackAnswer(const aiEntityManager& manager, int32_t asker) const
    {
        // With 7 as the only free member, asker 7 gets no answer here and goes on to its held
        // tokens; with 9 free as well the answer is yes.
        if ((firstFree >= 0 && firstFree != asker) || secondFree >= 0)
            return true;
        const aiEntity* self = asker >= 0 ? manager.GetEntity(asker) : nullptr;
        const auto* held = self != nullptr ? static_cast<const aiTokens*>(aiEntity_GetTokensData(*self)) : nullptr;
        if (held == nullptr)
            return false;
        // A held token counts only if its target is a live member of this very list.
        for (uint32_t target : held->held[aiTokenType_Attack])
            if (target != aiTokens_Empty && int32_t(target) != asker && IsLive(int32_t(target)))
                return true;
        return false;
    }

    bool DefendAnswer(const aiEntity* self, const maVector3D& low, const maVector3D& high) const
    {
        // These members have no cell, so every query tests them one by one.
        for (const aiEntity* entity : outside)
            if (entity != self && ReadinessInBox(entity->GetPosition(), low, high))
                return true;
        const float cell = cellSize;
        const auto byKey = [](const std::pair<uint64_t, const aiEntity*>& a, uint64_t key) { return a.first < key; };
        // A cell is as wide as the cube, so the cube touches about two cells per axis. For
        // half-size 3000 and x = 1000 it spans -2000 to 4000, which is cells -1 and 0.
        for (int64_t x = ReadinessCell(low.x, cell); x <= ReadinessCell(high.x, cell); ++x)
            for (int64_t y = ReadinessCell(low.y, cell); y <= ReadinessCell(high.y, cell); ++y)
                for (int64_t z = ReadinessCell(low.z, cell); z <= ReadinessCell(high.z, cell); ++z)
                {
                    const uint64_t key = ReadinessKey(x, y, z);
                    // Starts at the first member of the cell and goes on while the key is the
                    // same. The box is tested again because a cell reaches beyond the cube.
                    for (auto at = std::lower_bound(cells.begin(), cells.end(), key, byKey);
                         at != cells.end() && at->first == key; ++at)
                        if (at->second != self && ReadinessInBox(at->second->GetPosition(), low, high))
                            return true;
                }
        return false;
    }
};

namespace
{
// The defend test's cube; false when an asker's cube reaches off the grid (it walks the list).
bool DefendCube(const maVector3D& position, float halfSize, maVector3D& low, maVector3D& high)
{
    // Both corners are filled even when the result is false, since the walk of the list needs
    // them.
    low = maVector3D(position.x - halfSize, position.y - halfSize, position.z - halfSize);
    high = maVector3D(position.x + halfSize, position.y + halfSize, position.z + halfSize);
    return ReadinessInGrid(low) && ReadinessInGrid(high);
}

bool WalkDefend(const aiEntity* self, const maVector3D& position, const maVector3D& low, const maVector3D& high,
                const aiRuntimeEntityList& list)
{
    // Only whether a member was found matters here, not which one is nearest.
    return list.FindNearestMemberInBox(position, self, aiRuntimeEntityList::AnyMember, low, high) >= 0;
}
} // namespace

aiPriorityReadiness::aiPriorityReadiness() = default;
// Defined here, where Entry is complete, because destroying the entries needs the full type.
aiPriorityReadiness::~aiPriorityReadiness() = default;

aiPriorityReadiness::Entry* aiPriorityReadiness::FindEntry(const aiRuntimeEntityList& list) const
{
    // Lists are told apart by address. The search changes nothing, so workers may run it together
    // as long as no entry is being added.
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (entry->list == &list)
            return entry.get();
    return nullptr;
}

aiPriorityReadiness::Entry& aiPriorityReadiness::EntryOf(const aiRuntimeEntityList& list)
{
    if (Entry* entry = FindEntry(list))
        return *entry;
    // Each entry has its own allocation: once_flag can be neither copied nor moved, and references
    // to entries must hold when the container grows.
    m_entries.push_back(std::make_unique<Entry>());
    m_entries.back()->list = &list;
    return *m_entries.back();
}

void aiPriorityReadiness::Prepare(const aiRuntimeEntityList& list)
{
    if (FindEntry(list) != nullptr)
        return;
    Entry& entry = EntryOf(list);
    // Sized ahead so that the build on a worker seldom has to allocate; BuildAttack still grows it
    // for a higher id.
    if (const aiEntityManager* manager = aiEntityManager::GetInstance())
        entry.live.resize(size_t(std::max(manager->GetEntityCount(), 0)), 0);
    entry.faults.reserve(list.GetActiveMembers().size());
    entry.cells.reserve(list.GetList().GetCount());
    entry.outside.reserve(list.GetList().GetCount());
}

bool aiPriorityReadiness::AttackReady(int32_t asker, const aiRuntimeEntityList& list)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    if (tokens == nullptr || manager == nullptr)
        return false;
    Entry& entry = EntryOf(list);
    entry.EnsureAttack(*manager, *tokens);
    const int32_t player = manager->GetPlayerEntityId();
    // When the player asks, nothing is reported and the flag stays unset, so the next other asker
    // makes the reports. They come once per list and readiness object.
    if (!entry.faultsReported && !(asker == player && asker != -1))
    {
        entry.faultsReported = true;
        // The asker's own fault is left out, as it is no candidate for itself.
        for (const auto& [id, state] : entry.faults)
            if (id != asker)
                tokens->ReportFreeTokenState(state, id, aiTokenType_Attack, asker);
    }
    return entry.AttackAnswer(*manager, asker);
}

aiPriorityReadiness::Answer aiPriorityReadiness::TryAttackReady(int32_t asker, const aiRuntimeEntityList& list)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    if (tokens == nullptr || manager == nullptr)
        return Answer_No;
    Entry* entry = FindEntry(list);
    // Adding the entry here would change the container while other workers search it.
    if (entry == nullptr)
        return Answer_Defer;
    entry->EnsureAttack(*manager, *tokens);
    // A single faulty member defers every asker of the list, even one whose answer would be yes,
    // because the reports belong to the main thread.
    if (!entry->faults.empty())
        return Answer_Defer;
    return entry->AttackAnswer(*manager, asker) ? Answer_Yes : Answer_No;
}

bool aiPriorityReadiness::DefendReady(const aiEntity* self, const maVector3D& position, float halfSize,
                                      const aiRuntimeEntityList& list)
{
    maVector3D low, high;
    const bool inGrid = DefendCube(position, halfSize, low, high);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    Entry& entry = EntryOf(list);
    // The list is walked when there is no manager, when the grid was built for another half-size
    // or cannot serve this one, and when the cube reaches off the grid.
    if (manager == nullptr || !entry.EnsureDefend(*manager, halfSize) || !inGrid)
        return WalkDefend(self, position, low, high, list);
    return entry.DefendAnswer(self, low, high);
}

aiPriorityReadiness::Answer aiPriorityReadiness::TryDefendReady(const aiEntity* self, const maVector3D& position,
                                                                float halfSize, const aiRuntimeEntityList& list)
{
    Entry* entry = FindEntry(list);
    if (entry == nullptr)
        return Answer_Defer;
    maVector3D low, high;
    const bool inGrid = DefendCube(position, halfSize, low, high);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The same choice between walk and grid as in DefendReady, so both give the same answer. This
    // test reports nothing and defers only for an unprepared list.
    const bool answer = manager == nullptr || !entry->EnsureDefend(*manager, halfSize) || !inGrid
                            ? WalkDefend(self, position, low, high, list)
                            : entry->DefendAnswer(self, low, high);
    return answer ? Answer_Yes : Answer_No;
}
