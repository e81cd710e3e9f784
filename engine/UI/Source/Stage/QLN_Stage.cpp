/*
 * Plays the timeline of a movie or sprite. AdvanceFrame runs the resource's commands up to the
 * next shown frame, and these change the display list, a map from depth to instance id; Update
 * drives this once per tick, then updates the child stages and performs the gathered actions.
 * Instances, transforms and script objects live in the instance manager and are reached by id, so
 * the manager must exist before a stage is used. Jumps in the timeline rebuild the display list by
 * replaying commands and hand earlier state back to matching instances. The same tree of stages is
 * walked to write render commands and to route focus and key events.
 */
#include "UI/Stage/QLN_Stage.h"

#include "UI/Core/QLN_Scope.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_StageOperand.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>

namespace
{
// Shared by the stages as the parent of their clip objects; null until SetMovieClipMethods is
// called.
pdrScriptObject* s_movieClipMethods = nullptr;
int32_t s_tooManyInstances = 0;

qlnInstanceManager& Manager() { return *qlnInstanceManager::GetInstance(); }

// Null for a resource that is neither sprite nor movie. AdvanceFrame then runs no command but
// still counts the frame.
const std::vector<qlnCommand*>* CommandsOf(qlnResource* resource)
{
    if (resource == nullptr)
        return nullptr;
    if (qlnSprite* sprite = resource->AsSprite())
        return &sprite->m_commands;
    if (qlnAnimation* movie = resource->AsAnimation())
        return &movie->m_commands;
    return nullptr;
}

// Cuts the label at LabelLength characters, so labels that differ only after that point share one
// entry. Storing and looking up both go through here and must keep doing so, or long labels would
// not be found.
std::string LabelKey(const char* label)
{
    const char* text = label != nullptr ? label : "";
    return std::string(text, strnlen(text, qlnStage::LabelLength));
}

// The point in the space of the transform (false when its matrix has no inverse).
bool ToLocal(const qlnRenderParameters& t, float& x, float& y)
{
    qlnMatrix inverse;
    if (!t.GetInverseMatrix(inverse))
        return false;
    inverse.TransformPoint(x, y, x, y);
    return true;
}
}  // namespace

// The returned pointer is 8 bytes into the block: a BeginInstance command with its 4-byte depth
// takes 12 bytes and holds {7, 4}, then the depth. With a null payload and a size above 0 the
// payload bytes stay unset for the caller to fill. With size 0 the result only signals success and
// must not be read through.
void* qlnWriteRenderCommand(utlLinearAllocator* allocator, uint32_t type, const void* payload, uint32_t size)
{
    if (allocator == nullptr)
        return nullptr;
    auto* block = static_cast<uint8_t*>(allocator->Allocate(uint32_t(sizeof(qlnRenderCommandHeader)) + size));
    if (block == nullptr)
        return nullptr;
    const qlnRenderCommandHeader header{type, size};
    std::memcpy(block, &header, sizeof(header));
    if (payload != nullptr && size > 0)
        std::memcpy(block + sizeof(header), payload, size);
    return block + sizeof(header);
}

// Hands out no memory: it only counts use against the capacity, while the entries live in the maps
// of the stages. Each successful Take needs one Give when its entry goes, or the shared budget
// shrinks for the other stages.
bool qlnStageNodePool::Take()
{
    if (m_used >= m_capacity)
    {
        crLog_Fatal("Ran out of objects while allocating from an object pool (%s).", m_name);
        return false;
    }
    ++m_used;
    return true;
}

qlnStageNodePool& qlnStageInstanceMappingPool()
{
    static qlnStageNodePool pool("quillane stage instance mapping", 4096);
    return pool;
}

qlnStageNodePool& qlnStageFrameLabelPool()
{
    static qlnStageNodePool pool("quillane frame labels", 1024);
    return pool;
}

qlnStage::qlnStage() = default;

qlnStage::~qlnStage()
{
    // The instance manager goes down with its stages; only the shared nodes are given back.
    for (size_t i = 0; i < m_displayList.size(); ++i)
        qlnStageInstanceMappingPool().Give();
    ClearFrameLabels();
}

// Clip objects set up earlier keep their former parent until InitScriptObject runs on them again.
void qlnStage::SetMovieClipMethods(pdrScriptObject* methods) { s_movieClipMethods = methods; }

