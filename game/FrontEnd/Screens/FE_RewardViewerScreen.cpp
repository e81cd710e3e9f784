/*
 * Grants the planes waiting in the profile's reward list one at a time and shows each in the plane
 * view under the movie. The behaviour settles the list on activation; its base then calls
 * CreateFocusObject, and the screen's constructor takes the entry at index 0. Each "changePlane"
 * from the movie takes the next entry, and running past the end clears the list and asks the flow
 * to move on. The profile is the state they share: it is changed while the screen runs and saved
 * when the node is left.
 */
#include "FrontEnd/Screens/FE_RewardViewerScreen.h"

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_MetaValues.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Tracing/CR_Log.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/EN_Environment.h"

namespace
{
bool RewardSoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

mePlayerProfile* RewardProfile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// Gives an empty name, not null, without a profile or for a negative index, so callers may test
// the first character directly.
const char* PendingReward(int32_t index)
{
    const mePlayerProfile* profile = RewardProfile();
    return profile != nullptr && index >= 0 ? profile->GetRewardedPlane(size_t(index)) : "";
}
} // namespace

muloRewardViewerScreen::muloRewardViewerScreen(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height), muloCommonPlaneScreen()
{
    ShowNextReward();
    if (RewardSoundEnabled())
    {
        // The flag remembers that the phase was entered, so the destructor leaves it exactly then,
        // even if the sound setting has changed in between.
        aiSound_EnterFrontendPhase(kSoundPhase);
        m_soundPhase = true;
    }
}

muloRewardViewerScreen::~muloRewardViewerScreen()
{
    if (m_soundPhase)
        aiSound_LeaveFrontendPhase(kSoundPhase);
}

// With two rewards pending, the constructor shows index 0 and the first "changePlane" index 1; the
// second finds an empty name at index 2, clears the list and posts "gotoNext".
void muloRewardViewerScreen::ShowNextReward()
{
    const char* name = PendingReward(m_rewardIndex);
    mePlayerProfile* profile = RewardProfile();
    if (name[0] != '\0')
    {
        const crString plane(name);  // the list may grow below
        if (profile != nullptr)
            profile->UnlockPlane(plane.c_str());
        if (fwMetaValues* values = fwMetaValues::GetInstance())
        {
            coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
            values->SetMetaValue("feCurrentReward", plane.c_str());
            coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
        }
        crLog_Info("muloRewardViewerScreen - reward %d \"%s\" granted and shown\n", m_rewardIndex, plane.c_str());
        SetPlane(plane.c_str());
        if (qlnStage* stage = GetStage())
            stage->GotoLabel(plane.c_str());  // a missing label is reported by the stage
    }
    else
    {
        crLog_Info("muloRewardViewerScreen - all %d reward(s) shown\n", m_rewardIndex);
        if (profile != nullptr)
            profile->ClearRewardedPlanes();
        if (!enEnvironment_HasOption("autotest"))
            OnReceiveSignal(crString("gotoNext"), crString(""));
    }
    ++m_rewardIndex;
}

void muloRewardViewerScreen::UpdateScreen()
{
    muloCommonPlaneScreen::Update();
    muloQuillaneFocusObject::UpdateScreen();
}

void muloRewardViewerScreen::RenderScreen()
{
    // The plane goes first so that the movie is drawn over it.
    muloCommonPlaneScreen::Render();
    muloQuillaneFocusObject::RenderScreen();
}

muloRewardViewerScreenBehaviour::muloRewardViewerScreenBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("Debriefing"));
}

// The order matters: the press build's clearing comes before the autotest reward, which would
// otherwise be lost, and both come before the base's activation, because that leads to
// CreateFocusObject reading the list.
void muloRewardViewerScreenBehaviour::OnActivate()
{
    mePlayerProfile* profile = RewardProfile();
    const meGameState* state = meGameState::GetInstance();
    if (profile != nullptr && state != nullptr && state->PressBuild)
        profile->ClearRewardedPlanes();
    if (profile != nullptr && enEnvironment_HasOption("autotest"))
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        profile->RewardPlane(kAutotestReward);
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    muloQuillaneFocusObjectBehaviour::OnActivate();  // the pool, then CreateFocusObject
}

muloQuillaneFocusObject* muloRewardViewerScreenBehaviour::CreateFocusObject(float width, float height)
{
    // Tests the same index 0 the new screen starts from, so a screen is made when there is a first
    // plane to show.
    if (PendingReward(0)[0] == '\0')
    {
        if (!enEnvironment_HasOption("autotest"))
            fwFlowNode::PostSignal(GetOwner(), crString("gotoNext"), crString(""));
        return nullptr;
    }
    return new muloRewardViewerScreen(GetOwner(), GetFile().c_str(), width, height);
}

void muloRewardViewerScreenBehaviour::OnDeactivate()
{
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        profiles->SaveProfile(1);
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
    // Comes after the base's deactivation, when the screen that used the plane views' targets is
    // gone.
    RemakeTargetPool(gfxTargetPoolMode_FrontEnd);
}

int32_t muloRewardViewerScreenBehaviour::GetTargetPoolMode() const
{
    return gfxTargetPoolMode_PlaneSelect;
}
