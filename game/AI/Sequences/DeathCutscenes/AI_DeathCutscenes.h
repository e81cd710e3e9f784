#pragma once
// The death cutscenes a mission knows, least form: a record per name, found without regard to
// case. Playing them is not part of this form.

#include <string>

struct aiDeathCutscene
{
    std::string name;
};

// The cutscene of that name, null when none has it (or for null).
const aiDeathCutscene* aiDeathCutscene_Find(const char* name);
// Adds a cutscene (a name already held keeps its record); the record either way.
const aiDeathCutscene* aiDeathCutscene_Add(const char* name);
// Forgets every cutscene.
void aiDeathCutscene_Clear();
