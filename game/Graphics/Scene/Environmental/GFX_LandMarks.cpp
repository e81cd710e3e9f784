/*
 * Runs the landmark buildings of a level: their streamed LODs, their collapse, and the lights that
 * reach them. gfxLandMarkBuildings owns the buildings and keeps per-building arrays that share one
 * index. Its Update first finishes reads and advances collapses, then finds the visible buildings,
 * hands out LOD0 and LOD1 within the limits of the settings, and finally releases and requests
 * near models to match. A building moves through its own load states and gives the drawing code a
 * model or a LOD. A separate table by entity id finds buildings from outside and spreads fire
 * lights over them.
 */
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Character/RG_SkeletonInstance.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Core/CO_GameMemoryPools.h"
#include "FileIO/FI_MemoryFile.h"
#include "PHY_CollisionModelPrototype.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Maths/MA_Scalar.h"
#include "PM_Model.h"
#include "StandardGame/CS_CutsceneExecutor.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "PM_ModelNodeStreams.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// The table does not own its buildings: gfxLandMarkBuildings takes each one out before deleting
// it. Being a function's static, it is built on first use, whatever the start-up order of other
// statics.
std::map<int32_t, gfxLandMarkBuilding*>& LandMarks()
{
    static std::map<int32_t, gfxLandMarkBuilding*> landmarks;
    return landmarks;
}
} // namespace

namespace
{
// At 0 no visible building keeps LOD0: AddLandmark marks new ones as disabled and SelectLod0 tests
// the value again on each update.
int32_t g_landmarksDetail = 1;
// Gives the camera to the one-argument Update. Without a source, or when it returns false, a
// default view is used.
bool (*g_mainView)(gfxLandMarkView* view) = nullptr;

bool NameHas(const char* name, const char* part) { return name != nullptr && std::strstr(name, part) != nullptr; }

// The buildings' pool, "SwarmsOthers", for a scope.
class LmBuildingsPool
{
public:
    LmBuildingsPool() { coMemoryPools::PushPool(coMemoryPoolType_SwarmsOthers); }
    ~LmBuildingsPool() { coMemoryPools::PopPool(coMemoryPoolType_SwarmsOthers); }
    LmBuildingsPool(const LmBuildingsPool&) = delete;
    LmBuildingsPool& operator=(const LmBuildingsPool&) = delete;
};

// The name begins with "amiens", case ignored.
bool IsAmiens(const char* name)
{
    // The loop stops before the terminator of the prefix and so compares six letters. A shorter
    // name such as "ami" fails at its own terminator, so nothing past its end is read.
    static const char kPrefix[] = "amiens";
    for (size_t i = 0; i + 1 < sizeof(kPrefix); ++i)
        if (name == nullptr || std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i])
            return false;
    return true;
}
} // namespace

// One path serves saving and loading, so the order and sizes of the three values form the saved
// layout: 4, 1 and 4 bytes. The flag travels as a byte and is normalised on the way back.
void gfxLandMarkBuilding::Serialise(utlSerializer& serializer)
{
    serializer.Serialise(&destructionState, 4);
    uint8_t animatingByte = animating ? 1 : 0;
    serializer.Serialise(&animatingByte, 1);
    animating = animatingByte != 0;
    serializer.Serialise(&destructionProgress, 4);
    // A step of 0 passes no time but poses the collapse at the loaded progress, and marks the
    // building destroyed if that progress lies past 1.
    if (serializer.IsLoading() && destructible)
        AdvanceDamageAnimation(0.0f);
}

// Moves the segment into the building's space instead of turning the boxes: for an unrotated
// building at x = 100, a segment from x = 90 to 110 is tested from -10 to 10. The inversion needs
// a matrix without scale, which AddLandmark's rotation and position give. Until the collision has
// loaded there are no boxes and nothing hits.
bool gfxLandMarkBuilding::IsHitBySegment(const maVector3D& start, const maVector3D& end) const
{
    maMatrix4x4 inverse;
    maMatrix4x4_InvertOrthonormal(&inverse, worldMatrix);
    maVector3D localStart, localEnd;
    maMatrix4x4_TransformPoint(&localStart, inverse, start);
    maMatrix4x4_TransformPoint(&localEnd, inverse, end);
    for (const maAlignedBox& box : partBoxes[gfxLandMarkParts_Intact])
        if (maSegment_IntersectsBox(localStart, localEnd, box.min, box.max))
            return true;
    return false;
}

void gfxLandMarkBuilding::AdvanceDamageAnimation(float dt)
{
    // The duration comes with the first near chunk. Until then progress stands still, so a
    // collapse started early begins at its first frame once the chunk has arrived.
    if (!(animationDuration > 0.0f))
        return;
    destructionProgress += dt / animationDuration * animationSpeed;
    // Past 1 the building is destroyed and stops animating. Progress is not cut back to 1, which
    // is why the player has to clamp.
    if (destructionProgress > 1.0f)
    {
        animating = false;
        destructionState = Destroyed;
    }
    if (animationPlayer == nullptr)
        return;
    // The player clamps past the end: a destroyed building keeps the final pose.
    animationPlayer->SetTime(animationPlayer->GetDuration() * destructionProgress);
    // The order matters: the sampled pose feeds the skeleton's matrices, and the skin is applied
    // from those.
    animationPlayer->Sample();
    skeletonInstance->ComputeMatrices(*animationPlayer->GetPose());
    skin.Apply(*skeletonInstance);
}

