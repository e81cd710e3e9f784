// The token system as a database type: its tuning fields, construction and destruction. Kept
// apart from the operations so that the database tool links it without the entity manager.
#include "AI/Combat/AI_TokenSystem.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(aiTokenSystem, dbNamedObject)
{
    DB_ATTRIBUTE(RangeWeight);
    DB_ATTRIBUTE(ToTargetWeight);
    DB_ATTRIBUTE(FromTargetWeight);
    DB_ATTRIBUTE(ExperienceWeight);
    DB_ATTRIBUTE(TokenRestrictedWeight);
    DB_ATTRIBUTE(MinTokenRange);
    DB_ATTRIBUTE(MaxTokenRange);
}

dbObjectType* aiTokenSystem::GetStaticObjectType()
{
    return dbClassTypeCache<aiTokenSystem>::Get();
}

aiTokenSystem::aiTokenSystem() : dbNamedObject("TokenSystem")
{
    if (GetInstance() != nullptr)
        crLog_Warning("aiTokenSystem created more than once");
    SetInstance(this);
    m_pipeStorage.assign(size_t(kPipeBytes) + 4, 0);
    m_pipe = {m_pipeStorage.data(), kPipeBytes, vnPipe_NotOpen};
}

aiTokenSystem::~aiTokenSystem()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}
