/*
 * Records when the infantry manager is made and destroyed, and holds the view and the gather
 * throttle in file-wide statics shared by all callers. The manager's group, ray and explosion
 * calls have no effect, and looking up a group yields null.
 */
#include "AI/AI_LittlePeopleManager.h"

#include "AI/AI_MissionManagers.h"

static aiLittlePeopleGatherThrottle s_throttle;
static aiLittlePeopleView s_view;

// Hands out the shared object itself, so a change made through the reference is seen by every
// later caller.
aiLittlePeopleGatherThrottle& aiLittlePeople_GetGatherThrottle() { return s_throttle; }
bool aiLittlePeople_TakeGatherTurn() { return false; }
// Assigns into the static; a reference obtained earlier from aiLittlePeople_GetView shows the new
// view too.
void aiLittlePeople_SetView(const aiLittlePeopleView& view) { s_view = view; }
const aiLittlePeopleView& aiLittlePeople_GetView() { return s_view; }

aiLittlePeopleManager::aiLittlePeopleManager() { aiManagerRecord_Add("aiLittlePeopleManager", true); }
aiLittlePeopleManager::aiLittlePeopleManager(int32_t, const char*) { aiManagerRecord_Add("aiLittlePeopleManager", true); }
// Uses the same name as both constructors, with false in place of true, so the two records can be
// matched.
aiLittlePeopleManager::~aiLittlePeopleManager() { aiManagerRecord_Add("aiLittlePeopleManager", false); }
void aiLittlePeopleManager::AddGroup(aiLittlePeopleGroupEntity*) {}
aiLittlePeopleGroupEntity* aiLittlePeopleManager::FindGroup(int32_t) const { return nullptr; }
void aiLittlePeopleManager::Update(float) {}
void aiLittlePeopleManager::PublishAll() {}
void aiLittlePeopleManager::TestRay(const aiLittlePeopleRay&) {}
void aiLittlePeopleManager::ScatterGroupsInBox(const aiLittlePeopleBox&) {}
void aiLittlePeopleManager::ApplyExplosion(const aiLittlePeopleSphere&) {}
void aiLittlePeopleManager::BailOutFrom(aiEntity*) {}

void aiLittlePeopleGroupEntity::Update(float, float) {}
void aiLittlePeopleGroupEntity::UpdateRadius(float) {}
aiLittlePeopleBox aiLittlePeopleGroupEntity::ComputeBounds() { return {}; }
