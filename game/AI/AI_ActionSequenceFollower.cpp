// The sequence follower and the performing of an action onto the manoeuvre stack.
#include <algorithm>
#include <bit>

#include "AI/AI_ManoeuvreStack.h"
#include "AI/AI_MissionActionSequence.h"
#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float k_degreesToRadians = 0.017453292f;
// Origin code of the manoeuvres an action sequence pushes.
constexpr int32_t k_sequenceOrigin = 21;
// The start delay the set-ups are given.
constexpr float k_delay = 0.25f;
// The assisted-physics bit of the flight flags.
constexpr uint16_t k_assistedPhysicsFlag = 0x40;

// Status bits that raise the grade.
constexpr uint32_t k_statusSideways = 0x80;
constexpr uint32_t k_statusStraight = 0x100;

// Drawn evenly around zero, so the caller adds it to a base value: base 1.0 with variance 0.2 ends
// between 0.8 and 1.2.
float Offset(utlRandom* random, float variance)
{
    return utlRandomRange(random, -variance, variance);
}

// The drawn duration limited to the time left above the minimum altitude at the aircraft's
// speed; at speed 0 there is no such time and the drawn duration stands.
float LimitDuration(float duration, float altitude, float minimumAltitude, float aircraftSpeed)
{
    if (aircraftSpeed == 0.0f)
        return duration;
    // At altitude 500, minimum 200 and speed 100 there are 3 seconds left, so a drawn 5 becomes 3
    // and a drawn 2 stays.
    return std::min(duration, (altitude - minimumAltitude) / aircraftSpeed);
}

bool IsSideways(int32_t direction)
{
    return direction == aiManeuverDirection_Left || direction == aiManeuverDirection_Right;
}
} // namespace

// Turns one grade of the action into a filled stack entry. The tests for a grade and for room come
// first, so a call that fails either one draws no random number and leaves the flight flags alone.
// Assisted 0 clears the assisted-physics flag and 1 sets it; other values leave it as it is.
void aiMissionAction::Perform(aiManoeuvreStack& stack, uint32_t gradeIndex, int32_t direction,
                              const aiPhysics& component, int32_t entity, float altitude, float defaultSpeed) const
{
    const aiMissionActionGrade* grade = GetGrade(gradeIndex);
    if (grade == nullptr)
    {
        crLog_Error("aiMissionAction::Perform - the action %s has no grades; entity %d performs nothing\n",
                    Name.c_str(), entity);
        return;
    }
    // Pushed only once a grade is known, because a pushed entry must be filled in by one of the
    // set-ups below.
    aiManoeuvre* entry = aiManoeuvreStack_Push(stack);
    if (entry == nullptr)
    {
        crLog_Warning("aiMissionAction::Perform - the manoeuvre stack of entity %d is full\n", entity);
        return;
    }

    utlRandom* random = utlRandom_GetCurrent();
    // A negative Speed in the grade selects the caller's default; 0 counts as a real speed.
    const float speed = grade->Speed >= 0.0f ? grade->Speed : defaultSpeed;
    // The four offsets are drawn in this order for each type, even where the type ignores some of
    // them. Reordering or skipping a draw changes the later results from the same generator state.
    float duration = grade->Duration + Offset(random, grade->DurationVariance);
    // Written as a negated test so that a NaN also becomes 0. A base of 0.5 with an offset of -0.8
    // ends here as 0.
    if (!(duration > 0.0f))
        duration = 0.0f;
    const float aileron = grade->Aileron + Offset(random, grade->AileronVariance);
    const float elevator = grade->Elevator + Offset(random, grade->ElevatorVariance);
    const float rudder = grade->Rudder + Offset(random, grade->RudderVariance);
    const float angle = grade->Angle * k_degreesToRadians;
    // The speed the aircraft has now, used to limit the dives' duration; the speed above is the
    // one handed to the manoeuvre.
    const float aircraftSpeed = component.m_trajectory.m_speed;

    switch (Type)
    {
    case aiMissionActionType_Turn:
        aiManoeuvre_SetTurn(*entry, direction, angle, aileron, duration, speed);
        break;
    case aiMissionActionType_SidewaysDive:
        aiManoeuvre_SetSidewaysDive(
            *entry, -angle, speed, aileron, rudder, direction,
            LimitDuration(duration, altitude, aiMissionActionType_GetTraits(Type).minimumAltitude, aircraftSpeed),
            k_delay);
        break;
    case aiMissionActionType_UpsideDownDive:
        aiManoeuvre_SetUpsideDownDive(
            *entry, 0.0f, speed, aileron, direction,
            LimitDuration(duration, altitude, aiMissionActionType_GetTraits(Type).minimumAltitude, aircraftSpeed),
            k_delay);
        break;
    case aiMissionActionType_Climb:
        // The sign is tested after the variance is added, so one grade can give either form: 0.05
        // with an offset of -0.08 is a descending climb with elevator 0.03. Angle and elevator are
        // negated for that set-up.
        if (elevator >= 0.0f)
            aiManoeuvre_SetClimb(*entry, angle, duration, k_delay, speed);
        else
            aiManoeuvre_SetDescendingClimb(*entry, -angle, speed, duration, k_delay, -elevator);
        break;
    case aiMissionActionType_Roll:
        aiManoeuvre_SetRoll(*entry, duration, elevator, direction, speed, angle);
        if (angle > 0.0f)
        {
            // The entry pointer is written again after the switch, so this second push must not
            // move slots already handed out. A full stack loses only the follow-up; the roll
            // itself stays.
            aiManoeuvre* followUp = aiManoeuvreStack_Push(stack);
            if (followUp != nullptr)
                aiManoeuvre_SetRollFollowUp(*followUp, aileron, speed);
            else
                crLog_Warning("aiMissionAction::Perform - no room for the roll's follow-up on entity %d\n", entity);
        }
        break;
    case aiMissionActionType_Loop:
        aiManoeuvre_SetLoop(*entry, speed, elevator, k_delay);
        break;
    case aiMissionActionType_Immelmann:
        aiManoeuvre_SetImmelmann(*entry, aileron, elevator, speed, direction, k_delay);
        break;
    default:
        // Other types fly straight for a short random time, using nothing from the grade but its
        // speed. This takes a fifth random draw.
        aiManoeuvre_SetTurn(*entry, aiManeuverDirection_Straight, 0.0f, 0.1f, utlRandomRange(random, 0.5f, 1.5f),
                            speed);
        break;
    }
    // Set after the set-up so that these values stand over what it may have written. They go to
    // the first entry, not to a roll's follow-up.
    entry->m_origin = k_sequenceOrigin;
    entry->m_owner = entity;
    entry->m_flags = 0;

    // Applied on the main thread between batches.
    if (grade->Assisted == 0)
        aiEntityModifyInvoke::ClearFlightFlags(entity, k_assistedPhysicsFlag);
    else if (grade->Assisted == 1)
        aiEntityModifyInvoke::SetFlightFlags(entity, k_assistedPhysicsFlag);
}

