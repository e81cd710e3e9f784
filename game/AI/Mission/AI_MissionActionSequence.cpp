// The action-sequence records as database types. The follower that walks them is in
// AI_ActionSequenceFollower.cpp (it needs the game's manoeuvre stack and remote calls, which
// the database tool does not link).
#include "AI/Mission/AI_MissionActionSequence.h"

#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

// Registers the action-sequence enumerations and record types with the database, picks grades and
// random actions from loaded records, and checks authored lists before use. Registration runs
// through static objects, so the enumeration pointers stay null until their registrar has run.
// GetGrade and GetRandomAction only read the records and return pointers into them or null, so
// callers must handle null. aiMissionActionSequence_ValidateList reports the cases that would lead
// to such a null: an empty sequence, a null action or an action without grades.
const char* const k_aiMissionActionTypeNames[aiMissionActionType_Count] = {
    "None", "Turn", "SidewaysDive", "UpsideDownDive", "Climb", "Roll", "Loop", "Immelmann",
};
const char* const k_aiManeuverDirectionNames[aiManeuverDirection_Count] = {"Left", "Right", "Random", "Straight"};

namespace
{
dbEnumType* s_actionTypeEnum = nullptr;
dbEnumType* s_directionEnum = nullptr;

void aiMissionActionEnums_Register()
{
    // The name arrays are indexed by enumeration value, so their order must follow the
    // enumerators: "Turn" sits at 1 because aiMissionActionType_Turn is 1.
    s_actionTypeEnum = dbEnum_Register<aiMissionActionType>(k_aiMissionActionTypeNames, aiMissionActionType_Count);
    s_directionEnum = dbEnum_Register<aiManeuverDirection>(k_aiManeuverDirectionNames, aiManeuverDirection_Count);
}
// Static objects of one source file are constructed in order of definition, so this one has to
// stay above the class registrations.
dbStaticRegistrar<&aiMissionActionEnums_Register> s_enumRegistrar;
} // namespace

dbEnumType* aiMissionActionType_GetEnumType()
{
    return s_actionTypeEnum;
}

dbEnumType* aiManeuverDirection_GetEnumType()
{
    return s_directionEnum;
}

// The enumerations register first: the types' attributes name them.
DB_REGISTER_CLASS(aiMissionActionGrade, dbNamedObject)
{
    DB_ATTRIBUTE(Angle);
    DB_ATTRIBUTE(Duration);
    DB_ATTRIBUTE(Aileron);
    DB_ATTRIBUTE(Elevator);
    DB_ATTRIBUTE(Rudder);
    DB_ATTRIBUTE(Assisted);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(DurationVariance);
    DB_ATTRIBUTE(AileronVariance);
    DB_ATTRIBUTE(ElevatorVariance);
    DB_ATTRIBUTE(RudderVariance);
}

DB_REGISTER_CLASS(aiMissionAction, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(Direction);
    DB_ATTRIBUTE(Grades);
}

DB_REGISTER_CLASS(aiMissionActionSequence, dbNamedObject)
{
    DB_ATTRIBUTE(IsAnOrderedSequence);
    DB_ATTRIBUTE(LoopCount);
    DB_ATTRIBUTE(Maneuvers);
}

dbObjectType* aiMissionActionGrade::GetStaticObjectType()
{
    return dbClassTypeCache<aiMissionActionGrade>::Get();
}

dbObjectType* aiMissionAction::GetStaticObjectType()
{
    return dbClassTypeCache<aiMissionAction>::Get();
}

dbObjectType* aiMissionActionSequence::GetStaticObjectType()
{
    return dbClassTypeCache<aiMissionActionSequence>::Get();
}

const aiMissionActionGrade* aiMissionAction::GetGrade(uint32_t index) const
{
    // This test must precede the subtraction below: with no grades, size() - 1 would wrap to a
    // huge index.
    if (Grades.empty())
        return nullptr;
    const size_t last = Grades.size() - 1;
    // Too high an index gives the last grade: with three grades, index 1 gives grade 1 and index 5
    // gives grade 2.
    return &Grades[index < last ? index : last];
}

aiMissionAction* aiMissionActionSequence::GetRandomAction() const
{
    // The draw is made for an empty list too (its range is then [0, 0xffffffff]).
    const uint32_t index = utlRandom_UIntUpTo(utlRandom_GetCurrent(), uint32_t(Maneuvers.size()) - 1u);
    // For an empty list no index is below the size, so the result is null. An authored null entry
    // is returned as it is.
    return index < Maneuvers.size() ? Maneuvers[index] : nullptr;
}

namespace
{
void ReportEmptySequence(aiSequenceListKind kind, const char* owner)
{
    // The smoke, manoeuvre and ace-kill texts carry no owner name; the damage and generic kinds
    // share the default text, which does.
    switch (kind)
    {
    case aiSequenceListKind_Smoke:
        crLog_Error("Smoke GetActionCount returned 0!\n");
        break;
    case aiSequenceListKind_Maneuvers:
    case aiSequenceListKind_AceKill:
        crLog_Error("Action GetActionCount returned 0!\n");
        break;
    default:
        crLog_Error("The action count of %s is 0.", owner);
        break;
    }
}

void ReportNullAction(aiSequenceListKind kind, const char* owner)
{
    // The manoeuvre kind has no case here and takes the default text, together with the generic
    // kind.
    switch (kind)
    {
    case aiSequenceListKind_Smoke:
        crLog_Error("The logic properties of %s contains a NULL manoeuvre in it's evasion reaction smoke sequences\n",
                    owner);
        break;
    case aiSequenceListKind_Damage:
        crLog_Error("The logic properties of %s contains a NULL manoeuvre in it's evasion reaction damage sequences\n",
                    owner);
        break;
    case aiSequenceListKind_AceKill:
        crLog_Error("The logic properties of %s contains a NULL manoeuvre in it's 'On Being AceKilled' sequences\n",
                    owner);
        break;
    default:
        crLog_Error("The logic properties of %s contains a NULL manoeuvre in it's evasion reaction action "
                    "sequences\n",
                    owner);
        break;
    }
}
} // namespace

bool aiMissionActionSequence_ValidateList(const aiMissionActionSequenceList& list, const char* ownerName,
                                          aiSequenceListKind kind)
{
    // The name is printed with %s, which must not be given a null pointer.
    const char* owner = ownerName != nullptr ? ownerName : "";
    bool valid = true;
    // The walk goes on after a fault, so one call reports everything wrong with the list.
    for (const aiMissionActionSequence& sequence : list)
    {
        if (sequence.Maneuvers.empty())
        {
            ReportEmptySequence(kind, owner);
            valid = false;
        }
        for (const aiMissionAction* action : sequence.Maneuvers)
        {
            if (action == nullptr)
            {
                ReportNullAction(kind, owner);
                valid = false;
            }
            else if (action->Grades.empty())
            {
                // Performing it would read a grade that is not there.
                const char* name = action->GetName()[0] != '\0' ? action->GetName() : action->Name.c_str();
                // The object's own name identifies the action; the authored Name stands in when
                // that is empty.
                crLog_Error("The action %s in the logic properties of %s has no grades\n", name, owner);
                valid = false;
            }
        }
    }
    return valid;
}
