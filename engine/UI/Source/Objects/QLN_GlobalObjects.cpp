/*
 * Connects movie scripts to the player's stages and keeps the objects scripts can reach by name.
 * The constructor wraps plain functions in native-method records and defines operands that point
 * at those records. A clip method then runs from the script through its record to a Clip function,
 * which finds its stage with qlnStageOfThis. The free functions go through the singleton and yield
 * nothing while it does not exist. Selection is shared: qlnGetGlobalObject must store the
 * requester as target before "setFocus" can find a clip by name.
 */
#include "UI/Objects/QLN_GlobalObjects.h"

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Scope.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"

#include <cstring>

namespace
{
bool IsFrameNumber(const pdrOperand& value) { return value.IsNumeric(); }
// Values that are neither numbers nor one of these two text types match no branch in GotoAnd, so
// they move the clip nowhere.
bool IsLabel(const pdrOperand& value)
{
    return value.GetType() == pdrType_String || value.GetType() == pdrType_Constant;
}

// gotoAndPlay and gotoAndStop: the playing flag, then the goto by number or label.
bool GotoAnd(bool playing, pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnStage* stage = qlnStageOfThis(context);
    if (stage == nullptr)
        return true;
    // Set before the argument is looked at, so an unusable frame argument still starts or stops
    // the clip on its present frame.
    stage->SetPlaying(playing);
    const pdrOperand& frame = arguments.Get(0);
    if (IsFrameNumber(frame))
        stage->GotoFrame(frame.GetUInt());
    else if (IsLabel(frame))
        stage->GotoLabel(qlnTextOf(frame));
    return true;
}

bool ClipGotoAndPlay(pdrArgumentList& arguments, pdrCallContext& context) { return GotoAnd(true, arguments, context); }
bool ClipGotoAndStop(pdrArgumentList& arguments, pdrCallContext& context) { return GotoAnd(false, arguments, context); }

// Converts the argument without a type check, unlike GotoAnd, and leaves the playing flag as it
// was.
bool ClipGotoFrame(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->GotoFrame(arguments.Get(0).GetUInt());
    return true;
}

bool ClipGotoLabel(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->GotoLabel(qlnTextOf(arguments.Get(0)));
    return true;
}

// From frame 4 this asks for frame 5, whether or not the clip is playing.
bool ClipNextFrame(pdrArgumentList&, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->GotoFrame(stage->GetCurrentFrame() + 1);
    return true;
}

bool ClipPrevFrame(pdrArgumentList&, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->GotoFrame(stage->GetCurrentFrame() - 1);
    return true;
}

bool ClipLoadMovie(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->LoadMovie(qlnTextOf(arguments.Get(0)));
    return true;
}

bool ClipPlay(pdrArgumentList&, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->SetPlaying(true);
    return true;
}

bool ClipStop(pdrArgumentList&, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->SetPlaying(false);
    return true;
}

// With no argument the clip itself takes focus through its parent, and a clip without a parent
// does nothing. With one argument the stage is given a name to focus. Larger counts are ignored.
bool ClipSetFocus(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnStage* stage = qlnStageOfThis(context);
    if (stage == nullptr)
        return true;
    if (arguments.GetCount() == 0)
    {
        if (stage->GetParent() != nullptr)
            qlnStage::SetFocusChain(stage->GetParent(), stage);
    }
    else if (arguments.GetCount() == 1)
        stage->SetFocus(qlnTextOf(arguments.Get(0)));
    return true;
}

bool ClipVerifyLink(pdrArgumentList&, pdrCallContext& context)
{
    if (qlnStage* stage = qlnStageOfThis(context))
        stage->SetLinkVerified(true);
    return true;
}
}  // namespace