// Needs the skeleton, the animation and the damaged LOD0 together; lacking one, the building stays
// without a pose. The old pose is dropped first, so a near model that streams in again does not
// leak it.
void gfxLandMarkBuilding::MakeCollapsePose()
{
    DropCollapsePose();
    rgSkeletonPrototype* skeleton = record != nullptr ? record->GetSkeleton() : nullptr;
    rgAnimation* collapse = record != nullptr ? record->GetCollapse() : nullptr;
    if (skeleton == nullptr || collapse == nullptr || damagedLods[0] == nullptr)
        return;
    skeletonInstance = new rgSkeletonInstance(skeleton);
    animationPlayer = new rgAnimationPlayer(skeletonInstance, collapse);
    animationPlayer->SetPlayMode(rgPlayMode_Clamp);
    skin.Build(damagedLods[0], *skeleton);
}

// The player was made on the skeleton instance, so it is deleted first. This has to run before the
// record's near models go, since the skeleton and animation behind the pose lie in the slot
// buffer.
void gfxLandMarkBuilding::DropCollapsePose()
{
    delete animationPlayer;
    animationPlayer = nullptr;
    delete skeletonInstance;
    skeletonInstance = nullptr;
    skin.Clear();
}

// Puts the state back to intact and, if a pose is present, shows the first frame again. The
// duration is kept, so a later collapse can run without waiting for it.
void gfxLandMarkBuilding::ResetDamage()
{
    destructionProgress = 0.0f;
    destructionState = Intact;
    animationSpeed = 1.0f;
    lodState = 0;
    animating = false;
    AdvanceDamageAnimation(0.0f);
}

gfxLandMarkBuilding::~gfxLandMarkBuilding()
{
    DropCollapsePose();
    delete executor;
    if (ownsCollisionPrototype)
        cnCollisionModelPrototype_Release(collisionPrototype);
}

// Starts the collapse by setting a flag; Update then advances it and SelectLod0 favours the
// building for a near model. The call is ignored until the low chunk has shown the type to be
// destructible.
void gfxLandMarkBuilding::StartDestruction()
{
    if (!destructible)
        return;
    if (sequence != nullptr && executor != nullptr)
        executor->SetSequence(sequence);
    animating = true;
}

// The value is kept as well as passed on, because the executor may not exist yet; MakeDestructible
// hands it over later.
void gfxLandMarkBuilding::BindEntity(int32_t value)
{
    entityValue = value;
    if (executor != nullptr)
        executor->ownerEntityId = value;
}

// The sequence is looked up under the building's own name. Finding none is allowed:
// StartDestruction then runs the collapse without a cutscene.
void gfxLandMarkBuilding::MakeDestructible()
{
    destructible = true;
    const csCutsceneManager* cutscenes = csCutsceneManager::GetCurrent();
    sequence = cutscenes != nullptr ? cutscenes->FindSequence(name) : nullptr;
    if (executor == nullptr)
        executor = new csCutsceneExecutor();
    executor->ownerEntityId = entityValue;
}

void gfxLandMarkBuilding::UpdateDestruction(float dt)
{
    AdvanceDamageAnimation(dt);
    if (executor != nullptr && executor->currentSequence != nullptr)
        executor->Update(dt, csCutsceneManager::GetCurrent(), false);
}

// The first match wins in the order "min", "maj", "dead", and case counts: "tower_maj_02" goes to
// the major list. A name with none of the three, or no name, counts as intact, the list that
// IsHitBySegment tests.
void gfxLandMarkBuilding::AddPartBox(const char* boxName, const maVector3D& min, const maVector3D& max)
{
    int32_t list = gfxLandMarkParts_Intact;
    if (NameHas(boxName, "min"))
        list = gfxLandMarkParts_Minor;
    else if (NameHas(boxName, "maj"))
        list = gfxLandMarkParts_Major;
    else if (NameHas(boxName, "dead"))
        list = gfxLandMarkParts_Dead;
    partBoxes[list].push_back(maAlignedBox{min, max});
}

void gfxLandMarkBuilding::LoadDamageParts(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size == 0)
        return;
    // The memory file "col" when it holds these bytes, else the bytes themselves.
    const bool registered = fiMemoryFile_GetData("col") == data;
    phyCollisionModelPrototype* shape = registered ? phyCollisionModelPrototype::Load("col")
                                                   : phyCollisionModelPrototype::LoadFromMemory(data, size, "col");
    if (shape == nullptr)
        return;
    std::vector<phyShapeBoxEntry> boxes;
    phyShape_GetBoxes(*shape, &boxes);
    for (const phyShapeBoxEntry& box : boxes)
    {
        // Box corners are relative to the box's offset: offset x = 10 with a local range of -2 to
        // 3 becomes 8 to 13 in the building's space.
        const maVector3D& o = box.offset;
        AddPartBox(box.name.c_str(), maVector3D(o.x + box.localMin.x, o.y + box.localMin.y, o.z + box.localMin.z),
                   maVector3D(o.x + box.localMax.x, o.y + box.localMax.y, o.z + box.localMax.z));
    }
    // A prototype made by an earlier call is released before its pointer is overwritten; one that
    // this building does not own is left alone.
    if (ownsCollisionPrototype)
        cnCollisionModelPrototype_Release(collisionPrototype);
    collisionPrototype = cnCollisionModelPrototype::CreateFromEngine(shape, 1000000.0f, maVector3D(0.0f, 0.0f, 0.0f));
    ownsCollisionPrototype = collisionPrototype != nullptr;
}

