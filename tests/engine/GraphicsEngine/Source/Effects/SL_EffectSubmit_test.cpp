// Effect culling and render submission: the instance's sphere against the view (frustum class,
// cull and fade distances from the field of view and the pixel-coverage fractions), its
// components prepared, drawn at once or registered with the view's sorted phases, the forced
// submission of an instance that has references, and flag 0x40 rebuilt from the views.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Particles/System/SL_ParticleRender.h"
#include "SL_EffectTestSupport.h"
#include "SL_Scene.h"

namespace
{
constexpr float kslNear = 1.0f;

// What the drawn components were asked: "prepare <name> <skip>", "render <name> <x>" with the
// matrix's x translation.
std::vector<std::string> s_calls;

// A timed component with a fixed box (centred on the origin) and a render phase.
class slTestDrawnPrototype : public slTimedComponentPrototype
{
public:
    slTestDrawnPrototype(const char* name, float halfSize, int32_t phase, maVector3D offset = {0, 0, 0})
        : slTimedComponentPrototype(100.0f), half(halfSize), centre(offset)
    {
        SetName(name);
        renderPhase = phase;
    }
    slEffectComponentInstance* CreateComponentInstance(slEffectInstance* owner, slEffectScheduleItem* item) override;

    float half;
    maVector3D centre;
};

class slTestDrawnInstance : public slTimedComponentInstance
{
public:
    slTestDrawnInstance(slTestDrawnPrototype* prototype, slEffectScheduleItem* item)
        : slTimedComponentInstance(prototype, item), m_drawn(prototype)
    {
    }
    void PostUpdate(float dt) override
    {
        slTimedComponentInstance::PostUpdate(dt);
        // Around the component's place: its world position plus the prototype's offset.
        const float* t = &jobView.worldTransform.m[3][0];
        const maVector3D c(t[0] + m_drawn->centre.x, t[1] + m_drawn->centre.y, t[2] + m_drawn->centre.z);
        const float h = m_drawn->half;
        const float box[6] = {c.x - h, c.y - h, c.z - h, c.x + h, c.y + h, c.z + h};
        SetBoundingBox(box);
    }
    void PrepareRender(const maMatrix4x4&, bool skip) override
    {
        s_calls.push_back(std::string("prepare ") + m_drawn->GetName() + (skip ? " skip" : ""));
    }
    void Render(const maMatrix4x4& matrix) override
    {
        s_calls.push_back(std::string("render ") + m_drawn->GetName() + " " + std::to_string(int(matrix.m[3][0])));
    }

private:
    slTestDrawnPrototype* m_drawn;
};

slEffectComponentInstance* slTestDrawnPrototype::CreateComponentInstance(slEffectInstance*, slEffectScheduleItem* item)
{
    return new slTestDrawnInstance(this, item);
}

// An effect of the drawn components, each scheduled from 0 without end.
std::unique_ptr<slEffectPrototype> slTest_DrawnEffect(std::vector<slTestDrawnPrototype*> components)
{
    auto effect = std::make_unique<slEffectPrototype>(nullptr);
    effect->SetName("drawn");
    for (slTestDrawnPrototype* component : components)
    {
        effect->AddComponent(component);
        slEffectScheduleItem& item = effect->GetSchedule().AddItem();
        item = {component, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    }
    return effect;
}

// A view from the origin down -z: field of view 1 radian, square, near 1.
std::unique_ptr<slScene> slTest_View(float x = 0.0f)
{
    auto scene = std::make_unique<slScene>(0u, 32);
    for (int32_t p = 0; p < 32; ++p)
        scene->InitPhase(p, 64, slSortMode_FarToNear);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 1.0f, kslNear, 100000.0f});
    // Turned half round: forward along -z.
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[0][0] = -1.0f;
    camera.m[2][2] = -1.0f;
    camera.m[3][0] = x;
    scene->SetView(camera, projection, 0.0f);
    return scene;
}

