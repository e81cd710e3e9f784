// Filters, their DSPs and dependents, and the filter system's geometry and chains.
#include "Sound/SNV_Filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace SNV
{
namespace
{
// The id the next filter takes; the constructor sends it back to 0 when it reaches FreeId. Chains
// are found again by these ids, so the counter runs on through Startup, Reset and Shutdown.
uint32_t s_filterNextId = 0;
// Every filter record alive, for the chains that let go of dependents.
std::vector<Filter*> s_filtersAlive;

// One counter per kind of warning, shared by all filters rather than kept per filter, and stepped
// by Next on every report.
ReportCounter s_filterDSPLimitCount;
ReportCounter s_filterCallbackCount;
ReportCounter s_filterUnknownTypeCount;
ReportCounter s_filterDependentLimitCount;
ReportCounter s_filterDependentMissingCount;
ReportCounter s_filterEventCount;
ReportCounter s_filterParameterCount;
ReportCounter s_filterGeometryFullCount;
ReportCounter s_filterGeometryTypeCount;
ReportCounter s_filterChainLengthCount;
ReportCounter s_filterChainLimitCount;

// A filter's claim on a region. The shapes are borrowed pointers, read again on every update, so
// they must outlive their registration, and a shape that moves is followed. With neither shape set
// the entry stands for an ambient filter. The reference point serves for sorting by distance, not
// for deciding whether the filter applies.
struct FilterGeometry
{
    Filter* filter = nullptr;
    const FilterBox* box = nullptr;
    const FilterSphere* sphere = nullptr;
    maVector3D reference{0.0f, 0.0f, 0.0f};
};

// A channel group with one DSP per filter, in the order of the ids: dsps[i] was made by the filter
// whose id is ids[i]. The chain releases the group and the DSPs; the filters just keep pointers to
// them as dependents.
struct FilterChain
{
    char name[64] = {};
    Mixer::ChannelGroup* group = nullptr;
    Mixer::DSP* dsps[FilterSystem::MaxChainLength] = {};
    uint32_t ids[FilterSystem::MaxChainLength] = {};
};

// Chains 0 to chainsBuilt - 1 are in use and stay until Reset, as none is removed singly. Geometry
// entries are packed from 0 to geometryCount - 1, and the places behind them are kept blank.
struct FilterSystemState
{
    FilterChain* chains = nullptr;
    int32_t chainCapacity = 0;
    int32_t chainsBuilt = 0;
    FilterGeometry* geometry = nullptr;
    int32_t geometryCapacity = 0;
    int32_t geometryCount = 0;
    maVector3D listener{0.0f, 0.0f, 0.0f};
};

FilterSystemState s_filterSystem;

void filterClearChain(FilterChain& chain)
{
    chain = FilterChain();
    // The fresh chain has zeros here, but 0 is the id of a real filter, so unused places must be
    // marked with FreeId or an empty place would match that filter in a lookup.
    std::fill(std::begin(chain.ids), std::end(chain.ids), FilterSystem::FreeId);
}

void filterReleaseChain(FilterChain& chain)
{
    if (chain.group != nullptr)
    {
        SNV_CHECK(chain.group->release());
        AdjustResourceCount(ResourceType_ChannelGroup, -1);
    }
    for (Mixer::DSP* dsp : chain.dsps)
    {
        if (dsp == nullptr)
            continue;
        // Must come before the release: the filter that made this DSP still lists it and would
        // otherwise send parameters and bypass changes to a released object on its next update.
        Filter::ForgetDependent(dsp);
        SNV_CHECK(dsp->release());
        AdjustResourceCount(ResourceType_DSP, -1);
    }
    filterClearChain(chain);
}

// The faces belong to the box, unlike the sphere test below, which leaves the surface out.
bool filterInsideBox(const maVector3D& p, const FilterBox& box)
{
    return p.x >= box.minimum.x && p.x <= box.maximum.x && p.y >= box.minimum.y && p.y <= box.maximum.y &&
           p.z >= box.minimum.z && p.z <= box.maximum.z;
}

float filterAxis(const maVector3D& v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The slab test of the segment a-b against the box.
bool filterSegmentCrossesBox(const maVector3D& a, const maVector3D& b, const FilterBox& box)
{
    // An end inside settles it at once. This also covers a segment lying wholly within the box,
    // which meets no face and would fail the test below.
    if (filterInsideBox(a, box) || filterInsideBox(b, box))
        return true;
    const float epsilon = 1.0f / 8388608.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const float d = filterAxis(b, axis) - filterAxis(a, axis);
        // The segment runs parallel to this pair of faces, so dividing by d would be meaningless.
        // If it does cross the box, it does so through a face of another axis.
        if (std::fabs(d) <= epsilon)
            continue;
        const float faces[2] = {filterAxis(box.minimum, axis), filterAxis(box.maximum, axis)};
        for (float face : faces)
        {
            // The fraction of the way from a to b at which the face's plane is met; outside 0..1
            // the plane lies beyond the segment. From (-2,0,0) to (2,0,0) with a box of -1..1 on
            // all axes, d is 4 and the lower x face gives t = 0.25, the point (-1,0,0), which is
            // within y and z: a crossing.
            const float t = (face - filterAxis(a, axis)) / d;
            if (t < 0.0f || t > 1.0f)
                continue;
            const maVector3D at(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
            bool within = true;
            for (int32_t other = 0; other < 3 && within; ++other)
            {
                // The point lies on this axis's face by construction; testing it again could fail
                // through rounding alone.
                if (other == axis)
                    continue;
                const float v = filterAxis(at, other);
                within = v >= filterAxis(box.minimum, other) && v <= filterAxis(box.maximum, other);
            }
            if (within)
                return true;
        }
    }
    return false;
}

bool filterStrictlyInside(const maVector3D& p, const FilterSphere& sphere)
{
    // A point exactly on the surface counts as outside, and a sphere of radius 0 contains nothing.
    return maVector3D::Distance(p, sphere.centre) < sphere.radius;
}

void filterAddGeometry(Filter* filter, const FilterBox* box, const FilterSphere* sphere)
{
    FilterSystemState& s = s_filterSystem;
    // Before Startup and after Shutdown there is no table, so the registration is dropped with the
    // same warning as when the table is full. The caller gets no result to tell it so.
    if (s.geometry == nullptr || s.geometryCount >= s.geometryCapacity)
    {
        crLog_WarningRepeated(s_filterGeometryFullCount.Next(), "Maximum number of filter geometry <%i> has been reached.",
                              s.geometryCapacity);
        return;
    }
    FilterGeometry& entry = s.geometry[s.geometryCount++];
    entry = FilterGeometry();
    entry.filter = filter;
    entry.box = box;
    entry.sphere = sphere;
}

void filterRemoveGeometry(Filter* filter, const FilterBox* box, const FilterSphere* sphere)
{
    FilterSystemState& s = s_filterSystem;
    // Goes from the end down because the last entry fills the gap: whatever moves into place i has
    // been looked at already. Removing A from A B A C gives A B C, then C B. All equal
    // registrations go at once, and the table order may change.
    for (int32_t i = s.geometryCount - 1; i >= 0; --i)
    {
        FilterGeometry& entry = s.geometry[i];
        if (entry.filter != filter || entry.box != box || entry.sphere != sphere)
            continue;
        entry = s.geometry[s.geometryCount - 1];
        s.geometry[--s.geometryCount] = FilterGeometry();
    }
}
}  // namespace

// --- Filter ---------------------------------------------------------------------------------
Filter::Filter() : m_uniqueId(s_filterNextId++)
{
    // Ids stay clear of the marker of a free chain slot.
    if (s_filterNextId == FilterSystem::FreeId)
        s_filterNextId = 0;
    // Lets ForgetDependent find the owner of a DSP; the destructor takes the record out again.
    s_filtersAlive.push_back(this);
}

Filter::~Filter()
{
    s_filtersAlive.erase(std::remove(s_filtersAlive.begin(), s_filtersAlive.end(), this), s_filtersAlive.end());
    // The system's geometry must not keep a record that is gone.
    FilterSystemState& s = s_filterSystem;
    for (int32_t i = s.geometryCount - 1; i >= 0; --i)
    {
        if (s.geometry[i].filter == this)
            filterRemoveGeometry(this, s.geometry[i].box, s.geometry[i].sphere);
    }
}

void Filter::SetActive(bool active)
{
    // The last wish before the update holds: a wish cancels the opposite one still waiting.
    if (active)
    {
        // On a filter that is off, SetActive(true) followed by SetActive(false) before the update
        // leaves no request at all, so its event is neither started nor stopped.
        m_requests &= ~uint32_t(Request_TurnOff);
        if (!IsActive())
            m_requests |= Request_TurnOn;
    }
    else
    {
        m_requests &= ~uint32_t(Request_TurnOn);
        if (IsActive())
            m_requests |= Request_TurnOff;
    }
}

// Carries out the waiting switch, then copies the master DSP's parameters to the dependents. The
// copy is asked for on every update because changes reach the master alone, while the chains sound
// through the dependents.
void Filter::Update()
{
    m_requests |= Request_Refresh;
    if (m_requests & Request_TurnOn)
    {
        m_state |= State_On;
        if (m_event != nullptr)
            SNV_CHECK(m_event->start());
        for (int32_t i = 0; i < m_unit.dependentCount; ++i)
            SNV_CHECK(m_unit.dependents[i]->setBypass(false));
    }
    if (m_requests & Request_TurnOff)
    {
        m_state &= ~uint32_t(State_On);
        if (m_event != nullptr)
            SNV_CHECK(m_event->stop(true));
        for (int32_t i = 0; i < m_unit.dependentCount; ++i)
            SNV_CHECK(m_unit.dependents[i]->setBypass(true));
    }
    // Comes after the switches, so that the state tested here is the one they have just set.
    if ((m_requests & Request_Refresh) && IsActive() && m_unit.master != nullptr)
    {
        for (int32_t p = 0; p < m_unit.parameterCount; ++p)
        {
            float value = 0.0f;
            SNV_CHECK(m_unit.master->getParameter(p, &value));
            for (int32_t i = 0; i < m_unit.dependentCount; ++i)
                SNV_CHECK(m_unit.dependents[i]->setParameter(p, value));
        }
    }
    m_requests = 0;
}

// Takes the DSP as the master whose settings the dependents copy, with the function that makes
// them. A filter holds one unit: a second DSP is refused until the first is removed or the filter
// is reset.
void Filter::AddDSP(Mixer::DSP* dsp, CreateFunction create, intptr_t argument)
{
    if (m_unitCount > 0)
    {
        crLog_WarningRepeated(s_filterDSPLimitCount.Next(), "FMOD DSP limit reached for filter <%s>.", GetName());
        return;
    }
    if (create == nullptr)
    {
        crLog_WarningRepeated(s_filterCallbackCount.Next(), "Cannot add FMOD DSP with invalid callback function to filter <%s>.",
                              GetName());
        return;
    }
    Mixer::DSPType type = Mixer::DSPType::Unknown;
    if (dsp != nullptr)
        SNV_CHECK(dsp->getType(&type));
    // A null DSP leaves the type Unknown and is turned away here too, which is why the calls on
    // dsp below need no check of their own.
    if (type == Mixer::DSPType::Unknown)
    {
        crLog_WarningRepeated(s_filterUnknownTypeCount.Next(), "Cannot add FMOD DSP of unknown type to filter <%s>.",
                              GetName());
        return;
    }
    m_unit = DSPUnit();
    m_unit.master = dsp;
    m_unit.type = type;
    m_unit.create = create;
    m_unit.argument = argument;
    // Read once and used as the loop limit for master and dependents alike, so the create function
    // must make DSPs with the same parameters at the same indices.
    SNV_CHECK(dsp->getNumParameters(&m_unit.parameterCount));
    m_unitCount = 1;
    crLog_Trace("audio", "Added DSP of type <%i> to filter <%s>.", int32_t(type), GetName());
}

void Filter::ForgetUnit()
{
    // Drops the list of dependents without releasing them; the chains that hold those DSPs still
    // release them.
    m_unit = DSPUnit();
    m_unitCount = 0;
}

void Filter::RemoveDSP(Mixer::DSP* dsp)
{
    if (m_unitCount > 0 && m_unit.master == dsp)
        ForgetUnit();
}

void Filter::Reset()
{
    // Lets go of pointers and numbers but stops and releases nothing in the mixer. The parameters
    // keep their names, ranges and values and lose just their binding.
    ForgetUnit();
    m_event = nullptr;
    m_eventId = -1;
    m_slot = -1;
    m_parameterCount = 0;
    for (Parameter& parameter : m_parameters)
        parameter.Unbind();
    m_state = 0;
    m_requests = 0;
}

// Changes the master alone; the dependents follow at the filter's next Update while it is active.
// A unit that does not exist is ignored.
void Filter::SetDSPParameter(int32_t unit, int32_t index, float value)
{
    if (unit >= 0 && unit < m_unitCount && m_unit.master != nullptr)
        SNV_CHECK(m_unit.master->setParameter(index, value));
}

Mixer::DSP* Filter::AddDependent(int32_t unit)
{
    if (unit < 0 || unit >= m_unitCount)
        return nullptr;
    if (m_unit.dependentCount >= MaxDependents)
    {
        crLog_WarningRepeated(s_filterDependentLimitCount.Next(), "Maximum number of dependents reached for filter <%s>.",
                              GetName());
        return nullptr;
    }
    // The new DSP goes into this filter's list, but releasing it is left to the caller, here the
    // chain.
    Mixer::DSP* dsp = m_unit.create(m_unit.argument);
    if (dsp == nullptr)
        return nullptr;
    m_unit.dependents[m_unit.dependentCount++] = dsp;
    // Brings the new DSP to the master's present settings at once, so that it need not sound with
    // its defaults until the next Update.
    for (int32_t p = 0; p < m_unit.parameterCount; ++p)
    {
        float value = 0.0f;
        SNV_CHECK(m_unit.master->getParameter(p, &value));
        SNV_CHECK(dsp->setParameter(p, value));
    }
    SNV_CHECK(dsp->setBypass(!IsActive()));
    return dsp;
}

void Filter::RemoveDependent(int32_t unit, Mixer::DSP* dsp)
{
    if (unit < 0 || unit >= m_unitCount)
        return;
    for (int32_t i = 0; i < m_unit.dependentCount; ++i)
    {
        if (m_unit.dependents[i] == dsp)
        {
            // The last dependent fills the gap, so the order of the list is not kept. The DSP is
            // not released here.
            m_unit.dependents[i] = m_unit.dependents[--m_unit.dependentCount];
            m_unit.dependents[m_unit.dependentCount] = nullptr;
            return;
        }
    }
    crLog_WarningRepeated(s_filterDependentMissingCount.Next(), "Couldn't find the dependent specified in filter <%s>.",
                          GetName());
}

// Searches all living filters, because a chain knows its filters by id and one of them may be
// gone. Finding nothing is normal then, so unlike RemoveDependent it gives no warning.
void Filter::ForgetDependent(Mixer::DSP* dsp)
{
    for (Filter* filter : s_filtersAlive)
    {
        DSPUnit& unit = filter->m_unit;
        for (int32_t i = 0; i < unit.dependentCount; ++i)
        {
            if (unit.dependents[i] == dsp)
            {
                unit.dependents[i] = unit.dependents[--unit.dependentCount];
                unit.dependents[unit.dependentCount] = nullptr;
                return;
            }
        }
    }
}

Parameter* Filter::GetParameter(int32_t index)
{
    return index >= 0 && index < m_parameterCount ? &m_parameters[index] : nullptr;
}

void Filter::InitialiseFromEvent()
{
    // Clears the old binding first, so an empty path or a failed event leaves the filter without
    // event, parameters or unit.
    Reset();
    if (EventPath.empty())
        return;
    m_slot = System::GetProjectIndex(EventPath.c_str());
    m_eventId = System::GetEventID(EventPath.c_str());
    m_event = System::GetEvent(m_slot, m_eventId);
    if (m_event == nullptr)
    {
        crLog_WarningRepeated(s_filterEventCount.Next(), "Failed to create FMOD event for filter <%s>.", GetName());
        return;
    }
    int32_t count = 0;
    SNV_CHECK(m_event->getNumParameters(&count));
    if (count > MaxEffectParameters)
    {
        crLog_WarningRepeated(s_filterParameterCount.Next(),
                              "Event <%s> of filter <%s> has <%i> parameters: the first <%i> are bound.",
                              EventPath.c_str(), GetName(), count, MaxEffectParameters);
        // The parameter array has MaxEffectParameters places, which is 5: an event with 7
        // parameters gets its first 5 bound and the other 2 are left out.
        count = MaxEffectParameters;
    }
    m_parameterCount = count;
    for (int32_t i = 0; i < count; ++i)
    {
        Parameter& parameter = m_parameters[i];
        Mixer::EventParameter* bound = nullptr;
        SNV_CHECK(m_event->getParameterByIndex(i, &bound));
        parameter.name = crString();
        // A parameter the mixer did not give keeps its index but stays unbound, so the later ones
        // still match the event's numbering.
        if (bound == nullptr)
            continue;
        // Range, velocity and value must be read before Bind, which sends the stored value and
        // velocity to the mixer and would overwrite the event's own with old ones.
        SNV_CHECK(bound->getRange(&parameter.minimum, &parameter.maximum));
        SNV_CHECK(bound->getVelocity(&parameter.velocity));
        SNV_CHECK(bound->getValue(&parameter.value));
        parameter.Bind(bound);
    }
    // The event's channel group carries its DSP first.
    Mixer::ChannelGroup* group = nullptr;
    Mixer::DSP* dsp = nullptr;
    SNV_CHECK(m_event->getChannelGroup(&group));
    if (group != nullptr)
        SNV_CHECK(group->getDSP(0, &dsp));
    if (dsp == nullptr)
        return;
    Mixer::DSPType type = Mixer::DSPType::Unknown;
    SNV_CHECK(dsp->getType(&type));
    // The DSP's own type goes along as the argument, so AddDependent later makes further DSPs of
    // that same type.
    AddDSP(dsp, &Filter::CreateDSPByType, intptr_t(type));
}

Mixer::DSP* Filter::CreateDSPByType(intptr_t type)
{
    Mixer::System* system = System::GetSystem();
    if (system == nullptr)
        return nullptr;
    // Counted before the attempt and taken back when it fails, as with the channel groups below.
    AdjustResourceCount(ResourceType_DSP, 1);
    Mixer::DSP* dsp = nullptr;
    if (SNV_CHECK(system->createDSPByType(Mixer::DSPType(type), &dsp)) != Mixer::Result::Ok)
    {
        AdjustResourceCount(ResourceType_DSP, -1);
        return nullptr;
    }
    return dsp;
}

// --- FilterSystem ---------------------------------------------------------------------------
void FilterSystem::Startup(uint32_t, int32_t chainCount, int32_t geometryCount)
{
    FilterSystemState& s = s_filterSystem;
    s.listener = maVector3D(0.0f, 0.0f, 0.0f);
    s.chainsBuilt = 0;
    if (s.chains == nullptr)
    {
        crLog_Trace("audio", "FilterSystem: Allocating memory for <%i> filter chains.", chainCount);
        // A negative count becomes 0. The table then exists without places, so GetChainGroup
        // reports that there is no room instead of failing on a missing table.
        s.chainCapacity = std::max(chainCount, 0);
        s.chains = new FilterChain[size_t(s.chainCapacity)];
        for (int32_t i = 0; i < s.chainCapacity; ++i)
            filterClearChain(s.chains[i]);
    }
    // The tables are made just when missing: a further Startup without Shutdown keeps this table
    // at its old size, along with its registrations.
    if (s.geometry == nullptr)
    {
        crLog_Trace("audio", "FilterSystem: Allocating memory for <%i> filter geometry.", geometryCount);
        s.geometryCapacity = std::max(geometryCount, 0);
        s.geometry = new FilterGeometry[size_t(s.geometryCapacity)];
        s.geometryCount = 0;
    }
}

// Releases chains through the mixer, so the mixer must still be up. Geometry registrations are
// dropped as well, and filters must be added again afterwards to apply. Going over the full
// capacity is harmless, as unused chains hold nothing.
void FilterSystem::Reset()
{
    FilterSystemState& s = s_filterSystem;
    for (int32_t i = 0; i < s.chainCapacity; ++i)
        filterReleaseChain(s.chains[i]);
    s.chainsBuilt = 0;
    for (int32_t i = 0; i < s.geometryCapacity; ++i)
        s.geometry[i] = FilterGeometry();
    s.geometryCount = 0;
}

void FilterSystem::Shutdown()
{
    FilterSystemState& s = s_filterSystem;
    // The chains' groups and DSPs go with the mixer when it is already down.
    if (System::GetSystem() != nullptr)
        Reset();
    delete[] s.chains;
    delete[] s.geometry;
    // Returns the pointers to null and the counts to 0, so that a later Startup allocates again,
    // GetChainGroup returns null, and a filter destroyed after this finds no geometry to remove.
    s = FilterSystemState();
}

// Takes the listener's position and sets the point by which each entry is sorted. GetChainGroup
// works with these stored values, so it sees the listener and the shapes' reference points as of
// the last update.
void FilterSystem::Update()
{
    FilterSystemState& s = s_filterSystem;
    s.listener = System::GetListenerPosition(0);
    for (int32_t i = 0; i < s.geometryCount; ++i)
    {
        FilterGeometry& entry = s.geometry[i];
        if (entry.box != nullptr)
        {
            const FilterBox& box = *entry.box;
            entry.reference = maVector3D((box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
                                         (box.minimum.z + box.maximum.z) * 0.5f);
        }
        else if (entry.sphere != nullptr)
        {
            entry.reference = entry.sphere->centre;
        }
        else if (entry.filter->GetType() == Filter::Ambient)
        {
            // An ambient filter has no place of its own; at distance 0 from the listener it sorts
            // ahead of those further away.
            entry.reference = s.listener;
        }
        else
        {
            crLog_WarningRepeated(s_filterGeometryTypeCount.Next(), "Invalid combination of geometry and filter type!");
        }
    }
}

void FilterSystem::AddBoxGeometry(Filter* filter, const FilterBox* box)
{
    filterAddGeometry(filter, box, nullptr);
}

void FilterSystem::AddSphereGeometry(Filter* filter, const FilterSphere* sphere)
{
    filterAddGeometry(filter, nullptr, sphere);
}

void FilterSystem::RemoveBoxGeometry(Filter* filter, const FilterBox* box)
{
    filterRemoveGeometry(filter, box, nullptr);
}

void FilterSystem::RemoveSphereGeometry(Filter* filter, const FilterSphere* sphere)
{
    filterRemoveGeometry(filter, nullptr, sphere);
}

int32_t FilterSystem::GetGeometryCount()
{
    return s_filterSystem.geometryCount;
}

// Decides whether a filter affects a sound at the position as heard by the listener. A box is
// judged mainly by the path between the two, a sphere by which of them lie inside it. Without a
// shape, ambient filters alone apply.
bool FilterSystem::Applies(const Filter* filter, const FilterBox* box, const FilterSphere* sphere,
                           const maVector3D& position, const maVector3D& listener)
{
    const Filter::FilterType type = filter->GetType();
    if (box != nullptr)
    {
        const bool inside = filterInsideBox(position, *box);
        if (type == Filter::Internal)
            return inside;
        // The sound is outside and its path to the listener meets the box. With a box of -1..1, a
        // sound at (-2,0,0) is filtered for a listener at (2,0,0) but not for one at (-3,0,0).
        if (type == Filter::External)
            return !inside && filterSegmentCrossesBox(position, listener, *box);
        return inside || filterSegmentCrossesBox(position, listener, *box);
    }
    if (sphere != nullptr)
    {
        // Here both ends must be inside, while an internal box asks for the sound alone.
        if (type == Filter::Internal)
            return filterStrictlyInside(position, *sphere) && filterStrictlyInside(listener, *sphere);
        if (type == Filter::External)
            return !filterStrictlyInside(position, *sphere);
        return true;
    }
    return type == Filter::Ambient;
}

// Finds or builds the channel group for the filters that apply at a position, chosen from the ids
// the caller allows. Null means that no filter applies or that no group could be had. Chains are
// kept and shared: sounds with the same filters in the same order get the same group.
Mixer::ChannelGroup* FilterSystem::GetChainGroup(const maVector3D& position, const uint32_t* ids, int32_t count)
{
    FilterSystemState& s = s_filterSystem;
    if (s.chains == nullptr || ids == nullptr || count <= 0)
        return nullptr;
    // 1. The entries that apply, in table order.
    const FilterGeometry* found[32];
    int32_t foundCount = 0;
    // Looks no further once 32 entries apply; those later in the table are then left out even if
    // they are nearer.
    for (int32_t i = 0; i < s.geometryCount && foundCount < int32_t(std::size(found)); ++i)
    {
        const FilterGeometry& entry = s.geometry[i];
        if (!entry.filter->IsActive())
            continue;
        if (std::find(ids, ids + count, entry.filter->GetUniqueId()) == ids + count)
            continue;
        if (Applies(entry.filter, entry.box, entry.sphere, position, s.listener))
            found[foundCount++] = &entry;
    }
    if (foundCount == 0)
        return nullptr;
    // 2. Nearest the listener first.
    const maVector3D listener = s.listener;
    // The stable sort keeps table order for equal distances, so the same situation gives the same
    // key on every call and no needless second chain.
    std::stable_sort(found, found + foundCount, [&listener](const FilterGeometry* a, const FilterGeometry* b) {
        return maVector3D::Distance(listener, a->reference) < maVector3D::Distance(listener, b->reference);
    });
    // 3. The key.
    if (foundCount > MaxChainLength)
    {
        crLog_WarningRepeated(s_filterChainLengthCount.Next(), "Maximum chain length exceeded.");
        // Cut after the sort, so the filters nearest the listener are the ones that stay.
        foundCount = MaxChainLength;
    }
    uint32_t key[MaxChainLength];
    std::fill(std::begin(key), std::end(key), FreeId);
    for (int32_t i = 0; i < foundCount; ++i)
        key[i] = found[i]->filter->GetUniqueId();
    // 4. A chain built already.
    for (int32_t c = 0; c < s.chainsBuilt; ++c)
    {
        // Compares the whole key with its FreeId places, so a chain of filters 3 and 7 does not
        // pass for one of filter 3 alone.
        if (std::equal(std::begin(key), std::end(key), s.chains[c].ids))
            return s.chains[c].group;
    }
    // 5. No room.
    if (s.chainsBuilt >= s.chainCapacity)
    {
        crLog_WarningRepeated(s_filterChainLimitCount.Next(), "Maximum number of filter chains has been reached.");
        return nullptr;
    }
    // 6. A new chain.
    FilterChain& chain = s.chains[s.chainsBuilt];
    filterClearChain(chain);
    for (int32_t i = 0; i < foundCount; ++i)
    {
        chain.ids[i] = key[i];
        // Unit 0 is the one unit a filter can have. A filter without it, or with its list of
        // dependents full, gives null and its place in the chain has no DSP.
        chain.dsps[i] = found[i]->filter->AddDependent(0);
    }
    for (uint32_t id : chain.ids)
    {
        char part[16] = {};
        // The name is a label for the mixer and GetChainName; lookups go by the ids. Free places
        // print as 256, so filters 3 and 7 give a name starting [3][7], with [256] for each place
        // left.
        crCStr_Format(part, sizeof(part), "[%i]", id == FreeId ? 256 : int32_t(id));
        crCStr_Append(chain.name, sizeof(chain.name), part);
    }
    Mixer::System* system = System::GetSystem();
    if (system != nullptr)
    {
        AdjustResourceCount(ResourceType_ChannelGroup, 1);
        if (SNV_CHECK(system->createChannelGroup(chain.name, &chain.group)) != Mixer::Result::Ok)
        {
            AdjustResourceCount(ResourceType_ChannelGroup, -1);
            chain.group = nullptr;
        }
    }
    for (Mixer::DSP* dsp : chain.dsps)
    {
        if (dsp == nullptr)
            break;
        if (chain.group != nullptr)
            SNV_CHECK(chain.group->addDSP(dsp));
    }
    ++s.chainsBuilt;
    return chain.group;
}

int32_t FilterSystem::GetChainCount()
{
    return s_filterSystem.chainsBuilt;
}

const char* FilterSystem::GetChainName(int32_t index)
{
    // An index out of range gives an empty string, so the result can be printed without a null
    // check.
    return index >= 0 && index < s_filterSystem.chainsBuilt ? s_filterSystem.chains[index].name : "";
}

void FilterSystem::InstallHooks()
{
    // Starts from the hooks already installed, so that setting the three for filters leaves the
    // others as they were.
    SystemHooks hooks = System::GetHooks();
    hooks.filtersStartup = [](int32_t chains, int32_t geometry, uint32_t maxFilters) {
        // The hook and Startup order their arguments differently: a hook call with 8 chains, 16
        // geometry entries and 4 filters becomes Startup(4, 8, 16). Startup makes no use of the
        // filter count.
        FilterSystem::Startup(maxFilters, chains, geometry);
    };
    hooks.filtersShutdown = &FilterSystem::Shutdown;
    hooks.filtersUpdate = &FilterSystem::Update;
    System::SetHooks(hooks);
    SoundSystem::SetFilterChainLookup(&FilterSystem::GetChainGroup);
}
}  // namespace SNV
