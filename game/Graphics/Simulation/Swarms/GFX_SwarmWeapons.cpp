/*
 * Keeps one list of weapon types and a fixed table of model slots shared by file path, all inside
 * a single function-local state. Creating a weapon acquires its slots and starts the reads; a
 * streaming step, called until it returns false, then builds the render states from the finished
 * models. Each frame resets the instance cursors, adds instances and collects the ones in view.
 * Shutdown deletes the weapons before it clears the tables, because their destructors still hand
 * slots back through them.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"

#include <algorithm>
#include <map>
#include <strings.h>

#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// The weapons list owns the objects, and byId holds the same pointers for lookup. A slot index
// lies on the free stack or is a value in byPath, not both at once.
struct gfxSwarmWeaponsState
{
    std::vector<gfxSwarmWeapon*> weapons;
    // A multimap, because weapons with the same id but different names are separate entries.
    std::multimap<int32_t, gfxSwarmWeapon*> byId;
    gfxSwarmWeaponModelSlot slots[gfxSwarmWeapons_MaxModels];
    std::vector<int32_t> freeSlots;  // a stack of slot indices
    std::map<std::string, int32_t> byPath;
    bool started = false;
};

// A function-local static is built on first use, so code running during static initialisation can
// already call in.
gfxSwarmWeaponsState& State()
{
    static gfxSwarmWeaponsState state;
    return state;
}

void RefillSlots()
{
    gfxSwarmWeaponsState& state = State();
    state.freeSlots.clear();
    // Pushed from the highest index down, so the back of the stack is 0 and slots are handed out
    // as 0, 1, 2 and so on.
    for (int32_t i = gfxSwarmWeapons_MaxModels - 1; i >= 0; --i)
        state.freeSlots.push_back(i);
}

// Returns the path's slot with one more reference, filling a free slot on the first request. A
// model that could not be started still takes a slot with a null model, so later requests for that
// path share it without another lookup or message.
gfxSwarmWeaponModelSlot* AcquireSlot(const std::string& modelName, const char* weaponName)
{
    gfxSwarmWeaponsState& state = State();
    // Both are empty only while no slot is in use, as before startup or after shutdown, so
    // refilling here cannot hand out a slot twice.
    if (state.freeSlots.empty() && state.byPath.empty())
        RefillSlots();
    // Weapon names are cut to 31 characters, so the longest path is 12 + 31 + 16 = 59 characters
    // and fits.
    char path[128];
    crCStr_Format(path, sizeof(path), "projectiles/%s.model.w32.chunk", modelName.c_str());
    auto found = state.byPath.find(path);
    if (found == state.byPath.end())
    {
        if (state.freeSlots.empty())
        {
            crLog_Fatal("out of weapon models, increase MAX_WEAPON_MODELS");
            return nullptr;
        }
        const int32_t index = state.freeSlots.back();
        state.freeSlots.pop_back();
        gfxSwarmWeaponModelSlot& slot = state.slots[index];
        slot = gfxSwarmWeaponModelSlot();
        slot.path = path;
        const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path);
        // The model stays null both for a size of 0 and when the model loader is not running; the
        // one message covers both.
        if (sizes.first != 0 && pmAsyncModel_IsStarted())
        {
            slot.memory = mem_AllocateAligned(sizes.first, 16);
            slot.model = pmAsyncModel_Load(path, slot.memory, sizes.first);
        }
        else
            crLog_Info("Could not find projectile model <%s> for weapon <%s>\n", path, weaponName);
        found = state.byPath.emplace(path, index).first;
    }
    gfxSwarmWeaponModelSlot& slot = state.slots[found->second];
    ++slot.references;
    return &slot;
}

// Drops one reference. The last one destroys the model before freeing the memory it was loaded
// into, then puts the index back on the stack.
void ReleaseSlot(gfxSwarmWeaponModelSlot* slot)
{
    if (slot == nullptr || --slot->references > 0)
        return;
    gfxSwarmWeaponsState& state = State();
    if (slot->model != nullptr)
        pmAsyncModel_Destroy(slot->model);
    if (slot->memory != nullptr)
        mem_Free(slot->memory);
    // The slot does not know its own index; it is found through the path, so the path must stay
    // intact until here.
    const auto found = state.byPath.find(slot->path);
    if (found != state.byPath.end())
    {
        state.freeSlots.push_back(found->second);
        state.byPath.erase(found);
    }
    *slot = gfxSwarmWeaponModelSlot();
}

// True while the slot's model is still being read.
bool StreamSlot(const gfxSwarmWeaponModelSlot* slot, const std::string& name)
{
    // A missing model and a read error both count as finished, so a bad file cannot keep the
    // streaming step waiting for ever.
    if (slot == nullptr || slot->model == nullptr)
        return false;
    if (pmAsyncModel_HasError(slot->model))
    {
        crLog_Error("IO Error streaming weapon model %s\n", name.c_str());
        return false;
    }
    return !pmAsyncModel_IsFinished(slot->model);
}

// Once the slot's model has loaded: a clone of its render states with the shader on every node.
void MakeRenderStates(const gfxSwarmWeaponModelSlot* slot, pmShader* shader, pmModelStream** states)
{
    // The first test makes repeated calls harmless: once the clone exists, nothing is built again.
    if (*states != nullptr || shader == nullptr || slot == nullptr || slot->model == nullptr ||
        pmAsyncModel_HasError(slot->model) || !pmAsyncModel_IsFinished(slot->model))
        return;
    const pmModel* model = pmAsyncModel_GetModel(slot->model);
    const pmModelStream* source = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates) : nullptr;
    const pmModelStream* names = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames) : nullptr;
    // The slot's model may be shared with other weapons, so the shader goes on this weapon's own
    // clone and not on the model's stream.
    if (source == nullptr || (*states = pmModelStream_Clone(source)) == nullptr)
        return;
    const uint32_t nodes = names != nullptr ? pmModelStream_GetNodexCount(names) : pmModelStream_GetNodexCount(source);
    for (uint32_t node = 0; node < nodes; ++node)
        pmModelRenderStateStream_SetShader(*states, uint16_t(node), shader);
}

void DestroyRenderStates(pmModelStream** states)
{
    if (*states != nullptr)
        pmModelStream_Destroy(*states);
    *states = nullptr;
}
}  // namespace

// The instance array gets its full size here and does not grow later, so pointers from AddInstance
// stay valid as long as the weapon lives.
gfxSwarmWeapon::gfxSwarmWeapon(int32_t weaponId, const char* name, const char* attachedName, uint32_t instanceCount)
    : m_weaponId(weaponId),
      m_name(std::string(name != nullptr ? name : "").substr(0, 31)),
      m_attachedName(std::string(attachedName != nullptr ? attachedName : "").substr(0, 31)),
      m_instances(instanceCount)
{
    for (gfxSwarmWeaponInstance& instance : m_instances)
        instance.weapon = this;
    // If both names are equal, the two pointers share one slot that is counted twice, which
    // matches the two releases in the destructor.
    m_model = AcquireSlot(m_name, m_name.c_str());
    if (!m_attachedName.empty())
        m_attachedModel = AcquireSlot(m_attachedName, m_name.c_str());
    m_shader = pmShader_Load("DiffuseNormalSpecularPlane");
}

// The shader goes last, after the render state clones it was set on.
gfxSwarmWeapon::~gfxSwarmWeapon()
{
    DestroyRenderStates(&m_renderStates);
    DestroyRenderStates(&m_attachedRenderStates);
    ReleaseSlot(m_model);
    ReleaseSlot(m_attachedModel);
    if (m_shader != nullptr)
        pmShader_Destroy(m_shader);
}

gfxSwarmWeaponInstance* gfxSwarmWeapon::AddInstance(const maMatrix4x4& transform, int32_t tag, uint8_t attached)
{
    if (m_cursor >= m_instances.size())
        return nullptr;
    gfxSwarmWeaponInstance& instance = m_instances[m_cursor++];
    instance.transform = transform;
    instance.tag = tag;
    instance.attached = attached;
    return &instance;
}

// Works on the attached model first; the free model is not looked at until the attached one has
// finished, failed or turned out to be absent.
bool gfxSwarmWeapon::UpdateStreaming()
{
    if (StreamSlot(m_attachedModel, m_attachedName))
        return true;
    MakeRenderStates(m_attachedModel, m_shader, &m_attachedRenderStates);
    if (StreamSlot(m_model, m_name))
        return true;
    MakeRenderStates(m_model, m_shader, &m_renderStates);
    return false;
}

pmModel* gfxSwarmWeapon::GetLoadedModel(bool attached) const
{
    const gfxSwarmWeaponModelSlot* slot = attached ? m_attachedModel : m_model;
    if (slot == nullptr || slot->model == nullptr || pmAsyncModel_HasError(slot->model) ||
        !pmAsyncModel_IsFinished(slot->model))
        return nullptr;
    return pmAsyncModel_GetModel(slot->model);
}

bool gfxSwarmWeapon::IsInView(const gfxSwarmWeaponInstance& instance, const maFrustum& volume, float drawDistance) const
{
    maMatrix4x4 placed = instance.transform;
    // Only the 3x3 part is scaled: the instance keeps its position, while the offset of the bounds
    // centre grows with the scale.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            placed.m[row][column] *= instance.scale;
    maVector3D centre;
    maMatrix4x4_TransformPoint(&centre, placed, boundsCentre);
    if (!maFrustum_IntersectsSphere(volume, maBoundingSphere{centre, boundsRadius}))
        return false;
    // The depth is measured along the near plane's normal, not from the eye.
    return maPlane_DistanceToPoint(centre, volume.planes[maFrustumPlane_Near]) < drawDistance;
}

// The pointers lead into the instance array, and after a reset AddInstance overwrites it from
// index 0, so use them within the frame.
std::vector<const gfxSwarmWeaponInstance*> gfxSwarmWeapon::CollectDrawn(const maFrustum& volume,
                                                                        float drawDistance) const
{
    std::vector<const gfxSwarmWeaponInstance*> drawn;
    for (uint32_t i = 0; i < m_cursor; ++i)
        if (m_instances[i].attached == 0 && IsInView(m_instances[i], volume, drawDistance))
            drawn.push_back(&m_instances[i]);
    return drawn;
}

void gfxSwarmWeapons_Startup(uint32_t reserve)
{
    gfxSwarmWeaponsState& state = State();
    state.weapons.reserve(reserve);
    RefillSlots();
    state.byPath.clear();
    state.byId.clear();
    state.started = true;
}

void gfxSwarmWeapons_Shutdown()
{
    gfxSwarmWeaponsState& state = State();
    // Each destructor releases its slots through byPath and the free stack, so the weapons must go
    // before those are emptied.
    for (gfxSwarmWeapon* weapon : state.weapons)
        delete weapon;
    // The storage goes back too: the state outlives the level's pool it was taken from.
    std::vector<gfxSwarmWeapon*>().swap(state.weapons);
    std::vector<int32_t>().swap(state.freeSlots);
    state.byId.clear();
    state.byPath.clear();
    for (gfxSwarmWeaponModelSlot& slot : state.slots)
    {
        // The swap gives up the string's storage; assigning an empty slot alone may keep it.
        std::string().swap(slot.path);
        slot = gfxSwarmWeaponModelSlot();
    }
    state.started = false;
}

// For a weapon that already exists, attachedName and instanceCount are ignored; they count only in
// the call that creates it.
gfxSwarmWeapon* gfxSwarmWeapons_GetOrCreate(int32_t weaponId, const char* name, const char* attachedName,
                                            uint32_t instanceCount)
{
    gfxSwarmWeaponsState& state = State();
    for (gfxSwarmWeapon* weapon : state.weapons)
        if (weapon->GetWeaponId() == weaponId && strcasecmp(weapon->GetName(), name != nullptr ? name : "") == 0)
            return weapon;
    gfxSwarmWeapon* weapon = new gfxSwarmWeapon(weaponId, name, attachedName, instanceCount);
    state.weapons.push_back(weapon);
    state.byId.emplace(weaponId, weapon);
    return weapon;
}

// When several weapons share the id, the result is whichever one the multimap finds.
gfxSwarmWeapon* gfxSwarmWeapons_Find(int32_t weaponId)
{
    const auto found = State().byId.find(weaponId);
    return found != State().byId.end() ? found->second : nullptr;
}

// Null has two causes: no weapon of that id, or its instances are all taken for this frame.
gfxSwarmWeaponInstance* gfxSwarmWeapons_AddInstance(int32_t weaponId, const maMatrix4x4& transform, int32_t tag,
                                                    uint8_t attached)
{
    gfxSwarmWeapon* weapon = gfxSwarmWeapons_Find(weaponId);
    return weapon != nullptr ? weapon->AddInstance(transform, tag, attached) : nullptr;
}

void gfxSwarmWeapons_ResetInstances(int32_t weaponId)
{
    // This happens for any argument, even when only one weapon is reset or no id matches.
    gfxAttachedWeapons_BeginFrame();
    for (gfxSwarmWeapon* weapon : State().weapons)
    {
        if (weaponId != -1 && weapon->GetWeaponId() != weaponId)
            continue;
        weapon->ResetInstances();
        if (weaponId != -1)
            return;
    }
}

bool gfxSwarmWeapons_UpdateStreaming()
{
    // Stops at the first weapon still loading, so the render states of later weapons wait for it
    // even if their models are ready.
    for (gfxSwarmWeapon* weapon : State().weapons)
        if (weapon->UpdateStreaming())
            return true;
    return false;
}

gfxSwarmWeapon* gfxSwarmWeapons_GetWeapon(int32_t index)
{
    const std::vector<gfxSwarmWeapon*>& weapons = State().weapons;
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    return index >= 0 && size_t(index) < weapons.size() ? weapons[size_t(index)] : nullptr;
}

// Counts distinct paths, including those whose model could not be started.
int32_t gfxSwarmWeapons_GetUsedModelSlots()
{
    return int32_t(State().byPath.size());
}

int32_t gfxSwarmWeapons_GetWeaponCount()
{
    return int32_t(State().weapons.size());
}