// One system with one live instance of the effect, placed with its centre at depth `depth` (x
// across), after one frame so that its components are Active and boxed.
struct slTestSubmitRig
{
    explicit slTestSubmitRig(std::vector<slTestDrawnPrototype*> components)
        : effect(slTest_DrawnEffect(std::move(components))), system(slEffectSystemSettings{1u << 20, 4, 8, 8})
    {
        instance = system.CreateInstance(effect.get(), nullptr);
        slTest_Frame(system, 1.0f / 30.0f);
        s_calls.clear();
    }
    void Place(float x, float depth)
    {
        instance->SetPosition(x, 0.0f, -(depth + kslNear));
        slTest_Frame(system, 1.0f / 30.0f);
        s_calls.clear();
    }

    std::unique_ptr<slEffectPrototype> effect;
    slEffectSystem system;
    slEffectInstance* instance = nullptr;
};

// Half the side of a cube whose sphere has radius r.
float slTest_HalfFor(float r)
{
    return r / std::sqrt(3.0f);
}
}  // namespace

TEST(SlEffectSubmit, CullAndFadeDistancesFollowTheFieldOfViewAndTheFractions)
{
    slParticleRender::SetPixelCoverageCull(0.02f);
    slParticleRender::SetPixelCoverageFade(0.04f);
    const float cull = 10.0f / std::tan(0.01f);  // ~1000
    struct Case
    {
        float depth;
        bool drawn;
        float fade;
    };
    const Case cases[] = {
        {100.0f, true, 1.0f},   // nearer than the fade distance
        {750.0f, true, 0.5f},   // halfway between fade (~500) and cull (~1000)
        {cull - 2.0f, true, 0.004f},
        {cull + 2.0f, false, 0.0f},
        {5000.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth);
        slTestSubmitRig rig({new slTestDrawnPrototype("a", slTest_HalfFor(10.0f), 0)});
        rig.Place(0.0f, c.depth);
        auto view = slTest_View();
        EXPECT_EQ(rig.instance->SubmitToView(view.get(), 1.0f, false), c.drawn);
        EXPECT_EQ((rig.instance->GetFlags() & slEffectInstanceFlag_Submitted) != 0, c.drawn);
        EXPECT_EQ(view->GetPhase(0)->GetCount(), c.drawn ? 1u : 0u);
        if (c.drawn)
        {
            EXPECT_NEAR(rig.instance->fade, c.fade, 0.01f);
        }
    }
}

TEST(SlEffectSubmit, FadeFractionNotBelowTheCullFractionDrawsWithFullFade)
{
    slParticleRender::SetPixelCoverageCull(0.04f);
    slParticleRender::SetPixelCoverageFade(0.02f);
    slTestSubmitRig rig({new slTestDrawnPrototype("a", slTest_HalfFor(10.0f), 0)});
    rig.Place(0.0f, 400.0f);
    auto view = slTest_View();
    EXPECT_TRUE(rig.instance->SubmitToView(view.get(), 1.0f, false));
    EXPECT_EQ(rig.instance->fade, 1.0f);
    slParticleRender::SetPixelCoverageCull(0.02f);
    slParticleRender::SetPixelCoverageFade(0.04f);
}

TEST(SlEffectSubmit, RenderPhasesDecideHowComponentsAreDrawn)
{
    slTestSubmitRig rig({new slTestDrawnPrototype("now", 1.0f, -2), new slTestDrawnPrototype("never", 1.0f, -1),
                         new slTestDrawnPrototype("sorted", 1.0f, 5)});
    rig.Place(0.0f, 50.0f);
    auto view = slTest_View();
    EXPECT_TRUE(rig.instance->SubmitToView(view.get(), 1.0f, false));
    // -2 drawn at once, -1 never, 5 prepared and drawn with its phase.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"render now 0", "prepare sorted"}));
    for (int32_t p = 0; p < 32; ++p)
        EXPECT_EQ(view->GetPhase(p)->GetCount(), p == 5 ? 1u : 0u) << p;
    s_calls.clear();
    for (int32_t p = 0; p < 32; ++p)
        view->RenderPhase(p);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"render sorted 0"}));

    // A never-drawn component alone still counts as submitted.
    slTestSubmitRig never({new slTestDrawnPrototype("never", 1.0f, -1)});
    never.Place(0.0f, 50.0f);
    auto second = slTest_View();
    EXPECT_TRUE(never.instance->SubmitToView(second.get(), 1.0f, false));
    EXPECT_TRUE(s_calls.empty());
}

