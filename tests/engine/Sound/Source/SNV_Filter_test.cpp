// Filters and filter chains: where a filter applies, chain order and names, limits, turning
// filters on and off, filters from events, and an offline render of a muffled sound.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SNV_EventTestSupport.h"
#include "Sound/SNV_Diagnostics.h"

namespace snvEventTests
{
using SNV::Filter;
using SNV::FilterBox;
using SNV::FilterSphere;
using SNV::FilterSystem;

// Builds the name a chain of these ids is expected to carry: eight bracketed slots, the unused
// ones filled with 256. Ids {3, 5} give "[3][5]" followed by "[256]" six times; a list longer than
// eight would be cut to its first eight.
std::string ChainName(std::vector<uint32_t> ids)
{
    std::string name;
    ids.resize(8, 256u);
    for (uint32_t id : ids)
        name += "[" + std::to_string(id) + "]";
    return name;
}

TEST(FilterApplies, OneTableOverGeometryAndType)
{
    const FilterBox box{{-1, -1, -1}, {1, 1, 1}};
    const FilterSphere sphere{{0, 0, 0}, 2.0f};
    // The point edge is the box's corner. Since outside and beyond lie on either side of the box
    // along x, the line between them runs through it; outside and aside share x = 5, so their line
    // stays clear of it.
    const maVector3D inside(0.5f, 0, 0), edge(1, 1, 1), outside(5, 0, 0), beyond(-5, 0, 0), aside(5, 5, 0);
    enum Geometry
    {
        Box,
        Sphere,
        None
    };
    struct Case
    {
        Geometry geometry;
        Filter::FilterType type;
        maVector3D sound;
        maVector3D listener;
        bool applies;
    };
    // A value that is none of the four types in the other rows. With a box it is expected to apply
    // when the line crosses, as PassThrough does; without geometry it must not apply, which sets
    // it apart from Ambient.
    const Filter::FilterType unnamed = Filter::FilterType(4);
    const Case cases[] = {
        // Box: Internal inside (bounds included); External when the line to the listener crosses it.
        {Box, Filter::Internal, inside, outside, true},
        {Box, Filter::Internal, edge, outside, true},
        {Box, Filter::Internal, outside, inside, false},
        {Box, Filter::External, outside, beyond, true},
        {Box, Filter::External, outside, aside, false},
        {Box, Filter::External, inside, outside, false},
        {Box, Filter::External, outside, inside, true},
        {Box, Filter::PassThrough, inside, inside, true},
        {Box, Filter::PassThrough, outside, beyond, true},
        {Box, Filter::PassThrough, outside, aside, false},
        {Box, Filter::Ambient, outside, beyond, true},
        {Box, unnamed, outside, beyond, true},
        // Sphere: Internal needs both strictly inside; External a sound not strictly inside.
        {Sphere, Filter::Internal, inside, inside, true},
        {Sphere, Filter::Internal, inside, outside, false},
        {Sphere, Filter::Internal, maVector3D(2, 0, 0), inside, false},
        {Sphere, Filter::External, maVector3D(2, 0, 0), inside, true},
        {Sphere, Filter::External, inside, outside, false},
        {Sphere, Filter::PassThrough, aside, aside, true},
        {Sphere, Filter::Ambient, inside, outside, true},
        // No geometry: only Ambient.
        {None, Filter::Internal, inside, inside, false},
        {None, Filter::External, outside, inside, false},
        {None, Filter::PassThrough, inside, inside, false},
        {None, Filter::Ambient, aside, beyond, true},
        {None, unnamed, inside, inside, false},
    };
    Filter filter;
    for (const Case& c : cases)
    {
        filter.SetType(c.type);
        const bool applies = FilterSystem::Applies(&filter, c.geometry == Box ? &box : nullptr,
                                                   c.geometry == Sphere ? &sphere : nullptr, c.sound, c.listener);
        EXPECT_EQ(applies, c.applies) << "geometry " << int(c.geometry) << ", type " << int(c.type) << ", sound ("
                                      << c.sound.x << ", " << c.sound.y << ", " << c.sound.z << "), listener ("
                                      << c.listener.x << ", " << c.listener.y << ", " << c.listener.z << ")";
    }
    // A segment along an axis is still tested against the faces across the other axes.
    filter.SetType(Filter::External);
    // Both segments run along y at z = 0, from 5 to -5. At x = 0 the line enters the box; at x = 2
    // it spans the box's y range but lies beyond the face at x = 1, so a test that skips the axes
    // without movement would accept it.
    EXPECT_TRUE(FilterSystem::Applies(&filter, &box, nullptr, maVector3D(0, 5, 0), maVector3D(0, -5, 0)));
    EXPECT_FALSE(FilterSystem::Applies(&filter, &box, nullptr, maVector3D(2, 5, 0), maVector3D(2, -5, 0)));
}

class FilterTest : public EventTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        Listener(0, 0, 0);
    }

    // An active filter with a low-pass master DSP.
    Filter* Make(Filter::FilterType type, float cutoff = 300.0f)
    {
        // Held by pointer, so the raw addresses handed out stay valid when the vector grows.
        m_filters.push_back(std::make_unique<Filter>());
        Filter* filter = m_filters.back().get();
        // Names count from 1 in the order of creation, and the warnings searched for in the tests
        // quote them: the seventh filter is filter7.
        filter->SetName(("filter" + std::to_string(m_filters.size())).c_str());
        filter->SetType(type);
        Mixer::DSP* master = Filter::CreateDSPByType(intptr_t(Mixer::DSPType::LowPass));
        EXPECT_NE(master, nullptr);
        master->setParameter(Mixer::LowPass_Cutoff, cutoff);
        m_masters.push_back(master);
        filter->AddDSP(master, &Filter::CreateDSPByType, intptr_t(Mixer::DSPType::LowPass));
        filter->SetActive(true);
        // SetActive only files a request; this update carries it out. Without it the filter would
        // still be off and join no chain.
        filter->Update();
        return filter;
    }

    // Asks for the chain of a sound at this position that lists these ids. The result is null when
    // none of the listed filters applies, when the list is empty, or when a new chain would exceed
    // the limit.
    static Mixer::ChannelGroup* Chain(const maVector3D& at, std::vector<uint32_t> ids)
    {
        return FilterSystem::GetChainGroup(at, ids.data(), int32_t(ids.size()));
    }

    // A null group gives an empty name. ChainName always has eight brackets, so a missing chain
    // shows up as a failed comparison and not as a crash.
    static std::string NameOf(Mixer::ChannelGroup* group)
    {
        char name[64] = {};
        if (group != nullptr)
            group->getName(name, int32_t(sizeof(name)));
        return name;
    }

    void TearDown() override
    {
        // The filter system was handed raw filter pointers with their geometry, so it lets go of
        // them before the filters are destroyed.
        FilterSystem::Reset();
        m_filters.clear();
    }

    std::vector<std::unique_ptr<Filter>> m_filters;
    // Runs parallel to m_filters: the same index gives a filter and the master made for it, and
    // back() belongs to the newest filter.
    std::vector<Mixer::DSP*> m_masters;
};

