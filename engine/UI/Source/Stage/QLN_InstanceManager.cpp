/*
 * Creates, draws and releases instances by id, with the facets of an instance spread over tables
 * that share the id as key. CreateInstance picks a drawing callback from the resource's kind, and
 * BuildScene later comes back through it to a stage, a shape or the dynamic-text command. The id
 * and count arrays run in parallel, and a count of 0 means released even while the id is still in
 * the array. Dropping the last reference takes the id out of the tables. LoadMovie needs a load
 * callback set beforehand, otherwise it gives InvalidId.
 */
#include "UI/Stage/QLN_InstanceManager.h"

#include <algorithm>

#include "UI/Core/QLN_Scope.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "Localisation/CR_StringTable.h"
#include "UI/Resources/QLN_Resource.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>
#include <string>

namespace
{
// The user data of these callbacks must be exactly the pointer CreateInstance stored in the
// build-scene entry, the stage here and the manager in the other two, because a cast from void*
// checks nothing.
void BuildStageScene(void* stage, uint32_t id, utlLinearAllocator* buffer)
{
    static_cast<qlnStage*>(stage)->BuildInstanceScene(id, buffer);
}

void BuildShapeScene(void* manager, uint32_t id, utlLinearAllocator* buffer)
{
    // The resource is looked up at draw time, so one set by ReplaceResource is drawn without
    // touching the entry. The type test is needed because kind 0 also covers null and resources
    // that are no shape.
    const qlnResource* resource = static_cast<qlnInstanceManager*>(manager)->GetResource(id);
    if (resource != nullptr && resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::Shape))
        static_cast<const qlnShape*>(resource)->BuildRenderCommand(buffer);
}

void BuildTextScene(void* manager, uint32_t id, utlLinearAllocator* buffer)
{
    static_cast<qlnInstanceManager*>(manager)->BuildDynamicTextScene(id, buffer);
}

bool HoldsText(const pdrOperand& value)
{
    return value.GetType() == pdrType_String || value.GetType() == pdrType_Constant;
}

// A shown text: one that lives for the frame (script heap, program or string table), or one
// printed from a value that holds no text.
struct ShownText
{
    // Null means the text is in printed; BuildDynamicTextScene tells the two cases apart by this
    // alone.
    const char* stable = nullptr;
    std::string printed;
};

// Text is borrowed by pointer, while other values are printed into the result's own string because
// the local buffer ends with the call.
void TextOf(const pdrOperand& value, ShownText& shown)
{
    if (HoldsText(value))
    {
        shown.stable = value.GetString() != nullptr ? value.GetString() : "";
        return;
    }
    char printed[64];
    value.ToString(printed, sizeof(printed));
    shown.stable = nullptr;
    shown.printed = printed;
}

// The text a dynamic-text instance shows, from its script object's "variable" and "text".
void ChooseShownText(const pdrScriptObject* object, ShownText& shown)
{
    // An instance without a script object shows an empty text.
    shown.stable = "";
    if (object == nullptr)
        return;
    if (!object->HasProperty("variable"))
        return TextOf(object->GetProperty("text"), shown);
    const pdrOperand variable = object->GetProperty("variable");
    if (!HoldsText(variable))
    {
        // A "variable" that holds no text shows the word "undefined" and does not fall back to
        // "text".
        shown.stable = "undefined";
        return;
    }
    const char* key = variable.GetString() != nullptr ? variable.GetString() : "";
    const crStringTableManager* tables = crStringTableManager::GetInstance();
    // The string table wins over a parent variable of the same name. With "variable" = "score" and
    // no table entry, a parent whose score is the string "7" shows 7, while a parent whose score
    // is the number 7 shows "undefined".
    if (const crString* localised = tables != nullptr ? tables->FindString(key) : nullptr)
    {
        shown.stable = localised->c_str();
        return;
    }
    crLog_Warning("The string <%s> was not localised.\n", key);
    const pdrScriptObject* parent = object->GetProperty("_parent").GetScriptObject();
    if (key[0] != '\0' && parent != nullptr && parent->HasProperty(key))
    {
        const pdrOperand value = parent->GetProperty(key);
        if (HoldsText(value))
            return TextOf(value, shown);
        shown.stable = "undefined";
        return;
    }
    // Reached when the key is empty, or when there is no parent or the parent lacks the property.
    TextOf(object->GetProperty("text"), shown);
}
}  // namespace