void qlnStage::ClearFrameLabels()
{
    for (size_t i = 0; i < m_frameLabels.size(); ++i)
        qlnStageFrameLabelPool().Give();
    m_frameLabels.clear();
}

void qlnStage::ReleaseDisplayList()
{
    // The ids are copied and the map emptied before the first release, so whatever a release sets
    // off finds an empty display list and cannot disturb a loop over it.
    std::vector<uint32_t> ids;
    ids.reserve(m_displayList.size());
    for (const auto& entry : m_displayList)
    {
        ids.push_back(entry.second);
        qlnStageInstanceMappingPool().Give();
    }
    m_displayList.clear();
    for (uint32_t id : ids)
        Manager().ReleaseInstance(id);
}

// Goes further than Rewind: labels, shaders, parent, movie and background are dropped too. The
// instance id stays.
void qlnStage::Reset()
{
    ReleaseDisplayList();
    m_stateFlag = true;
    m_commandIndex = 0;
    m_frameShown = false;
    m_endReached = false;
    m_focusedChild = NoFocus;
    m_backgroundColour = 255;
    m_playing = true;
    m_currentFrame = 0;
    ClearFrameLabels();
    m_shaders.Clear();
    m_parent = nullptr;
    m_linkVerified = false;
    m_movie = nullptr;
}

// A movie answers with its own resource; a sprite has none, so it falls back to the movie stored
// in m_movie, which is null after Reset.
qlnAnimation* qlnStage::GetMovie() const
{
    qlnResource* resource = Manager().GetResource(m_instanceId);
    if (qlnAnimation* movie = resource != nullptr ? resource->AsAnimation() : nullptr)
        return movie;
    return m_movie;
}

uint32_t qlnStage::GetFrameCount() const
{
    qlnResource* resource = Manager().GetResource(m_instanceId);
    if (resource == nullptr)
        return 0;
    if (qlnSprite* sprite = resource->AsSprite())
        return sprite->GetFrameCount();
    if (qlnAnimation* movie = resource->AsAnimation())
        return qlnCountFrames(movie->m_commands);
    return 0;
}

pdrOperand qlnStage::GetScriptObject() const { return Manager().GetScriptObject(m_instanceId); }

// The "shaders" property is given the address of this stage's own collection. An object that
// passes to another stage must therefore go through here again, as PlaceInstance and
// HandSnapshotBack see to.
void qlnStage::InitScriptObject(const pdrOperand& clipObject)
{
    pdrScriptObject* object = clipObject.GetScriptObject();
    if (object == nullptr)
        return;
    object->SetParent(s_movieClipMethods);
    object->SetProperty("shaders", pdrOperand(static_cast<pdrScriptObject*>(&m_shaders)));
    object->SetProperty("_currentframe", pdrOperand(m_currentFrame));
}

void qlnStage::ReinitScriptObjects()
{
    InitScriptObject(GetScriptObject());
    for (const auto& entry : m_displayList)
        if (qlnStage* child = Manager().GetStage(entry.second))
            child->ReinitScriptObjects();
}

// Puts the stage before its first frame: frame 0 means that nothing has run yet. Frame labels are
// kept, so labels already passed can still be found without a search.
void qlnStage::Rewind()
{
    ReleaseDisplayList();
    m_commandIndex = 0;
    m_endReached = false;
    m_currentFrame = 0;
}

// Runs commands from m_commandIndex until one of them leaves m_frameShown or m_endReached set, or
// the list ends. With two placements followed by a show command, the first call runs three
// commands, leaves the index at 3 and turns frame 0 into 1.
void qlnStage::AdvanceFrame(qlnStageOperand& context)
{
    const std::vector<qlnCommand*>* commands = CommandsOf(Manager().GetResource(m_instanceId));
    m_frameShown = false;
    while (!m_endReached)
    {
        if (commands == nullptr || m_commandIndex >= commands->size())
            break;
        (*commands)[m_commandIndex]->Accept(context);
        // Moved on before the frame test, so the next call starts after the command that showed
        // this frame.
        ++m_commandIndex;
        if (m_frameShown)
            break;
    }
    // Counted after the commands, which still see the number of the previous frame, and counted
    // even when no command was left to run. GotoFrame needs the latter for its loop to end.
    ++m_currentFrame;
    if (pdrScriptObject* object = GetScriptObject().GetScriptObject())
        object->SetProperty("_currentframe", pdrOperand(m_currentFrame));
}