TEST_F(FilterTest, ChainsFollowTheDistanceToTheListener)
{
    // A sound inside an Internal box and outside an External sphere.
    const FilterBox box{{-10, -10, -10}, {10, 10, 10}};
    const FilterSphere sphere{{30, 0, 0}, 5.0f};
    Filter* room = Make(Filter::Internal);
    Filter* bubble = Make(Filter::External);
    FilterSystem::AddBoxGeometry(room, &box);
    FilterSystem::AddSphereGeometry(bubble, &sphere);
    const uint32_t a = room->GetUniqueId(), b = bubble->GetUniqueId();
    const maVector3D sound(0, 0, 0);

    // From x = -5 the listener is inside the box, while the sphere's centre is 35 away, so the
    // room comes first.
    Listener(-5, 0, 0);
    SNV::System::Update();
    // The ids are passed in the reverse of the expected order, so the order in the name can only
    // come from the distances.
    Mixer::ChannelGroup* first = Chain(sound, {b, a});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(first), ChainName({a, b}));
    int32_t dsps = 0;
    first->getNumDSPs(&dsps);
    EXPECT_EQ(dsps, 2);
    EXPECT_EQ(Chain(sound, {a, b}), first) << "found again by its ids";
    EXPECT_EQ(Chain(sound, {a, b, 999}), first);
    // Only the ids a sound lists count.
    Mixer::ChannelGroup* alone = Chain(sound, {a});
    EXPECT_EQ(NameOf(alone), ChainName({a}));

    // Across the room the sphere is nearer: a second chain in the other order.
    Listener(40, 0, 0);
    // The sphere's centre is now 10 away and the box's nearest face 30, which turns the order
    // round.
    SNV::System::Update();
    Mixer::ChannelGroup* flipped = Chain(sound, {a, b});
    EXPECT_NE(flipped, first);
    EXPECT_EQ(NameOf(flipped), ChainName({b, a}));
    // The chains are [a][b], [a] and [b][a]: the same filters in another order make a chain of
    // their own, with its own channel group.
    EXPECT_EQ(FilterSystem::GetChainCount(), 3);
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_ChannelGroup), 3u);
    EXPECT_EQ(Chain(maVector3D(50, 50, 50), {}), nullptr);

    // A reset releases chains and dependents alike.
    FilterSystem::Reset();
    EXPECT_EQ(FilterSystem::GetChainCount(), 0);
    EXPECT_EQ(FilterSystem::GetGeometryCount(), 0);
    EXPECT_EQ(room->GetUnit().dependentCount, 0);
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_ChannelGroup), 0u);
}