// The entry count has to equal ClipMethodCount: a missing entry would leave a null name and
// function for the constructor to register, and an extra one does not compile.
const qlnNamedMethod qlnMovieClipMethods[qlnGlobalObjects::ClipMethodCount] = {
    {"gotoAndPlay", &ClipGotoAndPlay}, {"gotoAndStop", &ClipGotoAndStop}, {"gotoFrame", &ClipGotoFrame},
    {"gotoLabel", &ClipGotoLabel},     {"nextFrame", &ClipNextFrame},     {"prevFrame", &ClipPrevFrame},
    {"loadMovie", &ClipLoadMovie},     {"play", &ClipPlay},               {"stop", &ClipStop},
    {"setFocus", &ClipSetFocus},       {"verifyLink", &ClipVerifyLink},
};

const char* qlnTextOf(const pdrOperand& value)
{
    const char* text = value.GetString();
    return text != nullptr ? text : "";
}

// The clip's script object carries a stage id, not a pointer, so the stage is looked up afresh on
// each call. Clip methods treat a null result as nothing to do and still return true.
qlnStage* qlnStageOfThis(const pdrCallContext& context)
{
    qlnInstanceManager* manager = qlnInstanceManager::GetInstance();
    pdrScriptObject* clip = context.GetThis().GetScriptObject();
    if (manager == nullptr || clip == nullptr)
        return nullptr;
    const pdrOperand id = clip->GetProperty("instanceId");
    // Tested before the conversion, since a missing id turned into a number could name some other
    // stage.
    if (id.IsNull())
        return nullptr;
    return manager->GetStage(id.GetUInt());
}

// The records are members because the operands hold their addresses; a temporary record would
// leave the script objects pointing at dead storage. Table functions need no owner, whereas
// Selection's method gets this, which comes back as the objects argument of SelectionSetFocus.
qlnGlobalObjects::qlnGlobalObjects() : m_selection(new pdrScriptObject), m_global(new pdrScriptObject)
{
    for (uint32_t i = 0; i < ClipMethodCount; ++i)
    {
        m_clipMethodRecords[i] = pdrNativeMethod(nullptr, nullptr, qlnMovieClipMethods[i].function);
        m_clipMethods.DefineProperty(pdrString(qlnMovieClipMethods[i].name), pdrOperand(&m_clipMethodRecords[i]), true);
    }
    for (uint32_t i = 0; i < BindingCount; ++i)
    {
        m_bindingRecords[i] = pdrNativeMethod(nullptr, nullptr, qlnBindingMethods[i].function);
        m_global->DefineProperty(pdrString(qlnBindingMethods[i].name), pdrOperand(&m_bindingRecords[i]), true);
    }
    m_selectionSetFocus = pdrNativeMethod(this, &SelectionSetFocus, nullptr);
    m_selection->DefineProperty(pdrString("setFocus"), pdrOperand(&m_selectionSetFocus), true);
    qlnStage::SetMovieClipMethods(&m_clipMethods);
}

// Stages lose the prototype pointer first, before the clip-method object goes. Both heap objects
// are deleted in the body, while the records their operands point at still exist.
qlnGlobalObjects::~qlnGlobalObjects()
{
    qlnStage::SetMovieClipMethods(nullptr);
    delete m_global;
    m_global = nullptr;
    m_selectionTarget = pdrOperand();
    delete m_selection;
    m_selection = nullptr;
}

// Looks the argument up as a property of the stored target and calls "setFocus" on the clip found
// there. A wrong argument count is the one case that returns false; a missing target or an unknown
// name is accepted quietly.
bool qlnGlobalObjects::SelectionSetFocus(void* objects, pdrArgumentList& arguments, pdrCallContext& context)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const uint32_t count = arguments.GetCount();
    if (count != 1)
    {
        if (machine != nullptr)
            machine->Assert(false, "Expected %d parameter(s), received %d\n", 1, int32_t(count));
        return false;
    }
    pdrScriptObject* target = static_cast<qlnGlobalObjects*>(objects)->m_selectionTarget.GetScriptObject();
    if (target == nullptr)
        return true;
    const pdrOperand named = target->GetProperty(pdrString(arguments.Get(0)));
    if (pdrScriptObject* clip = named.GetScriptObject(); clip != nullptr && named.GetType() == pdrType_ScriptObject)
    {
        pdrOperand result;
        // Passes no arguments, which leads ClipSetFocus to its branch for focusing the clip
        // itself.
        clip->CallMethodDetached(result, "setFocus");
    }
    return true;
}

