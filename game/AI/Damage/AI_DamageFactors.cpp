/*
 * Looks up the factor for a hit in an ordered table of attacker and victim list pairs. Scripts
 * fill the table through aiDamageFactor_SetFromScript, which resolves two list ids and passes the
 * pointers on to SetDamageFactor; lookups go through aiDamageFactor_Find to FindFactor. Rules hold
 * list pointers, not copies, so the lists have to outlive them.
 */
#include "AI/Damage/AI_DamageFactors.h"

#include <cmath>

#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"

namespace
{
inline bool ListHolds(const aiEntityList* list, int32_t entityId)
{
    // A null list holds nothing, so a rule with a missing attacker list cannot match.
    if (list == nullptr)
        return false;
    const uint32_t count = list->GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (list->GetMember(i) == entityId)
            return true;
    }
    return false;
}

inline bool RuleMatches(const aiDamageFactorRule& rule, int32_t attackerId, int32_t victimId)
{
    return rule.victimList != nullptr && ListHolds(rule.attackerList, attackerId) && ListHolds(rule.victimList, victimId);
}
}  // namespace

bool aiDamageFactorRule_Matches(const aiDamageFactorRule& rule, int32_t attackerId, int32_t victimId)
{
    return RuleMatches(rule, attackerId, victimId);
}

aiDamageFactorManager::aiDamageFactorManager()
{
    // SetDamageFactor never lets the table grow past this, so adding rules does not reallocate.
    m_rules.reserve(kMaxRules);
}

aiDamageFactorManager::~aiDamageFactorManager() {}

bool aiDamageFactorManager::IsOne(float factor)
{
    // With the tolerance of 0.001, 1.0005 counts as one and 1.01 does not.
    return std::fabs(factor - 1.0f) <= kOneTolerance;
}

void aiDamageFactorManager::SetDamageFactor(const aiEntityList* attackerList, const aiEntityList* victimList,
                                            float factor)
{
    for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule)
    {
        // Pairs are compared by pointer, so two lists with equal members still make different
        // pairs. This pass comes before the limit test, which lets a full table be changed or
        // reduced.
        if (rule->attackerList != attackerList || rule->victimList != victimList)
            continue;
        // Erasing invalidates the iterator; the return below ends the loop before it is used
        // again. One match is enough, as a pair never gets a second rule.
        if (IsOne(factor))
            m_rules.erase(rule);
        else
            rule->factor = factor;
        return;
    }
    if (m_rules.size() >= kMaxRules)
    {
        dsReportError("script", "Cannot add damage factor, list exceeds limit (%d)", int32_t(kMaxRules));
        return;
    }
    if (IsOne(factor))
        return;
    // The result is not used: an overlap is reported, yet the rule is still added, and the earlier
    // rule goes on winning for the shared pairs.
    if (m_checkNewLists && attackerList != nullptr && victimList != nullptr)
        CheckNewLists(*attackerList, *victimList);
    m_rules.push_back({attackerList, victimList, factor});
}

float aiDamageFactorManager::FindFactor(int32_t source, int32_t target) const
{
    // Matching factors do not combine: if rules of 0.5 and then 2.0 both cover the hit, the result
    // is 0.5.
    for (const aiDamageFactorRule& rule : m_rules)
    {
        if (RuleMatches(rule, source, target))
            return rule.factor;
    }
    return 1.0f;
}

bool aiDamageFactorManager::CheckNewLists(const aiEntityList& attackerList, const aiEntityList& victimList) const
{
    for (const aiDamageFactorRule& rule : m_rules)
    {
        if (rule.attackerList == &attackerList && rule.victimList == &victimList)
            continue;
        for (uint32_t a = 0; a < attackerList.GetCount(); ++a)
        {
            const int32_t attacker = attackerList.GetMember(a);
            // The victims are walked only for an attacker this rule already covers.
            if (rule.attackerList == nullptr || !rule.attackerList->Contains(attacker))
                continue;
            for (uint32_t v = 0; v < victimList.GetCount(); ++v)
            {
                const int32_t victim = victimList.GetMember(v);
                if (rule.victimList != nullptr && rule.victimList->Contains(victim))
                {
                    dsReportError("script", "Damage Factor ERROR: EntityLists have duplicate entity pairs - (%d, %d)",
                                  attacker, victim);
                    return false;
                }
            }
        }
    }
    return true;
}

bool aiDamageFactorManager::SetDamageFactorByListIds(int32_t attackerListId, int32_t victimListId, float factor,
                                                     ListResolver resolve, void* user)
{
    // Both ids are resolved before either is judged, so one report names the pair. A null resolver
    // counts as two unknown lists.
    const aiEntityList* attackerList = resolve != nullptr ? resolve(attackerListId, user) : nullptr;
    const aiEntityList* victimList = resolve != nullptr ? resolve(victimListId, user) : nullptr;
    if (attackerList == nullptr || victimList == nullptr)
    {
        dsReportError("script", "Entity_SetDamageFactor(%d,%d,%f) - invalid EntityList ID was passed into function",
                      attackerListId, victimListId, double(factor));
        return false;
    }
    SetDamageFactor(attackerList, victimList, factor);
    // True means that both ids were resolved, not that a rule was stored: a new pair with a factor
    // of 1 adds none.
    return true;
}

float aiDamageFactor_Find(int32_t source, int32_t target)
{
    const aiDamageFactorManager* manager = aiDamageFactorManager::GetInstance();
    return manager != nullptr ? manager->FindFactor(source, target) : 1.0f;
}

bool aiDamageFactor_SetFromScript(int32_t attackerListId, int32_t victimListId, float factor)
{
    aiDamageFactorManager* manager = aiDamageFactorManager::GetInstance();
    if (manager == nullptr)
        return false;
    // A lambda without captures converts to the plain function pointer ListResolver needs. Its
    // null result, for a missing entity manager or list, becomes the invalid-id report.
    const aiDamageFactorManager::ListResolver fromEntityManager = [](int32_t listId, void*) -> const aiEntityList* {
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiRuntimeEntityList* list = entities != nullptr ? entities->GetEntityList(listId) : nullptr;
        return list != nullptr ? &list->GetList() : nullptr;
    };
    return manager->SetDamageFactorByListIds(attackerListId, victimListId, factor, fromEntityManager, nullptr);
}