// Works on a copy of the ids, since updating a child may change the display list. Children beyond
// MaxChildren in map order are not updated. The context's actions are performed last, when the
// children have been updated.
void qlnStage::UpdateChildren(qlnStageOperand& context)
{
    uint32_t children[MaxChildren];
    uint32_t count = 0;
    for (const auto& entry : m_displayList)
    {
        if (count == MaxChildren)
            break;
        children[count++] = entry.second;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (qlnStage* child = Manager().GetStage(children[i]))
            child->Update();
    context.PerformActions();
}

void qlnStage::Update()
{
    // The extra reference keeps this instance alive while keys, commands and actions run, as these
    // may take it off its parent. The id is held in a local so that the final release needs no
    // member.
    const uint32_t id = m_instanceId;
    Manager().AddRef(id);
    std::vector<int32_t> keys;
    // Swapped out first, so a key queued while these are handled waits for the next update.
    keys.swap(m_pendingKeys);
    for (int32_t key : keys)
        KeyPress(key);
    qlnStageOperand context(this, GetMovie());
    if (m_playing)
    {
        // With a single frame there is nothing to loop over, so its display list stays instead of
        // being rebuilt on each update. A longer timeline rewinds and runs its first frame within
        // the same update.
        if (m_endReached && m_stateFlag && GetFrameCount() > 1)
            Rewind();
        AdvanceFrame(context);
    }
    UpdateChildren(context);
    Manager().ReleaseInstance(id);
}

// Adds a reference to each instance it records, so that a rewind cannot destroy them. The caller
// must pass the result to HandSnapshotBack or release each entry itself. The array needs room for
// MaxChildren entries; with more instances on the list nothing is recorded and the count is 0.
uint32_t qlnStage::TakeSnapshot(Kept* kept)
{
    if (m_displayList.size() > MaxChildren)
    {
        crLog_WarningRepeated(++s_tooManyInstances,
                              "There are too many instances in a single stage for Quillane to maintain state "
                              "information (> %d). Some state may be lost during animation.",
                              int32_t(MaxChildren));
        return 0;
    }
    uint32_t count = 0;
    for (const auto& entry : m_displayList)
        if (qlnResourceKind(Manager().GetResource(entry.second)) != 0)
        {
            Manager().AddRef(entry.second);
            kept[count++] = Kept{entry.first, entry.second};
        }
    return count;
}

// Gives state back to instances that a replay has created anew. If depth 3 held id 12 named "menu"
// and now holds id 20 with the same name and resource, the two swap state, and the reference to 12
// is dropped. An instance that survived, or whose depth is now empty or differs in name or
// resource, only loses the snapshot's reference.
void qlnStage::HandSnapshotBack(const Kept* kept, uint32_t count)
{
    qlnInstanceManager& manager = Manager();
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto found = m_displayList.find(kept[i].m_depth);
        if (found != m_displayList.end() && found->second != kept[i].m_id)
        {
            const uint32_t fresh = found->second;
            const char* freshName = manager.GetName(fresh);
            const char* keptName = manager.GetName(kept[i].m_id);
            if (manager.GetResource(fresh) == manager.GetResource(kept[i].m_id) && freshName != nullptr &&
                keptName != nullptr && std::strcmp(freshName, keptName) == 0)
            {
                manager.SwapInstanceState(fresh, kept[i].m_id);
                if (qlnStage* stage = manager.GetStage(fresh))
                {
                    // After the swap the script objects must be tied to the stage now found under
                    // the fresh id, and the parent's property must name the object that this id
                    // now has.
                    stage->ReinitScriptObjects();
                    if (pdrScriptObject* clip = GetScriptObject().GetScriptObject())
                        clip->SetProperty(freshName, manager.GetScriptObject(fresh));
                }
            }
        }
        manager.ReleaseInstance(kept[i].m_id);
    }
}

