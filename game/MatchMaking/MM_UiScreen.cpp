/*
 * Finds the matchmaking screen that serves a page, carries it from entry to exit, and gives
 * screens their helpers for script calls and movie tables. The caller creates the focus object,
 * then activates the screen, advances it each frame and deactivates it. The screens are records of
 * one database folder, and each holds a borrowed pointer to its focus object that is cleared on
 * leaving or when that object is deleted. The table helpers work on the game database and do
 * nothing, or return null, without one.
 */
#include "MatchMaking/MM_UiScreen.h"

#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/CTL_Devices.h"
#include "NetworkUI/NGUI_PageID.h"
#include "PM_RenderControl.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "StandardGame/UI/SG_QuillaneTextEditor.h"

namespace
{
const char* mmUiScreen_PageName(int32_t id)
{
    const char* name = ngUiPageID_GetName(id);
    // The result goes to a %s in the log, where a null pointer would be undefined behaviour.
    return name != nullptr ? name : "None";
}

dbFolder* mmUiScreen_Folder()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->FindObject(mmUiScreen::kFolder) : nullptr;
}
} // namespace

bool mmUiScreen::SupportsPage(int32_t pageId) const
{
    // The names are resolved again on each call, so a change to SupportedPages counts at once.
    for (int32_t i = 0; i < SupportedPages.GetSize(); ++i)
        if (ngUiPageID_FromName(SupportedPages[size_t(i)].c_str()) == pageId)
            return true;
    return false;
}

muloQuillaneFocusObject* mmUiScreen::CreateFocusObject(fwFlowNode* owner)
{
    float width = float(pmRenderControl_GetWidescreenWidth());
    float height = float(pmRenderControl_GetWidescreenHeight());
    // One bad dimension replaces both, so 1920 by 0 becomes 1280 by 720 and not a mix of the two.
    if (width <= 0.0f || height <= 0.0f)
    {
        width = 1280.0f;
        height = 720.0f;
    }
    // The push and the pop must stay paired: a return added between them would leave the front-end
    // pool pushed.
    coMemoryPools::PushPool(coMemoryPoolType_FrontEnd);
    if (!muloQuillaneSystem_IsScreenCached(AnimationFileName.c_str()))
        muloQuillaneSystem_CacheScreen(AnimationFileName.c_str());
    // A second call overwrites this pointer without deleting the former object, which stays with
    // its flow node.
    focusObject = new muloQuillaneFocusObject(owner, AnimationFileName.c_str(), width, height);
    coMemoryPools::PopPool(coMemoryPoolType_FrontEnd);
    return focusObject;
}

void mmUiScreen::Activate(int32_t previousPage)
{
    // Stored before the script functions are registered, so an override can already read it.
    enteredFrom = previousPage;
    // A replayed run names the input step, by which runs are compared.
    const int32_t step = ctl_GetReplayStep();
    // Step 0 is a replayed step too; a negative number means there is none to log.
    if (step >= 0)
        crLog_Info("mmUiScreen - %s entered from [%s] at input step %d\n", AnimationFileName.c_str(),
                   mmUiScreen_PageName(previousPage), int(step));
    else
        crLog_Info("mmUiScreen - %s entered from [%s]\n", AnimationFileName.c_str(), mmUiScreen_PageName(previousPage));
    RegisterScriptFunctions(previousPage);
}

void mmUiScreen::Deactivate(int32_t nextPage)
{
    // The script functions go while focusObject is still set, so an override can still reach the
    // movie; the pointer is cleared last.
    leftFor = nextPage;
    UnregisterScriptFunctions(nextPage);
    if (sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance())
        editor->DeactivateActive();
    focusObject = nullptr;
}

void mmUiScreen::Advance(float seconds)
{
    // Counted before Update, which therefore sees a total that includes this frame. Neither
    // Activate nor Deactivate resets it, so it runs on across visits.
    advanced += seconds;
    Update(seconds);
}

// IsA also accepts the subclass type records. Such a record may stand on a plain mmUiScreen, so
// the result is sure to be that class and no more; mmUiScreen_FindAs uses dynamic_cast to go
// further.
mmUiScreen* mmUiScreen_Cast(dbNamedObject* object)
{
    const dbObjectType* base = mmUiScreen::GetStaticObjectType();
    if (object == nullptr || base == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(base))
        return nullptr;
    return static_cast<mmUiScreen*>(object);
}

