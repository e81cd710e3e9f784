#pragma once
// Classes registered by the database tests.

#include <map>
#include <string>
#include <vector>

#include "Database/DB_Registration.h"

enum dbTestEffect
{
    dbTestEffect_None,
    dbTestEffect_Birds
};

struct dbTestWaypoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class dbTestTarget : public dbNamedObject
{
    DB_DECLARE_CLASS(dbTestTarget);
    int Health = 0;
};

class dbTestAnchor : public dbNamedObject
{
    DB_DECLARE_CLASS(dbTestAnchor);
    bool Active = false;
    char Letter = 0;
    unsigned char Byte = 0;
    short Small = 0;
    unsigned short USmall = 0;
    int Count = 0;
    unsigned int Flags = 0;
    float Speed = 0.0f;
    double Precise = 0.0;
    dbTestEffect Effect = dbTestEffect_None;
    crString Label;
    std::string Text;
    maVector3D Position = {0.0f, 0.0f, 0.0f};
    dbTestWaypoint Home;
    dbVector<dbTestWaypoint> Waypoints;
    dbVector<int> Numbers;
    dbVector<crString> Names;
    dbVector<dbTestTarget*> Targets;
    dbVector<dbTestEffect> Effects;
    dbTestTarget* Target = nullptr;
    dbTestTarget* Escort = nullptr; // owned: set from a type name
    int Zeta = 0;
    int alpha = 0;
    int m_hidden = 0;

    // Methods called by text.
    void SetCount(int count) { Count = count; }
    void Configure(crString label, float speed)
    {
        Label = label;
        Speed = speed;
    }
    void Toggle(bool on) { Active = on; }
    void SetAll(bool on, int count, float speed, crString label)
    {
        Active = on;
        Count = count;
        Speed = speed;
        Label = label;
    }
};

// Registered before its base in the registration file.
class dbTestDerived : public dbTestAnchor
{
    DB_DECLARE_CLASS(dbTestDerived);
    int Extra = 0;
};

// Change callbacks seen by the attribute "Speed" of dbTestAnchor.
struct dbTestChange
{
    dbAttributeType* attribute;
    void* object;
    void* owner; // dbAttributeChangeInfo::GetObject
    bool fromElement;
};
std::vector<dbTestChange>& dbTest_Changes();

// Object tree hooks over a table of paths, for pointer attributes.
struct dbTestTree
{
    std::map<std::string, dbNamedObject*> objects;
    bool loading = false;
    std::vector<std::string> deferred;

    dbTestTree();
    ~dbTestTree();
    static dbTestTree* s_current;
};

// Remakes the registry with the static registrations and resolves it.
void dbTest_ResetRegistry();
