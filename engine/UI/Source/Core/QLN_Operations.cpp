// The UI script operations (opcodes 18 to 37): timeline control of the current clip, variables
// and members by name, the constant table, locals, function definitions and calls by name.

#include "Memory/MEM_GCPool.h"
#include "UI/Core/QLN_Scope.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/EN_Environment.h"

#include <algorithm>
#include <cstring>

pdrOperand qlnLastLoadName;
pdrOperand qlnLastMemberName;

namespace
{
constexpr size_t kTextSize = 2048;
// Keeps the text qlnCurrentMethodName points at alive until the next call by name.
pdrOperand s_currentMethodName;


bool Check(pdrCallContext& context, bool condition, const char* message)
{
    if (condition)
        return true;
    if (pdrVirtualMachine* machine = context.GetVirtualMachine())
        machine->Assert(false, "%s", message);
    return false;
}

// Calls the current object's method by name with no argument or one. A current object without
// that method is reported and nothing is called.
// Where a timeline method's name was found last: the node, the object's own map and the map the
// node lies in (the own map or the parent's). While neither map has lost a node (its revision)
// or gained one (its count) and the parent is the same, the name is found at the same node, and
// the node's value is read as it is now.
struct TimelineMethodMemo
{
    const char* name = nullptr;
    const pdrPropertyMap* own = nullptr;
    uint64_t ownRevision = 0;
    uint32_t ownCount = 0;
    const pdrScriptObject* parent = nullptr;
    const pdrPropertyMap* holder = nullptr;
    uint64_t holderRevision = 0;
    uint32_t holderCount = 0;
    const pdrPropertyNode* node = nullptr;
};
thread_local TimelineMethodMemo s_timelineMemos[4];

// The object's value of the name (as GetProperty finds it), through the memo of the name.
pdrOperand FindTimelineMethod(const pdrScriptObject& object, const char* name)
{
    TimelineMethodMemo& memo = s_timelineMemos[(reinterpret_cast<uintptr_t>(name) >> 3) & 3];
    const pdrPropertyMap& own = object.GetProperties();
    const pdrScriptObject* parent = object.GetParent();
    if (memo.name == name && memo.own == &own && memo.ownRevision == own.GetRevision() &&
        memo.ownCount == own.GetCount() && memo.parent == parent && memo.holder->GetRevision() == memo.holderRevision &&
        memo.holder->GetCount() == memo.holderCount)
        return memo.node->value;
    // Lookups reach the parent only once the object has a property of its own.
    const pdrString key(name);
    const pdrPropertyMap* holder = &own;
    const pdrPropertyNode* node = own.IsEmpty() ? nullptr : own.Find(key);
    if (node == nullptr && !own.IsEmpty() && parent != nullptr && !parent->GetProperties().IsEmpty())
    {
        holder = &parent->GetProperties();
        node = holder->Find(key);
    }
    if (node == nullptr)
    {
        memo = TimelineMethodMemo{};
        return object.GetProperty(name);
    }
    memo = TimelineMethodMemo{name, &own, own.GetRevision(), own.GetCount(), parent, holder, holder->GetRevision(),
                              holder->GetCount(), node};
    return node->value;
}

void CallTimeline(pdrCallContext& context, const char* name, const pdrOperand* argument)
{
    // The frame's "this" keeps its count while the method runs in a frame of its own.
    const pdrOperand& self = context.GetThis();
    pdrScriptObject* object = self.GetScriptObject();
    const pdrOperand method = object != nullptr ? FindTimelineMethod(*object, name) : pdrOperand();
    if (method.GetType() != pdrType_Method)
    {
        qlnDebugError("The current object has no method '%s'.", name);
        return;
    }
    pdrOperand result;
    object->CallFoundMethod(result, context, name, method, argument);
}

// The text is the name's own (qlnTextOf of it), found once by the caller.
void SetCurrentMethodName(const pdrOperand& name, const char* text)
{
    s_currentMethodName = name;
    qlnCurrentMethodName = text;
}

// Whether the text is that word; most texts differ at the first letter.
bool IsWord(const char* text, const char* word)
{
    return text[0] == word[0] && std::strcmp(text, word) == 0;
}

// Pops the call's count and that many arguments (whatever the stack holds), then pushes Null.
void DiscardCall(pdrCallContext& context, const char* name)
{
    const uint32_t count = context.Pop().GetUInt();
    if (count > pdrArgumentList::kCapacity)
        qlnDebugError("Too many arguments (%u) in a call to '%s'; at most %u are passed.", count, name,
                      pdrArgumentList::kCapacity);
    pdrNativeCall_DropArguments(context, count);
    context.PushNull();
}
}  // namespace