TEST_F(FilterTest, AFilterThatIsOffNeverAppliesAndItsDependentsAreBypassed)
{
    Filter* ambient = Make(Filter::Ambient);
    FilterSystem::AddBoxGeometry(ambient, nullptr);
    SNV::System::Update();
    const uint32_t id = ambient->GetUniqueId();
    Mixer::ChannelGroup* group = Chain(maVector3D(1, 2, 3), {id});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(ambient->GetUnit().dependentCount, 1);
    Mixer::DSP* dependent = ambient->GetUnit().dependents[0];
    // Starts as the opposite of the expected answer, so a call that writes nothing fails the
    // check.
    bool bypass = true;
    dependent->getBypass(&bypass);
    EXPECT_FALSE(bypass);

    ambient->SetActive(false);
    EXPECT_TRUE(ambient->IsActive()) << "requests wait for the update";
    ambient->Update();
    EXPECT_FALSE(ambient->IsActive());
    dependent->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The only listed filter is off, so no chain applies. The group built earlier is kept all the
    // same: the last check of this test gets it back.
    EXPECT_EQ(Chain(maVector3D(1, 2, 3), {id}), nullptr);
    // On, off and on again before an update: the last wish holds.
    ambient->SetActive(true);
    // The filter is off here. This request must cancel the waiting one; dropping it because the
    // filter is already off would let the earlier on go through.
    ambient->SetActive(false);
    ambient->Update();
    EXPECT_FALSE(ambient->IsActive()) << "an off after a waiting on stays off";
    ambient->SetActive(true);
    ambient->SetActive(false);
    ambient->SetActive(true);
    ambient->Update();
    EXPECT_TRUE(ambient->IsActive());
    dependent->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    ambient->SetActive(false);
    ambient->SetActive(true);
    ambient->Update();
    EXPECT_TRUE(ambient->IsActive()) << "an on after a waiting off stays on";
    // Parameters of the master reach the dependents while on.
    ambient->SetDSPParameter(0, Mixer::LowPass_Cutoff, 1234.0f);
    ambient->Update();
    float cutoff = 0.0f;
    dependent->getParameter(Mixer::LowPass_Cutoff, &cutoff);
    EXPECT_EQ(cutoff, 1234.0f);
    EXPECT_EQ(Chain(maVector3D(1, 2, 3), {id}), group);
}

