/*
 * Turns the aircraft under the mouse into a hover and, on a left press, a selection, and draws its
 * collision shapes, one hit location and one occlusion zone. Update casts the pick ray and passes
 * the result to Pick, which stores entity ids only; Render looks the ids up again, so an id that
 * no longer resolves draws nothing. The button callbacks just count m_hitLocation and m_zone up,
 * and BuildLayout brings them back into range, so it has to run before either is used as an index.
 * Lines are gathered in m_batch in world space and drawn together near the end of Render.
 */
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/CN_HitTests.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "Tracing/CR_Log.h"
#include "UTL_ScreenSpace.h"

namespace
{
const char* const kFaceLines[7] = {"Face ids from the pilots position are:", "  0 - Out towards the right wing",
                                   "  1 - Out towards the left wing",         "  2 - Down",
                                   "  3 - Up",                                "  4 - Towards the back",
                                   "  5 - Towards the front"};

bool dpAceKill_IsAircraft(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

uint32_t dpAceKill_Colour(float r, float g, float b, float a)
{
    return twDebugColour_FromFloats(maVector4D(r, g, b, a));
}

// A point of a hit location's box frame in the world: the template's frame scaled with the model
// (as its hit tests see it), then the model's world matrix.
maVector3D dpAceKill_ToWorld(const cnCollisionModel& model, const cnHitLocationTemplate& hitTemplate,
                             const maVector3D& local)
{
    // Scaling comes after the template's matrix, so it stretches the box's offset as well as its
    // size. With a template that only shifts by (1, 0, 0) and a scale of 2, the local origin lands
    // at (2, 0, 0); scaling the local point first would leave it at (1, 0, 0).
    maVector3D inModel, world;
    maMatrix4x4_TransformPoint(&inModel, hitTemplate.GetLocalMatrix(), local);
    const float scale = model.GetScale();
    inModel = maVector3D(inModel.x * scale, inModel.y * scale, inModel.z * scale);
    maMatrix4x4_TransformPoint(&world, model.GetWorldMatrix(), inModel);
    return world;
}

const cnHitLocationTemplate* dpAceKill_Template(const cnCollisionModel& model, int32_t index)
{
    const cnHitLocation* location = model.GetHitLocation(index);
    return location != nullptr ? location->GetTemplate() : nullptr;
}

// m_hovered and m_selected hold -1 for none; this turns that, or an absent manager, into null, so
// callers need a single test.
const aiEntity* dpAceKill_Entity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

const char* dpAceKill_TypeName(const aiEntity& entity)
{
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(&entity);
    const gfxPlaneType* planeType = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
    return planeType != nullptr ? planeType->name.c_str() : "";
}
}  // namespace

dpAceKillOcclusion::dpAceKillOcclusion()
    : twDebugPage("Acekill occlusion zones", "Tarnwing", twDebugPage::kInputFlag)
{
    m_hitLocationButton = new twDebugControlButton("Cycle hit locations");
    m_hitLocationButton->SetPosition({50.0f, 50.0f});
    m_hitLocationButton->SetCallback(
        [](void* data) {
            dpAceKillOcclusion* page = static_cast<dpAceKillOcclusion*>(data);
            // Only counts up; the layout built for the log line wraps the value, so with 4 hit
            // locations 3 becomes 4 and then 0. m_zone is kept and wrapped against the zones of
            // the new location.
            ++page->m_hitLocation;
            page->LogShownLine(1);
        },
        this);
    AddControl(m_hitLocationButton);
    m_zoneButton = new twDebugControlButton("Cycle occlusion zones");
    m_zoneButton->SetPosition({50.0f, 80.0f});
    m_zoneButton->SetCallback(
        [](void* data) {
            dpAceKillOcclusion* page = static_cast<dpAceKillOcclusion*>(data);
            ++page->m_zone;
            page->LogShownLine(2);
        },
        this);
    AddControl(m_zoneButton);
}

dpAceKillOcclusion::~dpAceKillOcclusion() = default;

int32_t dpAceKillOcclusion::HitAircraft(const maVector3D& origin, const maVector3D& direction)
{
    cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (collision == nullptr)
        return -1;
    cnHitTestResult result;
    cnHitTest test;
    test.start = origin;
    // The reach is 2000 times the direction's length, so the direction has to be a unit vector for
    // a 2000-unit pick.
    test.end = maVector3D(origin.x + direction.x * kPickLength, origin.y + direction.y * kPickLength,
                          origin.z + direction.z * kPickLength);
    test.result = &result;
    if (!collision->DebugHitTest(test))
        return -1;
    const aiEntity* entity = dpAceKill_Entity(result.entityId);
    // Only the reported hit counts: when it belongs to something other than an aircraft the answer
    // is -1, with no second test beyond it.
    return entity != nullptr && dpAceKill_IsAircraft(entity->type) ? result.entityId : -1;
}

void dpAceKillOcclusion::Select(int32_t entityId)
{
    // Picking the same aircraft again keeps the indexes and logs nothing. An id of -1 is a change
    // like any other and clears the selection.
    if (entityId != m_selected)
    {
        m_hitLocation = 0;
        m_zone = 0;
        m_selected = entityId;
        LogShownLine(0);
    }
}

void dpAceKillOcclusion::LogShownLine(size_t line)
{
    // Building the layout also wraps the indexes. A selected id without an entity gives no lines
    // and isn't logged; "no selection" is kept for a negative id.
    const Layout layout = BuildLayout();
    if (line < layout.lines.size())
        crLog_Info("dpAceKillOcclusion - %s\n", layout.lines[line].text.c_str());
    else if (m_selected < 0)
        crLog_Info("dpAceKillOcclusion - no selection\n");
}

void dpAceKillOcclusion::Pick(int32_t aircraftUnderMouse, bool overControl, bool leftPressed)
{
    // Over a control the hover is dropped but the selection stays, so pressing a cycle button
    // doesn't select what lies behind it. Elsewhere a left press over no aircraft selects -1,
    // which clears the selection.
    m_hovered = -1;
    if (overControl)
        return;
    m_hovered = aircraftUnderMouse;
    if (leftPressed)
        Select(m_hovered);
}

void dpAceKillOcclusion::Update(float dt)
{
    twDebugPage::Update(dt);
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input == nullptr)
        return;
    const twDebugPoint mouse{input->GetX(), input->GetY()};
    bool overControl = false;
    // Hidden controls don't block the pick, so the mouse still reaches the world behind a hidden
    // cycle button.
    for (const twDebugControl* control : GetControls())
        overControl = overControl || (!control->IsHidden() && control->HitTest(mouse));
    int32_t underMouse = -1;
    if (!overControl && gfxCamera_GetMainCamera() != nullptr)
    {
        maVector3D origin, direction;
        utlScreenSpace_ScreenToWorldRay(maVector2D(mouse.x, mouse.y), &origin, &direction);
        underMouse = HitAircraft(origin, direction);
    }
    Pick(underMouse, overControl, input->GetButton(0).pressed != 0);
}