// Frames count from 1. Going from 2 to 5 runs frames 3 and 4 in the skipped context, then 5 in one
// whose actions are performed; going from 7 to 5 rewinds and skips 1 to 4 first. Frame 0 only
// rewinds. The current frame, or one past the end, changes nothing but must still release the
// snapshot.
void qlnStage::GotoFrame(uint32_t frame)
{
    Kept kept[MaxChildren];
    const uint32_t count = TakeSnapshot(kept);
    if (frame == 0)
    {
        Rewind();
        HandSnapshotBack(kept, count);
        return;
    }
    if (frame == m_currentFrame || frame > GetFrameCount())
    {
        for (uint32_t i = 0; i < count; ++i)
            Manager().ReleaseInstance(kept[i].m_id);
        return;
    }
    {
        // PerformActions is not called on this context, so actions gathered from the frames passed
        // over are not run by this jump.
        qlnStageOperand skipped(this, GetMovie());
        if (frame < m_currentFrame)
            Rewind();
        while (m_currentFrame + 1 < frame)
            AdvanceFrame(skipped);
    }
    qlnStageOperand context(this, GetMovie());
    AdvanceFrame(context);
    // Must come before the children are updated, so that they go on from their earlier state and
    // not from a fresh start.
    HandSnapshotBack(kept, count);
    UpdateChildren(context);
}

// Returns 0 for an unknown label, which cannot clash with a real one because AddFrameLabel stores
// frames from 1 up.
uint32_t qlnStage::FindFrameLabel(const char* label) const
{
    const auto found = m_frameLabels.find(LabelKey(label));
    return found != m_frameLabels.end() ? found->second : 0;
}

void qlnStage::GotoLabel(const char* label)
{
    if (const uint32_t frame = FindFrameLabel(label))
    {
        GotoFrame(frame);
        return;
    }
    // Labels become known only as their commands run, so an unknown one is searched for by playing
    // on from here. If the timeline ends without it, GotoFrame brings the stage back to this
    // frame.
    const uint32_t remembered = m_currentFrame;
    Kept kept[MaxChildren];
    const uint32_t count = TakeSnapshot(kept);
    const std::vector<qlnCommand*>* commands = CommandsOf(Manager().GetResource(m_instanceId));
    qlnStageOperand context(this, GetMovie());
    bool found = false;
    // A timeline without an End command ends with its last command.
    while (!m_endReached && commands != nullptr && m_commandIndex < commands->size())
    {
        // A new context for each frame, so that only the actions of the frame holding the label
        // are left to perform.
        context = qlnStageOperand(this, GetMovie());
        AdvanceFrame(context);
        if (FindFrameLabel(label) != 0)
        {
            found = true;
            break;
        }
    }
    HandSnapshotBack(kept, count);
    if (found)
    {
        UpdateChildren(context);
        return;
    }
    qlnDebugError("Can't find frame label named '%s'.\n", label != nullptr ? label : "");
    GotoFrame(remembered);
}

// Runs while the frame is still being built, before AdvanceFrame counts it, hence the + 1: a label
// in the first frame is stored as 1. A label met again after a rewind updates its entry and takes
// no further node; when the pool is used up, a new label is not stored.
void qlnStage::AddFrameLabel(const char* label)
{
    std::string key = LabelKey(label);
    const auto found = m_frameLabels.find(key);
    if (found != m_frameLabels.end())
    {
        found->second = m_currentFrame + 1;
        return;
    }
    if (qlnStageFrameLabelPool().Take())
        m_frameLabels.emplace(std::move(key), m_currentFrame + 1);
}

void qlnStage::SetRenderParameters(const qlnRenderParameters& parameters)
{
    Manager().SetTransform(m_instanceId, parameters);
}

void qlnStage::Release() { Manager().ReleaseInstance(m_instanceId); }

