/*
 * Holds text, labels, lines, arrows and boxes sent through a table of hooks, and draws them on
 * every Render until a simulating step clears them. The constructor publishes the page as the
 * instance and installs the table, and the destructor withdraws both. Update picks the entity
 * under the mouse, lets a click select it and, in mode 1, writes the selected entity's priorities
 * into the same text list the hook fills. Each list has the same length limit, and calls past it
 * are counted instead of stored.
 */
#include "DevSupport/DebugPages/Game/DP_ScratchPad.h"

#include <cstdlib>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/Messages/DS_ScratchPad.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Effects/Particles/System/SL_ParticleSystem.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Tracing/CR_Log.h"
#include "UTL_ScreenSpace.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr float kScratchTextScale = 0.6f;
constexpr float kScratchPickLength = 2000.0f;

// This is the one hook that tests the instance. The others call straight through it, so they may
// run only while a page exists.
bool dpScratchPad_HookIsOpen()
{
    const dpScratchPad* pad = dpScratchPad::GetInstance();
    return pad != nullptr && pad->IsOpen();
}
void dpScratchPad_HookText(const char* text) { dpScratchPad::GetInstance()->AddText(text); }
void dpScratchPad_HookLabel(const maVector3D& point, const char* text) { dpScratchPad::GetInstance()->AddLabel(point, text); }
void dpScratchPad_HookLine(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    dpScratchPad::GetInstance()->AddLine(start, end, colour);
}
void dpScratchPad_HookArrow(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    dpScratchPad::GetInstance()->AddArrow(start, end, colour);
}
void dpScratchPad_HookBox(const maVector3D& centre, float halfSize, const maVector4D& colour)
{
    dpScratchPad::GetInstance()->AddBox(centre, halfSize, colour);
}
void dpScratchPad_HookCamera(int32_t entityIndex) { dpScratchPad::GetInstance()->SetCameraTarget(entityIndex); }

// The entries are matched to the table's members by position. Line and arrow have the same
// signature, so swapping those two would still compile and draw the wrong shape.
const dpScratchPadHooks k_scratchPadHooks = {&dpScratchPad_HookIsOpen, &dpScratchPad_HookText, &dpScratchPad_HookLabel,
                                             &dpScratchPad_HookLine,   &dpScratchPad_HookArrow, &dpScratchPad_HookBox,
                                             &dpScratchPad_HookCamera};

void dpScratchPad_SwitchMode(void* page)
{
    dpScratchPad* pad = static_cast<dpScratchPad*>(page);
    pad->SetMode(pad->GetMode() == 1 ? 0 : 1);
    crLog_Info("dpScratchPad - mode %d\n", int(pad->GetMode()));
}
}  // namespace

dpScratchPad* dpScratchPad::s_instance = nullptr;

dpScratchPad::dpScratchPad() : twDebugPage("Scratch Pad", "Tarnwing", twDebugPage::kInputFlag)
{
    m_switchMode = new twDebugControlButton("Switch Mode");
    m_switchMode->SetPosition({50.0f, 60.0f});
    m_switchMode->SetCallback(&dpScratchPad_SwitchMode, this);
    AddControl(m_switchMode);
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* limit = environment != nullptr ? environment->GetOptionValue("scratchpadlimit") : nullptr;
    if (limit != nullptr)
        m_listLimit = ParseListLimit(limit);
    // The instance is set before the table is installed, because the hooks reach the page through
    // it.
    s_instance = this;
    dpScratchPad_SetHooks(&k_scratchPadHooks);
}

// Accepts plain decimal digits only. The first character is tested because strtoul would itself
// take leading blanks and a sign, and turn "-5" into a huge value. "0", "12x" and anything above
// the maximum fall back to the default too.
uint32_t dpScratchPad::ParseListLimit(const char* text)
{
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return kDefaultListLimit;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value >= 1 && value <= kMaxListLimit ? uint32_t(value) : kDefaultListLimit;
}

dpScratchPad::~dpScratchPad()
{
    // A page that a newer one has replaced as the instance leaves the newer one's hooks in place.
    if (s_instance == this)
    {
        s_instance = nullptr;
        dpScratchPad_SetHooks(nullptr);
    }
}

