/*
 * Switches the game's speed matching on and off and shows what it does to the player's aircraft.
 * Input handling is split over the frame: UpdateAlways brings the switch into line with the shared
 * parameters and records one sample per graph line, RenderAlways draws the graph and the candidate
 * labels from that, and Render adds the text lines. The sampling and the drawing in RenderAlways
 * depend on the debug switch; the text does not. The player and the matching record are looked up
 * afresh on each use, and a missing one leaves its part out.
 */
#include "DevSupport/DebugPages/Entities/DP_SpeedMatching.h"

#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Player/AI_SpeedMatching.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "PM_Font.h"
#include "Tracing/CR_Log.h"

namespace
{
struct dpSpeedMatchingLine
{
    const char* name;
    uint32_t colour;
};
// The order ties three places together: entry i names and colours m_histories[i], which
// UpdateAlways fills from samples[i]. Reordering one of them alone would put a curve under the
// wrong name.
const dpSpeedMatchingLine k_speedMatchingLines[dpSpeedMatching::kHistoryCount] = {
    {"player input", 0x00FF00FFu}, {"raw matching", 0xFF0000FFu}, {"matching MA", 0xFF00FFFFu},
    {"modified input", 0xFFFFFFFFu}};

aiEntity* dpSpeedMatching_Player()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetPlayerEntity() : nullptr;
}

// Accepts a null player and then returns null, so a record that is not null also proves that the
// player exists. UpdateAlways and BuildLines rely on this and test only the record.
const aiSpeedMatching* dpSpeedMatching_Record(const aiEntity* player)
{
    return player != nullptr ? static_cast<const aiSpeedMatching*>(
                                   aiEntity_GetComponentData(*player, aiEntityComponentType_SpeedMatching))
                             : nullptr;
}

float dpSpeedMatching_ReadHistory(void* history, uint32_t index)
{
    const std::vector<float>& samples = *static_cast<const std::vector<float>*>(history);
    return index < samples.size() ? samples[index] + 1.0f : 1.0f;
}
}  // namespace

dpSpeedMatching::dpSpeedMatching() : twDebugPage("Speed Matching Info", "Tarnwing", twDebugPage::kInputFlag)
{
    // The switch's state is the inverse of the parameter: true means that matching is off.
    // UpdateAlways has to use the same test.
    m_enable = new twDebugControlRadioButton("Disable speed matching", "Enable speed matching",
                                             aiPlayerSupport_GetSpeedMatchingParams().enabled == 0);
    m_enable->SetPosition({64.0f, 230.0f});
    m_enable->SetCallback([](void*) {
        int32_t& enabled = aiPlayerSupport_GetSpeedMatchingParams().enabled;
        // Flips the parameter rather than copying the button's state, so the parameter stays the
        // one source of truth. A nonzero value becomes 0, and 0 becomes 1.
        enabled = enabled != 0 ? 0 : 1;
        // The player's record as the matching left it while it was on.
        const aiSpeedMatching* record = dpSpeedMatching_Record(dpSpeedMatching_Player());
        crLog_Info("dpSpeedMatching - speed matching %s; player strength %.2f, target speed %.2f\n",
                   enabled != 0 ? "on" : "off", record != nullptr ? double(record->m_strength) : 0.0,
                   record != nullptr ? double(record->m_targetSpeed) : 0.0);
    }, nullptr);
    AddControl(m_enable);
    m_debug = new twDebugControlRadioButton("Enable debug rendering", "Disable debug rendering", false);
    m_debug->SetPosition({64.0f, 262.0f});
    // The records the page labels from now on: the aircraft the matching takes as candidates.
    m_debug->SetCallback([](void* button) {
        if (static_cast<twDebugControlRadioButton*>(button)->GetState())
            crLog_Info("dpSpeedMatching - debug rendering on: %zu speed-matching record(s)\n", BuildLabels().size());
        else
            crLog_Info("dpSpeedMatching - debug rendering off\n");
    }, m_debug);
    AddControl(m_debug);
    // The histories get their full length here, since UpdateAlways removes an element before it
    // adds one and so needs them never to be empty.
    for (std::vector<float>& history : m_histories)
        history.assign(kHistory, 0.0f);
    m_graph.Init(pmFont_FindManagedFont("TNR22"), 0.75f, 0.3f, 0.2f, 0.15f, 8);
    m_graph.SetValueFormat("%2.0f");
    m_graph.SetRange(1.0f, kHistory);
    // The graph is given the address of each history, not a copy. These addresses hold as long as
    // the page does, because the array is a member and only the vectors' contents change.
    for (uint32_t i = 0; i < kHistoryCount; ++i)
        m_graph.AddLine(k_speedMatchingLines[i].name, k_speedMatchingLines[i].colour, &m_histories[i],
                        &dpSpeedMatching_ReadHistory, nullptr);
}

