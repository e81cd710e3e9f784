#pragma once
// A page's menu: its items in order (owned) and the one the host selected (none at first). A menu
// item is an element whose callback gives the state to go to; a disabled item answers 36.

#include <cstdint>
#include <list>

#include "kit/ClientUI/Foundation/UIAction.h"

namespace Ostrel
{
class UIMenuItem : public UIElement
{
public:
    // Takes over both callbacks.
    UIMenuItem(uint32_t id, UICallbackRoot* callback, UIStatusCallbackBase* statusCallback = nullptr)
        : UIElement(id, statusCallback), m_callback(callback)
    {
    }
    ~UIMenuItem() override { delete m_callback; }
    // 36 while the refreshed status is not 0 (the callback is not called); else the callback's
    // answer (36 without one).
    uint32_t Execute();

private:
    UICallbackRoot* m_callback;
};

class UIMenu
{
public:
    UIMenu() = default;
    ~UIMenu();
    UIMenu(const UIMenu&) = delete;
    UIMenu& operator=(const UIMenu&) = delete;

    void AddItem(UIMenuItem* item) { m_items.push_back(item); }
    // The first item with the id, or null.
    UIMenuItem* FindItem(uint32_t id) const;
    // The first item with the id becomes the selection (null when none); returns it.
    UIMenuItem* Select(uint32_t id);
    UIMenuItem* GetSelected() const { return m_selected; }
    // 0 while nothing is selected.
    uint32_t GetSelectedId() const { return m_selected != nullptr ? m_selected->GetId() : 0; }
    const std::list<UIMenuItem*>& GetItems() const { return m_items; }

private:
    UIMenuItem* m_selected = nullptr;
    std::list<UIMenuItem*> m_items;
};
}  // namespace Ostrel
