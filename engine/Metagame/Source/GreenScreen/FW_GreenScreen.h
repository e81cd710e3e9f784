#pragma once
// The green screen: a developer menu of pages built from an XML definition. Items show and
// change meta values, table fields and database attributes and report into the current
// menu's output text; the game draws everything through five hooks.

#include <cstdint>
#include <map>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"
#include "UTL_ObjectFactory.h"

class dbFolder;
class fwGreenScreenMenu;
class fwGreenScreenItem;

enum : int32_t
{
    fwObjectKind_GreenScreen = 11,
    fwObjectKind_GreenScreenMenu = 12,
    fwObjectKind_GreenScreenItem = 13,
    fwObjectKind_StringOperand = 14,
};

enum fwGreenScreenInput : int32_t
{
    fwGreenScreenInput_Up = 0,
    fwGreenScreenInput_LargeUp = 1,
    fwGreenScreenInput_Down = 2,
    fwGreenScreenInput_LargeDown = 3,
    fwGreenScreenInput_Left = 4,
    fwGreenScreenInput_Right = 5,
    fwGreenScreenInput_Activate = 6,
    fwGreenScreenInput_Cancel = 7,
};

// What a signal item hands to the signal sink.
struct fwGreenScreenSignal
{
    const crString* signal;
    const crString* argument;
};

typedef void (*fwGreenScreenSignalMember)(void* object, const fwGreenScreenSignal* signal);
typedef void (*fwGreenScreenSignalFunction)(const fwGreenScreenSignal* signal);

class fwGreenScreen : public utlObject
{
public:
    fwGreenScreen();
    ~fwGreenScreen() override;

    static bool IsGreenScreen(const utlObject* object)
    {
        return object && object->GetKind() == fwObjectKind_GreenScreen;
    }

    void AddChild(utlObject* child, const crString& name) override;
    void AddMenu(fwGreenScreenMenu* menu);
    void PushMenu(const crString& name);
    void PopMenu();
    void HandleInput(fwGreenScreenInput kind);
    void Draw();

    void RequestExit() { m_exitRequested = 1; }
    bool IsExitRequested() const { return m_exitRequested != 0; }
    void ClearExitRequest() { m_exitRequested = 0; }

    void SetSignalSink(void* object, fwGreenScreenSignalMember member, fwGreenScreenSignalFunction function);
    void SendSignal(const crString& signal, const crString& argument);

    dbFolder* GetDatabaseRoot() const { return m_databaseRoot; }
    fwGreenScreenMenu* GetCurrentMenu() const { return m_currentMenu; }
    size_t GetStackDepth() const { return m_menuStack.size(); }

private:
    typedef std::map<crString, fwGreenScreenMenu*, std::less<crString>,
                     memPoolSTLAllocator<std::pair<const crString, fwGreenScreenMenu*>>>
        MenuMap;

    uint8_t m_exitRequested;
    fwGreenScreenMenu* m_currentMenu;
    MenuMap m_menus;
    std::vector<fwGreenScreenMenu*, memPoolSTLAllocator<fwGreenScreenMenu*>> m_menuStack;
    void* m_sinkObject;
    fwGreenScreenSignalMember m_sinkMember;
    fwGreenScreenSignalFunction m_sinkFunction;
    dbFolder* m_databaseRoot;
};

class fwGreenScreenMenu : public utlObject
{
public:
    explicit fwGreenScreenMenu(const crString& name);
    ~fwGreenScreenMenu() override;

    static bool IsGreenScreenMenu(const utlObject* object)
    {
        return object && object->GetKind() == fwObjectKind_GreenScreenMenu;
    }

    void AddChild(utlObject* child, const crString& name) override;
    void AddItem(fwGreenScreenItem* item);
    void HandleInput(fwGreenScreenInput kind);
    void Draw();

    void ClearOutput() { m_output = crString(); }
    void AppendOutputLine(const char* text);
    const crString& GetOutput() const { return m_output; }

    fwGreenScreen* GetGreenScreen() const { return m_owner; }
    void SetGreenScreen(fwGreenScreen* owner) { m_owner = owner; }
    const crString& GetName() const { return m_name; }
    uint32_t GetItemCount() const { return uint32_t(m_items.size()); }
    fwGreenScreenItem* GetItem(uint32_t index) const { return m_items[index]; }
    uint32_t GetCurrentIndex() const { return m_current; }

private:
    void Highlight(uint32_t index);

    crString m_name;
    std::vector<fwGreenScreenItem*, memPoolSTLAllocator<fwGreenScreenItem*>> m_items;
    uint32_t m_current;
    uint8_t m_started;
    fwGreenScreen* m_owner;
    crString m_output;
};

class fwGreenScreenItem : public utlObject
{
public:
    enum : int32_t
    {
        kBare = 0,
        kButton = 1,
        kSlider = 2,
        kList = 3,
    };

    explicit fwGreenScreenItem(int32_t itemKind);
    ~fwGreenScreenItem() override {}

    static bool IsItem(const utlObject* object) { return object && object->GetKind() == fwObjectKind_GreenScreenItem; }

    virtual maVector2D Draw(const maVector2D& position) = 0;
    virtual bool HandleInput(fwGreenScreenInput) { return false; }
    virtual void OnHighlighted() {}

    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return m_highlighted != 0; }
    fwGreenScreenMenu* GetMenu() const { return m_menu; }
    void SetMenu(fwGreenScreenMenu* menu) { m_menu = menu; }
    int32_t GetItemKind() const { return m_itemKind; }

private:
    int32_t m_itemKind;
    uint8_t m_highlighted;
    fwGreenScreenMenu* m_menu;
};

// Drawing hooks, installed by the game; null draws nothing and keeps the position.
typedef void (*fwGreenScreenOutputTextHook)(const crString& text);
typedef maVector2D (*fwGreenScreenButtonHook)(const crString& label, const maVector2D& position, bool highlighted);
typedef maVector2D (*fwGreenScreenSliderHook)(const crString& label, const maVector2D& position, bool highlighted,
                                              float fraction);
typedef maVector2D (*fwGreenScreenListHeaderHook)(const crString& label, const maVector2D& position,
                                                  bool highlighted);
typedef maVector2D (*fwGreenScreenListEntryHook)(const crString& text, const maVector2D& position, bool highlighted,
                                                 bool selected);

void fwGreenScreen_SetOutputTextHook(fwGreenScreenOutputTextHook hook);
void fwGreenScreen_SetButtonHook(fwGreenScreenButtonHook hook);
void fwGreenScreen_SetSliderHook(fwGreenScreenSliderHook hook);
void fwGreenScreen_SetListHeaderHook(fwGreenScreenListHeaderHook hook);
void fwGreenScreen_SetListEntryHook(fwGreenScreenListEntryHook hook);

void fwGreenScreen_CallOutputTextHook(const crString& text);
maVector2D fwGreenScreen_CallButtonHook(const crString& label, const maVector2D& position, bool highlighted);
maVector2D fwGreenScreen_CallSliderHook(const crString& label, const maVector2D& position, bool highlighted,
                                        float fraction);
maVector2D fwGreenScreen_CallListHeaderHook(const crString& label, const maVector2D& position, bool highlighted);
maVector2D fwGreenScreen_CallListEntryHook(const crString& text, const maVector2D& position, bool highlighted,
                                           bool selected);

// Registers (and removes) the green screen's constructor types on a factory.
void fwGreenScreen_RegisterTypes(utlObjectFactory_Base& factory);
void fwGreenScreen_UnregisterTypes(utlObjectFactory_Base& factory);
