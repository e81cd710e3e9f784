// The entity script functions: state, health and damage, death effects, hit locations,
// positions, teams and the entities' event-script switches.
#include "AI/AI_ScriptFunctions.h"

namespace
{
constexpr aiScriptFunctionEntry kEntityFamily[] = {
    {"", nullptr, 0, aiScriptFamily_Entity},
};
} // namespace

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetEntityFamily() { return std::span(kEntityFamily).first(0); }