// Waits in state 1 until the low read has ended, well or not, and then runs once. It must come
// before any use of the bounds, which visibility, screen size and light reach depend on.
void gfxLandMarkBuilding::FinishLowLodLoad()
{
    if (lowLoadState != 1 || record == nullptr || record->GetLowRequestStatus() == 0)
        return;
    if (record->BuildLowModels())
    {
        uint32_t collisionSize = 0;
        const uint8_t* collision = record->GetCollision(&collisionSize);
        if (collision != nullptr)
        {
            // The shape is read through the file system from the memory file "col".
            fiMemoryFile_Register("col", const_cast<uint8_t*>(collision), collisionSize);
            LoadDamageParts(collision, collisionSize);
            // The name is shared by all landmarks, so it is freed at once for the next building's
            // collision data.
            fiMemoryFile_Unregister("col");
        }
        SetLod(1, false, record->GetModel(gfxLandMarkModel_Lod1));
        SetLod(2, false, record->GetModel(gfxLandMarkModel_Lod2));
        // Set from the chunk before the damaged levels are filled in; LmChoose needs this flag to
        // pick them once the building is destroyed.
        destructible = record->IsDestructible();
        if (destructible)
        {
            SetLod(1, true, record->GetModel(gfxLandMarkModel_DamagedLod1));
            SetLod(2, true, record->GetModel(gfxLandMarkModel_DamagedLod2));
            MakeDestructible();
        }
    }
    // Bounds from LOD1's root box (a point at the origin without a model).
    maAlignedBox local = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (const pmModelStream* bounds = lods[1] != nullptr ? pmModel_GetStreamOfType(lods[1], pmModelStreamType_Bounds)
                                                         : nullptr)
    {
        const float* box = pmModelBoundsStream_GetBox(bounds, 0);
        local = maAlignedBox{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    }
    const maVector3D localCentre((local.min.x + local.max.x) * 0.5f, (local.min.y + local.max.y) * 0.5f,
                                 (local.min.z + local.max.z) * 0.5f);
    maMatrix4x4_TransformPoint(&boundsCentre, worldMatrix, localCentre);
    // Half the box's diagonal, so the sphere encloses the whole box: for x and z from -10 to 10
    // and y from 0 to 20 the centre is (0, 10, 0) and the radius the root of 300, about 17.3.
    boundsRadius = maVector3D::Distance(local.max, localCentre);
    maMatrix4x4_TransformPoint(&worldBox.min, worldMatrix, local.min);
    maMatrix4x4_TransformPoint(&worldBox.max, worldMatrix, local.max);
    // Reached after a failed read too, so AreLandmarksLoaded does not wait for ever on a type that
    // cannot be loaded; the building then has no far models.
    lowLoadState = 3;
}

// Each building runs this for itself even when the record is shared: the models are resolved once,
// but the LOD entries and the pose belong to the building.
void gfxLandMarkBuilding::FinishHighLodLoad()
{
    if (highState != HighRequested || record == nullptr || !record->HasHighRequest() ||
        record->GetHighRequestStatus() == 0)
        return;
    if (record->BuildHighModels())
    {
        SetLod(0, false, record->GetModel(gfxLandMarkModel_Lod0));
        if (record->HasHighDamage())
        {
            SetLod(0, true, record->GetModel(gfxLandMarkModel_DamagedLod0));
            MakeCollapsePose();
        }
        // The collapse's length comes with it; it stays when the near models stream out.
        if (const rgAnimation* collapse = record->GetCollapse())
            animationDuration = collapse->GetDuration();
        // Posed at the progress kept (a building destroyed before streaming in stays fallen).
        AdvanceDamageAnimation(0.0f);
    }
    // Set even when the build failed, since the building still holds its reference and
    // ReleaseHighLod must give it back. With no LOD0 in place, LmChoose falls back to LOD1.
    highState = HighResident;
}

// Called on each update while the building is chosen for LOD0, so a refusal needs no handling:
// with all slots taken the state stays HighNone and the next update asks again. A release not yet
// begun is simply taken back, whereas one already counting down is finished first and the chunk is
// requested anew later.
void gfxLandMarkBuilding::RequestHighLod()
{
    switch (highState)
    {
    case HighReleasePending:
        highState = HighRequested;
        break;
    case HighNone:
        if (record != nullptr && record->AcquireHigh())
            highState = HighRequested;
        break;
    case HighReleaseWaiting:
        if (record == nullptr || record->ReleaseHigh())
            highState = HighNone;
        break;
    default:
        break;
    }
}

// A read in flight cannot be dropped, as it writes into the slot; the state turns to
// HighReleasePending and Update completes it when the read has ended. A resident model is taken
// from the building at once. If this was the last reference the record refuses twice, so the slot
// comes free on the third update.
void gfxLandMarkBuilding::ReleaseHighLod()
{
    switch (highState)
    {
    case HighRequested:
        highState = HighReleasePending;
        break;
    case HighResident:
        // The building must let go of the pose and both LOD0 entries before the record is asked,
        // because a successful release destroys the models behind them.
        DropCollapsePose();
        SetLod(0, true, nullptr);
        SetLod(0, false, nullptr);
        highState = record == nullptr || record->ReleaseHigh() ? HighNone : HighReleaseWaiting;
        break;
    case HighReleaseWaiting:
        if (record == nullptr || record->ReleaseHigh())
            highState = HighNone;
        break;
    default:
        break;
    }
}

namespace
{
// The LOD index a pass draws and whether it is the damaged one: LOD1 for a missing LOD0; the
// damaged far levels of a destroyed destructible building; the damaged LOD0 of a building with a
// collapse once destruction has begun. -1 past LOD2.
int32_t LmChoose(const gfxLandMarkBuilding& building, uint32_t lodIndex, bool* damaged)
{
    *damaged = false;
    // The fallback comes before the damage test, so a destroyed building whose near model is not
    // resident shows the damaged LOD1 and not the intact one.
    if (lodIndex == 0 && building.lods[0] == nullptr)
        lodIndex = 1;
    if (lodIndex > 2)
        return -1;
    const bool destroyed = building.destructible && building.destructionState == gfxLandMarkBuilding::Destroyed;
    // The far levels have no animation and switch when the collapse is complete; LOD0 switches as
    // soon as it starts, because its damaged model carries the moving pose.
    if (lodIndex != 0)
        *damaged = destroyed;
    else
        *damaged = building.damagedLods[0] != nullptr && building.animationDuration > 0.0f &&
                   (building.animating || building.destructionProgress > 0.0f);
    return int32_t(lodIndex);
}
} // namespace

// Shares LmChoose with ChooseLod, so the model and the draw data returned for the same level
// belong together.
pmModel* gfxLandMarkBuilding::ChooseModel(uint32_t lodIndex) const
{
    bool damaged = false;
    const int32_t index = LmChoose(*this, lodIndex, &damaged);
    return index < 0 ? nullptr : damaged ? damagedLods[index] : lods[index];
}

const gfxLandMarkLOD* gfxLandMarkBuilding::ChooseLod(uint32_t lodIndex) const
{
    bool damaged = false;
    const int32_t index = LmChoose(*this, lodIndex, &damaged);
    return index < 0 ? nullptr : damaged ? &damagedLodDraws[index] : &lodDraws[index];
}

// Keeps the model and its draw data in step; writing to one of the arrays directly would let
// ChooseModel and ChooseLod disagree. A null model clears the level. The shaders are fetched here,
// so a later SetAreaLightsEnabled does not by itself revisit levels already set.
void gfxLandMarkBuilding::SetLod(uint32_t lodIndex, bool damaged, pmModel* model)
{
    if (lodIndex > 2)
        return;
    (damaged ? damagedLods : lods)[lodIndex] = model;
    pmShader* shaders[gfxLandMarkShader_Count] = {};
    if (owner != nullptr)
        owner->GetLodShaders(shaders);
    (damaged ? damagedLodDraws : lodDraws)[lodIndex].SetModel(model, int32_t(lodIndex), shaders,
                                                              owner != nullptr ? owner->GetShininess() : 30.0f);
}

gfxLandMarkBuildings::gfxLandMarkBuildings() : gfxLandMarkBuildings(128, 2)
{
}

namespace
{
// A landmark entity that begins dying collapses its building.
void LmOnEntityDying(const void* payload)
{
    // The listener is a plain function without an object, so it looks up the current instance and
    // ignores the event when there is none.
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->StartDestruction(uint32_t(static_cast<const evEvent_EntityDying*>(payload)->m_target));
}
} // namespace

void gfxLandMarkBuildings::StartDestruction(uint32_t id)
{
    if (gfxLandMarkBuilding* building = GetLandmark(FindLandmarkIndex(id)))
        building->StartDestruction();
}

gfxLandMarkBuildings::gfxLandMarkBuildings(uint32_t maxTypes, uint32_t maxLod0)
{
    // Stays in force to the end of the constructor. The streaming manager remembers the pools
    // current at its creation and uses them for later records and slots.
    LmBuildingsPool pool;
    if (evEventManager* events = evEventManager::GetInstance())
        events->AddListener(evEventType_EntityDying, &LmOnEntityDying);
    m_streaming = new gfxLandMarkStreamingManager(maxTypes, maxLod0);
    // The shaders only while the shader symbols run (a headless set draws nothing).
    if (pmShaderSymbols_GetCount() > 0)
        for (int32_t slot = 0; slot < gfxLandMarkShader_Count; ++slot)
            m_shaders[slot] = pmShader_Load(gfxLandMarkShader_Name(slot));
    m_damagePack.Load(kDamagePack);
    m_lodSettings = gfxLandmarkLODSettings_Find();
    if (m_lodSettings == nullptr)
        crDebug_FatalError("Failed to find landmark LOD settings global/swarms/landmarks/lodsettings");
    gfxLandmarkLists_SetChangedHook(&gfxLandMarkBuildings::OnLandmarkListChanged);
}

gfxLandMarkBuildings::~gfxLandMarkBuildings()
{
    // The listener and the hook go first, so neither can reach the set while it is being taken
    // apart.
    if (evEventManager* events = evEventManager::GetInstance())
        events->RemoveListener(evEventType_EntityDying, &LmOnEntityDying);
    gfxLandmarkLists_SetChangedHook(nullptr);
    for (gfxLandMarkBuilding* building : m_buildings)
    {
        // Taken out of the table before the delete, or a lookup by entity would return a dead
        // building.
        gfxLandMarks_Unregister(int32_t(building->id), building);
        delete building;
    }
    m_buildings.clear();
    m_visible.clear();
    m_reflected.clear();
    m_lod0Disabled.clear();
    m_fade.clear();
    m_screenSize.clear();
    m_drawFlags.clear();
    m_damagePack.Release();
    m_amiensPack.Release();
    m_amiensRequested = false;
    // The records go after the buildings, whose poses refer to skeletons and animations inside the
    // record's slot buffers.
    delete m_streaming;
    m_streaming = nullptr;
    for (pmShader*& shader : m_shaders)
    {
        if (shader != nullptr)
            pmShader_Destroy(shader);
        shader = nullptr;
    }
}

void gfxLandMarkBuildings::SetLandmarksDetail(int32_t detail) { g_landmarksDetail = detail; }

void gfxLandMarkBuildings::SetMainViewSource(bool (*source)(gfxLandMarkView* view)) { g_mainView = source; }

int32_t gfxLandMarkBuildings::GetLandmarksDetail() { return g_landmarksDetail; }

// An id already present returns its building unchanged, and the name and placement passed are
// ignored. A type without a low chunk returns null before any array has grown. Missing lists in
// the database are fatal.
gfxLandMarkBuilding* gfxLandMarkBuildings::AddLandmark(const char* name, const maVector3D& position,
                                                       const maQuaternion& orientation, uint32_t id)
{
    const int32_t existing = FindLandmarkIndex(id);
    if (existing >= 0)
        return m_buildings[size_t(existing)];
    LmBuildingsPool pool;
    const gfxLandmarkLod0DisableList* disableList = gfxLandmarkLod0DisableList_Find();
    if (disableList == nullptr)
        crDebug_FatalError("Unable to find /global/swarms/landmarks/landmarkLod0DisableList in database");
    const bool lod0Disabled = g_landmarksDetail != 0 ? disableList->IsLod0Disabled(name) : true;
    gfxStreamedLandmark* record = m_streaming->GetOrCreate(name, lod0Disabled);
    if (record == nullptr)
        return nullptr;
    const gfxLandmarkReflectionList* reflectionList = gfxLandmarkReflectionList_Find();
    if (reflectionList == nullptr)
        crDebug_FatalError("Unable to find /global/swarms/landmarks/landmarkReflectionList in database");

    auto* building = new gfxLandMarkBuilding();
    maMatrix4x4_FromQuaternionAndPosition(&building->worldMatrix, orientation, position);
    building->id = id;
    // Taken before the push, so it equals the position the building is about to get. The arrays
    // filled below must grow together with m_buildings, as one index serves them all.
    building->index = int32_t(m_buildings.size());
    building->record = record;
    building->owner = this;
    std::snprintf(building->name, sizeof(building->name), "%s", name);
    if (!m_amiensRequested && IsAmiens(building->name))
    {
        // Set before the load, so the pack is loaded once for the first matching building and not
        // again for the next.
        m_amiensRequested = true;
        m_amiensPack.Load(kAmiensPack);
    }
    m_buildings.push_back(building);
    m_fade.push_back(1.0f);
    m_screenSize.push_back(-1.0f);
    m_visible.push_back(0);
    m_reflected.push_back(reflectionList->IsReflectionEnabled(record->GetName()) ? 1 : 0);
    m_lod0Disabled.push_back(lod0Disabled ? 1 : 0);
    m_drawFlags.push_back(0);
    gfxLandMarks_Register(int32_t(id), building);
    return building;
}

int32_t gfxLandMarkBuildings::FindLandmarkIndex(uint32_t id) const
{
    for (size_t i = 0; i < m_buildings.size(); ++i)
        if (m_buildings[i]->id == id)
            return int32_t(i);
    return -1;
}

// Returns the first building hit in the order they were added, which need not be the nearest one
// along the segment. -1 means no hit.
int32_t gfxLandMarkBuildings::FindLandmarkHitBySegment(const maVector3D& start, const maVector3D& end) const
{
    for (size_t i = 0; i < m_buildings.size(); ++i)
        if (m_buildings[i]->IsHitBySegment(start, end))
            return int32_t(i);
    return -1;
}

// Call it after the level's landmarks have been added: the slots are sized by the largest high
// chunk seen so far and are not enlarged later.
void gfxLandMarkBuildings::AllocateHighLodBuffers() { m_streaming->AllocateHighBuffers(); }

// Looks at the building's state, not at the read, and that state leaves 1 inside Update. A caller
// that waits on this must keep updating.
bool gfxLandMarkBuildings::AreLandmarksLoaded() const
{
    for (const gfxLandMarkBuilding* building : m_buildings)
        if (building->lowLoadState == 1 && building->record != nullptr && building->record->lowRequest != 0)
            return false;
    return true;
}

void gfxLandMarkBuildings::ResetAllDamage()
{
    for (gfxLandMarkBuilding* building : m_buildings)
        building->ResetDamage();
}

// Stores the new flags; the near models follow at the next Update, where SelectLod0 reads them.
void gfxLandMarkBuildings::ApplyLandmarkLists()
{
    const gfxLandmarkReflectionList* reflectionList = gfxLandmarkReflectionList_Find();
    if (reflectionList == nullptr)
        crDebug_FatalError("Unable to find /global/swarms/landmarks/landmarkReflectionList in database");
    const gfxLandmarkLod0DisableList* disableList = gfxLandmarkLod0DisableList_Find();
    if (disableList == nullptr)
        crDebug_FatalError("Unable to find /global/swarms/landmarks/landmarkLod0DisableList in database");
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        m_reflected[i] = reflectionList->IsReflectionEnabled(m_buildings[i]->name) ? 1 : 0;
        m_lod0Disabled[i] = disableList->IsLod0Disabled(m_buildings[i]->name) ? 1 : 0;
    }
}

