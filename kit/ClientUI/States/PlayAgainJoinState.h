#pragma once
// State 25: waits for the next game of the same players. A kit-scheduler job searches for the
// marked description at once and then 2000 ms after each run ("Waiting for the Host" meanwhile,
// Join disabled); a run is skipped while the previous search is still out, and leaving the state
// (or the first game found) cancels the job, so nothing runs into a state no longer current.

#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace Ostrel
{
class JobCheckOnGameSession;

class PlayAgainJoinState : public UIState
{
public:
    static constexpr uint32_t Id = 25;
    static constexpr uint32_t SearchPeriod = 2000;
    PlayAgainJoinState() = default;
    ~PlayAgainJoinState() override;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4038; }
    const char* GetName() const override { return "PlayAgainJoinState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    // Run by the job (under the kit core lock).
    void CheckOnGameSession();
    uint32_t OnGamesFound();
    uint32_t JoinFound();
    void SetDescription(const String& description) { m_description = description; }
    const String& GetDescription() const { return m_description; }
    uint32_t GetFoundGatheringId() const { return m_foundId; }
    bool HasCheckJob() const { return m_job != nullptr; }
    // The search's out value (the service's answer).
    GatheringList& GetFoundGames() { return m_found; }

private:
    void CancelJob();
    uint32_t m_foundId = 0;
    String m_description{""};
    GatheringList m_found;
    JobCheckOnGameSession* m_job = nullptr;
};
}  // namespace Ostrel