// The order written here is the format the reader relies on: frame size, viewport size, stage
// header, then the scene. If the allocator refuses one of the first three, writing stops at that
// point.
void qlnStage::BuildRootScene(utlLinearAllocator* allocator, float viewportWidth, float viewportHeight)
{
    qlnResource* resource = Manager().GetResource(m_instanceId);
    if (qlnResourceKind(resource) != 1)
    {
        crLog_Fatal("Cannot call BuildRootScene on a stage that doesn't reference a qlnAnimation.");
        return;
    }
    if (allocator == nullptr)
        return;
    const qlnAnimation* movie = dynamic_cast<const qlnAnimation*>(resource);
    const float frameSize[2] = {movie != nullptr ? movie->m_width : 0.0f, movie != nullptr ? movie->m_height : 0.0f};
    const float viewport[2] = {viewportWidth, viewportHeight};
    void* first = allocator->Allocate(sizeof(frameSize));
    if (first == nullptr)
        return;
    std::memcpy(first, frameSize, sizeof(frameSize));
    void* second = allocator->Allocate(sizeof(viewport));
    if (second == nullptr)
        return;
    std::memcpy(second, viewport, sizeof(viewport));
    const qlnRenderParameters transform = Manager().GetTransform(m_instanceId);
    qlnStageHeaderCommand header{m_backgroundColour, 0.0f, 0.0f, 0.0f, 0.0f};
    const qlnMatrix corners = transform.ToMatrixWithAspect();
    corners.TransformPoint(0.0f, 0.0f, header.m_x0, header.m_y0);
    corners.TransformPoint(1.0f, 1.0f, header.m_x1, header.m_y1);
    if (qlnWriteRenderCommand(allocator, qlnRenderCommand_StageHeader, &header, sizeof(header)) == nullptr)
        return;
    // An identity transform is left out, and the flag makes the pop match the push.
    const bool pushed = !transform.IsIdentity();
    if (pushed)
        qlnWriteRenderCommand(allocator, qlnRenderCommand_PushTransform, &transform, sizeof(transform));
    BuildInstanceScene(m_instanceId, allocator);
    if (pushed)
        qlnWriteRenderCommand(allocator, qlnRenderCommand_PopTransform, nullptr, 0);
}

uint32_t qlnStage::BuildInstanceScene(uint32_t, utlLinearAllocator* allocator)
{
    qlnInstanceManager& manager = Manager();
    // Taken once, so that the pops at the end equal the pushes even though the children are built
    // in between.
    const uint32_t shaders = m_shaders.GetShaderCount();
    for (uint32_t i = 0; i < shaders; ++i)
    {
        const char* name = m_shaders.GetShaderName(i);
        const pdrOperand value = m_shaders.GetProperty(name);
        const char* text = value.GetString();
        const qlnPushShaderCommand command{name, text != nullptr ? text : ""};
        qlnWriteRenderCommand(allocator, qlnRenderCommand_PushShader, &command, sizeof(command));
    }
    for (const auto& entry : m_displayList)
    {
        const uint32_t id = entry.second;
        const qlnRenderParameters transform = manager.GetTransform(id);
        const bool pushed = !transform.IsIdentity();
        if (pushed)
            qlnWriteRenderCommand(allocator, qlnRenderCommand_PushTransform, &transform, sizeof(transform));
        const uint32_t clipDepth = manager.GetClipDepth(id);
        // A clip layer writes both values, a plain instance just the first 4 bytes: depth 2 with
        // clip depth 5 gives BeginClipLayer {2, 5}, while clip depth 0 gives BeginInstance {2}.
        const uint32_t layer[2] = {entry.first, clipDepth};
        const void* begun = clipDepth != 0
                                ? qlnWriteRenderCommand(allocator, qlnRenderCommand_BeginClipLayer, layer, 8)
                                : qlnWriteRenderCommand(allocator, qlnRenderCommand_BeginInstance, layer, 4);
        // If the begin command was refused, the instance is skipped along with its end command, so
        // no end stands without a begin.
        if (begun != nullptr)
        {
            manager.BuildScene(id, allocator);
            qlnWriteRenderCommand(allocator, qlnRenderCommand_EndInstance, nullptr, 0);
        }
        if (pushed)
            qlnWriteRenderCommand(allocator, qlnRenderCommand_PopTransform, nullptr, 0);
    }
    for (uint32_t i = 0; i < shaders; ++i)
        qlnWriteRenderCommand(allocator, qlnRenderCommand_PopShader, nullptr, 0);
    return shaders;
}

qlnStage* qlnStage::GetTop()
{
    qlnStage* top = this;
    while (top->m_parent != nullptr)
        top = top->m_parent;
    return top;
}

pdrOperand qlnStage::GetRootObject() const
{
    return const_cast<qlnStage*>(this)->GetTop()->GetScriptObject();
}

