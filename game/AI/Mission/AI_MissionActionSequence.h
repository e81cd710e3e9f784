#pragma once
// Authored manoeuvre scripts of computer-controlled aircraft: grades (control inputs with random
// variances), actions (one manoeuvre type with a direction and its grades) and sequences of
// actions, all database objects; and the follower that walks a list of sequences, choosing the
// next action whenever the aircraft's action queue has emptied and pushing it there.
//
// The follower runs inside the aircraft's jobs: every draw comes from the calling thread's
// current generator (utlRandom_GetCurrent), which the kernels point at the aircraft's own.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class dbEnumType;
struct aiActionQueue;
struct aiPhysics;

enum aiMissionActionType : int32_t
{
    aiMissionActionType_None = 0,
    aiMissionActionType_Turn,
    aiMissionActionType_SidewaysDive,
    aiMissionActionType_UpsideDownDive,
    aiMissionActionType_Climb,
    aiMissionActionType_Roll,
    aiMissionActionType_Loop,
    aiMissionActionType_Immelmann,
    aiMissionActionType_Count,
};

enum aiManeuverDirection : int32_t
{
    aiManeuverDirection_Left = 0,
    aiManeuverDirection_Right,
    aiManeuverDirection_Random,
    aiManeuverDirection_Straight,
    aiManeuverDirection_Count,
};

extern const char* const k_aiMissionActionTypeNames[aiMissionActionType_Count];
extern const char* const k_aiManeuverDirectionNames[aiManeuverDirection_Count];
// The registered enumerations (null before registration).
dbEnumType* aiMissionActionType_GetEnumType();
dbEnumType* aiManeuverDirection_GetEnumType();

// One level of difficulty of an action. Every field 0 when new.
class aiMissionActionGrade : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiMissionActionGrade() override {}

    float Angle = 0.0f;      // degrees
    float Duration = 0.0f;   // seconds
    float Aileron = 0.0f;
    float Elevator = 0.0f;
    float Rudder = 0.0f;
    // 0: assisted physics off; 1: on; other values leave it.
    int32_t Assisted = 0;
    // Negative: the caller's default speed.
    float Speed = 0.0f;
    // Half-widths of the uniform offsets added to the inputs.
    float DurationVariance = 0.0f;
    float AileronVariance = 0.0f;
    float ElevatorVariance = 0.0f;
    float RudderVariance = 0.0f;
};

// One manoeuvre of a sequence.
class aiMissionAction : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiMissionAction() override {}

    // The grade at min(index, count - 1); null when the action has no grades.
    const aiMissionActionGrade* GetGrade(uint32_t index) const;

    // Queues the action's manoeuvre (a roll with a positive angle adds a level-out behind it)
    // with the inputs of the grade drawn with their variances; the manoeuvre's clean-up clears
    // the entity's assisted-physics flag. Posts the assisted-physics change into the thread's
    // entity-modify pipe. An action without grades is refused (logged, nothing queued); so is a
    // full queue.
    void Perform(aiActionQueue& queue, uint32_t grade, int32_t direction, const aiPhysics& component,
                 int32_t entity, float altitude, float defaultSpeed) const;

    crString Name;
    aiMissionActionType Type = aiMissionActionType_None;
    aiManeuverDirection Direction = aiManeuverDirection_Straight;
    dbVector<aiMissionActionGrade> Grades;
};

class aiMissionActionSequence : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiMissionActionSequence() override {}

    // A uniform random action of the list (the calling thread's generator); null for an empty list.
    aiMissionAction* GetRandomAction() const;

    bool IsAnOrderedSequence = false;
    // Passes before the next sequence; 0 acts like 1.
    uint32_t LoopCount = 0;
    // Named objects elsewhere in the database.
    dbVector<aiMissionAction*> Maneuvers;
};

typedef dbVector<aiMissionActionSequence> aiMissionActionSequenceList;

// What a manoeuvre type asks of the choice: status bits that raise its grade, a flag, and the
// altitude it needs.
struct aiMissionActionTypeTraits
{
    uint32_t gradeMask;
    uint32_t flag;
    float minimumAltitude;
};
// Above 7: {0, 0, 0}.
aiMissionActionTypeTraits aiMissionActionType_GetTraits(int32_t type);

// Which list of a pilot's logic properties is checked: it picks the texts of the reports.
enum aiSequenceListKind : int32_t
{
    aiSequenceListKind_Generic = 0,
    aiSequenceListKind_Smoke,
    aiSequenceListKind_Damage,
    aiSequenceListKind_Maneuvers,
    aiSequenceListKind_AceKill,
};

// Checks a sequence list before it is used: a sequence without actions, a null action or an
// action without grades is reported under the owner's name. False when any was found; such a
// list must not be followed.
bool aiMissionActionSequence_ValidateList(const aiMissionActionSequenceList& list, const char* ownerName,
                                          aiSequenceListKind kind = aiSequenceListKind_Generic);

// The result of one choice.
struct aiActionSequenceChoice
{
    aiMissionAction* m_action = nullptr;
    int32_t m_direction = aiManeuverDirection_Straight;
    // Before clamping to the action's grades.
    uint32_t m_grade = 0;
    // This choice completed the last pass of the last sequence.
    bool m_sequenceFinished = false;

    void Perform(aiActionQueue& queue, const aiPhysics& component, int32_t entity, float altitude,
                 float defaultSpeed) const;
};

// The walking state, embedded in the owner (an evasion reaction, the evade action).
struct aiActionSequenceFollower
{
    static constexpr int32_t k_noRandomDirection = 4;

    uint32_t m_currentSequence = 0;
    int32_t m_currentAction = -1;
    uint32_t m_loopCount = 0;
    aiMissionActionType m_lastType = aiMissionActionType_None;
    // 0 or 1 when the last resolved direction came from Random; 4 for none.
    int32_t m_lastRandomDirection = k_noRandomDirection;
    // Where the last performed action lies in the followed list: sequence and action index,
    // -1 when none. Indices, not pointers: the state is copied bytewise with its record.
    int32_t m_nameSequence = -1;
    int32_t m_nameAction = -1;

    // Name of the last performed action of the list; "" when none (or the list has changed).
    const char* GetActionName(const aiMissionActionSequenceList& list) const;

    void Reset();
    aiActionSequenceChoice ChooseNext(const aiMissionActionSequenceList& list, uint32_t status, float altitude);
    int32_t ResolveDirection(aiManeuverDirection direction);
    // Chooses with the component's status word and performs the choice; true when the list has
    // finished. Called while the action queue is empty.
    bool Step(aiActionQueue& queue, const aiPhysics& component, const aiMissionActionSequenceList& list,
              int32_t entity, float altitude, float defaultSpeed);
};