TEST(SlEffectSubmit, StraddlingInstancesTestEachComponent)
{
    // Two components 40 apart across the view's left edge: the instance straddles it, the
    // component outside is neither prepared nor drawn with the phase.
    slTestSubmitRig rig({new slTestDrawnPrototype("in", 1.0f, 2, {20.0f, 0, 0}),
                         new slTestDrawnPrototype("out", 1.0f, 2, {-20.0f, 0, 0})});
    // At depth 10 the half-width of the view is about 5.5: x = 0 puts "in" at +20, outside too;
    // move the effect so that "in" sits at the centre.
    rig.Place(-20.0f, 10.0f);
    auto view = slTest_View();
    EXPECT_TRUE(rig.instance->SubmitToView(view.get(), 1.0f, false));
    EXPECT_EQ(s_calls, (std::vector<std::string>{"prepare in"}));
    s_calls.clear();
    view->RenderPhase(2);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"render in 0"}));
}

TEST(SlEffectSubmit, AnInstanceWithAReferenceIsDrawnInEveryView)
{
    slTestSubmitRig rig({new slTestDrawnPrototype("a", 1.0f, 1, {30.0f, 0, 0}),
                         new slTestDrawnPrototype("b", 1.0f, 1, {-30.0f, 0, 0})});
    rig.Place(0.0f, -500.0f);  // behind the camera
    auto view = slTest_View();
    EXPECT_FALSE(rig.instance->SubmitToView(view.get(), 1.0f, false));
    EXPECT_TRUE(s_calls.empty());

    slEffectReference* reference = rig.system.CreateReference(rig.instance);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(rig.instance->SubmitToView(view.get(), 1.0f, false));
    EXPECT_EQ(s_calls, (std::vector<std::string>{"prepare a", "prepare b"}));
    rig.system.DestroyReference(reference);
}

TEST(SlEffectSubmit, VisibleFlagIsRebuiltFromEveryView)
{
    slTestSubmitRig rig({new slTestDrawnPrototype("a", 1.0f, 0)});
    rig.Place(300.0f, 100.0f);  // seen only from a view moved to x = 300
    auto here = slTest_View();
    auto there = slTest_View(300.0f);
    slScene* both[2] = {here.get(), there.get()};
    rig.system.SubmitForRender(both, 2, 1.0f);
    EXPECT_NE(rig.instance->GetFlags() & slEffectInstanceFlag_Visible, 0u);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"prepare a"}));
    here->ClearPhases();
    there->ClearPhases();

    slScene* one[1] = {here.get()};
    rig.system.SubmitForRender(one, 1, 1.0f);
    EXPECT_EQ(rig.instance->GetFlags() & slEffectInstanceFlag_Visible, 0u);
    EXPECT_EQ(rig.instance->GetFlags() & slEffectInstanceFlag_Submitted, 0u);
    // No scenes: nothing changes.
    rig.system.SubmitForRender(nullptr, 0, 1.0f);
    EXPECT_EQ(rig.instance->GetFlags() & slEffectInstanceFlag_Visible, 0u);
}

TEST(SlEffectSubmit, AnInstanceWithNothingInItsBoxIsNotSubmitted)
{
    // Before its first bounds the instance box is empty: no infinite sphere, no fade of NaN.
    auto effect = slTest_DrawnEffect({new slTestDrawnPrototype("a", 1.0f, 0)});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
    slEffectInstance* instance = system.CreateInstance(effect.get(), nullptr);
    slTest_Frame(system, 1.0f / 30.0f);
    float* box = instance->boundingBox;
    for (int a = 0; a < 3; ++a)
    {
        box[a] = 3.4028235e38f;
        box[a + 3] = -3.4028235e38f;
    }
    auto view = slTest_View();
    s_calls.clear();
    EXPECT_FALSE(instance->SubmitToView(view.get(), 1.0f, false));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_FALSE(std::isnan(instance->fade));
}