dpAceKillOcclusion::Layout dpAceKillOcclusion::BuildLayout(const char* typeName, int32_t entityId,
                                                           int32_t placementId, const cnCollisionModel* model)
{
    Layout layout;
    // The first line is at 140 and the next ones go down by 20. With a hit location at 160 and a
    // zone at 180, the face list runs from 220 to 340; with neither, from 180 to 300.
    float y = kFirstLine + 40.0f;
    layout.lines.push_back({y, twDebug_Format("[Selected: %s eID=%d pID=%d]", typeName, entityId, placementId)});
    const int32_t locations = model != nullptr ? model->GetHitLocationCount() : 0;
    if (locations > 0)
    {
        // Inside the count test because a modulo by zero is undefined. The wrapped value is stored
        // back in the member, so later users get a valid index: 5 with 4 locations becomes 1 and
        // prints as [1/3].
        m_hitLocation %= uint32_t(locations);
        layout.showHitLocationButton = locations >= 2;
        const cnHitLocationTemplate* hitTemplate = dpAceKill_Template(*model, int32_t(m_hitLocation));
        y += 20.0f;
        layout.lines.push_back({y, twDebug_Format("Hit location: %s (%s) [%d/%d]",
                                                  hitTemplate != nullptr ? hitTemplate->GetName() : "",
                                                  hitTemplate != nullptr ? hitTemplate->LocationName.c_str() : "",
                                                  int32_t(m_hitLocation), locations - 1)});
        const int32_t zones = hitTemplate != nullptr ? hitTemplate->GetOcclusionZoneCount() : 0;
        layout.zoneCount = zones;
        if (zones > 0)
        {
            // The zone index carries over from the previous hit location: 3 becomes 1 here when
            // the new one has 2 zones.
            m_zone %= uint32_t(zones);
            layout.showZoneButton = zones >= 2;
            y += 20.0f;
            layout.lines.push_back({y, twDebug_Format("Occlusion zone: %d/%d", int32_t(m_zone), zones - 1)});
        }
    }
    y += 40.0f;
    for (int32_t i = 0; i < 7; ++i, y += 20.0f)
        layout.lines.push_back({y, kFaceLines[i]});
    return layout;
}

