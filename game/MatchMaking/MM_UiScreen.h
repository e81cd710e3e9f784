#pragma once
// A matchmaking screen of "global/ui/network/screens": the network UI pages it serves and the
// movie it plays. The network flow node shows the first screen of the folder serving the current
// page: the old screen is deactivated, the new one's focus object made, then its script functions
// registered; while current it is updated every frame. The subclasses (lobby, options, search,
// browse and the rest) register under their own type names with this one as base.

#include <cstdint>
#include <initializer_list>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class fwFlowNode;
class fwTable;
class muloQuillaneFocusObject;
class pdrArgumentList;
class pdrCallContext;
class pdrNativeMethod;

class mmUiScreen : public dbNamedObject
{
public:
    // The database folder of the screens.
    static constexpr const char* kFolder = "global/ui/network/screens";

    mmUiScreen();
    ~mmUiScreen() override;
    mmUiScreen(const mmUiScreen&) = delete;
    mmUiScreen& operator=(const mmUiScreen&) = delete;

    static dbObjectType* GetStaticObjectType();
    // The type the database made the object as (a subclass's name may stand on this class when
    // the subclass is not linked, as in the data tools).
    dbObjectType* GetObjectType() const override;
    void SetMadeAs(dbObjectType* type) { m_madeAs = type; }

    // Once a frame while current; once on becoming current (its focus object made); once on
    // leaving (before the focus object goes). Nothing here.
    virtual void Update(float seconds) { (void)seconds; }
    virtual void RegisterScriptFunctions(int32_t previousPage) { (void)previousPage; }
    virtual void UnregisterScriptFunctions(int32_t nextPage) { (void)nextPage; }

    // Some entry of SupportedPages names the page (any case; an unknown name is 4044).
    bool SupportsPage(int32_t pageId) const;
    // The movie cached first; the focus object is the flow node's to delete.
    muloQuillaneFocusObject* CreateFocusObject(fwFlowNode* owner);
    // The screen becomes current: logged, then RegisterScriptFunctions.
    void Activate(int32_t previousPage);
    // UnregisterScriptFunctions, the text editor's keyboard off, the focus object forgotten.
    void Deactivate(int32_t nextPage);
    // Update, as the network update focus object calls it.
    void Advance(float seconds);
    muloQuillaneFocusObject* GetFocusObject() const { return focusObject; }

    muloQuillaneFocusObject* focusObject = nullptr;
    dbVector<crString> SupportedPages;
    crString AnimationFileName;

    // What the screen was last told (4044 until then), and the seconds it advanced.
    int32_t enteredFrom = 4044;
    int32_t leftFor = 4044;
    float advanced = 0.0f;

private:
    dbObjectType* m_madeAs = nullptr;
};

// The subclasses' type names, in registration order.
inline constexpr const char* kMmUiScreenSubclasses[] = {"mmLobbyScreen",       "mmOnlineScreen",
                                                        "mmDebriefScreen",     "mmFilterScreen",
                                                        "mmLeaderboardScreen", "mmSearchingGamesScreen",
                                                        "mmBrowseResultsScreen"};
// A subclass's create function (null: a plain mmUiScreen stands for it). False for a name that
// is not a subclass's.
bool mmUiScreen_SetCreateFunction(const char* typeName, dbCreateFunction create);
// The create function of T: constructs it and notes the type it was made as.
template <class T>
dbNamedObject* mmUiScreen_Create(dbObjectType* type, void* memory, void*)
{
    T* screen = memory != nullptr ? ::new (memory) T() : new T();
    screen->SetMadeAs(type);
    return screen;
}

// The object is an mmUiScreen or one of its subclasses.
mmUiScreen* mmUiScreen_Cast(dbNamedObject* object);
// The first screen of the folder, in folder order, serving the page; null when none does.
mmUiScreen* mmUiScreen_FindForPage(int32_t pageId);
// The screen of that name in the folder, null when missing or not a screen.
mmUiScreen* mmUiScreen_FindByName(const char* name);
// Every screen of the folder holding that focus object forgets it (it is being deleted).
void mmUiScreen_ForgetFocusObject(const muloQuillaneFocusObject* focus);
template <class T>
T* mmUiScreen_FindAs(const char* name)
{
    return dynamic_cast<T*>(mmUiScreen_FindByName(name));
}

// The argument count checked through the script engine's assertion ("Expected %d parameter(s),
// received %d\n"; logged as an error when the call has no machine): false when wrong.
bool mmUiScreen_CheckArguments(const pdrArgumentList& arguments, pdrCallContext& context, uint32_t expected);
// A whole-number argument; false (logged through the machine) for any other.
bool mmUiScreen_IntegerArgument(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t index,
                                int32_t* value);
void mmUiScreen_ReturnInt(pdrCallContext& context, int32_t value);
// A copy on the machine's heap; without one the text itself (it must outlive the call).
void mmUiScreen_ReturnString(pdrCallContext& context, const char* value);

// One script function of a screen: its name and its native method value.
struct mmUiScreenFunction
{
    const char* name;
    pdrNativeMethod* method;
};
void mmUiScreen_Publish(std::initializer_list<mmUiScreenFunction> functions);
void mmUiScreen_Withdraw(std::initializer_list<mmUiScreenFunction> functions);

// One String column of a screen's table.
struct mmUiScreenColumn
{
    const char* name;
    uint16_t capacity;
    bool unique;
    bool primary;
};
// The table of that name made again in the game database with the columns; null without one.
fwTable* mmUiScreen_CreateTable(const char* name, std::initializer_list<mmUiScreenColumn> columns);
void mmUiScreen_RemoveTable(const char* name);
fwTable* mmUiScreen_FindTable(const char* name);
// "ngPageUpdated" := "1".
void mmUiScreen_SignalPageUpdated();
