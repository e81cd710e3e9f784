#pragma once
// The base of the jobs that carry one incoming protocol event from its end point to the broker
// that processes it: the job holds one use of the end point for its whole life and notes when the
// event arrived and when its processing started (microseconds on the fine counter).

#include <cstdint>

#include "kit/Core/Threads/Job.h"

namespace Ostrel
{
class EndPoint;
class ProtocolRequestBroker;

class JobProcessProtocolEvent : public Job
{
public:
    // The name is not kept.
    JobProcessProtocolEvent(ProtocolRequestBroker* broker, EndPoint* endPoint, const char* name);
    ~JobProcessProtocolEvent() override;

    uint64_t GetAge() const;
    void MarkProcessingStart();
    // 0 until processing is marked as started.
    uint64_t GetProcessingTime() const;
    virtual void OnEvent(void*) {}

    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    EndPoint* GetEndPoint() const { return m_endPoint; }

private:
    ProtocolRequestBroker* m_broker;
    EndPoint* m_endPoint;
    uint64_t m_arrival;
    uint64_t m_processingStart = 0;
};
}  // namespace Ostrel