void qlnAddGlobalMethod(const char* name, const pdrOperand& method)
{
    // A method published before the singleton exists is dropped, not queued, so publishing has to
    // follow construction.
    if (qlnGlobalObjects* objects = qlnGlobalObjects::GetInstance())
        objects->GetGlobalObject().DefineProperty(pdrString(name), method, true);
}

void qlnRemoveGlobalMethod(const char* name)
{
    qlnGlobalObjects* objects = qlnGlobalObjects::GetInstance();
    if (objects == nullptr || name == nullptr)
        return;
    pdrScriptObject& global = objects->GetGlobalObject();
    const pdrString key(name);
    // Absence is settled first, which keeps the error below for names that hold another type of
    // value.
    if (global.GetProperties().Find(key) == nullptr)
        return;
    if (global.GetProperty(key).GetType() != pdrType_Method)
    {
        crLog_Error("Error while trying to qlnRemoveGlobalMethod! methodName: %s\n", name);
        return;
    }
    global.RemoveProperty(key);
}

pdrOperand qlnFindGlobalMethod(const pdrOperand& name)
{
    qlnGlobalObjects* objects = qlnGlobalObjects::GetInstance();
    if (objects == nullptr)
        return pdrOperand();
    pdrScriptObject& global = objects->GetGlobalObject();
    const pdrString key(name);
    return global.GetProperties().Find(key) != nullptr ? global.GetProperty(key) : pdrOperand();
}

const pdrPropertyMap* qlnGetGlobalMethods()
{
    qlnGlobalObjects* objects = qlnGlobalObjects::GetInstance();
    // This is the live map, not a copy: later additions and removals show in it, and it must not
    // be used after the globals are destroyed.
    return objects != nullptr ? &objects->GetGlobalObject().GetProperties() : nullptr;
}

bool qlnIsGlobalObjectName(const char* name)
{
    // The first-letter test turns most names away before the string compare; a new global name
    // with another initial must get past it too.
    return name != nullptr && name[0] == 'S' && std::strcmp(name, "Selection") == 0;
}

pdrScriptObject* qlnGetGlobalObject(const char* name, const pdrOperand& requesting)
{
    if (!qlnIsGlobalObjectName(name))
        return nullptr;
    qlnNamedScope scope("qlnGetGlobalObject");
    qlnGlobalObjects* objects = qlnGlobalObjects::GetInstance();
    if (objects == nullptr)
        return nullptr;
    // Each request replaces the target of the one shared object. If clip A asks and then clip B, a
    // "setFocus" through A's earlier reference searches B.
    objects->SetSelectionTarget(requesting);
    return &objects->GetSelection();
}

pdrOperand qlnMakeStringOperand(memGarbageCollectedPool* heap, const char* text)
{
    const char* source = text != nullptr ? text : "";
    const size_t size = std::strlen(source) + 1;
    pdrOperand result;
    // The size includes the terminator, so "abc" needs 4 bytes and a null text 1. Checking the
    // limit here also keeps the narrowing to 32 bits below from cutting the size.
    if (heap == nullptr || size > size_t(memGarbageCollectedPool::kMaxBlockSize))
        return result;
    const int32_t id = heap->Allocate(uint32_t(size), true, nullptr);
    if (id < 0)
        return result;
    std::memcpy(heap->Lookup(id), source, size);
    result.SetReference(memGCHandle(heap, id), pdrType_String);
    return result;
}
