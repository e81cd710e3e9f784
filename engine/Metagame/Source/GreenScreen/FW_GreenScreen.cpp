#include "GreenScreen/FW_GreenScreen.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "GreenScreen/FW_GreenScreenItems.h"

namespace
{
fwGreenScreenOutputTextHook s_outputTextHook = nullptr;
fwGreenScreenButtonHook s_buttonHook = nullptr;
fwGreenScreenSliderHook s_sliderHook = nullptr;
fwGreenScreenListHeaderHook s_listHeaderHook = nullptr;
fwGreenScreenListEntryHook s_listEntryHook = nullptr;

dbFolder* FindDatabaseRoot()
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = types ? types->GetObjectManager() : nullptr;
    return objects ? objects->GetRootFolder() : nullptr;
}
} // namespace

void fwGreenScreen_SetOutputTextHook(fwGreenScreenOutputTextHook hook) { s_outputTextHook = hook; }
void fwGreenScreen_SetButtonHook(fwGreenScreenButtonHook hook) { s_buttonHook = hook; }
void fwGreenScreen_SetSliderHook(fwGreenScreenSliderHook hook) { s_sliderHook = hook; }
void fwGreenScreen_SetListHeaderHook(fwGreenScreenListHeaderHook hook) { s_listHeaderHook = hook; }
void fwGreenScreen_SetListEntryHook(fwGreenScreenListEntryHook hook) { s_listEntryHook = hook; }

void fwGreenScreen_CallOutputTextHook(const crString& text)
{
    if (s_outputTextHook)
        s_outputTextHook(text);
}

maVector2D fwGreenScreen_CallButtonHook(const crString& label, const maVector2D& position, bool highlighted)
{
    return s_buttonHook ? s_buttonHook(label, position, highlighted) : position;
}

maVector2D fwGreenScreen_CallSliderHook(const crString& label, const maVector2D& position, bool highlighted,
                                        float fraction)
{
    return s_sliderHook ? s_sliderHook(label, position, highlighted, fraction) : position;
}

maVector2D fwGreenScreen_CallListHeaderHook(const crString& label, const maVector2D& position, bool highlighted)
{
    return s_listHeaderHook ? s_listHeaderHook(label, position, highlighted) : position;
}

maVector2D fwGreenScreen_CallListEntryHook(const crString& text, const maVector2D& position, bool highlighted,
                                           bool selected)
{
    return s_listEntryHook ? s_listEntryHook(text, position, highlighted, selected) : position;
}

// ---------------------------------------------------------------------------
fwGreenScreen::fwGreenScreen()
    : m_exitRequested(0), m_currentMenu(nullptr), m_sinkObject(nullptr), m_sinkMember(nullptr),
      m_sinkFunction(nullptr), m_databaseRoot(FindDatabaseRoot())
{
    SetKind(fwObjectKind_GreenScreen);
}

fwGreenScreen::~fwGreenScreen()
{
    for (auto& entry : m_menus)
        delete entry.second;
    m_menuStack.clear();
    m_menus.clear();
}

void fwGreenScreen::AddChild(utlObject* child, const crString&)
{
    if (fwGreenScreenMenu::IsGreenScreenMenu(child))
        AddMenu(static_cast<fwGreenScreenMenu*>(child));
    else
        delete child;
}

void fwGreenScreen::AddMenu(fwGreenScreenMenu* menu)
{
    menu->SetGreenScreen(this);
    if (m_menus.empty())
        m_currentMenu = menu;
    // A second menu of a known name is not entered (nor kept).
    if (!m_menus.emplace(menu->GetName(), menu).second)
    {
        if (m_currentMenu != menu)
            delete menu;
    }
}

void fwGreenScreen::PushMenu(const crString& name)
{
    auto found = m_menus.find(name);
    if (found == m_menus.end())
        return;
    m_menuStack.push_back(m_currentMenu);
    m_currentMenu = found->second;
}