dpAceKillOcclusion::Layout dpAceKillOcclusion::BuildLayout()
{
    const aiEntity* entity = dpAceKill_Entity(m_selected);
    if (entity == nullptr)
        return Layout{};
    return BuildLayout(dpAceKill_TypeName(*entity), entity->GetId(), entity->GetPlacementID(),
                       entity->GetCollisionModel());
}

namespace
{
// The 12 edges of a box given by its eight corners (corner bit 0 x, bit 1 y, bit 2 z at maximum).
void dpAceKill_AddEdges(twDebugLineBatch& batch, const maVector3D corners[8], uint32_t colour)
{
    // Joins corners whose numbers differ in one bit, starting only from the end where that bit is
    // clear, so each edge comes once: 8 corners x 3 bits / 2 = 12. Corner 0 goes to 1, 2 and 4,
    // and corner 7 starts none.
    for (int32_t a = 0; a < 8; ++a)
        for (int32_t bit = 1; bit < 8; bit <<= 1)
            if ((a & bit) == 0)
                batch.Add(corners[a], corners[a | bit], colour, colour);
}

maVector3D dpAceKill_Corner(const maVector3D& lo, const maVector3D& hi, int32_t c)
{
    // For example, corner 5 has bits 0 and 2 set and is (hi.x, lo.y, hi.z).
    return maVector3D((c & 1) != 0 ? hi.x : lo.x, (c & 2) != 0 ? hi.y : lo.y, (c & 4) != 0 ? hi.z : lo.z);
}
}  // namespace

void dpAceKillOcclusion::AddCollisionModel(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour,
                                           const uint32_t setColours[2])
{
    const maAlignedBox bounds = model.GetModelBounds();
    // A minimum above its maximum on some axis marks bounds that hold nothing, and no box is drawn
    // from them.
    const bool boundsSet = bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z;
    // AddModelMeshes stands first in the && because it does the drawing: the other way round,
    // unset bounds would skip the meshes too.
    if (!AddModelMeshes(batch, model, colour) && boundsSet)
    {
        const float scale = model.GetScale();
        maVector3D corners[8];
        for (int32_t c = 0; c < 8; ++c)
        {
            const maVector3D p = dpAceKill_Corner(bounds.min, bounds.max, c);
            maMatrix4x4_TransformPoint(&corners[c], model.GetWorldMatrix(),
                                       maVector3D(p.x * scale, p.y * scale, p.z * scale));
        }
        dpAceKill_AddEdges(batch, corners, colour);
    }
    for (int32_t i = 0; i < model.GetHitLocationCount(); ++i)
    {
        const cnHitLocationTemplate* hitTemplate = dpAceKill_Template(model, i);
        const phyHitBox* box = hitTemplate != nullptr ? hitTemplate->GetHitBox() : nullptr;
        // A location without a box gets 2, which keeps the index off the two-element setColours;
        // AddHitLocationBox then adds nothing for it.
        const uint32_t key = box != nullptr ? box->queryKey : 2u;
        AddHitLocationBox(batch, model, i, key < 2 ? setColours[key] : colour);
    }
}

bool dpAceKillOcclusion::AddModelMeshes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour)
{
    const phyCollisionModel* instance = model.GetEngineInstance();
    if (instance == nullptr)
        return false;
    // Set only once a triangle has been added, so false tells callers that they can draw a
    // substitute without doubling up.
    bool any = false;
    std::vector<maVector3D> world;
    for (const phyCollisionModelNode* node : instance->nodes)
    {
        const phyCollisionMesh* mesh = node->mesh;
        if (mesh == nullptr || mesh->triangles.empty())
            continue;
        // A mesh sits in its node's frame when the node's chain is fully transformed, else only
        // moved by the node's position (as the mesh's hit tests take it); then the model's place.
        const maMatrix4x4 nodeWorld = node->GetWorldTransform();
        const bool full = phyCollisionModelNode_IsFullyTransformed(node);
        const maVector3D origin = maMatrix4x4_GetAxis(nodeWorld, 3);
        world.resize(mesh->vertices.size());
        for (size_t v = 0; v < world.size(); ++v)
        {
            const maVector3D local(mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z);
            maVector3D inModel(local.x + origin.x, local.y + origin.y, local.z + origin.z);
            if (full)
                maMatrix4x4_TransformPoint(&inModel, nodeWorld, local);
            maMatrix4x4_TransformPoint(&world[v], model.GetWorldMatrix(), inModel);
        }
        for (const phyMeshTriangle& triangle : mesh->triangles)
        {
            // A triangle that points past the vertex array is left out, as its corners would be
            // read outside world.
            if (triangle.index[0] >= world.size() || triangle.index[1] >= world.size() ||
                triangle.index[2] >= world.size())
                continue;
            for (int32_t edge = 0; edge < 3; ++edge)
                batch.Add(world[triangle.index[edge]], world[triangle.index[(edge + 1) % 3]], colour, colour);
            any = true;
        }
    }
    return any;
}

