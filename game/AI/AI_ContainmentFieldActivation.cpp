/*
 * Applying a field changes no entity, and setting one active reports false.
 */
#include "AI/AI_ContainmentField.h"

void aiContainmentField_ApplyToEntities(const aiContainmentField&, bool) {}

bool aiContainmentField_SetActive(int32_t, int32_t)
{
    return false;
}

void aiContainmentField_RegisterScriptFunctions(luaScriptEnvironment*) {}