uint32_t qlnResourceKind(const qlnResource* resource)
{
    if (resource == nullptr)
        return 0;
    const utlRTTI* type = resource->GetType();
    if (type->IsDerivedFrom(&qlnTypeIdentity::Sprite))
        return 1;
    if (type->IsDerivedFrom(&qlnTypeIdentity::DynamicText))
        return 2;
    return 0;
}

// Script objects are sized for stages plus extras because dynamic texts take one as well as
// timelines. The numbers are starting sizes, as the id arrays and the aspect tables can grow past
// them.
qlnInstanceManager::qlnInstanceManager(uint32_t instances, uint32_t stages, uint32_t extraScriptObjects,
                                       memGarbageCollectedPool* heap)
    : m_idCapacity(instances),
      m_buildSceneAspect(instances),
      m_clipActionsAspect(stages),
      m_clipDepthAspect(instances),
      m_scriptObjectAspect(stages + extraScriptObjects),
      m_shapeAspect(instances),
      m_stageAspect(stages),
      m_targetNameAspect(stages + extraScriptObjects),
      m_transformAspect(instances),
      m_heap(heap)
{
    m_ids.reserve(instances);
    m_refCounts.reserve(instances);
    // Must come before the first CreateInstance, since without a heap CreateScriptObject files
    // Null.
    m_scriptObjectAspect.SetScriptHeap(heap);
}

int32_t qlnInstanceManager::FindInstance(uint32_t id) const
{
    // Ids only grow and are appended, so the array stays sorted. A released id keeps its place
    // with a count of 0 until the released outnumber the live.
    // Ids mostly run on from the first without a gap: the id's offset is tried first.
    if (!m_ids.empty())
    {
        // The subtraction is unsigned, so an id below the first wraps to a huge offset and fails
        // the size test. With ids 10, 11, 13, id 11 is found at offset 1, while 13 gives offset 3,
        // out of range, and is left to the binary search.
        const uint32_t guess = id - m_ids.front();
        if (guess < m_ids.size() && m_ids[guess] == id)
            return m_refCounts[guess] != 0 ? int32_t(guess) : -1;
    }
    const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (found == m_ids.end() || *found != id || m_refCounts[size_t(found - m_ids.begin())] == 0)
        return -1;
    return int32_t(found - m_ids.begin());
}

// Compacts both arrays in place; kept never passes i, so no unread entry is overwritten and the
// ids stay sorted. Ids 4, 5, 6 with counts 1, 0, 2 become 4, 6 with counts 1, 2. An index from an
// earlier FindInstance is stale afterwards.
void qlnInstanceManager::DropReleasedIds()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_ids.size(); ++i)
    {
        if (m_refCounts[i] == 0)
            continue;
        m_ids[kept] = m_ids[i];
        m_refCounts[kept] = m_refCounts[i];
        ++kept;
    }
    m_ids.resize(kept);
    m_refCounts.resize(kept);
    m_releasedIds = 0;
}

uint32_t qlnInstanceManager::GetRefCount(uint32_t id) const
{
    const int32_t index = FindInstance(id);
    return index >= 0 ? m_refCounts[size_t(index)] : 0;
}

void qlnInstanceManager::WriteInstanceId(const pdrOperand& object, uint32_t id)
{
    if (pdrScriptObject* target = object.GetScriptObject())
        target->SetProperty("instanceId", pdrOperand(id));
}

// The new instance starts with one reference, which belongs to the caller. The name is kept as a
// pointer and not copied, so its characters must outlive the entry.
uint32_t qlnInstanceManager::CreateInstance(qlnResource* resource, const qlnRenderParameters& transform,
                                            const char* name, uint32_t clipDepth)
{
    const uint32_t id = m_nextId++;
    // Released ids are dropped only when the next push would reallocate, which may spare the
    // growth.
    if (m_ids.size() == m_ids.capacity() && m_releasedIds > 0)
        DropReleasedIds();
    m_ids.push_back(id);
    m_refCounts.push_back(1);
    m_shapeAspect.Insert(id, resource);
    m_transformAspect.Insert(id, transform);
    if (name != nullptr)
        m_targetNameAspect.Insert(id, name);
    // Depth 0 is not stored, because GetClipDepth answers 0 for an absent id anyway.
    if (clipDepth != 0)
        m_clipDepthAspect.Insert(id, clipDepth);
    // Timelines draw their stage, shapes their own command, dynamic texts the text command.
    switch (qlnResourceKind(resource))
    {
    case 1:
    {
        qlnStage* stage = m_stageAspect.AcquireStage(id);
        const pdrOperand object = m_scriptObjectAspect.CreateScriptObject(id);
        WriteInstanceId(object, id);
        if (stage != nullptr)
            stage->InitScriptObject(object);
        // Without a stage the user data is null as well, which sends BuildScene to the plain
        // callback; that is also null, so the instance draws nothing.
        m_buildSceneAspect.Insert(id, qlnBuildSceneEntry{stage, stage != nullptr ? &BuildStageScene : nullptr, nullptr});
        break;
    }
    case 2:
    {
        const pdrOperand object = m_scriptObjectAspect.CreateScriptObject(id);
        WriteInstanceId(object, id);
        static_cast<const qlnShape*>(resource)->PublishProperties(object.GetScriptObject());
        m_buildSceneAspect.Insert(id, qlnBuildSceneEntry{this, &BuildTextScene, nullptr});
        break;
    }
    default:
        m_buildSceneAspect.Insert(id, qlnBuildSceneEntry{this, &BuildShapeScene, nullptr});
        break;
    }
    return id;
}

