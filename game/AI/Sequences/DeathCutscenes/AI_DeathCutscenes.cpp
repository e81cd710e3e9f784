#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"

#include <deque>

#include "Core/CO_GameMemoryPools.h"
#include "Utility/CR_CStr.h"

namespace
{
// A deque keeps the records where they are while more are added. The list lasts for the whole
// run, so it and its records are made in the Global pool, never in a mission's.
std::deque<aiDeathCutscene>& aiDeathCutscene_List()
{
    static std::deque<aiDeathCutscene>& list = []() -> std::deque<aiDeathCutscene>& {
        const coMemoryPoolScope pool(coMemoryPoolType_Global);
        static std::deque<aiDeathCutscene> made;
        return made;
    }();
    return list;
}
}  // namespace

const aiDeathCutscene* aiDeathCutscene_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const aiDeathCutscene& cutscene : aiDeathCutscene_List())
    {
        if (crCStr_EqualNoCase(cutscene.name.c_str(), name))
            return &cutscene;
    }
    return nullptr;
}

const aiDeathCutscene* aiDeathCutscene_Add(const char* name)
{
    if (const aiDeathCutscene* existing = aiDeathCutscene_Find(name != nullptr ? name : ""))
        return existing;
    std::deque<aiDeathCutscene>& list = aiDeathCutscene_List();
    const coMemoryPoolScope pool(coMemoryPoolType_Global);
    list.push_back(aiDeathCutscene{name != nullptr ? name : ""});
    return &list.back();
}

void aiDeathCutscene_Clear()
{
    aiDeathCutscene_List().clear();
}
