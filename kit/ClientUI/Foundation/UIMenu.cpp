#include "kit/ClientUI/Foundation/UIMenu.h"

namespace Ostrel
{
uint32_t UIMenuItem::Execute()
{
    RefreshStatus();
    if (GetStatus() != 0 || m_callback == nullptr)
        return UINoTransition;
    return m_callback->Call();
}

UIMenu::~UIMenu()
{
    m_selected = nullptr;
    for (UIMenuItem* item : m_items)
        delete item;
    m_items.clear();
}

UIMenuItem* UIMenu::FindItem(uint32_t id) const
{
    for (UIMenuItem* item : m_items)
        if (item->GetId() == id)
            return item;
    return nullptr;
}

UIMenuItem* UIMenu::Select(uint32_t id)
{
    m_selected = FindItem(id);
    return m_selected;
}
}  // namespace Ostrel