// Asks whether one more entry fits, and counts a dropped call when it does not, so it should be
// called once per entry. The limit holds for each list by itself, while the count is shared by all
// five.
template <typename T> bool dpScratchPad::Room(const std::vector<T>& list)
{
    if (list.size() < m_listLimit)
        return true;
    ++m_dropped;
    return false;
}

void dpScratchPad::AddText(const char* text)
{
    if (Room(m_text))
        m_text.emplace_back(text);
}

void dpScratchPad::AddLabel(const maVector3D& point, const char* text)
{
    if (Room(m_labels))
        m_labels.push_back({point, text});
}

void dpScratchPad::AddLine(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    if (Room(m_lines))
        m_lines.push_back({colour, start, end});
}

void dpScratchPad::AddArrow(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    if (Room(m_arrows))
        m_arrows.push_back({colour, start, end});
}

void dpScratchPad::AddBox(const maVector3D& centre, float halfSize, const maVector4D& colour)
{
    if (Room(m_boxes))
        m_boxes.push_back({centre, halfSize, colour});
}

// The index is checked against the entity manager at the time of the call; one that names no
// entity clears the target to -1.
void dpScratchPad::SetCameraTarget(int32_t entityIndex)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_cameraTarget = manager != nullptr && manager->GetEntity(entityIndex) != nullptr ? entityIndex : -1;
}

// Nothing is cleared while the simulation stands still, so the last step's drawings stay visible,
// and whatever is added meanwhile joins them up to the limit.
void dpScratchPad::UpdateSimulation(bool simulating)
{
    if (!simulating)
        return;
    m_text.clear();
    m_arrows.clear();
    m_lines.clear();
    m_boxes.clear();
    m_labels.clear();
    m_dropped = 0;
}

void dpScratchPad::PickUnderMouse()
{
    // Cleared first, so that a missing input, collision manager or camera, or a ray that hits
    // nothing, leaves no entity hovered.
    m_hovered = -1;
    const twDebugInput* input = twDebugInput::GetInstance();
    cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (input == nullptr || collision == nullptr || gfxCamera_GetMainCamera() == nullptr)
        return;
    maVector3D origin, direction;
    utlScreenSpace_ScreenToWorldRay(maVector2D(input->GetX(), input->GetY()), &origin, &direction);
    cnHitTestResult result;
    cnHitTest test;
    test.start = origin;
    test.end = maVector3D(origin.x + direction.x * kScratchPickLength, origin.y + direction.y * kScratchPickLength,
                          origin.z + direction.z * kScratchPickLength);
    // The test writes through this pointer, so the result has to live until the hit test has
    // returned.
    test.result = &result;
    if (collision->DebugHitTest(test))
        m_hovered = result.entityId;
}

void dpScratchPad::Update(float dt)
{
    twDebugPage::Update(dt);
    PickUnderMouse();
    // Relies on the pick having just run: the click takes this update's hovered entity, and a
    // click on nothing drops the selection.
    if (const twDebugInput* input = twDebugInput::GetInstance(); input != nullptr && input->GetButton(0).pressed != 0)
        m_selected = m_hovered;
    if (aiEntityManager::GetInstance() != nullptr && m_mode == 1)
        ListPriorities();
}

void dpScratchPad::ListPriorities()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->GetEntity(m_selected) : nullptr;
    // The type test is what justifies the static casts below, which check nothing at run time:
    // only a complex AI aircraft is taken to carry these logic and knowledge types.
    if (entity == nullptr || entity->type != aiEntityType_ComplexAIAircraft)
        return;
    if (const aiLogicComplex* logic = static_cast<const aiLogicComplex*>(entity->GetLogicData()); logic != nullptr)
        AddText(twDebug_Format("Current Priority: %d", logic->currentSlot).c_str());
    const aiKnowledgeComplex* knowledge = static_cast<const aiKnowledgeComplex*>(entity->GetKnowledgeData());
    if (knowledge == nullptr)
        return;
    for (int32_t level = 0; level < aiKnowledge_PrioritySlotCount; ++level)
    {
        const aiPrioritySlot& slot = knowledge->prioritySlots[level];
        if (slot.priorityIndex == -1)
            continue;
        const aiPriorityRecord* record = aiPriority_GetRecord(slot.priorityIndex);
        AddText(twDebug_Format("PriorityLevel=%d Strategic=%d Validity=%d Type=%d", level,
                               record != nullptr ? record->strategicValue : 0, slot.slotState,
                               record != nullptr ? record->type : 0)
                    .c_str());
        // The target is looked up as a list only when the record says it is one. For other target
        // types the line still shows the target's number, followed by "<invalid list>". A list 12
        // with members 3 and 7 reads "EntityList[pID=12] = 3, 7, ".
        const int32_t listId = record != nullptr ? record->target : -1;
        std::string line = twDebug_Format("EntityList[pID=%d] = ", listId);
        const aiRuntimeEntityList* list =
            record != nullptr && record->targetType == aiPriorityTarget_EntityList ? manager->GetEntityList(listId) : nullptr;
        if (list == nullptr)
            line += "<invalid list>";
        else
            for (uint32_t i = 0; i < list->GetList().GetCount(); ++i)
                line += twDebug_Format("%d, ", list->GetList().GetMember(i));
        AddText(line.c_str());
    }
}

