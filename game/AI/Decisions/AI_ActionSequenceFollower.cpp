// The sequence follower and the performing of an action onto the action queue.
#include <algorithm>
#include <bit>
#include <cfloat>

#include "AI/Decisions/AI_Action.h"
#include "Maths/MA_Scalar.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Mission/AI_MissionActionSequence.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// The start delay the set-ups are given.
constexpr float k_delay = 0.25f;
// The assisted-physics bit of the flight flags.
constexpr uint16_t k_assistedPhysicsFlag = 0x40;

// Status bits that raise the grade.
constexpr uint32_t k_statusSideways = 0x80;
constexpr uint32_t k_statusStraight = 0x100;

// A symmetric offset: a variance of 0.2 moves a value by at most 0.2 either way.
float Offset(utlRandom* random, float variance)
{
    return utlRandomRange(random, -variance, variance);
}

// The drawn duration limited to the time left above the minimum altitude at the aircraft's
// speed; at speed 0 there is no such time and the drawn duration stands.
float LimitDuration(float duration, float altitude, float minimumAltitude, float aircraftSpeed)
{
    // Guards the division below.
    if (aircraftSpeed == 0.0f)
        return duration;
    // At altitude 800 with a minimum of 500 and speed 100 there are 3 seconds left, so a drawn 5
    // becomes 3 and a drawn 2 stays.
    return std::min(duration, (altitude - minimumAltitude) / aircraftSpeed);
}

bool IsSideways(int32_t direction)
{
    return direction == aiManeuverDirection_Left || direction == aiManeuverDirection_Right;
}
} // namespace

// ChooseNext uses gradeMask to raise the grade and minimumAltitude to reject an action that starts
// too low; Perform uses the same altitude to shorten the two dives. A new type needs a case here
// as well as in Perform's switch.
aiMissionActionTypeTraits aiMissionActionType_GetTraits(int32_t type)
{
    switch (type)
    {
    case aiMissionActionType_None:
        // No altitude lies below -FLT_MAX, so the height test does not reject such a type.
        return {0, 0, -FLT_MAX};
    case aiMissionActionType_Turn:
    case aiMissionActionType_Roll:
        return {0xC0, 1, -FLT_MAX};
    case aiMissionActionType_SidewaysDive:
        return {0, 0, 300.0f};
    case aiMissionActionType_UpsideDownDive:
        return {0x100, 1, 500.0f};
    case aiMissionActionType_Climb:
    case aiMissionActionType_Loop:
    case aiMissionActionType_Immelmann:
        return {0x100, 1, -FLT_MAX};
    default:
        return {0, 0, 0.0f};
    }
}

