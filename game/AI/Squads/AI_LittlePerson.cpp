/*
 * Sets up the records of an infantry group: its soldiers, physics and logic.
 * aiLittlePeopleGroup_BindComponentInit hooks the set-up functions into the component descriptors.
 * For the soldiers, the group's formation settings are copied into layout parameters, the layout
 * writes local matrices and offsets, and the group's pose then turns these into world matrices.
 * Records are zeroed first, so later steps fill in only what must differ from zero.
 */
#include "AI/Squads/AI_LittlePerson.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Utility/UTL_Random.h"

// The entity id serves as the seed, so groups with different ids get their own quad layout.
aiLittlePeopleLayoutParams aiLittlePeopleLayoutParams_FromGroup(const aiLittlePeopleGroupEntity& group)
{
    aiLittlePeopleLayoutParams params;
    params.formationType = group.FormationType;
    params.p[0] = group.FormationParameters.x;
    params.p[1] = group.FormationParameters.y;
    params.p[2] = group.FormationParameters.z;
    params.p[3] = group.FormationParameters.w;
    params.seed = int32_t(group.entityID);
    params.randomOrientation = group.RandomOrientation;
    params.referenceOrientation = group.orientation;
    return params;
}

namespace
{
// A rotation about +Y by an angle uniform in [-pi, pi), or identity.
maQuaternion LayoutOrientation(bool random)
{
    // No random number is drawn here, so the current generator does not advance.
    if (!random)
        return maQuaternion_Identity;
    const float angle = utlRandom_FloatRange(utlRandom_GetCurrent(), -maPi, maPi);
    return maQuaternion(std::cos(0.5f * angle), 0.0f, std::sin(0.5f * angle), 0.0f);
}

// Matrix and offset are written together so that the offset always equals the local translation.
void Place(aiLittlePerson& person, const maQuaternion& orientation, const maVector3D& position)
{
    maMatrix4x4_FromQuaternionAndPosition(&person.m_localMatrix, orientation, position);
    person.m_formationOffset = position;
}

// Fills rows from +X to -X and from front to back, centred on the group. Seven soldiers in 3
// columns with spacing 2 by 2 make 3 rows: x runs 2, 0, -2 and z runs 2, 0, -2, with the last
// soldier alone at x = 2.
void LayOutColumns(aiLittlePerson* people, uint32_t count, const float* p)
{
    int32_t columns = int32_t(p[0]);
    if (columns < 2)
        columns = 1;
    const int32_t rows = int32_t((count + uint32_t(columns) - 1) / uint32_t(columns));
    // Uses the smaller of columns and count, so a group that does not fill one row is still
    // centred.
    const float x0 = float(std::min(columns, int32_t(count)) - 1) * 0.5f * p[1];
    float z = float(std::max(rows - 1, 0)) * 0.5f * p[2];
    int32_t column = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (column == columns)
        {
            column = 0;
            z -= p[2];
        }
        Place(people[k], maQuaternion_Identity, maVector3D(x0 - float(column) * p[1], 0.0f, z));
        ++column;
    }
}
} // namespace

void aiLittlePeople_LayOut(aiLittlePerson* people, uint32_t count, const aiLittlePeopleLayoutParams& params)
{
    const float* p = params.p;
    switch (params.formationType)
    {
    case aiLittlePeopleFormationType_RandomWithinRadius:
    {
        utlRandom* random = utlRandom_GetCurrent();
        for (uint32_t i = 0; i < count; ++i)
        {
            const float z = utlRandom_FloatRange(random, -1.0f, 1.0f);
            const float y = utlRandom_FloatRange(random, -1.0f, 1.0f);
            const float x = utlRandom_FloatRange(random, -1.0f, 1.0f);
            // The random direction is scaled to the full radius in 3D and its height is then
            // dropped, so soldiers land inside the circle as well as on its rim. With radius 5, a
            // draw of (0.3, 0.4, 0) has length 0.5 and lands at x = 3. A zero draw lands in the
            // centre.
            const float length = maVector3D::Length(x, y, z);
            const float scale = length > 0.0f ? p[0] / length : 0.0f;
            Place(people[i], LayoutOrientation(params.randomOrientation), maVector3D(x * scale, 0.0f, z * scale));
        }
        break;
    }
    case aiLittlePeopleFormationType_NColumns:
        LayOutColumns(people, count, p);
        break;
    case aiLittlePeopleFormationType_RandomWithinQuad:
    {
        // Seeded by the group so that every load repeats the layout.
        utlRandom quad;
        utlRandom_Initialise(&quad, uint32_t(params.seed));
        for (uint32_t i = 0; i < count; ++i)
        {
            // The draw order, z before x, is part of the repeatable layout. Orientations come from
            // the current generator, so switching them on does not shift these positions.
            const float z = utlRandom_FloatRange(&quad, -p[1], p[1]);
            const float x = utlRandom_FloatRange(&quad, -p[0], p[0]);
            Place(people[i], LayoutOrientation(params.randomOrientation), maVector3D(x, 0.0f, z));
        }
        break;
    }
    default:
        // Other formation types keep the local matrices as they are and take the offset from the
        // translation.
        for (uint32_t i = 0; i < count; ++i)
            people[i].m_formationOffset = maMatrix4x4_GetAxis(people[i].m_localMatrix, 3);
        break;
    }
}

