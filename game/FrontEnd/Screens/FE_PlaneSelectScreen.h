#pragma once
// The plane select screen: its movie keeps the choice in "feMissionPlane" and asks through ten
// script methods which planes and variants may be flown in the current mission; the common plane
// view shows the chosen aircraft behind the movie. Leaving without Cancel makes the choice the
// mission's plane.

#include <cstdint>
#include <string>

#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"

// "spitfire1": base "spitfire", variant 1.
std::string muloPlaneBaseName(const char* name);
int32_t muloPlaneVariantNumber(const char* name);

class muloPlaneSelectScreen : public muloQuillaneFocusObject, public muloCommonPlaneScreen
{
public:
    muloPlaneSelectScreen(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloPlaneSelectScreen() override;

    void OnChangePlane() override;
    void OnScreenStart() override;
    void OnScreenStop() override;
    void UpdateScreen() override;
    void RenderScreen() override;
    // Appeared once the plane view shows its plane at the end of its fly-in.
    bool IsScreenShown() const override;
    bool OnInputDigital(uint32_t input, const ctlInputData& data) override;
    bool OnInputPlaneStats(const ctlInputData& data) override;

    // Raises every variant record's "NumVariants" to the highest variant of its planes.
    static void CountVariants();
    static bool IsPlaneAvailable(const char* name);
    // Whether the plane's swarm record carries a weapon of the kind (3 rockets, 4 bombs, 5 torpedoes).
    static bool HasWeaponKind(const char* name, int32_t kind);
    // The next base name with an available variant from "feMissionPlane"'s, "" when none.
    static std::string StepPlane(int32_t step);
    // The next available variant of "feMissionPlane"'s base in the step's direction, "" at the end.
    static std::string StepVariant(int32_t step);
    static std::string MissionDefaultPlane();

    bool IsCancelled() const { return m_cancelled; }
    bool IsPlaneStatsShown() const { return m_statsShown; }

private:
    bool m_statsShown = false;
    bool m_cancelled = false;
};

class muloPlaneSelectScreenBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloPlaneSelectScreenBehaviour();

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
    // The plane views' list.
    int32_t GetTargetPoolMode() const override;
};
