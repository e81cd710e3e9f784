#pragma once
// The reward viewer: the planes the player has just earned (the profile's pending rewards), one
// after the other in the plane view behind the reward movie. Each is granted as it is shown;
// after the last the list is cleared and the node moves on with "gotoNext".

#include <cstdint>
#include <memory>

#include "FrontEnd/FE_QuillaneFocusObject.h"
#include "String/CR_String.h"

// The 3-D view of the shown plane behind the movie.
class muloRewardPlaneView
{
public:
    virtual ~muloRewardPlaneView() = default;
    virtual void SetPlane(const char* plane) = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    // The view's engine sounds given back (sound is enabled).
    virtual void ReleaseEngineSounds() = 0;
};

// Until the front end's common plane view takes its place: the view keeps the requested name
// and draws nothing.
class muloRewardPlaneNameView : public muloRewardPlaneView
{
public:
    void SetPlane(const char* plane) override { m_plane = crString(plane != nullptr ? plane : ""); }
    void Update() override { ++m_updates; }
    void Render() override {}
    void ReleaseEngineSounds() override {}

    const crString& GetPlane() const { return m_plane; }
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    crString m_plane;
    uint32_t m_updates = 0;
};

typedef muloRewardPlaneView* (*muloRewardPlaneViewFactory)();
// Null puts the name-keeping view back.
void muloRewardViewer_SetPlaneViewFactory(muloRewardPlaneViewFactory factory);

class muloRewardViewerScreen : public muloQuillaneFocusObject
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

    // The pending reward at the index granted and shown (its frame label too); past the last the
    // list is cleared and "gotoNext" posted (not under "autotest"). The index moves on.
    void ShowNextReward();

    int32_t GetRewardIndex() const { return m_rewardIndex; }
    muloRewardPlaneView* GetPlaneView() const { return m_planeView.get(); }

private:
    std::unique_ptr<muloRewardPlaneView> m_planeView;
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
    // The profile saved, then the base's (the screen goes, the pool is restored).
    void OnDeactivate() override;

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
};