void gfxLandMarkBuildings::SetAreaLightsEnabled(bool enabled)
{
    static const char* const kNames[8] = {
        "g_pmAreaLight1Color", "g_pmAreaLight1Params", "g_pmAreaLight1ViewSpacePosition", "g_pmAreaLight1Specular",
        "g_pmAreaLight2Color", "g_pmAreaLight2Params", "g_pmAreaLight2ViewSpacePosition", "g_pmAreaLight2Specular"};
    m_areaLights = enabled;
    // Symbols only while the shader symbols run (a headless set has none).
    const bool symbols = enabled && pmShaderSymbols_GetCount() > 0;
    for (int32_t i = 0; i < 8; ++i)
    {
        // An id of -1 marks a symbol as absent. Those found are zeroed right away, so that the
        // shaders start from black lights and not from old values.
        m_areaLightSymbols[i] = symbols ? pmShaderSymbols_GetId(kNames[i]) : -1;
        if (m_areaLightSymbols[i] >= 0)
            pmShaderSymbolId_SetVector4D(m_areaLightSymbols[i], 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// With area lights off, the one-light and two-light entries are handed out as null although the
// shaders stay loaded and owned here.
void gfxLandMarkBuildings::GetLodShaders(pmShader* out[gfxLandMarkShader_Count]) const
{
    for (int32_t slot = 0; slot < gfxLandMarkShader_Count; ++slot)
        out[slot] = m_shaders[slot];
    if (!m_areaLights)
        out[gfxLandMarkShader_OneLight] = out[gfxLandMarkShader_TwoLights] = nullptr;
}

void gfxLandMarkBuildings::ClearAreaLights()
{
    if (!m_areaLights)
        return;
    for (gfxLandMarkBuilding* building : m_buildings)
    {
        building->areaLightCount = 0;
        std::fill(std::begin(building->areaLights[0].colour), std::end(building->areaLights[0].colour), 0.0f);
    }
}

// Lights are gathered between two calls of ClearAreaLights. A building keeps at most two, those
// with the smallest keys, and the order of the calls affects the slot a light lands in.
void gfxLandMarkBuildings::AddAreaLight(const maVector3D& position, float innerRadius, float outerRadius,
                                        float intensity, const float colour[4])
{
    if (!m_areaLights)
        return;
    for (gfxLandMarkBuilding* building : m_buildings)
    {
        // The light's sphere must overlap the building's: radii of 20 and 30 admit centres less
        // than 50 apart. Touching spheres do not count.
        const float reach = building->boundsRadius + outerRadius;
        const float between = maVector3D::Distance(building->boundsCentre, position);
        if (!(reach * reach > between * between))
            continue;
        gfxLandMarkAreaLight light;
        light.position = position;
        std::copy(colour, colour + 4, light.colour);
        light.innerRadius = innerRadius;
        light.outerRadius = outerRadius;
        // Tells how far the building's origin lies outside the light's outer radius: at a distance
        // of 60 with a radius of 50 the key is 10, and inside the radius it is negative. Smaller
        // means more important.
        light.key = maVector3D::Distance(position, maMatrix4x4_GetAxis(building->worldMatrix, 3)) - outerRadius;
        light.intensity = intensity;
        gfxLandMarkAreaLight* slots = building->areaLights;
        // When both slots are taken the one with the larger key is challenged: with keys 5 and 12
        // a new light of 8 replaces the 12, while one of 15 is dropped.
        if (building->areaLightCount < 2)
            slots[building->areaLightCount++] = light;
        else if (slots[0].key > slots[1].key)
        {
            if (slots[0].key > light.key)
                slots[0] = light;
        }
        else if (slots[1].key > light.key)
        {
            slots[1] = light;
        }
    }
}

void gfxLandMarkBuildings::OnLandmarkListChanged()
{
    if (gfxLandMarkBuildings* buildings = GetInstance())
        buildings->ApplyLandmarkLists();
}

void gfxLandMarkBuildings::Update(float dt)
{
    gfxLandMarkView view;
    if (g_mainView == nullptr || !g_mainView(&view))
        view = gfxLandMarkView();
    Update(dt, view);
}

// The order of the steps matters. Reads are finished first so that bounds and models are current,
// visibility comes before the choice of LODs, and SelectLod1 works on what SelectLod0 left at
// LOD2. The streaming calls come last, when the choice is final.
void gfxLandMarkBuildings::Update(float dt, const gfxLandMarkView& view)
{
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        gfxLandMarkBuilding* building = m_buildings[i];
        if (building->lowLoadState == 1)
            building->FinishLowLodLoad();
        else if (building->lowLoadState == 3 && building->animating)
            building->UpdateDestruction(dt);
        if (building->highState == gfxLandMarkBuilding::HighReleasePending)
        {
            gfxStreamedLandmark* record = building->record;
            // The read has to end before the slot can be given back. Should the record refuse, the
            // state stays as it is and the next update tries again.
            if (record != nullptr && record->HasHighRequest() && record->GetHighRequestStatus() != 0 &&
                record->ReleaseHigh())
                building->highState = gfxLandMarkBuilding::HighNone;
        }
        else if (building->highState == gfxLandMarkBuilding::HighRequested)
        {
            building->FinishHighLodLoad();
        }
        // The choice starts afresh on each update: LOD2 is the level of a building nobody
        // promotes, and a size of -1 means not yet computed.
        building->lodState = 2;
        m_screenSize[i] = -1.0f;
    }
    m_lod1Count = 0;
    UpdateVisibility(view);
    SelectLod0(view, m_lodSettings->MaxLod0Drawn);
    SelectLod1(view);
    // Every release before any request, so that slots freed this frame are taken this frame.
    for (gfxLandMarkBuilding* building : m_buildings)
        if (building->lodState != 0)
            building->ReleaseHighLod();
    for (gfxLandMarkBuilding* building : m_buildings)
        if (building->lodState == 0)
            building->RequestHighLod();
}

// Measured to the building's origin, the translation of its matrix, and not to the centre of its
// bounds.
float gfxLandMarkBuildings::DistanceSquared(int32_t i, const gfxLandMarkView& view) const
{
    const float distance =
        maVector3D::Distance(maMatrix4x4_GetAxis(m_buildings[size_t(i)]->worldMatrix, 3), view.position);
    return distance * distance;
}

// The share of the view's height that the building's radius fills, computed once per update:
// radius 50 at distance 50 gives atan(1) = 0.785, and a vertical field of view of 1.571 makes that
// 0.5.
float gfxLandMarkBuildings::ScreenSize(int32_t i, const gfxLandMarkView& view)
{
    float& size = m_screenSize[size_t(i)];
    if (size < 0.0f)
        size = std::atan(m_buildings[size_t(i)]->boundsRadius / std::sqrt(DistanceSquared(i, view))) /
               view.verticalFov;
    return size;
}

// Tests the bounding sphere against six planes and stops at the first that excludes it. A centre
// 15 behind a plane is still visible with radius 20 and hidden with radius 10. A view without
// planes shows everything.
void gfxLandMarkBuildings::UpdateVisibility(const gfxLandMarkView& view)
{
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        bool visible = true;
        if (view.planes != nullptr)
            for (int32_t p = 0; p < 6 && visible; ++p)
                visible = maPlane_DistanceToPoint(m_buildings[i]->boundsCentre, view.planes[p]) +
                              m_buildings[i]->boundsRadius >=
                          0.0f;
        m_visible[i] = visible ? 1 : 0;
    }
}

// Grants near models in building order until maxLod0 is reached, then lets a later building push
// out an earlier holder. With a limit of 2 and sizes 0.2, 0.5 and 0.3, the third takes over from
// the first, which drops to LOD1. A swap leaves the number granted unchanged.
void gfxLandMarkBuildings::SelectLod0(const gfxLandMarkView& view, uint32_t maxLod0)
{
    const float lod0Distance = m_lodSettings->Lod0MaxDistance;
    uint32_t granted = 0;
    const int32_t count = GetLandmarkCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (!m_visible[size_t(i)])
            continue;
        gfxLandMarkBuilding* building = m_buildings[size_t(i)];
        const float size = ScreenSize(i, view);
        // A collapsing building is exempt from the distance limit, because its animation exists
        // only in the near model.
        if (!building->animating && !(lod0Distance * lod0Distance > DistanceSquared(i, view)))
            continue;
        if (granted < maxLod0)
        {
            building->lodState = 0;
            ++granted;
            continue;
        }
        int32_t kicked = -1;
        // Takes the first holder that qualifies, not the smallest one. Animating holders cannot be
        // pushed out; an animating newcomer displaces any other, whatever its size.
        for (int32_t k = 0; k < i && kicked < 0; ++k)
        {
            gfxLandMarkBuilding* holder = m_buildings[size_t(k)];
            if (holder->lodState == 0 && !holder->animating && (building->animating || ScreenSize(k, view) < size))
                kicked = k;
        }
        if (kicked >= 0)
        {
            m_buildings[size_t(kicked)]->lodState = 1;
            building->lodState = 0;
            ++m_lod1Count;
            continue;
        }
        // Reached when no holder gave way. For an animating building that means the slots are held
        // by others that animate too, or that there are none, so the holders are listed in the
        // log.
        if (building->animating)
        {
            crLog_Error("Failed to kick enough LOD0 landmarks to load animated landmark %s", building->name);
            for (const gfxLandMarkBuilding* holder : m_buildings)
                if (holder->lodState == 0)
                    crLog_Info("Landmark %s is holding LOD 0 slot", holder->name);
        }
        building->lodState = 1;
        ++m_lod1Count;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        gfxLandMarkBuilding* building = m_buildings[size_t(i)];
        // Runs after the grants, so a slot given to a disabled building is not offered again in
        // this update. A visible one still at LOD2 is moved to LOD1 as well, whatever its
        // distance.
        if (m_visible[size_t(i)] && (m_lod0Disabled[size_t(i)] || g_landmarksDetail == 0) && building->lodState != 1)
        {
            ScreenSize(i, view);
            building->lodState = 1;
            ++m_lod1Count;
        }
    }
}

