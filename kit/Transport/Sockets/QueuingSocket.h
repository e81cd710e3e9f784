#pragma once
// The socket of one local port of the UDP transport: bundles queued packets into datagrams,
// extracts packets from received datagrams, passes both directions through the network emulator
// when its devices are enabled, and counts its traffic. At most one send and one receive are in
// progress at a time. Used only under the transport's core lock.

#include <cstdint>

#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Sockets/NetworkEmulator.h"
#include "kit/Transport/Sockets/Socket.h"

namespace Ostrel
{
class Buffer;
class IOCompletionNotifier;
class PacketQueue;
class RootTransport;

class QueuingSocket : public Socket
{
public:
    // Null when the notifier has no two free contexts.
    static QueuingSocket* Create(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport);
    // Closes, waits for and releases both contexts, drops the emulated datagrams, deletes.
    void Destroy();

    using Socket::Open;
    // Receive and send buffers of 8192 bytes, then the bind; the bound port through `outPort`.
    bool Open(const InetAddress& address, uint16_t* outPort);

    // One datagram from the front of the queue (null when the first packet may not leave yet).
    // A first packet that alone exceeds the limit, or cannot be written, is logged and dropped.
    Buffer* BundlePackets(PacketQueue& queue, uint32_t maxDatagramSize);
    // Starts the send of the buffer (the caller keeps its reference); false for no or an empty buffer.
    bool SendBuffer(Buffer* buffer, const InetAddress& address);
    // Into the output emulation; takes over the caller's reference.
    bool QueueForSend(Buffer* buffer, const InetAddress& address);
    bool SendNextFromEmulator();
    void OnSendComplete();
    void StartReceive(uint32_t capacity);
    // The received datagram (one reference for the caller) and its sender, or null.
    Buffer* OnReceiveComplete(InetAddress* sender);
    // Extracts the datagram's packets into the incoming queue; their count.
    uint32_t ProcessReceived(Buffer* buffer, const InetAddress& sender, PacketQueue& incoming);
    // Input emulation.
    void PushInput(Buffer* buffer, const InetAddress& sender);
    bool PopReadyInput(Buffer** buffer, InetAddress* sender);

    bool IsSendInProgress() const { return m_sendInProgress; }
    bool IsReceiveInProgress() const { return m_receiveInProgress; }
    IOCompletionContext* GetSendContext() const { return m_sendContext; }
    IOCompletionContext* GetReceiveContext() const { return m_receiveContext; }
    uint32_t AddUse() { return ++m_uses; }
    uint32_t DropUse() { return --m_uses; }
    uint32_t GetUses() const { return m_uses; }
    VirtualModem& GetOutputPath() { return m_outputPath; }
    VirtualModem& GetInputPath() { return m_inputPath; }

private:
    QueuingSocket(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport);
    ~QueuingSocket();
    bool StartSend(Buffer* buffer, const InetAddress& address);

    RootTransport* m_transport;
    VirtualModem m_outputPath;
    VirtualModem m_inputPath;
    bool m_sendInProgress = false;
    bool m_receiveInProgress = false;
    InetAddress m_lastReceive;
    InetAddress m_sendAddress;
    IOCompletionNotifier* m_notifier;
    IOCompletionContext* m_sendContext = nullptr;
    IOCompletionContext* m_receiveContext = nullptr;
    uint32_t m_uses = 1;
};
}  // namespace Ostrel
