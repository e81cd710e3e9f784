/*
 * Counts the infantry groups and their people for display, and lets a click select one person
 * whose animation can then be forced. Update turns the click into a world ray, PickOnRay stores a
 * group index and a person index and opens the menu, and the chosen entry's text comes back
 * through a free function to Choose. That function reaches the page through a file-level pointer
 * which the constructor sets and the destructor clears. Text and line geometry are built in const
 * methods, separate from the drawing.
 */
#include "DevSupport/DebugPages/Entities/DP_LittlePeople.h"

#include <cstring>

#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Squads/AI_LittlePerson.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "UTL_ScreenSpace.h"

namespace
{
// The position in this table is the number handed to SetPersonAnimation, so "Idle" requests 3;
// reordering the names changes what they do. They must stay distinct because a choice is matched
// by its text. The array size is fixed by kMenuEntries, and a list with fewer names would leave
// null entries for strcmp to read.
const char* const k_littlePeopleEntries[dpLittlePeople::kMenuEntries] = {
    "Walk", "Run", "March", "Idle", "Fall", "Parachute", "Attack_Crouch", "Attack_Prone", "Attack_Stand",
    "BombBlast1", "BombBlast2", "None"};
constexpr uint32_t kLittlePeopleYellow = 0xFFFF00FFu;  // (1, 1, 0, 1)

// The menu callback is given just the entry's text, so it finds the page through this pointer. If
// several pages exist, the one made last receives the choices.
dpLittlePeople* s_littlePeople = nullptr;

void dpLittlePeople_OnMenu(const char* text)
{
    if (s_littlePeople == nullptr || text == nullptr)
        return;
    for (int32_t i = 0; i < dpLittlePeople::kMenuEntries; ++i)
        if (std::strcmp(text, k_littlePeopleEntries[i]) == 0)
            s_littlePeople->Choose(i);
}

const std::vector<aiLittlePeopleGroupEntity*>* dpLittlePeople_Groups()
{
    const aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance();
    return manager != nullptr ? &manager->GetGroups() : nullptr;
}

// The soldiers' render type: the store of the first group that has one.
const gfxSwarmInfantryStore* dpLittlePeople_CrewStore()
{
    if (const std::vector<aiLittlePeopleGroupEntity*>* groups = dpLittlePeople_Groups())
        for (const aiLittlePeopleGroupEntity* group : *groups)
            if (group->GetPersonStore() != nullptr)
                return group->GetPersonStore();
    return nullptr;
}

maVector3D dpLittlePeople_PersonPosition(const aiLittlePeopleGroupEntity& group, int32_t person)
{
    const aiLittlePerson* people = group.GetPeople();
    // Falls back to the group's position when the person index doesn't fit the group, so a
    // selection that has gone stale still gives a point to draw at. The negative test comes first
    // because the cast would turn -1 into a huge unsigned number.
    if (people == nullptr || person < 0 || uint32_t(person) >= group.GetPersonCount())
        return group.GetPosition();
    // The translation is read from the fourth row of the matrix.
    const maMatrix4x4& world = people[person].m_worldMatrix;
    return maVector3D(world.m[3][0], world.m[3][1], world.m[3][2]);
}
}  // namespace

dpLittlePeople::dpLittlePeople() : twDebugPage("Little People Info", "Tarnwing", twDebugPage::kInputFlag), m_menu(120.0f)
{
    s_littlePeople = this;
    for (const char* entry : k_littlePeopleEntries)
        m_menu.AddItem({entry, &dpLittlePeople_OnMenu, nullptr, false});
    m_debug = new twDebugControlRadioButton("Enable debug rendering", "Disable debug rendering", false);
    m_debug->SetPosition({64.0f, 532.0f});
    AddControl(m_debug);
    // The starting state comes from the global drawing flag because the callback flips that flag
    // without looking at the button. Starting the two apart would leave the button's label the
    // wrong way round.
    m_actors = new twDebugControlRadioButton("Enable actor rendering", "Disable actor rendering",
                                             gfxSwarmInfantry_IsDrawingEnabled());
    m_actors->SetPosition({64.0f, 564.0f});
    m_actors->SetCallback([](void*) { gfxSwarmInfantry_SetDrawingEnabled(!gfxSwarmInfantry_IsDrawingEnabled()); }, nullptr);
    AddControl(m_actors);
    // The total is taken once here, while the active and updating figures are counted again on
    // each BuildLines call.
    if (const std::vector<aiLittlePeopleGroupEntity*>* groups = dpLittlePeople_Groups())
        for (const aiLittlePeopleGroupEntity* group : *groups)
            m_totalPeople += int32_t(group->GetPersonCount());
}