void gfxLandMarkBuildings::SelectLod1(const gfxLandMarkView& view)
{
    const float lod1Distance = m_lodSettings->Lod1MaxDistance;
    for (int32_t i = 0; i < GetLandmarkCount(); ++i)
    {
        gfxLandMarkBuilding* building = m_buildings[size_t(i)];
        if (m_visible[size_t(i)] && building->lodState == 2 && lod1Distance * lod1Distance > DistanceSquared(i, view))
        {
            // Called for its side effect: DropExcessLod1 reads the stored sizes, and a leftover -1
            // would make this building look the smallest and be dropped first.
            ScreenSize(i, view);
            building->lodState = 1;
            ++m_lod1Count;
        }
    }
    if (m_lod1Count > m_lodSettings->MaxLod1Drawn)
        DropExcessLod1();
}

// Must be called with more LOD1 buildings than allowed, as the unsigned difference would otherwise
// wrap. With 6 counted and 4 allowed, two passes each send the smallest on screen to LOD2; of
// equal sizes the one added earlier goes first.
void gfxLandMarkBuildings::DropExcessLod1()
{
    if (m_buildings.empty())
        return;
    const uint32_t excess = m_lod1Count - m_lodSettings->MaxLod1Drawn;
    for (uint32_t n = 0; n < excess; ++n)
    {
        int32_t smallest = -1;
        float smallestSize = 1000.0f;
        for (size_t i = 0; i < m_buildings.size(); ++i)
            if (m_buildings[i]->lodState == 1 && m_screenSize[i] < smallestSize)
            {
                smallest = int32_t(i);
                smallestSize = m_screenSize[i];
            }
        // Nothing left to drop, so the remaining passes would find nothing either.
        if (smallest < 0)
            break;
        m_buildings[size_t(smallest)]->lodState = 2;
        --m_lod1Count;
    }
}