// Turns one grade of this action into a queue entry: the grade's values are varied at random, the
// set-up for Type fills the slot, and the clean-up and the assisted-physics flag are applied last.
// The direction must already be resolved to a side or Straight, since the rolls and dives only ask
// whether it is Left.
void aiMissionAction::Perform(aiActionQueue& queue, uint32_t gradeIndex, int32_t direction,
                              const aiPhysics& component, int32_t entity, float altitude, float defaultSpeed) const
{
    const aiMissionActionGrade* grade = GetGrade(gradeIndex);
    // Checked before the push, so a failure leaves no unfilled slot in the queue.
    if (grade == nullptr)
    {
        crLog_Error("aiMissionAction::Perform - the action %s has no grades; entity %d performs nothing\n",
                    Name.c_str(), entity);
        return;
    }
    aiAction* entry = aiActionQueue_Push(queue);
    if (entry == nullptr)
    {
        crLog_Warning("aiMissionAction::Perform - the action queue of entity %d is full\n", entity);
        return;
    }

    // The four offsets are drawn in a fixed order for each type, even where the type ignores some
    // of them. Reordering them changes what a given random state produces.
    utlRandom* random = utlRandom_GetCurrent();
    // A negative Speed means the caller's default; 0 is taken as a real speed.
    const float speed = grade->Speed >= 0.0f ? grade->Speed : defaultSpeed;
    float duration = grade->Duration + Offset(random, grade->DurationVariance);
    // The variance can exceed the duration: 0.5 with an offset of -0.8 gives -0.3, which becomes
    // 0. Written as a negated test so that a NaN ends at 0 too.
    if (!(duration > 0.0f))
        duration = 0.0f;
    const float aileron = grade->Aileron + Offset(random, grade->AileronVariance);
    const float elevator = grade->Elevator + Offset(random, grade->ElevatorVariance);
    const float rudder = grade->Rudder + Offset(random, grade->RudderVariance);
    const float angle = maDegreesToRadians(grade->Angle);
    const float aircraftSpeed = component.m_trajectory.m_speed;

    // Directions are 0 Left, 1 Right, 2 Random, 3 Straight. The level turn takes them as its
    // side mode; a roll turns with the positive sign and an Immelman keeps the negated half-roll
    // command for Left; the dives take their side from Left.
    const bool left = direction == aiManeuverDirection_Left;
    // Straight counts as not Left here, so the rolls and dives treat it like Right.
    switch (Type)
    {
    case aiMissionActionType_Turn:
        aiAction_LevelTurn_Init(*entry, direction, angle, aileron, duration, speed);
        break;
    case aiMissionActionType_SidewaysDive:
        // The angle is negated for the dive, and the duration is cut to the time left above this
        // type's 300 minimum.
        aiAction_SidewaysDive_Init(
            *entry, -angle, speed, aileron, rudder, left,
            LimitDuration(duration, altitude, aiMissionActionType_GetTraits(Type).minimumAltitude, aircraftSpeed),
            k_delay);
        break;
    case aiMissionActionType_UpsideDownDive:
        aiAction_UpsideDownDive_Init(
            *entry, 0.0f, speed, aileron, left,
            LimitDuration(duration, altitude, aiMissionActionType_GetTraits(Type).minimumAltitude, aircraftSpeed),
            k_delay);
        break;
    case aiMissionActionType_Climb:
        // The sign is tested after the variance was added, so a grade with a small elevator value
        // can climb one time and dive the next. An elevator of -0.3 dives at the negated angle
        // with 0.3.
        if (elevator >= 0.0f)
            aiAction_Climb_Init(*entry, angle, duration, k_delay, speed);
        else
            aiAction_Dive_Init(*entry, -angle, speed, duration, -elevator);
        break;
    case aiMissionActionType_Roll:
        aiAction_Roll_Init(*entry, duration, elevator, !left, speed, angle);
        // A roll to a set angle leaves the aircraft banked, so a level-out is queued behind it.
        // The push takes another slot and does not move entry, which stays valid below. When there
        // is no room the roll still runs alone.
        if (angle > 0.0f)
        {
            aiAction* followUp = aiActionQueue_Push(queue);
            if (followUp != nullptr)
                aiAction_LevelOut_Init(*followUp, aileron, speed);
            else
                crLog_Warning("aiMissionAction::Perform - no room for the roll's level-out on entity %d\n", entity);
        }
        break;
    case aiMissionActionType_Loop:
        aiAction_Loop_Init(*entry, speed, elevator, k_delay);
        break;
    case aiMissionActionType_Immelmann:
        aiAction_Immelman_Init(*entry, aileron, elevator, speed, !left, k_delay);
        break;
    default:
        // Types without a manoeuvre get a short straight flight of 0.5 to 1.5 seconds, so the slot
        // pushed above is still filled.
        aiAction_LevelTurn_Init(*entry, aiManeuverDirection_Straight, 0.0f, 0.1f, utlRandomRange(random, 0.5f, 1.5f),
                                speed);
        break;
    }
    // Written after the switch, so it replaces any clean-up a set-up chose. With restoreFlagSet 0
    // the flag is cleared when the action is popped or cleared, whatever Assisted was. A roll's
    // follow-up does not get this clean-up, so the flag goes before the level-out starts.
    entry->m_destruct = aiActionCleanUp_RestorePhysicsFlag;
    entry->restoreEntity = entity;
    entry->restoreFlagSet = 0;

    // Applied on the main thread between batches.
    if (grade->Assisted == 0)
        aiEntityModifyInvoke::ClearFlightFlags(entity, k_assistedPhysicsFlag);
    else if (grade->Assisted == 1)
        aiEntityModifyInvoke::SetFlightFlags(entity, k_assistedPhysicsFlag);
}

