#include "kit/Transport/Sockets/BandwidthCounter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
struct BandwidthCounterList
{
    static CriticalSection& Lock()
    {
        static CriticalSection* lock = new CriticalSection();
        return *lock;
    }
    static BandwidthCounter*& Head()
    {
        static BandwidthCounter* head = nullptr;
        return head;
    }
    static BandwidthCounter*& Tail()
    {
        static BandwidthCounter* tail = nullptr;
        return tail;
    }
    static uint32_t& Count()
    {
        static uint32_t count = 0;
        return count;
    }
};

namespace
{
// The list's lock is made before the program's main code runs.
const bool s_lockMade = (BandwidthCounterList::Lock(), true);
}  // namespace

BandwidthCounter::BandwidthCounter(const char* name) : m_name(name != nullptr ? name : "")
{
    (void)s_lockMade;
    ScopedCS hold(BandwidthCounterList::Lock());
    m_previous = BandwidthCounterList::Tail();
    if (m_previous != nullptr)
        m_previous->m_next = this;
    else
        BandwidthCounterList::Head() = this;
    BandwidthCounterList::Tail() = this;
    ++BandwidthCounterList::Count();
    m_listed = true;
}

BandwidthCounter::~BandwidthCounter()
{
    ScopedCS hold(BandwidthCounterList::Lock());
    if (!m_listed)
        return;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        BandwidthCounterList::Head() = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        BandwidthCounterList::Tail() = m_previous;
    --BandwidthCounterList::Count();
    m_listed = false;
}

void BandwidthCounter::Reset()
{
    m_minimum = 0xFFFFFFFFu;
    m_maximum = m_total = m_count = 0;
}

String BandwidthCounter::GetText() const
{
    StringStream text;
    text << "BandwidthCounter " << m_name.CStr() << ": Mn= " << m_minimum << ", Mx=" << m_maximum << ", T=" << m_total
         << ", Nb=" << m_count;
    return String(text.CStr());
}

void BandwidthCounter::Print() const
{
    if (EventLog::GetLevel() > EventLog::Info)
        return;
    EventLog::Log(EventLog::Info, "%s", GetText().CStr());
}

void BandwidthCounter::ResetAll()
{
    ScopedCS hold(BandwidthCounterList::Lock());
    for (BandwidthCounter* counter = BandwidthCounterList::Head(); counter != nullptr; counter = counter->m_next)
        counter->Reset();
}

void BandwidthCounter::PrintAll(bool onlyUsed)
{
    ScopedCS hold(BandwidthCounterList::Lock());
    for (BandwidthCounter* counter = BandwidthCounterList::Head(); counter != nullptr; counter = counter->m_next)
        if (!onlyUsed || counter->m_count > 0)
            counter->Print();
}

uint32_t BandwidthCounter::GetListCount()
{
    ScopedCS hold(BandwidthCounterList::Lock());
    return BandwidthCounterList::Count();
}

BandwidthCounter* BandwidthCounter::Find(const char* name)
{
    ScopedCS hold(BandwidthCounterList::Lock());
    for (BandwidthCounter* counter = BandwidthCounterList::Head(); counter != nullptr; counter = counter->m_next)
        if (strcmp(counter->m_name.CStr(), name) == 0)
            return counter;
    return nullptr;
}

BandwidthCounterPair::BandwidthCounterPair(const char* name)
    : m_incoming((std::string(name) + "/Incoming").c_str()), m_outgoing((std::string(name) + "/Outgoing").c_str())
{
}

BandwidthCounterSet::~BandwidthCounterSet()
{
    for (auto& entry : m_pairs)
        delete entry.second;
    m_pairs.clear();
}

BandwidthCounterPair& BandwidthCounterSet::GetPair(int32_t key)
{
    const auto found = m_pairs.find(key);
    if (found != m_pairs.end())
        return *found->second;
    char name[160];
    snprintf(name, sizeof(name), "%s %d", m_name.CStr(), key);
    BandwidthCounterPair* pair = new BandwidthCounterPair(name);
    m_pairs.emplace(key, pair);
    return *pair;
}
}  // namespace Ostrel