dpLittlePeople::~dpLittlePeople()
{
    // Cleared only if it still points here, so destroying an older page doesn't cut a newer one
    // off from its menu.
    if (s_littlePeople == this)
        s_littlePeople = nullptr;
}

void dpLittlePeople::PickAt(float x, float y)
{
    if (aiLittlePeopleManager::GetInstance() == nullptr || gfxCamera_GetMainCamera() == nullptr)
        return;
    maVector3D origin, direction;
    utlScreenSpace_ScreenToWorldRay(maVector2D(x, y), &origin, &direction);
    // The ray is given by its two end points, so the far one is the origin plus the direction
    // scaled by kPickLength.
    PickOnRay({origin, maVector3D(origin.x + direction.x * kPickLength, origin.y + direction.y * kPickLength,
                                  origin.z + direction.z * kPickLength)},
              x, y);
}

bool dpLittlePeople::PickOnRay(const aiLittlePeopleRay& ray, float x, float y)
{
    const aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance();
    if (manager == nullptr)
        return false;
    const std::vector<aiLittlePeopleGroupEntity*>& groups = manager->GetGroups();
    // Being on the ray makes a group a candidate only; one without a person on the ray is passed
    // over and the next is tried. The selection is written after a hit, which keeps the old one
    // when the click misses.
    for (const aiLittlePeopleGroupEntity* group : manager->GroupsOnRay(ray))
    {
        const int32_t person = group->FindPersonOnRay(ray);
        if (person < 0)
            continue;
        // The candidate is turned into its index in the manager's full group list, because Choose
        // and BuildBatch check the selection against that list's size before using it.
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i] == group)
                m_group = int32_t(i);
        m_person = person;
        m_menu.Open(maVector2D(x, y));
        return true;
    }
    return false;
}

bool dpLittlePeople::Choose(int32_t entry)
{
    // The menu closes before the checks, so it goes away even when the choice can't be carried out
    // and false is returned.
    m_menu.Close();
    const std::vector<aiLittlePeopleGroupEntity*>* groups = dpLittlePeople_Groups();
    if (groups == nullptr || m_group < 0 || size_t(m_group) >= groups->size() || m_person < 0 || entry < 0 ||
        entry >= kMenuEntries)
        return false;
    (*groups)[size_t(m_group)]->SetPersonAnimation(uint32_t(m_person), entry);
    return true;
}

void dpLittlePeople::Update(float dt)
{
    twDebugPage::Update(dt);
    // The menu is updated before the click is looked at, so a menu opened by this click gets its
    // first update on the next frame.
    m_menu.Update();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input != nullptr && input->GetButton(2).pressed != 0)
        PickAt(input->GetX(), input->GetY());
}