// Takes over the caller's reference to the instance: it passes to the display list, or is released
// here when no mapping node is left. An occupied depth reuses its node, and the earlier instance
// is released once the entry already names the new one.
void qlnStage::PlaceInstance(uint32_t id, uint32_t depth)
{
    qlnInstanceManager& manager = Manager();
    const auto found = m_displayList.find(depth);
    if (found != m_displayList.end())
    {
        const uint32_t earlier = found->second;
        found->second = id;
        if (earlier != id)
            manager.ReleaseInstance(earlier);
    }
    else if (qlnStageInstanceMappingPool().Take())
        m_displayList.emplace(depth, id);
    else
    {
        manager.ReleaseInstance(id);
        return;
    }
    qlnStage* child = manager.GetStage(id);
    if (child != nullptr)
        child->SetParent(this);
    const pdrOperand clipObject = GetScriptObject();
    pdrScriptObject* clip = clipObject.GetScriptObject();
    const char* name = manager.GetName(id);
    if (name != nullptr && clip != nullptr)
    {
        // When the clip already has an object under this name, the new instance adopts it, so
        // properties that scripts set there survive a replacement. A property that holds no object
        // is left as it is.
        if (clip->HasProperty(name))
        {
            const pdrOperand existing = clip->GetProperty(name);
            if (pdrScriptObject* adopted = existing.GetScriptObject())
            {
                const pdrOperand previous = adopted->GetProperty("instanceId");
                const uint32_t previousId = previous.IsNumeric() ? previous.GetUInt() : qlnInstanceManager::InvalidId;
                // Warns only if the object belonged to another movie that is still on this display
                // list. One just replaced at the same depth has already left the list and gives no
                // warning.
                if (previousId != id && manager.Exists(previousId) &&
                    qlnResourceKind(manager.GetResource(previousId)) == 1)
                    for (const auto& entry : m_displayList)
                        if (entry.second == previousId)
                        {
                            crLog_Warning("Warning replacing quillane instance with same name '%s'.", name);
                            break;
                        }
                if (child != nullptr)
                    child->InitScriptObject(existing);
                manager.SetScriptObject(id, existing);
            }
        }
        else
            clip->DefineProperty(pdrString(name), manager.GetScriptObject(id), true);
    }
    // Read again, because the instance may have adopted another object above.
    const pdrOperand bound = manager.GetScriptObject(id);
    if (pdrScriptObject* object = bound.GetScriptObject())
    {
        object->SetPropertyWeak("_parent", clipObject);
        object->SetPropertyWeak("_root", GetRootObject());
    }
}

uint32_t qlnStage::GetInstanceAtDepth(uint32_t depth) const
{
    const auto found = m_displayList.find(depth);
    return found != m_displayList.end() ? found->second : qlnInstanceManager::InvalidId;
}

// Merges the change into the current transform: a change with only a colour part keeps position,
// scale and rotation. The aspect has no flag and is taken over in each case.
void qlnStage::MoveInstance(uint32_t depth, const qlnRenderParameters& change)
{
    const uint32_t id = GetInstanceAtDepth(depth);
    if (id == qlnInstanceManager::InvalidId)
        return;
    qlnRenderParameters transform = Manager().GetTransform(id);
    if (change.m_hasMatrix)
    {
        transform.m_hasMatrix = true;
        transform.m_translateX = change.m_translateX;
        transform.m_translateY = change.m_translateY;
        transform.m_scaleX = change.m_scaleX;
        transform.m_scaleY = change.m_scaleY;
        transform.m_rotateSkew0 = change.m_rotateSkew0;
        transform.m_rotateSkew1 = change.m_rotateSkew1;
    }
    if (change.m_hasColourTransform)
    {
        transform.m_hasColourTransform = true;
        transform.m_colourMultiply = change.m_colourMultiply;
        transform.m_colourAdd = change.m_colourAdd;
    }
    transform.m_aspect = change.m_aspect;
    Manager().SetTransform(id, transform);
}

void qlnStage::RemoveInstance(uint32_t depth)
{
    const auto found = m_displayList.find(depth);
    if (found == m_displayList.end())
        return;
    // Copied before the erase, which invalidates the iterator. The release comes last, when
    // neither the display list nor the focus refers to the instance.
    const uint32_t id = found->second;
    m_displayList.erase(found);
    qlnStageInstanceMappingPool().Give();
    if (m_focusedChild == int32_t(id))
        m_focusedChild = NoFocus;
    Manager().ReleaseInstance(id);
}

bool qlnStage::KeyPress(int32_t key)
{
    qlnNamedScope scope("qlnStage::KeyPress");
    bool handled = ReceiveEvent(qlnClipEvent_KeyPress, key);
    if (key == int32_t(qlnKeyCode_Enter))
    {
        // The call stands left of ||, so the event is sent even if an earlier one was handled.
        handled = ReceiveEvent(qlnClipEvent_Press, qlnKeyCode_None) || handled;
        handled = ReceiveEvent(qlnClipEvent_Release, qlnKeyCode_None) || handled;
    }
    return handled;
}