TEST_F(FilterTest, LimitsWarnAndAddNothing)
{
    // Six ambient filters give more than 32 distinct combinations.
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i)
    {
        Filter* filter = Make(Filter::Ambient);
        FilterSystem::AddBoxGeometry(filter, nullptr);
        ids.push_back(filter->GetUniqueId());
    }
    SNV::System::Update();
    int32_t built = 0;
    m_log.Take();
    // Each bit of the mask picks one filter, so mask 5 is ids[0] and ids[2]. When each subset gets
    // its chain, the loop ends after mask 32, which is ids[5] alone.
    for (uint32_t mask = 1; mask < 64 && built < 32; ++mask)
    {
        std::vector<uint32_t> subset;
        for (int i = 0; i < 6; ++i)
        {
            if (mask & (1u << i))
                subset.push_back(ids[size_t(i)]);
        }
        if (Chain(maVector3D(0, 0, 0), subset) != nullptr)
            ++built;
    }
    EXPECT_EQ(built, 32);
    // This subset is mask 8 + 16 + 32 = 56, which the loop has not reached, so it needs a new
    // chain and is refused.
    EXPECT_EQ(Chain(maVector3D(0, 0, 0), {ids[5], ids[4], ids[3]}), nullptr);
    EXPECT_NE(m_log.Text().find("Maximum number of filter chains has been reached."), std::string::npos);
    EXPECT_NE(Chain(maVector3D(0, 0, 0), {ids[0]}), nullptr) << "built chains are still found";

    // 16 dependents per filter, 32 geometry entries, one DSP per filter.
    m_log.Take();
    Filter* busy = m_filters[0].get();
    // The first filter belongs to the odd masks, 16 of the 32 chains, and a chain takes one
    // dependent from each of its filters. It may therefore be full already; the loop fills
    // whatever room is left.
    while (busy->GetUnit().dependentCount < Filter::MaxDependents)
        ASSERT_NE(busy->AddDependent(0), nullptr);
    EXPECT_EQ(busy->AddDependent(0), nullptr);
    EXPECT_EQ(busy->AddDependent(1), nullptr);
    EXPECT_NE(m_log.Text().find("Maximum number of dependents reached for filter <filter1>."), std::string::npos);
    Filter* spare = Make(Filter::Ambient);
    // The six filters hold one entry each, so spare takes the other 26. They all have the same
    // null geometry: duplicates count as entries of their own.
    for (int i = FilterSystem::GetGeometryCount(); i < 32; ++i)
        FilterSystem::AddBoxGeometry(spare, nullptr);
    FilterSystem::AddBoxGeometry(spare, nullptr);
    EXPECT_EQ(FilterSystem::GetGeometryCount(), 32);
    EXPECT_NE(m_log.Text().find("Maximum number of filter geometry <32> has been reached."), std::string::npos);
    // One call removes all 26 matching entries, not just the first.
    FilterSystem::RemoveBoxGeometry(spare, nullptr);
    EXPECT_EQ(FilterSystem::GetGeometryCount(), 6);
    // The filter already holds the master from Make, so a second DSP is turned down even with a
    // valid callback.
    spare->AddDSP(m_masters[0], &Filter::CreateDSPByType, intptr_t(Mixer::DSPType::LowPass));
    EXPECT_NE(m_log.Text().find("FMOD DSP limit reached for filter <filter7>."), std::string::npos);
    spare->RemoveDSP(m_masters[0]);
    EXPECT_EQ(spare->GetUnitCount(), 1) << "not its master";
    spare->RemoveDependent(0, m_masters[0]);
    EXPECT_NE(m_log.Text().find("Couldn't find the dependent specified in filter <filter7>."), std::string::npos);
    spare->RemoveDSP(m_masters.back());
    EXPECT_EQ(spare->GetUnitCount(), 0);
    // The filter is empty again, so the DSP limit cannot be the reason for this refusal; the null
    // callback is.
    spare->AddDSP(m_masters.back(), nullptr, 0);
    EXPECT_NE(m_log.Text().find("Cannot add FMOD DSP with invalid callback function to filter <filter7>."),
              std::string::npos);
}

TEST_F(FilterTest, NoGeometryWithoutAmbientWarnsEveryUpdate)
{
    Filter* wrong = Make(Filter::Internal);
    FilterSystem::AddBoxGeometry(wrong, nullptr);
    m_log.Take();
    for (int i = 0; i < 3; ++i)
        SNV::System::Update();
    EXPECT_EQ(twCountOf(m_log.Text(), "Invalid combination of geometry and filter type!"), 3);
    EXPECT_EQ(Chain(maVector3D(0, 0, 0), {wrong->GetUniqueId()}), nullptr);
}

