#pragma once
// Damage factor rules that mission scripts set between two entity lists: the first rule whose
// attacker list holds the source of a hit and whose victim list holds its target scales the
// damage. At most 30 rules; a factor within 0.001 of 1 is never stored.

#include <cstdint>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"

class aiEntityList;

struct aiDamageFactorRule
{
    const aiEntityList* attackerList;
    const aiEntityList* victimList;
    float factor;
};

// True when the attacker is in the rule's attacker list and the victim in its victim list
// (attacker list searched first); an empty or missing list never matches.
bool aiDamageFactorRule_Matches(const aiDamageFactorRule& rule, int32_t attackerId, int32_t victimId);

class aiDamageFactorManager : public crSingleton<aiDamageFactorManager>
{
public:
    static constexpr uint32_t kMaxRules = 30;
    static constexpr float kOneTolerance = 0.001f;

    // Room for kMaxRules in the pool current now.
    aiDamageFactorManager();
    ~aiDamageFactorManager() override;

    // A factor within kOneTolerance of 1 removes the pair's rule (the others keep their order)
    // and adds none; an existing pair takes the new factor; a new pair is appended unless
    // kMaxRules exist ("Cannot add damage factor, list exceeds limit (%d)" on "script").
    void SetDamageFactor(const aiEntityList* attackerList, const aiEntityList* victimList, float factor);
    // The factor of the first matching rule; 1 when none matches.
    float FindFactor(int32_t source, int32_t target) const;
    // Reports "Damage Factor ERROR: EntityLists have duplicate entity pairs - (%d, %d)" on
    // "script" for the first (attacker, victim) pair of the two lists that a rule of other
    // lists already covers; true when there is none.
    bool CheckNewLists(const aiEntityList& attackerList, const aiEntityList& victimList) const;
    // Whether new rules are checked for pairs already covered (off in one network mode).
    void SetCheckNewLists(bool on) { m_checkNewLists = on; }

    // The script operation: resolves both list ids first ("Entity_SetDamageFactor(%d,%d,%f) -
    // invalid EntityList ID was passed into function" on "script" when either is unknown).
    typedef const aiEntityList* (*ListResolver)(int32_t listId, void* user);
    bool SetDamageFactorByListIds(int32_t attackerListId, int32_t victimListId, float factor,
                                  ListResolver resolve, void* user);

    uint32_t GetRuleCount() const { return uint32_t(m_rules.size()); }
    const aiDamageFactorRule* GetRule(uint32_t index) const
    {
        return index < m_rules.size() ? &m_rules[index] : nullptr;
    }
    void Clear() { m_rules.clear(); }

    static bool IsOne(float factor);

private:
    std::vector<aiDamageFactorRule, memPoolSTLAllocator<aiDamageFactorRule>> m_rules;
    bool m_checkNewLists = true;
};

// The factor the damage-factor manager gives a hit of source on target; 1 without a manager.
float aiDamageFactor_Find(int32_t source, int32_t target);
// "Entity_SetDamageFactor": the two lists by their ids in the entity manager's list map; false
// (reported) when either is unknown, false without a damage-factor manager.
bool aiDamageFactor_SetFromScript(int32_t attackerListId, int32_t victimListId, float factor);