void qlnLanguage::OperationStop(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationStop");
    CallTimeline(context, "stop", nullptr);
}

void qlnLanguage::OperationPlay(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationPlay");
    CallTimeline(context, "play", nullptr);
}

void qlnLanguage::OperationNextFrame(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationNextFrame");
    CallTimeline(context, "nextFrame", nullptr);
}

void qlnLanguage::OperationPreviousFrame(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationPreviousFrame");
    CallTimeline(context, "prevFrame", nullptr);
}

void qlnLanguage::OperationGotoFrame(pdrCallContext& context)
{
    uint16_t frame = 0;
    if (!context.ReadUInt16(frame))
        return;
    const pdrOperand argument(uint32_t{frame});
    CallTimeline(context, "gotoFrame", &argument);
}

void qlnLanguage::OperationGotoLabel(pdrCallContext& context)
{
    const char* label = nullptr;
    if (!context.ReadText(label))
        return;
    const pdrOperand argument(label);
    CallTimeline(context, "gotoLabel", &argument);
}

void qlnLanguage::OperationGotoFrameStackBased(pdrCallContext& context)
{
    uint8_t flags = 0;
    if (!context.ReadUInt8(flags))
        return;
    uint16_t bias = 0;
    if ((flags & qlnGotoFlag_SceneBias) != 0 && !context.ReadUInt16(bias))
        return;
    const pdrOperand frame = context.Pop();
    CallTimeline(context, (flags & qlnGotoFlag_Play) != 0 ? "gotoAndPlay" : "gotoAndStop", &frame);
}

namespace
{
void SearchName(pdrCallContext& context, const pdrOperand& name);

// An own property of "this" found by this constant before, while no local can have taken its name.
__attribute__((always_inline)) inline const pdrPropertyNode* FindRememberedProperty(pdrCallContext& context, const pdrOperand& name)
{
    if (name.GetType() != pdrType_Constant)
        return nullptr;
    const pdrScriptObject* object = context.GetThis().GetScriptObject();
    return object != nullptr ? context.FindRememberedProperty(name, object->GetProperties()) : nullptr;
}

__attribute__((always_inline)) inline void LoadName(pdrCallContext& context, const pdrOperand& name)
{
    qlnLastLoadName = name;
    // A local found by this constant before (so no global object either) is read in place; with
    // no locals there is none to find.
    const pdrPropertyNode* remembered =
        context.GetLocals().GetProperties().IsEmpty() ? nullptr : context.FindRememberedLocal(name);
    if (remembered != nullptr)
        context.Push(remembered->value);
    else if (const pdrPropertyNode* property = FindRememberedProperty(context, name))
        context.Push(property->value);
    else
        SearchName(context, name);
}

// Whether the steps of a sequence go on: an abort ends the run (a break only pauses it after).
bool Runs(const pdrCallContext& context)
{
    return (context.GetStatus() & pdrStatus_Abort) == 0;
}

// COMPARE, PUSH SInteger bound, COMPARE, NOT: 1 when the first comparison gives the bound.
void CompareWithBound(pdrCallContext& context, int32_t bound)
{
    pdrOperand* top = context.Peek(0);
    pdrOperand* below = context.Peek(1);
    if (below != nullptr && top->IsInteger() && below->IsInteger())
    {
        *below = pdrOperand(int32_t(top->Compare(*below) == bound ? 1 : 0));
        context.DropTop();
        return;
    }
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return;
    machine->ExecuteOperation(context, pdrOpcode_Compare);
    if (Runs(context))
        context.Push(pdrOperand(bound));
    if (Runs(context))
        machine->ExecuteOperation(context, pdrOpcode_Compare);
    if (Runs(context))
        machine->ExecuteOperation(context, pdrOpcode_Not);
}
}  // namespace