void fwGreenScreen::PopMenu()
{
    if (m_menuStack.empty())
        return;
    m_currentMenu = m_menuStack.back();
    m_menuStack.pop_back();
}

void fwGreenScreen::HandleInput(fwGreenScreenInput kind)
{
    if (m_currentMenu)
        m_currentMenu->HandleInput(kind);
}

void fwGreenScreen::Draw()
{
    if (m_currentMenu)
        m_currentMenu->Draw();
}

void fwGreenScreen::SetSignalSink(void* object, fwGreenScreenSignalMember member, fwGreenScreenSignalFunction function)
{
    m_sinkObject = object;
    m_sinkMember = member;
    m_sinkFunction = function;
}

void fwGreenScreen::SendSignal(const crString& signal, const crString& argument)
{
    const fwGreenScreenSignal pair = {&signal, &argument};
    if (m_sinkObject)
    {
        if (m_sinkMember)
            m_sinkMember(m_sinkObject, &pair);
    }
    else if (m_sinkFunction)
    {
        m_sinkFunction(&pair);
    }
}

// ---------------------------------------------------------------------------
fwGreenScreenMenu::fwGreenScreenMenu(const crString& name) : m_name(name), m_current(0), m_started(0), m_owner(nullptr)
{
    SetKind(fwObjectKind_GreenScreenMenu);
}

fwGreenScreenMenu::~fwGreenScreenMenu()
{
    for (fwGreenScreenItem* item : m_items)
        delete item;
    m_items.clear();
}

void fwGreenScreenMenu::AddChild(utlObject* child, const crString&)
{
    if (fwGreenScreenItem::IsItem(child))
        AddItem(static_cast<fwGreenScreenItem*>(child));
    else
        delete child;
}

void fwGreenScreenMenu::AddItem(fwGreenScreenItem* item)
{
    item->SetMenu(this);
    m_items.push_back(item);
}

void fwGreenScreenMenu::AppendOutputLine(const char* text)
{
    m_output += crString(text);
    m_output += crString("\n");
}

void fwGreenScreenMenu::Highlight(uint32_t index)
{
    m_items[m_current]->SetHighlighted(false);
    m_current = index;
    m_items[m_current]->SetHighlighted(true);
}

void fwGreenScreenMenu::Draw()
{
    if (!m_started && !m_items.empty())
    {
        m_started = 1;
        m_current = 0;
        m_items[0]->SetHighlighted(true);
    }
    fwGreenScreen_CallOutputTextHook(m_output);
    maVector2D position(50.0f, 50.0f);
    for (fwGreenScreenItem* item : m_items)
        position = item->Draw(position);
}

void fwGreenScreenMenu::HandleInput(fwGreenScreenInput kind)
{
    if (!m_started || m_items.empty())
        return;
    if (m_items[m_current]->HandleInput(kind))
        return;
    const uint32_t count = uint32_t(m_items.size());
    switch (kind)
    {
    case fwGreenScreenInput_Up:
    case fwGreenScreenInput_LargeUp:
        if (m_current == 0 && count == 1)
            return;
        ClearOutput();
        Highlight(m_current == 0 ? count - 1 : m_current - 1);
        return;
    case fwGreenScreenInput_Down:
    case fwGreenScreenInput_LargeDown:
        ClearOutput();
        Highlight(m_current + 1 >= count ? 0 : m_current + 1);
        return;
    case fwGreenScreenInput_Cancel:
    {
        fwGreenScreenMenu* menu = m_items[m_current]->GetMenu();
        fwGreenScreen* screen = menu ? menu->GetGreenScreen() : nullptr;
        if (screen)
            screen->PopMenu();
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
fwGreenScreenItem::fwGreenScreenItem(int32_t itemKind) : m_itemKind(itemKind), m_highlighted(0), m_menu(nullptr)
{
    SetKind(fwObjectKind_GreenScreenItem);
}

void fwGreenScreenItem::SetHighlighted(bool highlighted)
{
    m_highlighted = highlighted ? 1 : 0;
    if (highlighted)
        OnHighlighted();
}