gfxLandMarkBuilding* gfxLandMarks_FindByEntity(int32_t entityId)
{
    const auto found = LandMarks().find(entityId);
    return found != LandMarks().end() ? found->second : nullptr;
}

// A second registration under the same id replaces the first; the earlier building is neither
// deleted nor told.
void gfxLandMarks_Register(int32_t entityId, gfxLandMarkBuilding* landmark)
{
    LandMarks()[entityId] = landmark;
}

// Removes the entry only if it still leads to this building, so a building that was replaced under
// its id cannot take out its successor.
void gfxLandMarks_Unregister(int32_t entityId, const gfxLandMarkBuilding* landmark)
{
    const auto found = LandMarks().find(entityId);
    if (found != LandMarks().end() && found->second == landmark)
        LandMarks().erase(found);
}

// Forgets the entries without deleting the buildings, which stay with their owner.
void gfxLandMarks_Clear()
{
    LandMarks().clear();
}

// The result is a copy in ascending order of entity id, so the table may change while the caller
// walks it.
std::vector<gfxLandMarkBuilding*> gfxLandMarks_GetAll()
{
    std::vector<gfxLandMarkBuilding*> all;
    for (const auto& entry : LandMarks())
        if (entry.second != nullptr)
            all.push_back(entry.second);
    return all;
}