void qlnLanguage::OperationLoadConstant(pdrCallContext& context)
{
    uint8_t index = 0;
    if (!context.ReadUInt8(index))
        return;
    const pdrProgram* program = context.GetProgram();
    const pdrOperand name = pdrOperand::MakeConstant(program != nullptr ? program->GetHandle() : 0u, index);
    // A full stack: the push is refused (reported) and the load takes what is on top.
    if (context.GetStackDepth() >= context.GetStackCapacity())
    {
        context.Push(name);
        if (Runs(context))
            OperationLoad(context);
        return;
    }
    LoadName(context, name);
}

void qlnLanguage::OperationLess(pdrCallContext& context) { CompareWithBound(context, 1); }

void qlnLanguage::OperationGreater(pdrCallContext& context) { CompareWithBound(context, -1); }

// PUSH Integer 1, ADD.
void qlnLanguage::OperationIncrement(pdrCallContext& context)
{
    pdrOperand* top = context.Peek(0);
    if (top != nullptr && (top->GetType() == pdrType_Int32 || top->GetType() == pdrType_UInt32) &&
        context.GetStackDepth() < context.GetStackCapacity())
    {
        *top = pdrOperand(uint32_t(top->GetUInt() + 1));
        return;
    }
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return;
    context.Push(pdrOperand(uint32_t(1)));
    if (Runs(context))
        machine->ExecuteOperation(context, pdrOpcode_Add);
}

// NOT, JUMPIF: to the operand's offset when the top value is 0.
void qlnLanguage::OperationJumpIfNot(pdrCallContext& context)
{
    int16_t offset = 0;
    if (!context.ReadInt16(offset))
        return;
    const bool zero = context.Pop().GetInt() == 0;
    if (zero && Runs(context))
        context.SetInstructionOffset(offset);
}

void qlnLanguage::OperationLocalSequence(pdrCallContext&) {}

void qlnLanguage::OperationLoad(pdrCallContext& context)
{
    const pdrOperand name = context.Pop();
    LoadName(context, name);
}

namespace
{
// The global object, local or property of "this" the name gives.
__attribute__((noinline)) void SearchName(pdrCallContext& context, const pdrOperand& name)
{
    const pdrOperand& self = context.GetThis();
    // A constant's text is looked up once for both uses.
    const char* text = name.GetString();
    if (pdrScriptObject* global = qlnGetGlobalObject(text != nullptr ? text : "", self))
    {
        context.Push(pdrOperand(global));
        return;
    }
    const pdrString key = name.GetType() == pdrType_String ? pdrString(name) : pdrString(text);
    if (pdrPropertyNode* local = context.GetLocals().GetProperties().Find(key))
    {
        context.RememberLocal(name, local);
        context.Push(local->value);
        return;
    }
    pdrScriptObject* object = self.GetScriptObject();
    if (object == nullptr)
    {
        context.Push(IsWord(qlnTextOf(name), "this") ? self : pdrOperand());
        return;
    }
    // An own property of "this" is remembered by its constant (not "this", which names the object,
    // nor the one global object's name).
    const pdrPropertyMap& own = object->GetProperties();
    if (text != nullptr && !IsWord(text, "this") && !IsWord(text, "Selection"))
        if (pdrPropertyNode* found = own.Find(key))
        {
            context.RememberProperty(name, own, found);
            context.Push(found->value);
            return;
        }
    context.Push(object->GetProperty(key));
}
}  // namespace

void qlnLanguage::OperationStore(pdrCallContext& context)
{
    const pdrOperand value = context.Pop();
    const pdrOperand name = context.Pop();
    if (pdrPropertyNode* remembered = context.FindRememberedLocal(name))
    {
        remembered->value = value;
        return;
    }
    const pdrString key(name);
    if (pdrPropertyNode* local = context.GetLocals().GetProperties().Find(key))
        local->value = value;
    else if (pdrScriptObject* object = context.GetThis().GetScriptObject())
        object->SetProperty(key, value);
}