void aiActionSequenceChoice::Perform(aiActionQueue& queue, const aiPhysics& component, int32_t entity,
                                     float altitude, float defaultSpeed) const
{
    if (m_action != nullptr)
        m_action->Perform(queue, m_grade, m_direction, component, entity, altitude, defaultSpeed);
}

void aiActionSequenceFollower::Reset()
{
    m_currentSequence = 0;
    // One before the first action, because ChooseNext increments before it reads.
    m_currentAction = -1;
    m_loopCount = 0;
    m_lastType = aiMissionActionType_None;
    m_lastRandomDirection = k_noRandomDirection;
    // Makes GetActionName return an empty string until Step has performed something.
    m_nameSequence = -1;
    m_nameAction = -1;
}

int32_t aiActionSequenceFollower::ResolveDirection(aiManeuverDirection direction)
{
    if (direction != aiManeuverDirection_Random)
    {
        // A fixed direction ends the run of random sides, so the next random draw is not compared
        // with an older one.
        m_lastRandomDirection = k_noRandomDirection;
        return direction;
    }
    utlRandom* random = utlRandom_GetCurrent();
    // With even draws a side repeats one time in four, not one in two: the first draw must match
    // and then the second as well.
    int32_t result = utlRandom_Float(random) < 0.5f ? aiManeuverDirection_Right : aiManeuverDirection_Left;
    // A repeat of the last random side gets a second chance to change.
    if (m_lastRandomDirection != k_noRandomDirection && result == m_lastRandomDirection)
        result = utlRandom_Float(random) < 0.5f ? aiManeuverDirection_Right : aiManeuverDirection_Left;
    m_lastRandomDirection = result;
    return result;
}

