/*
 * Registers the landmark sequence list with the database, with its sequence names as the single
 * attribute.
 */
#include "AI/Mission/AI_LandMarkSequenceList.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiLandMarkSequenceList, dbNamedObject)
{
    DB_ATTRIBUTE(sequenceNames);
}

dbObjectType* aiLandMarkSequenceList::GetStaticObjectType()
{
    return dbClassTypeCache<aiLandMarkSequenceList>::Get();
}