qlnStage* qlnInstanceManager::CreateStage(qlnResource* resource, const qlnRenderParameters& transform)
{
    const uint32_t id = CreateInstance(resource, transform, nullptr, 0);
    qlnStage* stage = GetStage(id);
    if (stage == nullptr)
    {
        // The instance exists even though no stage came with it, so its only reference is released
        // here to take its entries out again.
        ReleaseInstance(id);
        return nullptr;
    }
    const pdrOperand object = GetScriptObject(id);
    // The clip is its own "_root", so the property refers back to the object that holds it and is
    // set as a weak one.
    if (pdrScriptObject* clip = object.GetScriptObject())
        clip->SetPropertyWeak("_root", object);
    return stage;
}

void qlnInstanceManager::AddRef(uint32_t id)
{
    const int32_t index = FindInstance(id);
    if (index < 0)
        return;
    uint8_t& count = m_refCounts[size_t(index)];
    // The count is 8 bits wide: one more than 255 would wrap to 0 and make a live instance look
    // released.
    if (count == 255)
    {
        crLog_Fatal("Too many references (over 255) on quillane instance %u.", id);
        return;
    }
    ++count;
}

void qlnInstanceManager::ReleaseInstance(uint32_t id)
{
    const int32_t index = FindInstance(id);
    if (index < 0)
        return;
    // From 0 on, Exists is false for the id, although its table entries are still there for the
    // steps below.
    if (--m_refCounts[size_t(index)] != 0)
        return;
    // Compacts once released ids outnumber live ones: of 5 ids, the second release gives 4 > 5,
    // which is false, and the third gives 6 > 5. The index is not used after this, and the tables
    // go by id, so they are not affected.
    if (++m_releasedIds * 2 > m_ids.size())
        DropReleasedIds();
    // The kind is read from the resource, so this has to run before the resource's entry is
    // erased, which is done last.
    if (qlnResourceKind(GetResource(id)) == 1)
        m_stageAspect.ReleaseStage(id);
    m_scriptObjectAspect.Erase(id);
    m_buildSceneAspect.Erase(id);
    m_clipDepthAspect.Erase(id);
    m_clipActionsAspect.Erase(id);
    m_targetNameAspect.Erase(id);
    m_transformAspect.Erase(id);
    m_shapeAspect.Erase(id);
}

void qlnInstanceManager::SetScriptObject(uint32_t id, const pdrOperand& object)
{
    // An id that never got a script object is left alone; returning first also keeps "instanceId"
    // from being written into an object that would not be stored.
    if (m_scriptObjectAspect.Find(id) < 0)
        return;
    WriteInstanceId(object, id);
    m_scriptObjectAspect.Set(id, object);
}

void qlnInstanceManager::SetClipActions(uint32_t id, const qlnClipActionList* actions)
{
    // Insert does not check for duplicates, so an existing entry is overwritten in place. The list
    // is held by pointer only.
    if (const qlnClipActionList** stored = m_clipActionsAspect.Lookup(id))
        *stored = actions;
    else
        m_clipActionsAspect.Insert(id, actions);
}

