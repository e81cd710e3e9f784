/*
 * Registers the containment field as a database type derived from aiPlacement, with Priority and
 * Members as its attributes, and stores a status.
 */
#include "AI/AI_ContainmentField.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiContainmentField, aiPlacement)
{
    DB_ATTRIBUTE(Priority);
    DB_ATTRIBUTE(Members);
}

dbObjectType* aiContainmentField::GetStaticObjectType()
{
    return dbClassTypeCache<aiContainmentField>::Get();
}

aiContainmentField::aiContainmentField() = default;
aiContainmentField::~aiContainmentField() = default;

// Storing the status calls neither Activate nor Deactivate.
void aiContainmentField::SetStatus(aiPlacementStatus status)
{
    m_status = status;
}

void aiContainmentField::PrepareObject() {}
void aiContainmentField::Activate() const {}
void aiContainmentField::Deactivate() const {}

void aiContainmentField_InstallActivation(aiContainmentFieldApply) {}

// The answer is null whatever the id, so callers must test it.
aiContainmentField* aiContainmentField_Find(int32_t)
{
    return nullptr;
}
