#include "kit/Transport/ProtocolRequestBroker.h"

#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/EndPoint.h"

namespace Ostrel
{
ProtocolRequestBroker::ProtocolRequestBroker() : m_counters("Protocol") {}

void ProtocolRequestBroker::Count(Buffer* message, bool incoming)
{
    if (KitSettings::EnableBandwidthCounters.GetValue() == 0 || message == nullptr || message->GetLength() == 0)
        return;
    BandwidthCounterPair& pair = m_counters.GetPair(message->GetContent()[0] & 0x7F);
    (incoming ? pair.Incoming() : pair.Outgoing()).Add(message->GetLength());
}

void ProtocolRequestBroker::ProcessMessage(EndPoint* endPoint, Buffer* message)
{
    ++m_processed;
    Count(message, true);
    if (m_onMessage)
        m_onMessage(*this, endPoint, message);
}

void ProtocolRequestBroker::OnFault(EndPoint* endPoint, uint32_t reason)
{
    if (m_onFault)
        m_onFault(endPoint, reason);
}

void ProtocolRequestBroker::OnDisconnect(EndPoint*) {}

bool ProtocolRequestBroker::SendResponse(EndPoint* endPoint, Buffer* message)
{
    if (endPoint == nullptr || message == nullptr)
        return false;
    Count(message, false);
    return endPoint->Send(message, EndPoint::SendReliable).IsSuccess();
}

JobProcessProtocolMessage::JobProcessProtocolMessage(ProtocolRequestBroker* broker, EndPoint* endPoint, Buffer* message)
    : JobProcessProtocolEvent(broker, endPoint, "JobProcessProtocolMessage"), m_message(message)
{
    if (m_message != nullptr)
        m_message->AddRef();
}

JobProcessProtocolMessage::~JobProcessProtocolMessage()
{
    if (m_message != nullptr)
        m_message->Release();
}

void JobProcessProtocolMessage::Execute()
{
    MarkProcessingStart();
    {
        ScopedCS hold(Core::GetCoreLock());
        if (GetBroker() != nullptr)
            GetBroker()->ProcessMessage(GetEndPoint(), m_message);
    }
    CompleteNow();
}
}  // namespace Ostrel