std::vector<twDebugTextLine> dpLittlePeople::BuildLines() const
{
    // "Updating" is what the manager's frame left in the group flags: the groups whose logic
    // runs, the people of the groups whose people are moved.
    int32_t groupCount = 0, activeGroups = 0, updatingGroups = 0, activePeople = 0, updatingPeople = 0;
    int32_t pilots = 0, activePilots = 0;
    if (const aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance())
    {
        for (const aiLittlePeopleGroupEntity* group : manager->GetGroups())
        {
            ++groupCount;
            if (group->IsActive())
            {
                ++activeGroups;
                activePeople += int32_t(group->GetPersonCount());
            }
            const aiLittlePeopleGroupPhysics* physics = group->GetGroupPhysics();
            // A group without physics counts as having no flags set. The two flags are tested
            // independently of each other and of IsActive: a group of 8 with just the People flag
            // adds 8 updating people but no updating group.
            const uint32_t flags = physics != nullptr ? physics->m_groupFlags : 0u;
            if ((flags & aiLittlePeopleGroupFlag_Logic) != 0)
                ++updatingGroups;
            if ((flags & aiLittlePeopleGroupFlag_People) != 0)
                updatingPeople += int32_t(group->GetPersonCount());
        }
        // The pilot pool is the groups kept for bail-outs; a pilot is out while his group is active.
        for (const aiLittlePeopleGroupEntity* group : manager->GetReservedGroups())
        {
            ++pilots;
            activePilots += group->IsActive() ? 1 : 0;
        }
    }
    std::vector<std::string> texts = {
        twDebug_Format("Little People Groups: %d total, %d active, %d updating", groupCount, activeGroups,
                       updatingGroups),
        twDebug_Format("Little People: %d total, %d active, %d updating", m_totalPeople, activePeople, updatingPeople),
        twDebug_Format("Pilot Pool: %d total, %d active", pilots, activePilots)};
    // The soldiers' render type: each animation's phases with their soldiers, then the levels of
    // detail in use.
    if (const gfxSwarmInfantryStore* store = dpLittlePeople_CrewStore())
    {
        texts.emplace_back();
        for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
        {
            std::string text = gfxSwarmActorInfantry_GetAnimationName(set);
            // Each phase adds one number after the animation's name, so phases with 4, 0 and 7
            // soldiers end the line with " 4 0 7".
            for (const gfxSwarmInfantryAnimationPhase& phase : store->GetAnimationSet(set).phases)
                text += twDebug_Format(" %d", phase.CountMembers());
            texts.push_back(text);
        }
        texts.emplace_back();
        for (int32_t lod = 0; lod < store->GetLodCount(); ++lod)
            texts.push_back(twDebug_Format("%d using LOD %d (%d visible)", store->CountInstancesAtLod(lod, false), lod,
                                           store->CountInstancesAtLod(lod, true)));
    }
    std::vector<twDebugTextLine> lines;
    // Empty texts take up a row too, which makes the gaps between the blocks. The three count
    // lines are at y 143, 158 and 173, the blank at 188, and the first animation at 203.
    for (size_t i = 0; i < texts.size(); ++i)
        lines.push_back({64.0f, 143.0f + 15.0f * float(i), twDebugColour_White, texts[i]});
    return lines;
}

twDebugLineBatch dpLittlePeople::BuildBatch() const
{
    twDebugLineBatch batch;
    const std::vector<aiLittlePeopleGroupEntity*>* groups = dpLittlePeople_Groups();
    if (groups == nullptr)
        return batch;
    if (m_debug->GetState())
        for (const aiLittlePeopleGroupEntity* group : *groups)
        {
            // The six floats are two opposite corners of the box, x, y and z of one and then of
            // the other.
            const float* b = group->GetBounds();
            batch.AddBox(maVector3D(b[0], b[1], b[2]), maVector3D(b[3], b[4], b[5]), kLittlePeopleYellow);
        }
    // The selection's circle doesn't depend on the debug switch. The group index is checked again
    // because the list may have changed since the pick.
    if (m_group >= 0 && size_t(m_group) < groups->size() && m_person >= 0)
        batch.AddHorizontalCircle(dpLittlePeople_PersonPosition(*(*groups)[size_t(m_group)], m_person), 0.5f, 16,
                                  twDebugColour_White);
    return batch;
}

void dpLittlePeople::RenderAlways() { BuildBatch().Draw(); }

void dpLittlePeople::Render()
{
    twDebugPage::Render();
    twDebug_PrintLines(BuildLines(), 0.5f);
    m_menu.Render();
}