void dpAceKillOcclusion::AddModelShapes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour)
{
    if (!AddModelMeshes(batch, model, colour))
        AddModelBoxes(batch, model, colour);
}

void dpAceKillOcclusion::AddHitLocationBox(twDebugLineBatch& batch, const cnCollisionModel& model, int32_t index,
                                           uint32_t colour)
{
    const cnHitLocationTemplate* hitTemplate = dpAceKill_Template(model, index);
    const phyHitBox* box = hitTemplate != nullptr ? hitTemplate->GetHitBox() : nullptr;
    if (box == nullptr)
        return;
    maVector3D corners[8];
    for (int32_t c = 0; c < 8; ++c)
        corners[c] = dpAceKill_ToWorld(model, *hitTemplate, dpAceKill_Corner(box->localMin, box->localMax, c));
    dpAceKill_AddEdges(batch, corners, colour);
}

void dpAceKillOcclusion::AddModelBoxes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour)
{
    for (int32_t i = 0; i < model.GetHitLocationCount(); ++i)
        AddHitLocationBox(batch, model, i, colour);
}

void dpAceKillOcclusion::AddOcclusionZone(twDebugLineBatch& batch, const cnCollisionModel& model, int32_t index,
                                          int32_t zone)
{
    const cnHitLocationTemplate* hitTemplate = dpAceKill_Template(model, index);
    const cnAceKillOcclusionZone* occlusion = hitTemplate != nullptr ? hitTemplate->GetOcclusionZone(zone) : nullptr;
    if (occlusion == nullptr)
        return;
    // Face and normals become points 5 units out in the box frame and go through the same
    // transform as the centre. The drawn lines therefore turn with the aircraft and grow with the
    // model's scale.
    const float length = 5.0f;
    const maVector3D centre = dpAceKill_ToWorld(model, *hitTemplate, maVector3D(0.0f, 0.0f, 0.0f));
    const maVector3D face = cnAceKillOcclusionZone::GetFaceDirection(occlusion->Faces);
    batch.Add(centre, dpAceKill_ToWorld(model, *hitTemplate, maVector3D(face.x * length, face.y * length, face.z * length)),
              twDebugColour_White, twDebugColour_White);
    for (int32_t n = 0; n < 4; ++n)
    {
        const maVector3D& normal = occlusion->GetNormal(n);
        const maVector3D end =
            dpAceKill_ToWorld(model, *hitTemplate, maVector3D(normal.x * length, normal.y * length, normal.z * length));
        batch.Add(centre, end, 0xFF0000FFu, 0xFF0000FFu);
    }
}

void dpAceKillOcclusion::Render()
{
    // Both buttons start hidden and only the layout shows them again, so they vanish with the
    // selection. The batch is a member and is emptied too, or the last frame's lines would stay.
    m_hitLocationButton->SetHidden(true);
    m_zoneButton->SetHidden(true);
    m_batch.lines.clear();
    if (const aiEntity* hovered = dpAceKill_Entity(m_hovered))
        if (const cnCollisionModel* model = hovered->GetCollisionModel())
            AddModelShapes(m_batch, *model, dpAceKill_Colour(1.0f, 0.25f, 0.0f, 1.0f));
    const aiEntity* selected = dpAceKill_Entity(m_selected);
    if (selected != nullptr)
    {
        // Has to precede the index uses below, because this call wraps m_hitLocation and m_zone
        // against the current model.
        const Layout layout = BuildLayout();
        m_hitLocationButton->SetHidden(!layout.showHitLocationButton);
        m_zoneButton->SetHidden(!layout.showZoneButton);
        for (const Line& line : layout.lines)
            twDebug_PrintText(line.text.c_str(), kTextX, line.y, 0.6f, twDebugColour_White);
        if (const cnCollisionModel* model = selected->GetCollisionModel())
        {
            AddModelShapes(m_batch, *model, dpAceKill_Colour(1.0f, 0.8f, 0.8f, 0.3f));
            // With no hit locations BuildLayout leaves m_hitLocation unwrapped, so it isn't used
            // as an index.
            if (model->GetHitLocationCount() > 0)
            {
                if (layout.zoneCount > 0)
                    AddOcclusionZone(m_batch, *model, int32_t(m_hitLocation), int32_t(m_zone));
                AddHitLocationBox(m_batch, *model, int32_t(m_hitLocation), dpAceKill_Colour(1.0f, 0.4f, 0.0f, 1.0f));
            }
        }
    }
    m_batch.Draw();
    twDebugPage::Render();
}