void qlnLanguage::OperationDefineLocal(pdrCallContext& context)
{
    const pdrOperand value = context.Pop();
    const pdrOperand name = context.Pop();
    const pdrString key(name);
    pdrPropertyNode* local = context.GetLocals().SetOwnProperty(key, value);
    // A name of the pool that no global object takes loads this local from now on, as a load
    // would find it: it is remembered at once.
    if (local != nullptr && name.GetType() == pdrType_Constant && !qlnIsGlobalObjectName(key.GetString()))
        context.RememberLocal(name, local);
}

namespace
{
// The object below a constant member name at the depth, when it is a script object.
pdrScriptObject* ObjectBelowName(pdrCallContext& context, uint32_t depth)
{
    const pdrOperand* name = context.Peek(depth);
    pdrOperand* object = context.Peek(depth + 1);
    if (object == nullptr || name->GetType() != pdrType_Constant || object->GetType() != pdrType_ScriptObject)
        return nullptr;
    return object->GetScriptObject();
}
}  // namespace

void qlnLanguage::OperationLoadMember(pdrCallContext& context)
{
    // A member found in the object's own properties before takes the object's slot in place.
    if (pdrScriptObject* target = ObjectBelowName(context, 0))
        if (const pdrPropertyNode* remembered = context.FindRememberedMember(*context.Peek(0), target->GetProperties()))
        {
            qlnLastMemberName = *context.Peek(0);
            // Copied before the object's count goes: that may end the object and its node.
            pdrOperand value = remembered->value;
            *context.Peek(1) = static_cast<pdrOperand&&>(value);
            context.DropTop();
            return;
        }
    const pdrOperand member = context.Pop();
    qlnLastMemberName = member;
    const pdrOperand object = context.Pop();
    pdrScriptObject* target = object.GetType() == pdrType_ScriptObject ? object.GetScriptObject() : nullptr;
    if (target == nullptr)
    {
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "Expected script object (%s?) while attempting to load member named %s.",
                            qlnTextOf(qlnLastLoadName), qlnTextOf(member));
        context.PushNull();
        return;
    }
    // A member found in the object's own properties before is read in place.
    const pdrPropertyMap& own = target->GetProperties();
    if (const pdrPropertyNode* remembered = context.FindRememberedMember(member, own))
    {
        context.Push(remembered->value);
        return;
    }
    const pdrString key(member);
    if (pdrPropertyNode* found = own.Find(key))
    {
        context.RememberMember(member, own, found);
        context.Push(found->value);
        return;
    }
    // Past the object's own properties only once it has some (as FindProperty looks).
    const pdrScriptObject* parent = target->GetParent();
    const pdrPropertyNode* inherited = !own.IsEmpty() && parent != nullptr ? parent->FindProperty(key) : nullptr;
    if (inherited != nullptr)
    {
        context.Push(inherited->value);
        return;
    }
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const memGCHandle handle = qlnNewScriptObject(machine != nullptr ? machine->GetHeap() : nullptr);
    if (!Check(context, !handle.IsEmpty(), "Ran out of space in a Quillane script heap."))
    {
        context.PushNull();
        return;
    }
    pdrOperand created;
    created.SetReference(handle, pdrType_ScriptObject);
    target->DefineProperty(key, created, true);
    context.Push(static_cast<pdrOperand&&>(created));
}

void qlnLanguage::OperationSetMember(pdrCallContext& context)
{
    // A member found in the object's own properties before takes the value from its slot.
    if (pdrScriptObject* target = ObjectBelowName(context, 1))
        if (pdrPropertyNode* remembered = context.FindRememberedMember(*context.Peek(1), target->GetProperties()))
        {
            remembered->value = static_cast<pdrOperand&&>(*context.Peek(0));
            context.DropTop();
            context.DropTop();
            context.DropTop();
            return;
        }
    const pdrOperand value = context.Pop();
    const pdrOperand member = context.Pop();
    const pdrOperand object = context.Pop();
    pdrScriptObject* target = object.GetType() == pdrType_ScriptObject ? object.GetScriptObject() : nullptr;
    if (!Check(context, target != nullptr,
               "Incorrect type for set member operation. This is probably some actionscript of the form "
               "'blah.yaya = \"xxx\"' where blah is not a valid object."))
        return;
    const pdrPropertyMap& own = target->GetProperties();
    if (pdrPropertyNode* remembered = context.FindRememberedMember(member, own))
    {
        remembered->value = value;
        return;
    }
    // Releasing the old value may run code that changes the map: its node is remembered only
    // when it did not.
    const uint64_t revision = own.GetRevision();
    pdrPropertyNode* node = target->SetOwnProperty(pdrString(member), value);
    if (own.GetRevision() == revision)
        context.RememberMember(member, own, node);
}

