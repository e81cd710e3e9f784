#include "DB_TestTypes.h"

#include "Database/DB_ObjectManager.h"

namespace
{
void dbTest_OnChange(const dbAttributeChangeInfo* info)
{
    dbTest_Changes().push_back({info->attributeType, info->object, info->GetObject(), info->context != nullptr});
}
}  // namespace

std::vector<dbTestChange>& dbTest_Changes()
{
    static std::vector<dbTestChange> changes;
    return changes;
}

// The derived class comes first: its base is linked when the base has been registered.
DB_REGISTER_CLASS(dbTestDerived, dbTestAnchor)
{
    DB_ATTRIBUTE(Extra);
    DB_ATTRIBUTE_AS("CountAlias", Count); // a member of the base, named again
    DB_METHOD(SetCount);                  // a method of the base, registered again
}

DB_REGISTER_CLASS(dbTestAnchor, dbNamedObject)
{
    DB_ATTRIBUTE(Active);
    DB_ATTRIBUTE(Letter);
    DB_ATTRIBUTE(Byte);
    DB_ATTRIBUTE(Small);
    DB_ATTRIBUTE(USmall);
    DB_ATTRIBUTE(Count);
    DB_ATTRIBUTE(Flags);
    DB_ATTRIBUTE_NOTIFY(Speed, dbTest_OnChange);
    DB_ATTRIBUTE(Precise);
    DB_ATTRIBUTE(Effect);
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Text);
    DB_ATTRIBUTE(Position);
    DB_ATTRIBUTE(Home);
    DB_ATTRIBUTE(Waypoints);
    DB_ATTRIBUTE_NOTIFY(Numbers, dbTest_OnChange);
    DB_ATTRIBUTE(Names);
    DB_ATTRIBUTE(Targets);
    DB_ATTRIBUTE(Effects);
    DB_ATTRIBUTE(Target);
    DB_ATTRIBUTE(Escort);
    DB_OWNED(Escort);
    DB_ATTRIBUTE(Zeta);
    DB_ATTRIBUTE(alpha);
    DB_ATTRIBUTE_AS("Hidden", m_hidden);
    DB_METHOD(SetCount);
    DB_METHOD(Configure);
    DB_METHOD(Toggle);
    DB_METHOD(SetAll);
}

DB_REGISTER_CLASS(dbTestTarget, dbNamedObject)
{
    DB_ATTRIBUTE(Health);
}

// The structure and the enumeration are registered after the class that uses them.
DB_REGISTER_STRUCT(dbTestWaypoint)
{
    DB_ATTRIBUTE(x);
    DB_ATTRIBUTE(y);
    DB_ATTRIBUTE(z);
}

DB_REGISTER_ENUM(dbTestEffect, "None", "Birds")

dbTestTree* dbTestTree::s_current = nullptr;

dbTestTree::dbTestTree()
{
    s_current = this;
    dbObjectTreeHooks hooks = {};
    hooks.resolvePath = [](dbObjectManager*, const char* path) -> dbNamedObject* {
        auto found = s_current->objects.find(path);
        return found != s_current->objects.end() ? found->second : nullptr;
    };
    hooks.deferReference = [](dbObjectManager*, dbAttributeType*, void*, const char* path) {
        if (!s_current->loading)
            return false;
        s_current->deferred.push_back(path);
        return true;
    };
    hooks.attachToFolder = [](dbNamedObject* folder, dbNamedObject* object) { object->SetFolder(folder); };
    dbTypeManager::Instance()->SetObjectTreeHooks(hooks);
}

dbTestTree::~dbTestTree()
{
    dbTypeManager::Instance()->SetObjectTreeHooks(dbObjectTreeHooks{});
    s_current = nullptr;
}

void dbTest_ResetRegistry()
{
    dbTypeManager::Shutdown();
    dbTypeManager::Instance();
    dbStaticRegistration_RunAll();
    dbTypeManager::Instance()->ResolveAll();
    // A new registry has none of the tree services a live object manager gave the old one.
    if (dbObjectManager::GetInstance() != nullptr)
        dbObjectManager::InstallTreeHooks();
}
