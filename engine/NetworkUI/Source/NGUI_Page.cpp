/*
 * Runs a page around an optional logic object, which the constructor obtains from the factory
 * table and the destructor deletes. Entering and leaving call the logic both before and after the
 * page's own handler; events, updates and errors reach the logic first, then the page. Factories
 * must be registered before a page is built, since the logic is looked up just once.
 */
#include "NetworkUI/NGUI_Page.h"

#include "NetworkUI/NGUI_PageID.h"

void ngUiPageLogicFactoryManager::RegisterFactory(int32_t pageId, Factory factory)
{
    for (Entry& entry : m_factories)
        if (entry.pageId == pageId)
        {
            entry.factory = factory;
            return;
        }
    m_factories.push_back({pageId, factory});
}

ngUiPageLogic* ngUiPageLogicFactoryManager::CreatePageLogic(int32_t pageId) const
{
    // An entry registered with a null factory counts as no match, so the page simply runs without
    // logic.
    for (const Entry& entry : m_factories)
        if (entry.pageId == pageId && entry.factory != nullptr)
            return entry.factory(pageId);
    return nullptr;
}

ngUiPage::ngUiPage(int32_t pageId) : m_pageId(pageId)
{
    if (const char* name = ngUiPageID_GetName(pageId))
        m_name = crString(name);
    if (const ngUiPageLogicFactoryManager* factories = ngUiPageLogicFactoryManager::GetInstance())
        m_pageLogic = factories->CreatePageLogic(pageId);
}

ngUiPage::~ngUiPage()
{
    // The page owns its logic, so a factory must return a separate object made with new for each
    // call.
    delete m_pageLogic;
}

void ngUiPage::Enter(ngUiPage* previous)
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageEntering(previous);
    OnEnter(previous);
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageEntered(previous);
}

void ngUiPage::Leave(ngUiPage* next)
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageLeaving(next);
    OnLeave(next);
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageLeft(next);
}

void ngUiPage::SendEvent(int32_t code)
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageEvent(code);
    OnEvent(code);
}

void ngUiPage::Update()
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageUpdate();
    OnUpdate();
}

void ngUiPage::NotifyErrorRaised(ngError& error)
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageErrorRaised(error);
    OnErrorRaised(error);
}

void ngUiPage::NotifyErrorResolved(ngError& error)
{
    if (m_pageLogic != nullptr)
        m_pageLogic->OnPageErrorResolved(error);
    OnErrorResolved(error);
}