void aiActionSequenceChoice::Perform(aiManoeuvreStack& stack, const aiPhysics& component, int32_t entity,
                                     float altitude, float defaultSpeed) const
{
    if (m_action != nullptr)
        m_action->Perform(stack, m_grade, m_direction, component, entity, altitude, defaultSpeed);
}

void aiActionSequenceFollower::Reset()
{
    m_currentSequence = 0;
    // ChooseNext increments before it reads, so -1 makes the first ordered choice action 0.
    m_currentAction = -1;
    m_loopCount = 0;
    m_lastType = aiMissionActionType_None;
    m_lastRandomDirection = k_noRandomDirection;
    m_actionName = "";
}

int32_t aiActionSequenceFollower::ResolveDirection(aiManeuverDirection direction)
{
    if (direction != aiManeuverDirection_Random)
    {
        // A fixed direction forgets the last random side, so the next random one is decided by a
        // single draw.
        m_lastRandomDirection = k_noRandomDirection;
        return direction;
    }
    utlRandom* random = utlRandom_GetCurrent();
    int32_t result = utlRandom_Float(random) < 0.5f ? aiManeuverDirection_Right : aiManeuverDirection_Left;
    // A repeat of the last random side gets a second chance to change.
    if (m_lastRandomDirection != k_noRandomDirection && result == m_lastRandomDirection)
        result = utlRandom_Float(random) < 0.5f ? aiManeuverDirection_Right : aiManeuverDirection_Left;
    m_lastRandomDirection = result;
    return result;
}