void qlnLanguage::OperationDuplicate(pdrCallContext& context)
{
    const pdrOperand value = context.Pop();
    context.Push(value);
    context.Push(value);
}

namespace
{
// The stretch of the code from the offset that only fills the constant table: batches of texts
// pushed inline, their count and the add (the translator's constant pool). Its end, the stack it
// needs and the table it leaves; false when no whole batch starts there.
bool ScanConstantsFill(const uint8_t* code, int64_t size, int64_t at, pdrProgram::ConstantsFill& fill)
{
    fill.end = -1;
    fill.depth = 0;
    fill.texts.clear();
    while (at >= 0 && at < size)
    {
        const size_t first = fill.texts.size();
        while (at + 2 < size && code[at] == pdrOpcode_Push && code[at + 1] == pdrPush_String)
        {
            const void* zero = std::memchr(code + at + 2, 0, size_t(size - (at + 2)));
            if (zero == nullptr)
                break;
            fill.texts.push_back(reinterpret_cast<const char*>(code + at + 2));
            at = static_cast<const uint8_t*>(zero) - code + 1;
        }
        const size_t batch = fill.texts.size() - first;
        uint32_t count = 0;
        if (at + 7 <= size && code[at] == pdrOpcode_Push && code[at + 1] == pdrPush_Integer &&
            code[at + 6] == qlnOpcode_AddToConstantPool)
            std::memcpy(&count, code + at + 2, 4);
        if (count == 0 || count != batch)
        {
            fill.texts.resize(first);
            break;
        }
        // The batch's first text is pushed last and added first.
        std::reverse(fill.texts.begin() + std::ptrdiff_t(first), fill.texts.end());
        fill.depth = std::max(fill.depth, uint32_t(batch + 1));
        at += 7;
        fill.end = at;
    }
    return fill.end >= 0;
}
}  // namespace

// A constant pool that ran before and left the table as it still is steps over its stretch: the
// table stays as it is (so do the names remembered through it) and nothing is pushed.
void qlnLanguage::OperationClearConstantPool(pdrCallContext& context)
{
    pdrProgram* program = context.GetProgram();
    const pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (program == nullptr || program->GetCode() == nullptr || (machine != nullptr && machine->NeedsStepChecks()))
    {
        context.ClearConstants();
        return;
    }
    const int64_t at = context.GetInstructionOffset();
    pdrProgram::ConstantsFill& fill = program->GetConstantsFill();
    if (fill.done && fill.start == at && fill.revision == program->GetConstantsRevision() &&
        uint64_t(context.GetStackDepth()) + fill.depth <= context.GetStackCapacity())
    {
        context.SetInstructionOffset(fill.end);
        return;
    }
    context.ClearConstants();
    fill.done = false;
    fill.start = ScanConstantsFill(program->GetCode(), int64_t(program->GetSize()), at, fill) ? at : -1;
}

void qlnLanguage::OperationAddToConstantPool(pdrCallContext& context)
{
    const uint32_t count = context.Pop().GetUInt();
    // The table keeps text pointers: only texts of the code (and constants) last as long as it.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (context.GetStackDepth() == 0)
        {
            context.Pop();
            return;
        }
        const pdrOperand value = context.Pop();
        if (value.IsReference())
        {
            qlnDebugError("A constant-pool entry must be text of the code; an empty entry is added.");
            context.AddConstant("");
            continue;
        }
        context.AddConstant(qlnTextOf(value));
    }
    // The last add of a scanned stretch: it counts once the table holds what the stretch gives.
    pdrProgram* program = context.GetProgram();
    if (program == nullptr)
        return;
    pdrProgram::ConstantsFill& fill = program->GetConstantsFill();
    if (fill.start < 0 || fill.done || context.GetInstructionOffset() != fill.end)
        return;
    bool same = program->GetConstantCount() == fill.texts.size();
    for (uint32_t i = 0; same && i < fill.texts.size(); ++i)
        same = program->FindConstant(i) == fill.texts[i];
    fill.done = same;
    fill.revision = program->GetConstantsRevision();
    if (!same)
        fill.start = -1;
}