// Expects room for PersonCount records. An entity id that is negative as a signed number leaves
// them untouched.
void aiLittlePerson_ConstructAll(aiLittlePerson* people, const aiLittlePeopleGroupEntity& group)
{
    if (int32_t(group.entityID) < 0)
        return;
    const uint32_t count = group.PersonCount;
    // Must come before the layout, which writes only matrices and offsets, and in its default case
    // reads the local matrix.
    std::memset(static_cast<void*>(people), 0, sizeof(aiLittlePerson) * count);
    maMatrix4x4 groupMatrix;
    maMatrix4x4_FromQuaternionAndPosition(&groupMatrix, group.orientation, group.position);
    aiLittlePeople_LayOut(people, count, aiLittlePeopleLayoutParams_FromGroup(group));
    for (uint32_t i = 0; i < count; ++i)
    {
        aiLittlePerson& person = people[i];
        person.m_index = int32_t(i);
        person.m_flags &= ~aiLittlePersonFlag_Moving;
        maMatrix4x4_Multiply(&person.m_worldMatrix, groupMatrix, person.m_localMatrix);
        std::fill(std::begin(person.m_groundCaches), std::end(person.m_groundCaches), -1);
        person.m_spare = 1;
        // No real position comes near this value, so the sample matches none until one is stored.
        person.m_lastGroundSample[0] = FLT_MAX;
        person.m_lastGroundSample[1] = FLT_MAX;
    }
}

// Zeroing comes first, as it would wipe out what aiPhysics_Reset sets. It also leaves the move
// mode at None and the group flags clear, so the physics step does nothing yet.
void aiLittlePeopleGroupPhysics_Construct(aiLittlePeopleGroupPhysics& physics, const aiEntityPlacement& group)
{
    std::memset(static_cast<void*>(&physics), 0, sizeof(physics));
    aiPhysics_Reset(physics.m_common, group, nullptr);
}

// The same order holds here: zero the record, then initialise the shared part, then the states.
void aiLogicLittlePeopleGroup_Construct(aiLogicLittlePeopleGroup& logic, const aiEntityPlacement& group)
{
    std::memset(static_cast<void*>(&logic), 0, sizeof(logic));
    aiLogicComplex_Initialise(logic.m_complex, group);
    logic.m_state = aiLittlePeopleState_Idle;
    logic.m_nextState = aiLittlePeopleState_Idle;
}

namespace
{
void InitPhysics(void* element, const aiEntityPlacement* group)
{
    aiLittlePeopleGroupPhysics_Construct(*static_cast<aiLittlePeopleGroupPhysics*>(element), *group);
}
void InitLogic(void* element, const aiEntityPlacement* group)
{
    aiLogicLittlePeopleGroup_Construct(*static_cast<aiLogicLittlePeopleGroup*>(element), *group);
}
void InitPeople(void* first, uint32_t count, const aiEntityPlacement* placement)
{
    aiLittlePerson* people = static_cast<aiLittlePerson*>(first);
    const aiLittlePeopleGroupEntity* group = dynamic_cast<const aiLittlePeopleGroupEntity*>(placement);
    // The counts must agree because aiLittlePerson_ConstructAll writes PersonCount records,
    // whatever the size of this block. On a mismatch or another placement type the block is only
    // zeroed.
    if (group != nullptr && group->PersonCount == count)
    {
        aiLittlePerson_ConstructAll(people, *group);
        return;
    }
    std::memset(first, 0, sizeof(aiLittlePerson) * count);
}
} // namespace

// Physics and logic are set up one element at a time. Soldiers use initAll, since a formation
// needs the whole count at once.
void aiLittlePeopleGroup_BindComponentInit(aiEntityComponentDescriptor& descriptor)
{
    switch (descriptor.component)
    {
    case aiEntityComponentType_Physics:
        descriptor.init = InitPhysics;
        break;
    case aiEntityComponentType_Logic:
        descriptor.init = InitLogic;
        break;
    case aiEntityComponentType_LittlePerson:
        descriptor.initAll = InitPeople;
        break;
    default:
        break;
    }
}
