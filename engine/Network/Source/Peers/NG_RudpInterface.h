#pragma once
// The engine's single owner of the transport host: starts it on the game's UDP port, connects to
// other machines, services it every network update and turns transport events into peer
// connections of the peer list; and the NAT adapter through which the online-services kit sends
// and receives its datagrams on the same socket.

#include "Network/NG_System.h"
#include "RUDP_Host.h"
#include "Utility/CR_Singleton.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"

#include <cstdint>
#include <string>
#include <vector>

// Status codes of the host and connect calls.
enum ngRudpStatus
{
    ngRudpStatus_Done = 0,
    ngRudpStatus_InProgress = 1,
    ngRudpStatus_Failed = 2,
};

// Disconnect reasons of the interface (besides the transport's).
enum
{
    ngRudpReason_NoConnection = 1,
    ngRudpReason_Unspecified = 99,
    ngRudpReason_ThisSide = 100,
    ngRudpReason_LobbyRefused = 10777,
};

// The game's ports: the first free one from the first to the last.
constexpr uint16_t ngRudpFirstGamePort = 1301;
constexpr uint16_t ngRudpLastGamePort = 1333;
// Header of the kit's datagrams on the shared socket.
constexpr uint32_t ngNATPrefixWord = 0xFFFFFFFFu;

// The game version: 0x20090729, or the hexadecimal value of the option "networkVersion".
uint32_t ngRudp_GetGameVersion();

class ngPeerConnection;

class ngNATTransportAdapter : public Ostrel::NATTransportAdapter
{
public:
    explicit ngNATTransportAdapter(rudpSocket socket);
    ~ngNATTransportAdapter() override = default;

    // The 4 marker bytes in front of the kit's datagrams on the shared socket.
    bool GetHeader(const uint8_t** header, uint32_t* length) const override;
    // Sends the buffer to the URL's address and port; false for a URL without a usable address
    // (a host name that the kit's resolver did not resolve) or when the send fails.
    bool Send(const Ostrel::StationURL& to, const uint8_t* data, uint32_t length) override;
    // Adds the dotted text of every IPv4 address of the machine; -1 when the host name cannot be read.
    int32_t RegisterLocalURLs();
    const std::vector<std::string>& GetLocalAddresses() const { return m_localAddresses; }

private:
    rudpSocket m_socket;
    uint8_t m_header[4];
    std::vector<std::string> m_localAddresses;
};

// What the voice controller does with the records of a connection's incoming voice ring.
class ngRudpVoiceReceiver
{
public:
    virtual ~ngRudpVoiceReceiver() = default;
    virtual void BeginReceiveVoice() = 0;
    virtual void ReceiveVoice(ngPeerConnectionId connection, const rudpVoiceRecord& record) = 0;
    virtual void EndReceiveVoice() = 0;
};

// The secure session's worker thread, running while the network system exists.
class ngSecureSessionWorker : public ngNamedService
{
public:
    ngSecureSessionWorker();
    ~ngSecureSessionWorker() override;
};

class ngRudpInterface : public ngNamedService, public crSingleton<ngRudpInterface>
{
public:
    ngRudpInterface();
    ~ngRudpInterface() override;

    // Starts the host on the port ("hostip" gives the address); 0 or 2.
    int32_t StartHost(uint16_t port, uint32_t version);
    // The network front end's search: the first port from first to last that starts.
    int32_t StartHostOnGamePort(uint32_t version, uint16_t first = ngRudpFirstGamePort,
                                uint16_t last = ngRudpLastGamePort);
    // 1 (connecting) or 2.
    int32_t ConnectToPeer(const char* hostName, uint16_t port);
    int32_t ConnectToAddress(const RudpAddress& address);

    void OnConnectEvent(RudpEvent& event);
    void OnDisconnectEvent(RudpEvent& event);
    void OnReceiveEvent(RudpEvent& event);
    // Creates the NAT adapter and installs the intercept of the kit's datagrams.
    void CreateNATTransportAdapter();

    // Ends every connection.
    void Disconnect();
    // Services the host and delivers its events and voice records.
    void Update();
    // The secure session's answers; completed connections go to the connect handling.
    void ProcessSecureResponses();
    void Flush();
    void Reset();
    void Shutdown();
    void StopHost();

    bool HasHost() const { return m_host != nullptr; }
    RudpHost* GetHost() const { return m_host; }
    ngNATTransportAdapter* GetNATAdapter() const { return m_natAdapter; }
    int32_t GetActiveConnectionCount() const;
    int32_t GetConnectedCount() const;
    uint16_t GetLocalPort() const;
    bool IsNetworkAvailable() const;
    void SetStarted(bool started) { m_started = started; }
    bool IsStarted() const { return m_started; }
    void SetVoiceReceiver(ngRudpVoiceReceiver* receiver) { m_voiceReceiver = receiver; }
    ngRudpVoiceReceiver* GetVoiceReceiver() const { return m_voiceReceiver; }

    // The host's intercept: kit datagrams (the header and more) go to the NAT adapter's
    // ReceiveFromHost, during the network update that services the host.
    static int InterceptKitDatagram(RudpHost* host, const RudpAddress* from, const uint8_t* data, size_t length,
                                    void* context);

private:
    void DestroyHost();
    ngPeerList* PeerList() const;
    // The connection record bound to the transport peer, null when none is.
    ngPeerConnection* ConnectionOf(const RudpPeer* peer) const;
    // The peer's index among the host's slots; SIZE_MAX for a peer of no slot of this host.
    size_t SlotOf(const RudpPeer* peer) const;

    RudpHost* m_host = nullptr;
    bool m_started = false;
    ngNATTransportAdapter* m_natAdapter = nullptr;
    ngRudpVoiceReceiver* m_voiceReceiver = nullptr;
    // The address each transport slot was asked to connect to (the transport clears the peer's own
    // address when an attempt fails); port 0 when the slot was not dialled from here.
    std::vector<RudpAddress> m_dialled;
};
