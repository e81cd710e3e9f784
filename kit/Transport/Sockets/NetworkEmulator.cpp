#include "kit/Transport/Sockets/NetworkEmulator.h"

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
void VirtualInternet::Push(const NetworkEmulator::NetworkPacket& packet, Time time)
{
    if (m_device->DrawUnit() < m_device->GetLoss())
    {
        if (packet.buffer != nullptr)
            packet.buffer->Release();
        return;
    }
    uint64_t delivery = time.GetValue() + m_device->GetLatency();
    if (m_device->GetJitter() != 0)
        delivery += m_device->DrawBelow(m_device->GetJitter());
    Insert(packet, Time(delivery));
}

void VirtualModem::Push(const NetworkEmulator::NetworkPacket& packet, Time time)
{
    if (time.GetValue() > m_busyUntil.GetValue())
        m_busyUntil = time;
    const uint32_t length = packet.buffer != nullptr ? packet.buffer->GetLength() : 0;
    Insert(packet, m_busyUntil);
    if (m_device->GetBandwidth() != -1 && m_device->GetBandwidth() > 0)
        m_busyUntil = Time(m_busyUntil.GetValue() + uint64_t(8000) * length / uint32_t(m_device->GetBandwidth()));
}

bool VirtualModem::PopReady(Buffer** buffer, InetAddress* address, Time now)
{
    while (IsReady(now))
    {
        m_internet.Push(Front(), now);
        Pop();
    }
    if (!m_internet.IsReady(now))
        return false;
    NetworkEmulator::NetworkPacket packet = m_internet.Front();
    if (buffer != nullptr)
        *buffer = packet.buffer;
    else if (packet.buffer != nullptr)
        packet.buffer->Release();
    if (address != nullptr)
        *address = packet.address;
    return true;
}
}  // namespace Ostrel