void qlnLanguage::OperationToString(pdrCallContext& context)
{
    pdrOperand value = context.Pop();
    if (value.GetType() == pdrType_String || value.GetType() == pdrType_Constant)
    {
        context.Push(static_cast<pdrOperand&&>(value));
        return;
    }
    char text[kTextSize];
    value.ToString(text, sizeof(text));
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    pdrOperand result = qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text);
    if (!Check(context, !result.IsNull(), "Ran out of space allocating from a Quillane script heap."))
        return;
    context.Push(static_cast<pdrOperand&&>(result));
}

void qlnLanguage::OperationTrace(pdrCallContext& context)
{
    const pdrOperand value = context.Pop();
    if (!enEnvironment_HasOption("enableFlashTracing"))
        return;
    char text[kTextSize];
    value.ToString(text, sizeof(text));
    qlnDebugPrint("%s\n", text);
}

void qlnLanguage::OperationCallFunction(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationCallFunction");
    const pdrOperand name = context.Pop();
    const char* text = qlnTextOf(name);
    if (IsWord(text, "debugbreak"))
    {
        pdrNativeCall_DropArguments(context, context.Pop().GetUInt());
        qlnDebugError("Debug break hit!");
        context.SetStatus(pdrStatus_Break);
        context.PushNull();
        return;
    }
    // The frame's "this" keeps its count while the method runs in a frame of its own.
    const pdrOperand& self = context.GetThis();
    // A published method found by this constant before is called as it stands.
    const pdrPropertyMap* published = qlnGetGlobalMethods();
    const pdrPropertyNode* remembered =
        published != nullptr ? context.FindRememberedMember(name, *published) : nullptr;
    pdrScriptObject* object = self.GetScriptObject();
    // So is a method of the clip's own found by it, while no published method can have taken
    // the name.
    if (remembered == nullptr && published != nullptr && object != nullptr &&
        context.IsRememberedAbsent(name, *published))
        if (const pdrPropertyNode* own = context.FindRememberedMember(name, object->GetProperties()))
        {
            const pdrOperand property = own->value;
            if (property.GetType() == pdrType_Method && property.GetMethod() != nullptr)
            {
                SetCurrentMethodName(name, text);
                property.GetMethod()->Invoke(context, self);
                return;
            }
        }
    const pdrOperand global = remembered != nullptr ? remembered->value : qlnFindGlobalMethod(name);
    if (remembered == nullptr && published != nullptr && global.GetType() == pdrType_Method &&
        !IsWord(text, "this"))
        if (pdrPropertyNode* node = published->Find(pdrString(name)))
            context.RememberMember(name, *published, node);
    if (global.GetType() == pdrType_Method && global.GetMethod() != nullptr)
    {
        SetCurrentMethodName(name, text);
        global.GetMethod()->Invoke(context, self);
        return;
    }
    const pdrString key(name);
    const pdrPropertyNode* found = object != nullptr ? object->FindProperty(key) : nullptr;
    const bool known = found != nullptr;
    if (known)
    {
        const pdrOperand property = found->value;
        if (Check(context, property.GetType() == pdrType_Method && property.GetMethod() != nullptr,
                  "Attempted to call a function on a property which is not a function"))
        {
            // Remembered when the published methods lack the name and the method is the clip's own.
            const pdrPropertyMap& own = object->GetProperties();
            if (published != nullptr && published->Find(key) == nullptr)
                if (pdrPropertyNode* node = own.Find(key); node == found)
                {
                    context.RememberAbsent(name, *published);
                    context.RememberMember(name, own, node);
                }
            SetCurrentMethodName(name, text);
            property.GetMethod()->Invoke(context, self);
            return;
        }
    }
    // Neither a published method nor one of the clip's: said once by name, the call gives nothing.
    if (!known && text[0] != '\0' && crLog_FirstReportOf("method", text))
        qlnDebugWarning("No method '%s' to call: the calls give nothing", text);
    DiscardCall(context, text);
}