// Resets just the counts; the old lights stay in the arrays but lie beyond the count and are
// overwritten as new ones come in.
void gfxLandMarks_ClearFireLights()
{
    for (const auto& entry : LandMarks())
        if (entry.second != nullptr)
            entry.second->fireLightCount = 0;
}

// Offers the light to each registered building whose bounds it reaches, and returns how many took
// it. The larger of its two sizes serves as the reach.
int32_t gfxLandMarks_AddFireLight(const gfxBuildingFireLight& light)
{
    const float reach = std::max(light.size, light.secondSize);
    // Written as a negated comparison so that a reach that is not a number is turned away along
    // with a negative one.
    if (!(reach >= 0.0f))
        return 0;
    int32_t kept = 0;
    for (const auto& entry : LandMarks())
    {
        gfxLandMarkBuilding* landmark = entry.second;
        if (landmark == nullptr)
            continue;
        const float distance = maVector3D::Distance(light.position, landmark->boundsCentre);
        if (!(distance <= reach + landmark->boundsRadius))
            continue;
        // Insert by distance from the centre; the farthest of three drops out.
        const int32_t count = std::clamp(landmark->fireLightCount, 0, gfxLandMarkBuilding::kMaxFireLights);
        // Finds the place from the far end. With lights at 10, 20 and 30 and a new one at 15, it
        // moves from 3 to 1; the 20 shifts up, the 30 falls out and the count stays 3. At equal
        // distance the earlier light stays ahead.
        int32_t at = count;
        while (at > 0 && maVector3D::Distance(landmark->fireLights[at - 1].position, landmark->boundsCentre) > distance)
            --at;
        if (at >= gfxLandMarkBuilding::kMaxFireLights)
            continue;
        // Shifts from the end downwards, so each light is copied before its place is overwritten;
        // starting at the last valid place keeps a full array within bounds.
        for (int32_t i = std::min(count, gfxLandMarkBuilding::kMaxFireLights - 1); i > at; --i)
            landmark->fireLights[i] = landmark->fireLights[i - 1];
        landmark->fireLights[at] = light;
        landmark->fireLightCount = std::min(count + 1, gfxLandMarkBuilding::kMaxFireLights);
        ++kept;
    }
    return kept;
}
