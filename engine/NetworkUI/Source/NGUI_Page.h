#pragma once
// The game-side object of one page of the multiplayer menus: its id, name and the page logic
// shared by the online and local-network flows (made for the id by the factory manager). The
// manager tells it when it is entered and left, updates it, hands it the game's event codes and
// the network errors; each call runs the logic's hooks around the page's own handler.

#include <cstdint>
#include <vector>

#include "Network/NG_ErrorManager.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class ngUiPage;

// Behaviour a page id carries whichever flow runs; every hook is empty here.
class ngUiPageLogic
{
public:
    virtual ~ngUiPageLogic() = default;
    virtual void OnPageEntering(ngUiPage* previous) { (void)previous; }
    virtual void OnPageEntered(ngUiPage* previous) { (void)previous; }
    virtual void OnPageLeaving(ngUiPage* next) { (void)next; }
    virtual void OnPageLeft(ngUiPage* next) { (void)next; }
    virtual void OnPageEvent(int32_t code) { (void)code; }
    virtual void OnPageUpdate() {}
    virtual void OnPageErrorRaised(ngError& error) { (void)error; }
    virtual void OnPageErrorResolved(ngError& error) { (void)error; }
};

// Makes the page logic of a page id; the network UI manager owns the instance.
class ngUiPageLogicFactoryManager : public crSingleton<ngUiPageLogicFactoryManager>
{
public:
    using Factory = ngUiPageLogic* (*)(int32_t pageId);
    // A later registration of the same id replaces the earlier one.
    void RegisterFactory(int32_t pageId, Factory factory);
    // Null when no factory has the id.
    ngUiPageLogic* CreatePageLogic(int32_t pageId) const;

private:
    struct Entry
    {
        int32_t pageId;
        Factory factory;
    };
    std::vector<Entry> m_factories;
};

class ngUiPage : public ngErrorListener
{
public:
    explicit ngUiPage(int32_t pageId);
    ~ngUiPage() override;
    ngUiPage(const ngUiPage&) = delete;
    ngUiPage& operator=(const ngUiPage&) = delete;

    int32_t GetPageId() const { return m_pageId; }
    crString GetName() const { return m_name; }
    ngUiPageLogic* GetPageLogic() const { return m_pageLogic; }

    void Enter(ngUiPage* previous);
    void Leave(ngUiPage* next);
    void SendEvent(int32_t code);
    void Update();
    void NotifyErrorRaised(ngError& error);
    void NotifyErrorResolved(ngError& error);

protected:
    virtual void OnEnter(ngUiPage* previous) { (void)previous; }
    virtual void OnLeave(ngUiPage* next) { (void)next; }
    virtual void OnEvent(int32_t code) { (void)code; }
    virtual void OnUpdate() {}

private:
    int32_t m_pageId;
    crString m_name;
    ngUiPageLogic* m_pageLogic = nullptr;
};
