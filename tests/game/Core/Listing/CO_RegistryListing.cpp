// Prints the type registry as the program's static initialisers left it, a line "numbered", and
// the registry as the entry numbers it: one "id name base" line a type. Built twice with the
// game's type objects linked in two orders, for the start-up registrations test.

#include <cstdio>

#include "Core/CO_StartupRegistrations.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"

namespace
{
void PrintRegistry()
{
    const dbTypeManager* types = dbTypeManager::Instance();
    for (size_t i = 0; i < types->GetObjectTypeCount(); ++i)
    {
        const dbObjectType* type = types->GetObjectType(i);
        const char* name = type->GetDisplayName()[0] != '\0' ? type->GetDisplayName() : type->GetTypeName();
        const char* base = type->GetBaseTypeName() != nullptr ? type->GetBaseTypeName() : "";
        std::printf("%d %s %s\n", int(type->GetTypeId()), name, base[0] != '\0' ? base : "-");
    }
}
} // namespace

int main()
{
    PrintRegistry();
    std::printf("numbered\n");
    coStartupRegistrations_FixTypeOrder();
    PrintRegistry();
    return 0;
}