void qlnLanguage::OperationCallMethod(pdrCallContext& context)
{
    qlnNamedScope scope("qlnLanguage::OperationCallMethod");
    const pdrOperand name = context.Pop();
    const pdrOperand object = context.Pop();
    if (name.IsNull())
    {
        DiscardCall(context, "");
        return;
    }
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const char* text = qlnTextOf(name);
    bool called = false;
    if (object.GetType() != pdrType_ScriptObject)
    {
        if (machine != nullptr)
            machine->Assert(false, "Attempting to call a method (%s.%s) on an operand that is not a script object",
                            qlnTextOf(qlnLastMemberName), text);
    }
    else if (pdrScriptObject* target = object.GetScriptObject(); Check(context, target != nullptr, ""))
    {
        // A method of the object's own found by this constant before is read in place ("this"
        // names the object itself, never a property).
        const pdrPropertyMap& own = target->GetProperties();
        const pdrPropertyNode* node = context.FindRememberedMember(name, own);
        if (node == nullptr && name.GetType() == pdrType_Constant && !IsWord(text, "this"))
            if (pdrPropertyNode* found = own.Find(pdrString(name)))
            {
                context.RememberMember(name, own, found);
                node = found;
            }
        const pdrOperand property = node != nullptr ? node->value : target->GetProperty(pdrString(name));
        if (property.GetType() != pdrType_Method || property.GetMethod() == nullptr)
        {
            if (machine != nullptr)
                machine->Assert(false, "Attempted call method (%s.%s) on a property which is NOT a method",
                                qlnTextOf(qlnLastMemberName), text);
        }
        else
        {
            SetCurrentMethodName(name, text);
            property.GetMethod()->Invoke(context, object);
            called = true;
        }
    }
    if (!called)
        DiscardCall(context, text);
    qlnLastMemberName = pdrOperand();
}

void qlnLanguage::OperationDefineFunction(pdrCallContext& context)
{
    const char* name = nullptr;
    uint16_t end = 0;
    uint16_t parameters = 0;
    if (!context.ReadText(name) || !context.ReadUInt16(end) || !context.ReadUInt16(parameters))
        return;
    const int64_t registers = context.GetInstructionOffset();
    for (uint32_t i = 0; i < parameters; ++i)
    {
        uint8_t skipped = 0;
        if (!context.ReadUInt8(skipped))
            return;
    }
    // The parameters' names, one text each, after their registers.
    for (uint32_t i = 0; i < parameters; ++i)
    {
        const char* skipped = nullptr;
        if (!context.ReadText(skipped))
            return;
    }
    const int64_t entry = context.GetInstructionOffset();
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    memGarbageCollectedPool* heap = machine != nullptr ? machine->GetHeap() : nullptr;
    const pdrProgram* program = context.GetProgram();
    // The body is stepped over whatever happens below.
    context.SetInstructionOffset(int64_t(end) + 1);
    if (!Check(context, heap != nullptr, "No heap has been allocated, which is required for defining local functions!") ||
        !Check(context, program != nullptr && entry <= 0xFFFF, "The function's body lies outside its code."))
        return;
    const memGCHandle record = qlnNewScriptFunction(heap);
    if (!Check(context, !record.IsEmpty(), "Ran out of space in a Quillane script heap."))
        return;
    static_cast<qlnScriptFunction*>(record.Get())->Set(*program, parameters, uint32_t(registers), context.GetThis());
    const pdrOperand method = qlnMethodOperand(
        qlnNewScriptFunctionMethod(heap, qlnScriptFunctionOperand(record), uint16_t(entry)));
    if (!Check(context, !method.IsNull(), "Ran out of space in a Quillane script heap."))
        return;
    if (name[0] == '\0')
        context.Push(method);
    else if (pdrScriptObject* object = context.GetThis().GetScriptObject())
        object->SetProperty(pdrString(name), method);
}
