#pragma once
// The database object the live-edit tool finds the mission's script state by
// ("/RTUHelper/aiScriptRTUHelper"): no fields or methods of its own.

#include "Database/DB_NamedObject.h"

class aiScriptRTUHelper : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    bool IsValid() const override { return true; }
};
