/*
 * Tracks a level with its extremes and blends it into an average whenever UpdateAverage is called.
 * Set, Add and Subtract move the level; on a mark not yet started, the first of them makes the new
 * level the base for high, low and average through Restart. Constructors append marks to a shared
 * list, destructors remove them, and the static functions walk it, treating a missing list as
 * empty.
 */
#include "kit/Core/Diagnostics/WaterMark.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
namespace
{
// The list is made on first use and gone at process exit; from then on nothing registers or
// walks it.
struct WaterMarkList
{
    WaterMark* first = nullptr;
    WaterMark* last = nullptr;
    ~WaterMarkList();
};
constinit bool s_waterMarkListGone = false;
constinit bool s_waterMarkRegistrationDisabled = false;
constinit uint32_t s_nextWaterMarkId = 0;

WaterMarkList::~WaterMarkList()
{
    // A plain constant-initialised flag, so it can still be read after the list itself has been
    // destroyed.
    s_waterMarkListGone = true;
}

WaterMarkList* WaterMarks()
{
    if (s_waterMarkListGone)
        return nullptr;
    static WaterMarkList list;
    return s_waterMarkListGone ? nullptr : &list;
}

uint32_t WaterMarkNow()
{
    return uint32_t(Time::GetTime().GetValue());
}
}  // namespace

// Keeps the name pointer without copying the text, so the text must outlive the mark. The id is
// used up even if the mark is not registered. With started true, high and low begin at 0, so a
// first Set(5) leaves low at 0; with started false it makes both 5.
WaterMark::WaterMark(const char* name, bool started, uint32_t period)
    : m_started(started), m_name(name), m_lastAverageUpdate(WaterMarkNow()), m_period(period), m_id(s_nextWaterMarkId++)
{
    if (s_waterMarkRegistrationDisabled)
        return;
    WaterMarkList* list = WaterMarks();
    if (list == nullptr)
        return;
    m_previous = list->last;
    if (list->last != nullptr)
        list->last->m_next = this;
    else
        list->first = this;
    list->last = this;
    m_registered = true;
}

WaterMark::~WaterMark()
{
    // A mark made while registration was disabled or after the list was gone has no links to undo.
    if (!m_registered)
        return;
    WaterMarkList* list = WaterMarks();
    if (list == nullptr)
        return;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        list->first = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        list->last = m_previous;
}

// Makes the current level the only history: both extremes and the average equal it, and it counts
// with a full weight of 1. Callers must set m_current first.
void WaterMark::Restart(uint32_t time)
{
    m_high = m_low = m_current;
    m_average = float(m_current);
    m_lastAverageUpdate = time;
    m_weightSum = 1.0f;
}

void WaterMark::Set(uint32_t value)
{
    m_current = value;
    if (m_started)
    {
        m_high = value > m_high ? value : m_high;
        m_low = value < m_low ? value : m_low;
        return;
    }
    m_started = true;
    Restart(WaterMarkNow());
}

// While started, a rise can only move the high mark, so low is not tested. The sum is unsigned and
// must stay within 32 bits.
void WaterMark::Add(uint32_t n)
{
    m_current += n;
    if (m_started)
    {
        m_high = m_current > m_high ? m_current : m_high;
        return;
    }
    m_started = true;
    Restart(WaterMarkNow());
}

// n must not exceed the current level: the value is unsigned, and 2 - 3 would become 4294967295.
void WaterMark::Subtract(uint32_t n)
{
    m_current -= n;
    if (m_started)
    {
        m_low = m_current < m_low ? m_current : m_low;
        return;
    }
    m_started = true;
    Restart(WaterMarkNow());
}

// The longer the time since the last update, the more the current level counts. With a period of
// 1000, 250 elapsed, an average of 10 and a level of 30, the weight is 0.25 and the new average is
// 0.25 * 30 + 0.75 * 10 = 15. A whole period or more, or a period of 0, replaces the average with
// the level.
uint32_t WaterMark::UpdateAverage(uint32_t time)
{
    float weight = 1.0f;
    if (m_period != 0)
        weight = float(time - m_lastAverageUpdate) / float(m_period);
    // Without the cap, a gap longer than the period would give the old average a negative weight.
    weight = weight > 1.0f ? 1.0f : weight;
    m_lastAverageUpdate = time;
    m_average = weight * float(m_current) + (1.0f - weight) * m_average;
    m_weightSum += weight;
    return m_current;
}

void WaterMark::Print() const
{
    EventLog::Log(EventLog::Info, "WaterMark %s: Current = %d, High = %d, Low = %d", m_name != nullptr ? m_name : "",
                  int(m_current), int(m_high), int(m_low));
}

void WaterMark::Start(uint32_t value)
{
    m_started = true;
    m_current = value;
    Restart(WaterMarkNow());
}

// Unlike Start, leaves m_started alone, so on a mark not yet started the next change still
// restarts the extremes from its own level.
void WaterMark::Reset(uint32_t value, uint32_t time)
{
    m_current = value;
    Restart(time);
    m_high = m_low = value;
}

void WaterMark::PrintAll(bool onlyWithHigh)
{
    WaterMarkList* list = WaterMarks();
    for (WaterMark* mark = list != nullptr ? list->first : nullptr; mark != nullptr; mark = mark->m_next)
    {
        if (!onlyWithHigh || mark->m_high != 0)
            mark->Print();
    }
}

// Levels are kept, because they describe what is in use now; only the extremes and averages start
// over.
void WaterMark::ResetAll()
{
    WaterMarkList* list = WaterMarks();
    const uint32_t now = WaterMarkNow();
    for (WaterMark* mark = list != nullptr ? list->first : nullptr; mark != nullptr; mark = mark->m_next)
        mark->Restart(now);
}

WaterMark* WaterMark::FindById(uint32_t id)
{
    WaterMarkList* list = WaterMarks();
    for (WaterMark* mark = list != nullptr ? list->first : nullptr; mark != nullptr; mark = mark->m_next)
    {
        if (mark->m_id == id)
            return mark;
    }
    return nullptr;
}

IdList WaterMark::GetIds()
{
    IdList ids;
    WaterMarkList* list = WaterMarks();
    for (WaterMark* mark = list != nullptr ? list->first : nullptr; mark != nullptr; mark = mark->m_next)
        ids.push_back(mark->m_id);
    return ids;
}

// Affects only marks made afterwards. Those already listed stay there and still unlink, since each
// remembers its own registration.
void WaterMark::SetRegistrationDisabled(bool disabled)
{
    s_waterMarkRegistrationDisabled = disabled;
}
}  // namespace Ostrel
