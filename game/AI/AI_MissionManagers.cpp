#include "AI/AI_MissionManagers.h"

std::vector<std::string>& aiManagerRecord_Get()
{
    static std::vector<std::string> record;
    return record;
}

void aiManagerRecord_Add(const char* name, bool created)
{
    aiManagerRecord_Get().push_back(std::string(created ? "+" : "-") + name);
}
