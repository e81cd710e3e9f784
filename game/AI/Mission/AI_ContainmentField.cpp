/*
 * Turns status changes of a containment field into calls of one installed function, held in a
 * file-wide pointer that all fields share. SetStatus passes on real changes only, while
 * PrepareObject applies an active status that no change would report. The two attributes give that
 * function the priority and the members it works on.
 */
#include "AI/Mission/AI_ContainmentField.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(aiContainmentField, aiPlacement)
{
    DB_ATTRIBUTE(Priority);
    DB_ATTRIBUTE(Members);
}

namespace
{
aiContainmentFieldApply s_apply = nullptr;
}

dbObjectType* aiContainmentField::GetStaticObjectType()
{
    return dbClassTypeCache<aiContainmentField>::Get();
}

aiContainmentField::aiContainmentField() = default;
aiContainmentField::~aiContainmentField() = default;

void aiContainmentField::SetStatus(aiPlacementStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (status == aiPlacementStatus_Active)
        Activate();
    else if (status == aiPlacementStatus_Inactive)
        Deactivate();
    else
        crLog_Warning("Setting placement to invalid status %d\n", int(status));
}

void aiContainmentField::PrepareObject()
{
    // SetStatus would drop a repeated Active as no change, so the activation is applied directly
    // here.
    if (m_status == aiPlacementStatus_Active)
        Activate();
}

void aiContainmentField::Activate() const
{
    if (s_apply != nullptr)
        s_apply(*this, true);
}

void aiContainmentField::Deactivate() const
{
    if (s_apply != nullptr)
        s_apply(*this, false);
}

void aiContainmentField_InstallActivation(aiContainmentFieldApply apply)
{
    s_apply = apply;
}
