/*
 * Registers a named database object type and returns its descriptor from a cache.
 */
#include "AI/Scripting/AI_ScriptRTUHelper.h"

#include "Database/DB_Registration.h"
#include "Database/DB_TypeManager.h"

DB_REGISTER_CLASS(aiScriptRTUHelper, dbNamedObject)
{
}

dbObjectType* aiScriptRTUHelper::GetStaticObjectType()
{
    return dbClassTypeCache<aiScriptRTUHelper>::Get();
}