std::vector<std::string> dpScratchPad::BuildLines() const
{
    std::vector<std::string> lines;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The selection line has to stay first, because Render recognises it by index 0 when the same
    // lookup finds an entity.
    if (const aiEntity* entity = manager != nullptr ? manager->GetEntity(m_selected) : nullptr)
        lines.push_back(twDebug_Format("[Selected: eID=%d pID=%d]", entity->GetId(), entity->GetPlacementID()));
    lines.insert(lines.end(), m_text.begin(), m_text.end());
    if (m_dropped > 0)
        lines.push_back(twDebug_Format("[%u calls dropped this step]", m_dropped));
    lines.push_back(twDebug_Format("Active Flak Zone Effects: %d", aiFlakZone_GetActiveEffectCount()));
    return lines;
}

void dpScratchPad::Render()
{
    twDebugPage::Render();
    const std::vector<std::string> lines = BuildLines();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const bool selected = manager != nullptr && manager->GetEntity(m_selected) != nullptr;
    // With a selection, its line stays at 130 and the others follow from 150; without one the
    // first line lands at 110.
    float y = selected ? 130.0f : 90.0f;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const bool selectionLine = selected && i == 0;
        if (!selectionLine)
            y += 20.0f;
        twDebug_PrintText(lines[i].c_str(), 50.0f, y, kScratchTextScale, selectionLine ? twDebugColour_Orange : twDebugColour_White);
    }
    twDebugLineBatch batch;
    for (const Segment& line : m_lines)
    {
        const uint32_t colour = twDebugColour_FromFloats(line.colour);
        batch.Add(line.start, line.end, colour, colour);
    }
    for (const Segment& arrow : m_arrows)
        batch.AddArrow(arrow.start, arrow.end, 1.0f, twDebugColour_FromFloats(arrow.colour));
    for (const Box& box : m_boxes)
    {
        // The batch wants two opposite corners: a centre of 10 and a half size of 2 span 8 to 12
        // on that axis.
        const float h = box.halfSize;
        batch.AddBox(maVector3D(box.centre.x - h, box.centre.y - h, box.centre.z - h),
                     maVector3D(box.centre.x + h, box.centre.y + h, box.centre.z + h), twDebugColour_FromFloats(box.colour));
    }
    // The hovered and the selected entity's collision model.
    const uint32_t modelColour = twDebugColour_FromFloats(maVector4D(1.0f, 0.25f, 0.0f, 1.0f));
    // An entity that is both hovered and selected has its shapes added twice.
    for (const int32_t index : {m_hovered, m_selected})
        if (const aiEntity* entity = manager != nullptr ? manager->GetEntity(index) : nullptr)
            if (const cnCollisionModel* model = entity->GetCollisionModel())
                dpAceKillOcclusion::AddModelShapes(batch, *model, modelColour);
    batch.Draw();
    // The text goes through "%s" so that a percent sign in a label is not read as a format.
    for (const Label& label : m_labels)
        twDebugPage_PrintAtWorld(label.point, maVector2D(0.0f, 0.0f), twDebugColour_White, "%s", label.text.c_str());
}

void dpScratchPad::OnActivate()
{
    twDebugPage::OnActivate();
    // Runs once per activation and not per frame, and does nothing when there is no effect system.
    if (const slEffectSystem* effects = slEffectSystem::GetGlobal())
        effects->ListActiveEffects();
}
