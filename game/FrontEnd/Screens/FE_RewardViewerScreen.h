#pragma once
// The reward viewer: the planes the player has just earned (the profile's pending rewards), one
// after the other in the plane view behind the reward movie. Each is granted as it is shown;
// after the last the list is cleared and the node moves on with "gotoNext". The plane is shown in
// the common plane view (the screen's second base), under the movie.

#include <cstdint>

#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "String/CR_String.h"

class muloRewardViewerScreen : public muloQuillaneFocusObject, public muloCommonPlaneScreen
{
public:
    static constexpr int32_t kSoundPhase = 6;  // the front-end sound phase RewardViewer

    // Shows the first pending reward at once.
    muloRewardViewerScreen(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloRewardViewerScreen() override;

    // The movie's "changePlane".
    void OnChangePlane() override { ShowNextReward(); }
    void UpdateScreen() override;
    void RenderScreen() override;
    // Shown once the earned plane has flown into its place.
    bool IsScreenShown() const override { return IsPlaneInPlace(); }

    // The pending reward at the index granted and shown (its frame label too); past the last the
    // list is cleared and "gotoNext" posted (not under "autotest"). The index moves on.
    void ShowNextReward();

    int32_t GetRewardIndex() const { return m_rewardIndex; }

private:
    int32_t m_rewardIndex = 0;
    bool m_soundPhase = false;
};

class muloRewardViewerScreenBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    static constexpr const char* kAutotestReward = "whirlwind1";

    muloRewardViewerScreenBehaviour();
    // A press build forgets the pending rewards; "autotest" adds "whirlwind1". With none pending
    // the node moves on at once ("gotoNext", not under "autotest") and no screen is made.
    void OnActivate() override;
    // The profile saved, then the base's (the screen goes, the pool is restored); the
    // render-target pool goes back to the front end's list.
    void OnDeactivate() override;

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
    // The plane views' list.
    int32_t GetTargetPoolMode() const override;
};