dpSpeedMatching::~dpSpeedMatching() { m_graph.Release(); }

void dpSpeedMatching::UpdateAlways(float dt)
{
    m_frameTime = dt;
    // The word is published after the page is made, and a difficulty choice publishes it again.
    m_enable->SetState(aiPlayerSupport_GetSpeedMatchingParams().enabled == 0);
    const aiEntity* player = dpSpeedMatching_Player();
    const aiSpeedMatching* record = dpSpeedMatching_Record(player);
    // Without debug rendering or a record no samples are taken, so the curves stand still and
    // later continue with no gap for the time between.
    if (!m_debug->GetState() || record == nullptr)
        return;
    const aiFlightControls* controls =
        static_cast<const aiFlightControls*>(aiEntity_GetComponentData(*player, aiEntityComponentType_Controls));
    // An aircraft without a controls component plots an input of 0, while the other three values
    // still come from its record.
    const float samples[kHistoryCount] = {controls != nullptr ? controls->throttle : 0.0f, record->m_lastSample,
                                          record->m_average, record->m_lastThrottle};
    for (uint32_t i = 0; i < kHistoryCount; ++i)
    {
        // Dropping the oldest before inserting the newest keeps the length at kHistory. A sample
        // enters at index 0, reaches index 299 after 299 more samples and is dropped by the next
        // one.
        m_histories[i].pop_back();
        m_histories[i].insert(m_histories[i].begin(), samples[i]);
    }
}

std::vector<twDebugTextLine> dpSpeedMatching::BuildLines()
{
    std::vector<twDebugTextLine> lines;
    const aiEntity* player = dpSpeedMatching_Player();
    const aiSpeedMatching* record = dpSpeedMatching_Record(player);
    if (record == nullptr)
        return lines;
    const int32_t enabled = aiPlayerSupport_GetSpeedMatchingParams().enabled;
    const std::string texts[] = {twDebug_Format("Enabled: %s", enabled != 0 ? "True" : "False"),
                                 twDebug_Format("Matching Strength: %.2f", record->m_strength),
                                 twDebug_Format("Matching Speed: %.2f", record->m_targetSpeed),
                                 twDebug_Format("Current Speed: %.2f", maVector3D::Length(player->GetVelocity()))};
    // The bound has to match the number of texts. The lines land at y 148, 168, 188 and 208, above
    // the first switch at 230.
    for (size_t i = 0; i < 4; ++i)
        lines.push_back({64.0f, 148.0f + 20.0f * float(i), twDebugColour_White, texts[i]});
    return lines;
}

std::vector<std::string> dpSpeedMatching::BuildLabels()
{
    std::vector<std::string> labels;
    const aiPlayerSupport* support = aiPlayerSupport::GetInstance();
    const aiSpeedMatchingHelper* helper = support != nullptr ? support->GetSpeedMatching() : nullptr;
    if (helper == nullptr)
        return labels;
    // One label per candidate, in list order; RenderAlways depends on this to pair label i with
    // candidate i.
    for (const aiSpeedMatchingHelper::Candidate& candidate : helper->GetCandidateList().GetCandidates())
        labels.push_back(twDebug_Format("%.2f x %.2f x %.2f = %.2f", candidate.distanceWeight, candidate.headingWeight,
                                        candidate.bearingWeight, candidate.Weight()));
    return labels;
}

void dpSpeedMatching::RenderAlways()
{
    if (!m_debug->GetState())
        return;
    // Drawn ahead of the helper lookup, so the graph shows even when there are no candidates to
    // label.
    m_graph.Draw(m_frameTime);
    const aiPlayerSupport* support = aiPlayerSupport::GetInstance();
    const aiSpeedMatchingHelper* helper = support != nullptr ? support->GetSpeedMatching() : nullptr;
    if (helper == nullptr)
        return;
    const std::vector<std::string> labels = BuildLabels();
    const std::vector<aiSpeedMatchingHelper::Candidate>& candidates = helper->GetCandidateList().GetCandidates();
    for (size_t i = 0; i < labels.size() && i < candidates.size(); ++i)
        twDebugPage_PrintAtWorld(candidates[i].occupancy.position, maVector2D(0.0f, 0.0f), twDebugColour_White, "%s",
                                 labels[i].c_str());
}

void dpSpeedMatching::Render()
{
    twDebugPage::Render();
    twDebug_PrintLines(BuildLines(), 0.75f);
}
