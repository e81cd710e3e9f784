#pragma once
// The least form of a state of the online menus not built yet: its id, page, name and whether it
// needs the login; its page holds only the way back (to the hub, or to Play Online for the states
// reached without a login).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class UIPendingState : public UIState
{
public:
    UIPendingState(uint32_t id, uint32_t pageId, const char* name, bool requiresLogin)
        : m_id(id), m_pageId(pageId), m_name(name), m_requiresLogin(requiresLogin)
    {
    }
    uint32_t GetId() const override { return m_id; }
    uint32_t GetPageId() const override { return m_pageId; }
    const char* GetName() const override { return m_name; }
    bool RequiresLogin() const override { return m_requiresLogin; }
    void BuildPage() override;

private:
    uint32_t m_id;
    uint32_t m_pageId;
    const char* m_name;
    bool m_requiresLogin;
};
}  // namespace Ostrel