// Picks the next action, settles its direction, derives the grade from the status bits, and only
// then advances the loop and sequence counters. The returned choice therefore belongs to the
// sequence that was current on entry, which is why Step saves that index first.
aiActionSequenceChoice aiActionSequenceFollower::ChooseNext(const aiMissionActionSequenceList& list, uint32_t status,
                                                            float altitude)
{
    aiActionSequenceChoice choice;
    if (list.empty())
    {
        choice.m_sequenceFinished = true;
        return choice;
    }
    const uint32_t sequenceCount = uint32_t(list.size());
    // The stored index can lie beyond the end when the list passed in is shorter than the one used
    // before. With 3 sequences an index of 5 becomes 2.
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
        if (++m_currentAction >= actionCount)
        {
            m_currentAction = 0;
            wrapped = true;
        }
        // An empty sequence fails this test and leaves the action null. It was marked as wrapped
        // above, so its passes are still counted and the follower moves on instead of sticking to
        // it.
        if (m_currentAction >= 0 && m_currentAction < actionCount)
            action = sequence.Maneuvers[m_currentAction];
    }
    else
    {
        // Every random choice is one pass of the sequence.
        m_currentAction = 0;
        wrapped = true;
        action = sequence.GetRandomAction();
        // A repeated type is redrawn once and the second draw stands, so a sequence with a single
        // action still yields it. Actions with a random direction are exempt, as they can differ
        // by side.
        if (action != nullptr && action->Type == m_lastType && action->Direction != aiManeuverDirection_Random)
            action = sequence.GetRandomAction();
        // At altitude 400 an upside-down dive (500) is redrawn and a sideways dive (300) is
        // accepted. After three redraws the last action stands even if it needs more height, so
        // the loop ends when nothing fits.
        for (int32_t redraw = 0; redraw < 3 && action != nullptr &&
                                 aiMissionActionType_GetTraits(action->Type).minimumAltitude > altitude;
             ++redraw)
            action = sequence.GetRandomAction();
        // Returns before the counters below, so the loop count and the sequence index stay as they
        // were.
        if (action == nullptr)
        {
            crLog_Fatal("aiActionSequenceFollower::ChooseNext - m_action is NULL!");
            return choice;
        }
    }

    choice.m_action = action;
    if (action != nullptr)
    {
        // Must precede the grading: a Random direction has become Left or Right by then and can
        // count as sideways.
        choice.m_direction = ResolveDirection(action->Direction);
        uint32_t grade = 0;
        if (IsSideways(choice.m_direction) && (status & k_statusSideways) != 0)
            ++grade;
        const aiMissionActionGrade* first = action->GetGrade(0);
        if (choice.m_direction == aiManeuverDirection_Straight && first != nullptr && first->Elevator != 0.0f &&
            (status & k_statusStraight) != 0)
            ++grade;
        // Adds one for each status bit that is also in the type's mask. A Turn to the Left with
        // status 0xC0 gets 1 from the sideways test and 2 from mask 0xC0, so grade 3; with 0x40
        // alone it gets 1.
        grade += uint32_t(std::popcount(status & aiMissionActionType_GetTraits(action->Type).gradeMask));
        choice.m_grade = grade;
    }

    if (wrapped)
    {
        // A LoopCount of 0 counts as 1. For a random sequence, where each choice is a pass, it is
        // the number of choices made before moving on.
        const uint32_t loops = std::max<uint32_t>(sequence.LoopCount, 1u);
        if (++m_loopCount >= loops)
        {
            m_loopCount = 0;
            // After the last sequence the follower starts again at the first and reports the end.
            // The choice can still carry an action, which Step performs before it returns the
            // flag.
            if (++m_currentSequence >= sequenceCount)
            {
                m_currentSequence = 0;
                choice.m_sequenceFinished = true;
            }
        }
    }
    if (action != nullptr)
        m_lastType = action->Type;
    return choice;
}

bool aiActionSequenceFollower::Step(aiActionQueue& queue, const aiPhysics& component,
                                    const aiMissionActionSequenceList& list, int32_t entity, float altitude,
                                    float defaultSpeed)
{
    // The sequence the choice comes from, before ChooseNext moves on to the next one.
    const uint32_t sequence = m_currentSequence < list.size() ? m_currentSequence : uint32_t(list.size()) - 1;
    // The grading status is the aircraft's m_entityWord.
    const aiActionSequenceChoice choice = ChooseNext(list, component.m_entityWord, altitude);
    if (choice.m_action != nullptr)
    {
        // The choice holds a pointer but no index, so the position is searched for again. If the
        // same action is listed twice, the first place is recorded; both carry the same name.
        m_nameSequence = -1;
        m_nameAction = -1;
        const dbVector<aiMissionAction*>& actions = list[sequence].Maneuvers;
        for (uint32_t i = 0; i < actions.size(); ++i)
        {
            if (actions[i] == choice.m_action)
            {
                m_nameSequence = int32_t(sequence);
                m_nameAction = int32_t(i);
                break;
            }
        }
        choice.Perform(queue, component, entity, altitude, defaultSpeed);
    }
    // Depends only on the sequences: a full queue that dropped the action does not change it.
    return choice.m_sequenceFinished;
}

// Looks the name up by stored indices and checks both against the list given now, so a shorter
// list yields an empty string instead of a read past its end.
const char* aiActionSequenceFollower::GetActionName(const aiMissionActionSequenceList& list) const
{
    if (m_nameSequence < 0 || uint32_t(m_nameSequence) >= list.size())
        return "";
    const dbVector<aiMissionAction*>& actions = list[uint32_t(m_nameSequence)].Maneuvers;
    if (m_nameAction < 0 || uint32_t(m_nameAction) >= actions.size() || actions[uint32_t(m_nameAction)] == nullptr)
        return "";
    return actions[uint32_t(m_nameAction)]->Name.c_str();
}
