/*
 * Provides the set-up functions for a group and its soldiers; the records passed in stay as they
 * are, and the layout parameters come back value-initialised.
 */
#include "AI/AI_LittlePerson.h"

#include "AI/AI_LittlePeopleGroupEntity.h"

aiLittlePeopleLayoutParams aiLittlePeopleLayoutParams_FromGroup(const aiLittlePeopleGroupEntity&)
{
    return {};
}

void aiLittlePeople_LayOut(aiLittlePerson*, uint32_t, const aiLittlePeopleLayoutParams&) {}

void aiLittlePerson_ConstructAll(aiLittlePerson*, const aiLittlePeopleGroupEntity&) {}

void aiLittlePeopleGroupPhysics_Construct(aiLittlePeopleGroupPhysics&, const aiEntityPlacement&) {}

void aiLogicLittlePeopleGroup_Construct(aiLogicLittlePeopleGroup&, const aiEntityPlacement&) {}
