#pragma once

// What the online roads against twkitserver share: the game's real network system with the online
// lobby, kit and transport, the network UI manager with the online flow over every page the front
// end adds (each with its page logic), the errors the system raises, the pages the manager walked
// and the kit's own logs (event log and trace log) captured while the network system lives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "KV_PlayerTest.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/UIElement.h"

namespace ngUiOnlineRoadSupport
{
using namespace Ostrel;

inline const char* const kPassword = "Spitfire-Mk1a";

// The errors raised, each claimed, with the text it carries.
struct RaisedErrors : ngErrorListener
{
    struct Raised
    {
        int32_t id;
        std::string text;
    };
    void OnErrorRaised(ngError& error) override
    {
        raised.push_back({int32_t(error.GetId()), error.GetText()});
        error.Claim();
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const Raised& r : raised)
            ids.push_back(r.id);
        return ids;
    }
    size_t Count(int32_t id, bool withText) const
    {
        size_t n = 0;
        for (const Raised& r : raised)
            n += r.id == id && r.text.empty() != withText ? 1 : 0;
        return n;
    }
    std::vector<Raised> raised;
};

// The lines of the kit's logs; the kit's threads write them too.
struct KitLogLines
{
    void Add(const char* line)
    {
        std::lock_guard<std::mutex> hold(mutex);
        text.append(line).append("\n");
        ++count;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return text;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return count;
    }
    std::mutex mutex;
    std::string text;
    size_t count = 0;
};

// A kit log device writing into the lines; the log that holds it deletes it.
class KitLogDevice : public LogDevice
{
public:
    explicit KitLogDevice(std::shared_ptr<KitLogLines> lines) : m_lines(std::move(lines)) {}
    void Output(const String& line) override { m_lines->Add(line.IsNull() ? "" : line.CStr()); }

private:
    std::shared_ptr<KitLogLines> m_lines;
};