mmUiScreen* mmUiScreen_FindForPage(int32_t pageId)
{
    const dbFolder* folder = mmUiScreen_Folder();
    if (folder == nullptr)
        return nullptr;
    // Objects that are not screens cast to null and are passed over. When two screens list the
    // same page, the earlier one in the folder wins.
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        if (mmUiScreen* screen = mmUiScreen_Cast(folder->GetObjectAt(i)); screen != nullptr && screen->SupportsPage(pageId))
            return screen;
    return nullptr;
}

// Compares addresses and never reads through focus, so it can be called while that object is being
// destroyed. It goes through the whole folder, as more than one screen may hold the pointer.
void mmUiScreen_ForgetFocusObject(const muloQuillaneFocusObject* focus)
{
    const dbFolder* folder = mmUiScreen_Folder();
    if (folder == nullptr || focus == nullptr)
        return;
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        if (mmUiScreen* screen = mmUiScreen_Cast(folder->GetObjectAt(i)); screen != nullptr && screen->focusObject == focus)
            screen->focusObject = nullptr;
}

mmUiScreen* mmUiScreen_FindByName(const char* name)
{
    const dbFolder* folder = mmUiScreen_Folder();
    return folder != nullptr && name != nullptr ? mmUiScreen_Cast(folder->FindObject(name)) : nullptr;
}

bool mmUiScreen_CheckArguments(const pdrArgumentList& arguments, pdrCallContext& context, uint32_t expected)
{
    const uint32_t received = arguments.GetCount();
    // Extra arguments are refused as well as missing ones. The report does not replace the result:
    // a caller has to stop on false.
    if (received == expected)
        return true;
    if (pdrVirtualMachine* machine = context.GetVirtualMachine())
        machine->Assert(false, "Expected %d parameter(s), received %d\n", int32_t(expected), int32_t(received));
    else
        crLog_Error("Expected %d parameter(s), received %d\n", int32_t(expected), int32_t(received));
    return false;
}

// The index is not checked against the argument count here, so call mmUiScreen_CheckArguments
// first. On false, *value is left as it was.
bool mmUiScreen_IntegerArgument(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t index,
                                int32_t* value)
{
    if (!arguments.Get(index).IsInteger())
    {
        // The message counts parameters from 1, so index 0 is reported as parameter 1.
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "Expected a whole number for parameter %d, received %s\n", int32_t(index + 1),
                            arguments.Get(index).GetTypeName());
        else
            crLog_Error("Expected a whole number for parameter %d\n", int32_t(index + 1));
        return false;
    }
    *value = arguments.Get(index).GetInt();
    return true;
}

void mmUiScreen_ReturnInt(pdrCallContext& context, int32_t value)
{
    context.SetReturnValue(pdrOperand(value));
}

void mmUiScreen_ReturnString(pdrCallContext& context, const char* value)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    // A null value becomes empty text only on the path without a heap; with one it is passed on as
    // it is.
    if (machine != nullptr && machine->GetHeap() != nullptr)
        context.SetReturnValue(qlnMakeStringOperand(machine->GetHeap(), value));
    else
        context.SetReturnValue(pdrOperand(value != nullptr ? value : ""));
}

void mmUiScreen_Publish(std::initializer_list<mmUiScreenFunction> functions)
{
    for (const mmUiScreenFunction& function : functions)
        qlnAddGlobalMethod(function.name, pdrOperand(function.method));
}

// Removal goes by name alone and ignores the method, so the list must carry the same names that
// were published.
void mmUiScreen_Withdraw(std::initializer_list<mmUiScreenFunction> functions)
{
    for (const mmUiScreenFunction& function : functions)
        qlnRemoveGlobalMethod(function.name);
}

fwTable* mmUiScreen_CreateTable(const char* name, std::initializer_list<mmUiScreenColumn> columns)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return nullptr;
    // The old table goes first, so no rows or columns from an earlier visit mix with the new ones.
    database->RemoveTable(name);
    fwDataDefinition definition;
    // Each column is made as a String field, so numbers have to be written to the cells as text.
    for (const mmUiScreenColumn& column : columns)
        definition.AddField(crString(column.name), fwFieldType_String, column.capacity, column.unique, column.primary,
                            crString());
    return database->CreateTable(crString(name), definition);
}

void mmUiScreen_RemoveTable(const char* name)
{
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
        database->RemoveTable(name);
}

fwTable* mmUiScreen_FindTable(const char* name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(name) : nullptr;
}

void mmUiScreen_SignalPageUpdated()
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("ngPageUpdated", "1");
}