// The build-scene entry, script object and stage stay as CreateInstance made them, so the callback
// chosen for the first resource's kind goes on serving the new one. A null name removes the old
// name, while the transform is kept unless hasTransform is set.
void qlnInstanceManager::ReplaceResource(uint32_t id, qlnResource* resource, bool hasTransform,
                                         const qlnRenderParameters& transform, const char* name)
{
    if (!Exists(id))
        return;
    m_shapeAspect.Set(id, resource);
    if (hasTransform)
        m_transformAspect.Set(id, transform);
    if (name == nullptr)
        m_targetNameAspect.Erase(id);
    else if (const char** stored = m_targetNameAspect.Lookup(id))
        *stored = name;
    else
        m_targetNameAspect.Insert(id, name);
}

void qlnInstanceManager::SwapInstanceState(uint32_t a, uint32_t b)
{
    m_scriptObjectAspect.Swap(a, b);
    // The entry holds the stage pointer as user data, so it has to move along with the stage.
    // Resource, transform, name, clip depth and clip actions stay with their ids.
    m_buildSceneAspect.Swap(a, b);
    m_stageAspect.SwapStages(a, b);
}

void qlnInstanceManager::SetLoadCallback(void* user, qlnLoadUserCallback userCallback, qlnLoadCallback callback)
{
    m_loadUser = user;
    m_loadUserCallback = userCallback;
    m_loadCallback = callback;
}

uint32_t qlnInstanceManager::LoadMovie(const char* name)
{
    qlnNamedScope scope("qlnInstanceManager::LoadMovie");
    qlnLoadResult result;
    // Non-null user data selects the user callback even when that callback is null; the plain one
    // is then not tried and the load gives InvalidId.
    if (m_loadUser != nullptr)
    {
        if (m_loadUserCallback != nullptr)
            result = m_loadUserCallback(m_loadUser, name);
    }
    else if (m_loadCallback != nullptr)
        result = m_loadCallback(name);
    if (result.m_resource == nullptr)
        return InvalidId;
    const uint32_t id = CreateInstance(result.m_resource, qlnRenderParameters(), nullptr, 0);
    // A resource that brought a script object of its own gets no second one.
    if (!result.m_reference.IsNull() && m_scriptObjectAspect.Find(id) < 0)
    {
        const pdrOperand object = m_scriptObjectAspect.CreateScriptObject(id);
        if (pdrScriptObject* target = object.GetScriptObject())
            target->DefineProperty(pdrString("loadMovieReference"), result.m_reference, true);
    }
    return id;
}

void qlnInstanceManager::BuildDynamicTextScene(uint32_t id, utlLinearAllocator* buffer) const
{
    qlnDynamicTextCommand command{dynamic_cast<const qlnDynamicText*>(GetResource(id)), nullptr,
                                  GetScriptObject(id).GetScriptObject()};
    ShownText shown;
    // The shown text must be chosen before the command is written, because a printed text adds to
    // the payload size: "12" needs 3 more bytes with its terminator.
    ChooseShownText(command.m_object, shown);
    // A printed text travels in the payload behind the three fields.
    const uint32_t extra = shown.stable != nullptr ? 0 : uint32_t(shown.printed.size() + 1);
    auto* payload = static_cast<uint8_t*>(
        qlnWriteRenderCommand(buffer, qlnRenderCommand_DynamicText, nullptr, uint32_t(sizeof(command)) + extra));
    if (payload == nullptr)
        return;
    command.m_text = shown.stable;
    if (extra != 0)
    {
        std::memcpy(payload + sizeof(command), shown.printed.c_str(), extra);
        // The printed string ends with this function, so the command points at the copy in the
        // payload.
        command.m_text = reinterpret_cast<const char*>(payload + sizeof(command));
    }
    // Copied last, once m_text has its final value.
    std::memcpy(payload, &command, sizeof(command));
}

void qlnInstanceManager::ReportUsage() const
{
    // The instance capacity printed here is the one given at construction, while the tables print
    // theirs as grown.
    qlnDebugPrint("Currently allocated %d of %d instances.\n", int32_t(GetInstanceCount()), int32_t(m_idCapacity));
    m_buildSceneAspect.ReportUsage("m_buildSceneAspect");
    m_clipActionsAspect.ReportUsage("m_clipActionsAspect");
    m_clipDepthAspect.ReportUsage("m_clipDepthAspect");
    m_scriptObjectAspect.ReportUsage("m_scriptObjectAspect");
    m_shapeAspect.ReportUsage("m_shapeAspect");
    m_stageAspect.ReportUsage("m_stageAspect");
    m_targetNameAspect.ReportUsage("m_targetNameAspect");
    m_transformAspect.ReportUsage("m_transformAspect");
}