// Picks the action, then its direction and grade, and last moves the loop and sequence counters.
// The counters change on each completed pass, so call it once per action wanted and not merely to
// look ahead.
aiActionSequenceChoice aiActionSequenceFollower::ChooseNext(const aiMissionActionSequenceList& list, uint32_t status,
                                                            float altitude)
{
    aiActionSequenceChoice choice;
    // An empty list reports finished at once and leaves the follower's position unchanged.
    if (list.empty())
    {
        choice.m_sequenceFinished = true;
        return choice;
    }
    const uint32_t sequenceCount = uint32_t(list.size());
    // The position is kept between calls while the list is passed in anew, so it may be too large
    // for this one: position 5 in a list of three becomes 2.
    if (m_currentSequence >= sequenceCount)
    {
        crLog_Info("Crisis Averted! aiActionSequenceFollower::ChooseNext had an out of range m_currentSequence=[%d] "
                   "max=[%d]",
                   int32_t(m_currentSequence), int32_t(sequenceCount) - 1);
        m_currentSequence = sequenceCount - 1;
    }
    const aiMissionActionSequence& sequence = list[m_currentSequence];
    const int32_t actionCount = int32_t(sequence.Maneuvers.size());
    bool wrapped = false;
    aiMissionAction* action = nullptr;

    if (sequence.IsAnOrderedSequence)
    {
        if (m_currentAction >= actionCount)
        {
            crLog_Info("Crisis Averted! aiActionSequenceFollower::ChooseNext had an out of range m_currentAction=[%d] "
                       "max=[%d]",
                       m_currentAction, actionCount - 1);
            m_currentAction = actionCount - 1;
        }
        // A pass is counted when the index returns to 0, not when the last action is chosen: with
        // three actions, the fourth call after a reset completes the first pass.
        if (++m_currentAction >= actionCount)
        {
            m_currentAction = 0;
            wrapped = true;
        }
        // A sequence without actions fails this test and leaves the action null, yet its pass
        // still counts, so the follower moves on instead of sticking here.
        if (m_currentAction >= 0 && m_currentAction < actionCount)
            action = sequence.Maneuvers[m_currentAction];
    }
    else
    {
        // Every random choice is one pass of the sequence.
        m_currentAction = 0;
        wrapped = true;
        action = sequence.GetRandomAction();
        // One more draw when the type repeats with a fixed direction; the second result stands
        // even if it repeats too. Random directions are exempt, as ResolveDirection already varies
        // them.
        if (action != nullptr && action->Type == m_lastType && action->Direction != aiManeuverDirection_Random)
            action = sequence.GetRandomAction();
        // At most three redraws for an action that needs more altitude than there is; after that
        // the last one drawn is used anyway.
        for (int32_t redraw = 0; redraw < 3 && action != nullptr &&
                                 aiMissionActionType_GetTraits(action->Type).minimumAltitude > altitude;
             ++redraw)
            action = sequence.GetRandomAction();
        if (action == nullptr)
        {
            crLog_Fatal("aiActionSequenceFollower::ChooseNext - m_action is NULL!");
            return choice;
        }
    }

    choice.m_action = action;
    if (action != nullptr)
    {
        choice.m_direction = ResolveDirection(action->Direction);
        uint32_t grade = 0;
        // Direction must be resolved before this point, since the sideways bit counts only for an
        // actual Left or Right.
        if (IsSideways(choice.m_direction) && (status & k_statusSideways) != 0)
            ++grade;
        // The elevator is looked up in grade 0 because the final grade is still being worked out.
        const aiMissionActionGrade* first = action->GetGrade(0);
        if (choice.m_direction == aiManeuverDirection_Straight && first != nullptr && first->Elevator != 0.0f &&
            (status & k_statusStraight) != 0)
            ++grade;
        // Each status bit inside the type's mask adds one. Status 0x83 with mask 0x03 and
        // direction Left gives 1 + 2 = 3.
        grade += uint32_t(std::popcount(status & aiMissionActionType_GetTraits(action->Type).gradeMask));
        choice.m_grade = grade;
    }

    if (wrapped)
    {
        // A LoopCount of 0 plays once, like 1.
        const uint32_t loops = std::max<uint32_t>(sequence.LoopCount, 1u);
        if (++m_loopCount >= loops)
        {
            m_loopCount = 0;
            // Passing the last sequence restarts at the first and reports finished. Two random
            // sequences with loop counts 2 and 1 report it on the third call, together with an
            // action that is still to be performed.
            if (++m_currentSequence >= sequenceCount)
            {
                m_currentSequence = 0;
                choice.m_sequenceFinished = true;
            }
        }
    }
    // Also kept for ordered choices, so a random sequence that follows compares its first draw
    // with the last ordered action.
    if (action != nullptr)
        m_lastType = action->Type;
    return choice;
}

bool aiActionSequenceFollower::Step(aiManoeuvreStack& stack, const aiPhysics& component,
                                    const aiMissionActionSequenceList& list, int32_t entity, float altitude,
                                    float defaultSpeed)
{
    // The status bits that raise the grade come from the physics record's entity word.
    const aiActionSequenceChoice choice = ChooseNext(list, component.m_entityWord, altitude);
    if (choice.m_action != nullptr)
    {
        m_actionName = choice.m_action->Name.c_str();
        choice.Perform(stack, component, entity, altitude, defaultSpeed);
    }
    return choice.m_sequenceFinished;
}