class OnlineRoad : public kvPlayerTest::PlayerTest
{
protected:
    void SetUp() override
    {
        kvPlayerTest::PlayerTest::SetUp();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        // The system points the kit's logs at the debugger output; read them here instead, every
        // trace flag on, and at the system's level (every level).
        m_savedTraceFlags = TraceLog::GetFlags();
        TraceLog::SetFlags(0xFFFFFFFFu);
        EventLog::GetInstance()->SetLogDevice(new KitLogDevice(m_kitLog), true);
        TraceLog::GetInstance()->SetLogDevice(new KitLogDevice(m_kitLog), true);
        ngSystemStartParams params;
        params.useOnlineLobby = true;
        m_system->Start(params);
        m_system->PollStartup();
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        m_system->GetErrorManager()->AddListener(&m_errors);
        alignas(16) static char poolMemory[128 * 1024];
        static const int32_t pool = mem_CreateDlmallocPool("online road", poolMemory, sizeof(poolMemory), 0);
        ASSERT_GE(pool, 0);
        ngUiManager::CreateInstance(pool);
        // Every page of the kit's flow, as the front end adds them: each runs its page logic.
        for (int32_t id = ngUiPageID_First; id <= ngUiPageID_Error; ++id)
        {
            m_pages.push_back(std::make_unique<ngUiPage>(id));
            ngUiManager::GetInstance()->AddPage(m_pages.back().get(), crString(""));
        }
    }
    void TearDown() override
    {
        if (ngUiManager* manager = ngUiManager::GetInstance())
        {
            manager->Shutdown();
            ngUiManager::DestroyInstance();
        }
        m_pages.clear();
        if (m_system)
        {
            if (ngLobby* lobby = m_system->GetOnlineLobby())
                lobby->Shutdown();
            EXPECT_EQ(ngUiLeaderboardManager::GetInstance(), nullptr) << "the lobby's Shutdown deletes it";
            m_system->GetErrorManager()->RemoveListener(&m_errors);
            // The errors the listener claimed end here.
            m_system->GetErrorManager()->ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
            m_system->SetActiveLobby(nullptr);
            m_system->GetTransport()->Shutdown();
            m_system->Shutdown();
            // Its destructor deletes the kit log devices.
            m_system.reset();
            TraceLog::SetFlags(m_savedTraceFlags);
        }
        ngMarshallingRegistrar::Shutdown();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        ngOstrelLobby::ResetServerSettings();
        kvPlayerTest::PlayerTest::TearDown();
    }
    static ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
    ngOstrelLobby& Lobby() { return *static_cast<ngOstrelLobby*>(m_system->GetOnlineLobby()); }
    template <class Call>
    static auto Locked(Call call)
    {
        ngUiLockHolder lock;
        Manager().GetFlow()->CreateLockObject(lock);
        return call(*Manager().GetFlow());
    }
    // The manager's frame, noting the page it shows when that changes.
    void UiFrame()
    {
        Manager().Update();
        const int32_t page = Manager().GetCurrentPageId();
        if (m_walked.empty() || m_walked.back() != page)
            m_walked.push_back(page);
    }
    // One frame: the network update (the lobby's), then the manager's.
    void Frame()
    {
        m_system->Update();
        UiFrame();
    }
    // Frames (with the network update, or the manager's alone) until the condition holds, at most
    // about 30 s.
    template <class Condition>
    bool FramesUntil(Condition condition, bool network = true)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            if (network)
                Frame();
            else
                UiFrame();
            if (condition())
                return true;
            usleep(10000);
        }
        return false;
    }
    bool FramesUntilPage(int32_t page, bool network = true)
    {
        return FramesUntil(
            [page] {
                return Manager().GetCurrentPageId() == page &&
                       Locked([page](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId() == page && !flow.IsBusy(); });
            },
            network);
    }
    static bool Choose(int32_t item)
    {
        return Manager().FocusOnElement(item) && Manager().ExecuteAction(UIActionID::Select - 2000);
    }
    static void Type(const char* name, const char* password)
    {
        Manager().SetFieldValueString(UIFieldID::Username, crString(name));
        Manager().SetFieldValueString(UIFieldID::Password, crString(password));
    }
    // The online flow over the server's lobby settings, on its first page.
    void Online(int serverPort)
    {
        ASSERT_TRUE(ngOstrelLobby::SetServerSettings("127.0.0.1", uint16_t(serverPort), kvPlayerTest::kAccessKey, ""));
        Lobby().Initialise(0);
        ASSERT_NE(Lobby().GetKit().GetHost(), nullptr);
        // The lobby makes the network UI's leaderboard manager (through the hooks the network UI
        // registers).
        ASSERT_NE(ngUiLeaderboardManager::GetInstance(), nullptr);
        EXPECT_TRUE(Lobby().OwnsLeaderboardManager());
        Manager().CreateFlow(true, "");
        Frame();
        ASSERT_EQ(Lobby().GetCurrentState(), ngLobbyState_Initialised);
    }
    // Play Online, then the login page.
    void ToLogin()
    {
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::PlayOnline - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::PlayOnline));
        ASSERT_TRUE(Choose(UIMenuItemID::Login));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Login));
    }
    // From the login page, logged in at the multiplayer menu once the lobby's fetch of its public
    // URL ended (within its 30 s deadline, one way or the other).
    void LogInAs(const char* name, const char* password)
    {
        Type(name, password);
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Login - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Multiplayer));
        ASSERT_TRUE(FramesUntil([this] {
            return Lobby().GetInitialisedState().GetStep() >= ngOstrelInitialisedLobbyState::Acquired;
        }));
    }
    bool Acquired() { return Lobby().GetInitialisedState().GetStep() == ngOstrelInitialisedLobbyState::Acquired; }
    // Logged in at the multiplayer menu, the lobby's public URL acquired.
    void LogIn()
    {
        LogInAs("wingleader", kPassword);
        ASSERT_TRUE(Acquired()) << "the public URL's fetch failed";
    }
    // The online flow over the server's settings, through Play Online and the login page to the
    // multiplayer menu (the public URL's fetch ended).
    void LoggedIn(int serverPort, const char* name = "wingleader", const char* password = kPassword)
    {
        Online(serverPort);
        ToLogin();
        LogInAs(name, password);
    }
    // The pages walked, those the login's call passed through left out (a quick answer may change
    // the page before the manager's next frame sees it).
    std::vector<int32_t> WalkedPast(int32_t passing) const
    {
        std::vector<int32_t> walked;
        for (int32_t page : m_walked)
            if (page != passing && (walked.empty() || walked.back() != page))
                walked.push_back(page);
        return walked;
    }

    std::unique_ptr<ngSystem> m_system;
    std::vector<std::unique_ptr<ngUiPage>> m_pages;
    RaisedErrors m_errors;
    std::vector<int32_t> m_walked;
    std::shared_ptr<KitLogLines> m_kitLog = std::make_shared<KitLogLines>();
    uint32_t m_savedTraceFlags = 0;
};
}  // namespace ngUiOnlineRoadSupport
