/*
 * Ties one protocol event to its end point and broker for as long as the job lives: the
 * constructor takes a use of the end point and adds a pending job to the broker, and the
 * destructor undoes both. Either pointer may be null and is then skipped.
 */
#include "kit/Transport/JobProcessProtocolEvent.h"

#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace Ostrel
{
JobProcessProtocolEvent::JobProcessProtocolEvent(ProtocolRequestBroker* broker, EndPoint* endPoint, const char* name)
    : Job(name), m_broker(broker), m_endPoint(endPoint), m_arrival(SystemClock::GetCounterMicroseconds())
{
    if (m_endPoint != nullptr)
        m_endPoint->Acquire();
    if (m_broker != nullptr)
        m_broker->AddPendingJob();
}

JobProcessProtocolEvent::~JobProcessProtocolEvent()
{
    // The end point is let go before the pending job is removed, so once the broker counts a job
    // as gone, that job no longer holds its end point.
    if (m_endPoint != nullptr)
        m_endPoint->Release();
    if (m_broker != nullptr)
        m_broker->RemovePendingJob();
}

uint64_t JobProcessProtocolEvent::GetAge() const
{
    return SystemClock::GetCounterMicroseconds() - m_arrival;
}

void JobProcessProtocolEvent::MarkProcessingStart()
{
    m_processingStart = SystemClock::GetCounterMicroseconds();
}

uint64_t JobProcessProtocolEvent::GetProcessingTime() const
{
    return m_processingStart == 0 ? 0 : SystemClock::GetCounterMicroseconds() - m_processingStart;
}
}  // namespace Ostrel