// The event goes down the focus chain first and then to this stage's own clip actions, whether or
// not a child handled it. The result is true if either did. Actions are performed before
// returning, not left for the next update.
bool qlnStage::ReceiveEvent(int32_t event, int32_t key)
{
    qlnNamedScope scope("qlnStage::ReceiveEvent");
    bool handled = false;
    if (m_focusedChild != NoFocus)
        if (qlnStage* child = Manager().GetStage(uint32_t(m_focusedChild)))
            handled = child->ReceiveEvent(event, key);
    if (const qlnClipActionList* actions = Manager().GetClipActions(m_instanceId))
    {
        qlnStageOperand context(this, GetMovie());
        if (actions->CheckEvent(context, uint32_t(event), uint32_t(key)))
            handled = true;
        context.PerformActions();
    }
    return handled;
}

// Climbs from the given pair to the top stage, making each stage the focused child of its parent.
// Where the link changes, the former child gets RollOut before the new one gets RollOver; links
// that already fit send nothing. Events sent to a stage also travel down its own focus chain.
void qlnStage::SetFocusChain(qlnStage* parent, qlnStage* child)
{
    while (parent != nullptr && child != nullptr)
    {
        if (parent->m_focusedChild != int32_t(child->m_instanceId))
        {
            if (parent->m_focusedChild != NoFocus)
                if (qlnStage* previous = Manager().GetStage(uint32_t(parent->m_focusedChild)))
                    previous->ReceiveEvent(qlnClipEvent_RollOut, qlnKeyCode_None);
            parent->m_focusedChild = int32_t(child->m_instanceId);
            child->ReceiveEvent(qlnClipEvent_RollOver, qlnKeyCode_None);
        }
        child = parent;
        parent = parent->m_parent;
    }
}

// The target is looked up as a property of this clip's object, and the change of focus is left to
// that object's "setFocus" method.
void qlnStage::SetFocus(const char* target)
{
    pdrScriptObject* clip = GetScriptObject().GetScriptObject();
    const pdrOperand value = clip != nullptr ? clip->GetProperty(target) : pdrOperand();
    if (pdrScriptObject* object = value.GetScriptObject())
    {
        pdrOperand result;
        object->CallMethodDetached(result, "setFocus");
        return;
    }
    qlnDebugWarning("Tried to setFocus to target '%s' which is not a valid target.", target);
}

// Takes the point in the parent's space and brings it into this stage's own; child stages do the
// same in turn. With a plain shift by (10, 20), the point (15, 25) becomes (5, 5). A transform
// without an inverse cannot be hit.
bool qlnStage::FocusAtPoint(float x, float y)
{
    qlnInstanceManager& manager = Manager();
    if (!ToLocal(manager.GetTransform(m_instanceId), x, y))
        return false;
    bool hit = false;
    // Walks the depths backwards, so what is drawn last is tested first, and stops at the first
    // hit.
    for (auto entry = m_displayList.rbegin(); entry != m_displayList.rend() && !hit; ++entry)
    {
        if (qlnStage* child = manager.GetStage(entry->second))
        {
            hit = child->FocusAtPoint(x, y);
            continue;
        }
        // Copies, so that one shape's transform does not alter the point for the instances still
        // to be tested.
        float localX = x;
        float localY = y;
        const qlnResource* resource = manager.GetResource(entry->second);
        if (resource != nullptr && resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::Shape) &&
            ToLocal(manager.GetTransform(entry->second), localX, localY))
            hit = static_cast<const qlnShape*>(resource)->HitTest(localX, localY);
    }
    if (!hit)
        return false;
    // A stage without clip actions reports the hit but takes no focus, leaving it to the nearest
    // enclosing stage that has actions and a parent.
    if (manager.GetClipActions(m_instanceId) != nullptr && m_parent != nullptr)
        SetFocusChain(m_parent, this);
    return true;
}

void qlnStage::LoadMovie(const char* name)
{
    // Depth 0 is cleared before loading, so a load that fails leaves it empty.
    RemoveInstance(0);
    const uint32_t id = Manager().LoadMovie(name);
    if (id != qlnInstanceManager::InvalidId)
        PlaceInstance(id, 0);
}
