/*
 * Keeps the named death cutscenes in one list, looked up without regard to case. Returned pointers
 * stay good until the list is cleared.
 */
#include "AI/AI_DeathCutscenes.h"

#include <deque>

#include "Utility/CR_CStr.h"

namespace
{
// A deque keeps the records where they are while more are added.
std::deque<aiDeathCutscene>& aiDeathCutscene_List()
{
    // Built on first use, so it is ready whoever calls first.
    static std::deque<aiDeathCutscene> list;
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
    // Adding "ACE" after "Ace" returns the first record and keeps its spelling.
    if (const aiDeathCutscene* existing = aiDeathCutscene_Find(name != nullptr ? name : ""))
        return existing;
    aiDeathCutscene_List().push_back(aiDeathCutscene{name != nullptr ? name : ""});
    return &aiDeathCutscene_List().back();
}

void aiDeathCutscene_Clear()
{
    aiDeathCutscene_List().clear();
}
