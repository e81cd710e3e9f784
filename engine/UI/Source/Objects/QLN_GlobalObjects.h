#pragma once
// The script objects the UI player gives its movies: the movie-clip methods (the prototype of
// every clip object: "gotoAndPlay", "play", "setFocus" ...), the UI global object (the bindings
// and every method the game publishes) and the "Selection" object. The UI host makes them once
// (crSingleton) and destroys them at shutdown; movies reach them through the free functions.

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class memGarbageCollectedPool;
class qlnStage;

class qlnGlobalObjects : public crSingleton<qlnGlobalObjects>
{
public:
    static constexpr uint32_t ClipMethodCount = 11;
    static constexpr uint32_t BindingCount = 10;

    // Registers the clip methods, the bindings and Selection's "setFocus", and makes the clip
    // methods the prototype of clip objects (qlnStage::SetMovieClipMethods).
    qlnGlobalObjects();
    ~qlnGlobalObjects();
    qlnGlobalObjects(const qlnGlobalObjects&) = delete;
    qlnGlobalObjects& operator=(const qlnGlobalObjects&) = delete;

    pdrScriptObject& GetMovieClipMethods() { return m_clipMethods; }
    pdrScriptObject& GetGlobalObject() { return *m_global; }
    pdrScriptObject& GetSelection() { return *m_selection; }
    // The object Selection last answered for (Null before; borrowed, so it reads Null once gone).
    const pdrOperand& GetSelectionTarget() const { return m_selectionTarget; }
    void SetSelectionTarget(const pdrOperand& target) { m_selectionTarget = target.BorrowedCopy(); }

private:
    static bool SelectionSetFocus(void* objects, pdrArgumentList& arguments, pdrCallContext& context);

    pdrScriptObject m_clipMethods;
    pdrNativeMethod m_clipMethodRecords[ClipMethodCount];
    pdrNativeMethod m_bindingRecords[BindingCount];
    pdrNativeMethod m_selectionSetFocus;
    // Made and destroyed in this order: the global object goes before Selection.
    pdrScriptObject* m_selection;
    pdrScriptObject* m_global;
    pdrOperand m_selectionTarget;
};

// The clip methods, by name (the table's order).
struct qlnNamedMethod
{
    const char* name;
    pdrNativeFunction function;
};
extern const qlnNamedMethod qlnMovieClipMethods[qlnGlobalObjects::ClipMethodCount];
extern const qlnNamedMethod qlnBindingMethods[qlnGlobalObjects::BindingCount];

// The text of a String or Constant; "" for any other value.
const char* qlnTextOf(const pdrOperand& value);
// The stage of the clip object a clip method runs on ("this"'s "instanceId"), or null.
qlnStage* qlnStageOfThis(const pdrCallContext& context);

// Publishes a method (a Method value) on the global object under the name, replacing any value
// there; the name's text must outlive the publication.
void qlnAddGlobalMethod(const char* name, const pdrOperand& method);
// Removes a published method; a name holding something else is reported and kept; an absent
// name does nothing.
void qlnRemoveGlobalMethod(const char* name);
// The global object's value of that name (Null when absent or when there are no globals).
pdrOperand qlnFindGlobalMethod(const pdrOperand& name);
// The map of the published methods; null without the global objects.
const pdrPropertyMap* qlnGetGlobalMethods();
// "Selection" gives the Selection object, whose target becomes the requesting object; any other
// name none.
pdrScriptObject* qlnGetGlobalObject(const char* name, const pdrOperand& requesting);
// Whether the name is one qlnGetGlobalObject answers (without its effects).
bool qlnIsGlobalObjectName(const char* name);
// A String holding a copy of the text in the heap; Null when the heap has no room.
pdrOperand qlnMakeStringOperand(memGarbageCollectedPool* heap, const char* text);
