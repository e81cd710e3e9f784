/*
 * Leaves parachutists and jumps unchanged: the flying and jump functions are empty, and the swing
 * amplitude is always 1.
 */
#include "AI/AI_Parachute.h"

#include "AI/AI_LittlePeopleGroupEntity.h"

void aiLittlePerson_FlyParachute(aiLittlePerson&, const aiLittlePeopleGroupPhysics&) {}
void aiLittlePerson_FlyParachuteStep(aiLittlePerson&, float) {}
float aiParachute_SwingAmplitudeAt(float) { return 1.0f; }

void aiLittlePeopleGroupEntity::StartJump(int32_t, float, bool) {}
void aiLittlePeopleGroupEntity::UpdateJump(float) {}
