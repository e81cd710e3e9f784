#pragma once
// Finding games on the local network without a server: a browsing client broadcasts a small
// request, every host with free public slots broadcasts an answer describing its game, and the
// client keeps a list of at most 32 found games, refreshed by answers and aged each request cycle.
// Plain UDP datagrams beside the reliable transport; multi-byte fields are big-endian.

#include "Network/NG_Properties.h"
#include "RUDP_Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ngLobby;

constexpr uint16_t ngLanDiscovery_HostPort = 10001;
constexpr uint16_t ngLanDiscovery_ClientPort = 10002;
constexpr uint32_t ngLanDiscovery_Magic = 0x5A525750u;        // "ZRWP"
constexpr uint32_t ngLanDiscovery_SecureMagic = 0x514B5837u;  // "QKX7"
constexpr int32_t ngLanDiscovery_MaxFoundGames = 32;

// The magic of this machine's mode (the network system's secure mode).
uint32_t ngLanDiscovery_GetMagic();

struct ngLanDiscoveryRequest
{
    static constexpr size_t Size = 8;

    uint32_t m_magic = 0;
    uint32_t m_nonce = 0;

    void Write(uint8_t* bytes) const;
    // False unless exactly Size bytes.
    bool Read(const uint8_t* bytes, size_t length);
};

class ngLanDiscoveryResponse
{
public:
    static constexpr size_t Size = 708;
    static constexpr size_t NameOffset = 10;
    static constexpr size_t NameSize = 32;
    static constexpr size_t CountOffset = 46;
    static constexpr size_t ValuesOffset = 47;
    static constexpr size_t ValuesSize = 600;
    static constexpr size_t ReservedOffset = 647;

    ngLanDiscoveryResponse() = default;

    // Port, name, slot counts and the values that carry a matchmaking descriptor, in set order
    // (texts that do not fit the packed area are left out, logged).
    void Pack(const ngLobby_GameDetails& details);
    // Takes the answer into the details. Refuses (logged, details untouched) an answer whose
    // port is 0, whose packed area does not hold the announced texts, or whose name is not
    // terminated in its field.
    bool Unpack(ngLobby_GameDetails& details) const;
    // The whole datagram with the header fields big-endian; false unless exactly Size bytes.
    void Write(uint8_t* bytes) const;
    bool Read(const uint8_t* bytes, size_t length);

    uint32_t m_magic = 0;
    uint32_t m_nonce = 0;
    uint16_t m_port = 0;
    uint8_t m_body[Size - 10] = {};  // name onwards, as on the wire (offset 10 is body[0])
};

// What the discovery's sockets read and refused (since it was made): requests not of the
// request's size or not of this mode's magic, answers not of the answer's size, of another
// mode's magic or refused by the unpacking, answers to another search's nonce, and datagrams
// that could not be read (larger than the reader's buffer, a socket error).
struct ngLanDiscoveryCounts
{
    uint32_t requestsRefused = 0;
    uint32_t answersRefused = 0;
    uint32_t answersOfOtherSearches = 0;
    uint32_t unreadable = 0;
    uint32_t Total() const { return requestsRefused + answersRefused + answersOfOtherSearches + unreadable; }
};

class ngLanLobbyGameDiscovery
{
public:
    // At most this many answers leave in one read cycle of the host, one per nonce.
    static constexpr int32_t MaxAnswersPerCycle = 8;
    // At most this many datagrams are read in one cycle.
    static constexpr int32_t MaxReadsPerCycle = 256;

    ngLanLobbyGameDiscovery();
    ~ngLanLobbyGameDiscovery();
    ngLanLobbyGameDiscovery(const ngLanLobbyGameDiscovery&) = delete;
    ngLanLobbyGameDiscovery& operator=(const ngLanLobbyGameDiscovery&) = delete;

    // Binds port 10001 (host) or the first free port from 10002 (client); with "hostip" the
    // datagrams leave from that address.
    bool OpenSocket(bool host);
    void CloseSocket();
    bool HasSocket() const { return m_socket != RUDP_SOCKET_NULL; }
    void EnableAnswers() { m_answering = 1; }
    void DisableAnswers() { m_answering = 0; }
    bool IsAnswering() const { return m_answering != 0; }
    void ClearFoundGames();
    void SendRequest(bool newSearch);
    // True when a game was removed.
    bool AgeFoundGames();
    // Host: answers the pending requests; the number of answers sent.
    int32_t AnswerRequests(const ngLobby_GameDetails& details);
    // Client: reads until one answer is accepted, nothing is left or MaxReadsPerCycle datagrams
    // were read (so a flood of bad datagrams does not hold a good answer back); true when one was
    // accepted.
    bool ReceiveResponse(ngLobby_GameDetails& scratch);
    // An answer datagram from the address: checked, unpacked into the scratch details and listed.
    bool TakeResponse(const uint8_t* bytes, size_t length, const rudpAddress& from, ngLobby_GameDetails& scratch);
    void RemoveFoundGame(int32_t index);
    static bool IsSameGame(const ngLobby_GameDetails& a, const ngLobby_GameDetails& b);

    int32_t GetFoundGameCount() const { return m_foundCount; }
    const ngLobby_GameDetails* GetFoundGame(int32_t index) const;
    const char* const* GetFoundGameNames() const { return m_names; }
    int32_t GetAge(int32_t index) const { return index >= 0 && index < m_foundCount ? m_ages[index] : 0; }
    uint32_t GetNonce() const { return m_nonce; }
    void SetNonce(uint32_t nonce) { m_nonce = nonce; }
    uint16_t GetLocalPort() const;
    const ngLanDiscoveryCounts& GetCounts() const { return m_counts; }

    // Where requests and answers go (the limited broadcast by default) and the ports they go to;
    // tests on one machine aim them at a unicast address.
    void SetDestination(uint32_t host, uint16_t requestPort, uint16_t answerPort);
    // The port the host binds and the first port a client tries.
    void SetBindPorts(uint16_t hostPort, uint16_t clientPort);

private:
    void ResetRecord(int32_t index);
    // To the destination address and the port, through the sending socket.
    int Send(const void* data, size_t length, uint16_t port);
    // One datagram of at most size bytes: its length, 0 when nothing waits, or -1 for one to skip
    // (larger than size, taken off the socket, or an error report), counted as unreadable.
    int ReceiveOne(uint8_t* bytes, size_t size, rudpAddress& from);

    rudpSocket m_socket = RUDP_SOCKET_NULL;
    rudpSocket m_sendSocket = RUDP_SOCKET_NULL;  // bound to "hostip" when given
    uint32_t m_nonce = 0;
    int32_t m_foundCount = 0;
    std::unique_ptr<ngLobby_GameDetails[]> m_found;
    const char* m_names[ngLanDiscovery_MaxFoundGames] = {};
    int32_t m_ages[ngLanDiscovery_MaxFoundGames] = {};
    uint8_t m_answering = 1;
    uint32_t m_destination = RUDP_HOST_BROADCAST;
    uint16_t m_requestPort = ngLanDiscovery_HostPort;
    uint16_t m_answerPort = ngLanDiscovery_ClientPort;
    uint16_t m_hostBindPort = ngLanDiscovery_HostPort;
    uint16_t m_clientBindPort = ngLanDiscovery_ClientPort;
    uint32_t m_random;
    ngLanDiscoveryCounts m_counts;
    // The counts last logged (the socket's close logs what is new).
    ngLanDiscoveryCounts m_logged;
};