TEST_F(FilterTest, ChainOrderAmongAmbientFiltersPutsTheListenersFirst)
{
    const FilterSphere sphere{{100, 0, 0}, 500.0f};
    Filter* world = Make(Filter::PassThrough);
    Filter* everywhere = Make(Filter::Ambient);
    FilterSystem::AddSphereGeometry(world, &sphere);
    FilterSystem::AddBoxGeometry(everywhere, nullptr);
    Listener(50, 0, 0);
    SNV::System::Update();
    // The ids are listed in the reverse of the expected order. The filter without geometry goes
    // ahead of the one with a sphere, even though the listener is inside that sphere.
    Mixer::ChannelGroup* group = Chain(maVector3D(0, 0, 0), {world->GetUniqueId(), everywhere->GetUniqueId()});
    EXPECT_EQ(NameOf(group), ChainName({everywhere->GetUniqueId(), world->GetUniqueId()}));
}

// Offline: a low-pass dependent muffles an effect inside an Internal box and not one outside it.
TEST_F(FilterTest, ALowPassDependentMufflesWhatIsInsideTheBox)
{
    // The tone at 6000 Hz is 20 times the 300 Hz cutoff, over four octaves above it, so little of
    // it should get through the low-pass.
    File("hiss", BankOf({{"high", Tone(6000.0, 1.0)}}));
    File("fproj", std::string(R"(<project name="F" id="1"><bank name="b" file="hiss"/><group name="g">
        <event name="e" id="0" maxplaybacks="2"><layer bank="b" subsound="0" loop="1"/></event>
      </group></project>)"));
    SNV::System::LoadProject(0, "fproj");
    SNV::System::LoadProjectData(0);
    const FilterBox cockpit{{-2, -2, -2}, {2, 2, 2}};
    Filter* muffle = Make(Filter::Internal, 300.0f);
    FilterSystem::AddBoxGeometry(muffle, &cockpit);

    double levels[2] = {};
    // The first position is inside the box, which reaches 2 from the origin, and the second is
    // outside. Internal with a box looks at the sound's position, not the listener's.
    const maVector3D positions[2] = {maVector3D(1, 0, 0), maVector3D(10, 0, 0)};
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t handle = SNV::EffectSystem::CreatePointEffect(0, 0, true, positions[i], maVector3D(0, 0, 0),
                                                                     nullptr, nullptr);
        SNV::Effect* effect = SNV::EffectSystem::Get(handle);
        ASSERT_NE(effect, nullptr);
        effect->AddFilter(int32_t(muffle->GetUniqueId()));
        // By the end of this render the effect must have picked up its channel group. It also
        // keeps the start of the sound out of the measurement.
        Render(2048);
        EXPECT_EQ(effect->GetChannelGroup() != nullptr, i == 0) << i;
        levels[i] = Rms(ChannelOf(Render(9600), 0, 2400));
        effect->Release();
        SNV::System::Update();
        SNV::System::Update();
    }
    // Makes sure the unfiltered level is real sound, so the ratio below is not taken against near
    // silence. There, -20 dB means a tenth of the amplitude.
    EXPECT_GT(levels[1], 0.1);
    EXPECT_LT(Db(levels[0] / levels[1]), -20.0) << levels[0] << " against " << levels[1];
}

// A filter from its event: the event's DSP is the master; more than five parameters bind five.
TEST_F(FilterTest, AFilterTakesItsDSPFromItsEvent)
{
    std::string project = R"(<project name="X" id="4"><group name="fx">
        <event name="cockpit" id="0"><dsp type="lowpass" cutoff="800"/>)";
    // Parameter i has the maximum i + 1, so each one can be told by its range: index 4 must be p4
    // with maximum 5, and p5 and p6 are the two left unbound.
    for (int i = 0; i < 7; ++i)
        project += "<parameter name=\"p" + std::to_string(i) + "\" min=\"0\" max=\"" + std::to_string(i + 1) + "\"/>";
    project += "</event><event name=\"plain\" id=\"1\"/></group></project>";
    File("xproj", project);
    SNV::System::LoadProject(0, "xproj");
    SNV::System::LoadProjectData(0);
    m_log.Take();

    Filter filter;
    filter.SetName("cockpit");
    filter.EventPath = "X/fx/cockpit";
    filter.InitialiseFromEvent();
    EXPECT_NE(m_log.Text().find("has <7> parameters: the first <5> are bound."), std::string::npos) << m_log.Text();
    EXPECT_EQ(filter.GetParameterCount(), 5);
    ASSERT_NE(filter.GetParameter(4), nullptr);
    EXPECT_EQ(filter.GetParameter(4)->maximum, 5.0f);
    EXPECT_NE(filter.GetParameter(4)->parameter, nullptr);
    EXPECT_EQ(filter.GetParameter(5), nullptr);
    ASSERT_EQ(filter.GetUnitCount(), 1);
    EXPECT_EQ(filter.GetUnit().type, Mixer::DSPType::LowPass);
    // A dependent created now must start with the master's 800, which came from the event.
    Mixer::DSP* dependent = filter.AddDependent(0);
    ASSERT_NE(dependent, nullptr);
    float cutoff = 0.0f;
    dependent->getParameter(Mixer::LowPass_Cutoff, &cutoff);
    EXPECT_EQ(cutoff, 800.0f);
    // Turning on starts the event.
    filter.SetActive(true);
    filter.Update();
    uint32_t state = 0;
    filter.GetEvent()->getState(&state);
    EXPECT_NE(state & Mixer::EventState_Playing, 0u);
    // No chain owns this dependent. The filter has to forget it before the test releases it, or it
    // would keep a pointer to a released DSP.
    filter.RemoveDependent(0, dependent);
    dependent->release();

    // No DSP, no event: warnings and nothing taken.
    Filter plain;
    plain.SetName("plain");
    plain.EventPath = "X/fx/plain";
    plain.InitialiseFromEvent();
    EXPECT_EQ(plain.GetUnitCount(), 0);
    plain.EventPath = "X/fx/none";
    plain.InitialiseFromEvent();
    EXPECT_NE(m_log.Text().find("Failed to create FMOD event for filter <plain>."), std::string::npos);
    filter.SetActive(false);
    filter.Update();
    filter.GetEvent()->stop(true);
}

// An environment's reverb from its event: the project's values reach the master and every
// dependent; what the project leaves out keeps the unit's default.
TEST_F(FilterTest, AReverbFilterTakesItsRoomFromItsEvent)
{
    // Four values are given. The dry level and the high-frequency decay ratio are left out, so the
    // 0 and 0.5 in the table below are the unit's defaults.
    File("rproj", R"(<project name="R" id="5"><group name="env">
        <event name="valley" id="0"><dsp type="sfxreverb" room="-300" decay="2.5" reflections="-700"
             reflectionsdelay="0.05"/></event></group></project>)");
    SNV::System::LoadProject(0, "rproj");
    SNV::System::LoadProjectData(0);
    Filter valley;
    valley.SetName("valley");
    valley.EventPath = "R/env/valley";
    valley.InitialiseFromEvent();
    ASSERT_EQ(valley.GetUnitCount(), 1);
    EXPECT_EQ(valley.GetUnit().type, Mixer::DSPType::SfxReverb);
    Mixer::DSP* dependent = valley.AddDependent(0);
    ASSERT_NE(dependent, nullptr);
    struct Expected
    {
        int32_t index;
        float value;
    };
    const Expected expected[] = {{Mixer::SfxReverb_Room, -300.0f},          {Mixer::SfxReverb_DecayTime, 2.5f},
                                 {Mixer::SfxReverb_ReflectionsLevel, -700.0f}, {Mixer::SfxReverb_ReflectionsDelay, 0.05f},
                                 {Mixer::SfxReverb_DryLevel, 0.0f},          {Mixer::SfxReverb_DecayHFRatio, 0.5f}};
    for (const Expected& e : expected)
    {
        // No expected value is -1, so a result that was never written cannot pass.
        float value = -1.0f;
        ASSERT_EQ(dependent->getParameter(e.index, &value), Mixer::Result::Ok);
        EXPECT_FLOAT_EQ(value, e.value) << e.index;
    }
    valley.RemoveDependent(0, dependent);
    dependent->release();
}
}  // namespace snvEventTests
