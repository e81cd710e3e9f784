#pragma once
// The network object: the per-instance root of the kit's transport (instance-table slot 1),
// reference counted and made by the first stream, stream manager or service that acquires it. It
// owns the UDP transport and the NAT traversal engine, installs the transport adapter, keeps the
// station's local URLs and chooses the compression and encryption engines of the secure streams
// (stream types 2 and 3) from two kit-wide settings that persist across network objects.
//
// Acquire and ReleaseInstance hold the InstanceLock; the last release destroys the transport (joining its
// thread), so it must not come with the core lock held.

#include <atomic>
#include <cstdint>

#include "kit/Core/InstanceTable.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Core/RefCountedObject.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
class ConnectivityTester;
class NATTraversalEngine;
class SocketDriver;
class TransportAdapter;
class UDPTransport;
class ZLibCompression;

class Network : public RefCountedObject
{
public:
    enum ECompAlgo : int32_t
    {
        NoCompression = 0,
        ZLib = 1
    };

    // One more reference on the instance's network object, made when there is none.
    static Network* Acquire();
    // Gives one reference of the instance's network object back (the base's Release is the
    // same on the object itself).
    static void ReleaseInstance();
    // The instance's network object, or null.
    static Network* GetInstance();
    // The instance's network object with one more reference, or null when there is none.
    static Network* AcquireIfPresent();

    UDPTransport* GetTransport() const { return m_transport; }
    NATTraversalEngine* GetNATTraversalEngine() const { return m_natEngine; }

    // Kit-wide, applied at once to a network object that exists.
    static void SetCompressionAlgorithm(int32_t algorithm);
    static int32_t GetCompressionAlgorithm();
    // "No Compression", "ZLib", else "Unkown" (after logging why).
    static const char* GetCompressionAlgorithmName();
    static void EnableSecureStreamEncryption();
    static void DisableSecureStreamEncryption();
    static bool IsSecureStreamEncryptionEnabled();
    // The calling instance's record of the type (a type above 8 is logged first).
    static StreamSettings& GetStreamSettings(uint32_t streamType);

    // Makes the adapter current (installing its socket driver when it carries one) and attaches it.
    static bool SetTransportAdapter(TransportAdapter* adapter);
    static TransportAdapter* GetTransportAdapter();
    static void SetSocketDriver(SocketDriver* driver);
    static SocketDriver* GetSocketDriver();

    // The local-URL set (text equality), under its own lock.
    void AddLocalURL(const StationURL& url);
    bool RemoveLocalURL(const StationURL& url);
    void GetLocalURLs(StationURLList& out);
    // Has the current adapter reorder the peer's URLs against the local ones.
    void FilterURLs(StationURLList& peer);
    CriticalSection& GetLocalURLLock() { return m_localURLLock; }
    // The public URLs of the logged-in clients, by their "CVCID" (a login adds, a logout
    // removes), under the local-URL lock. A URL with the same "CVCID" is replaced.
    void AddPublicURL(const StationURL& url);
    bool RemovePublicURL(int32_t connectionId);
    void GetPublicURLs(StationURLList& out);
    // The connectivity tester of the NAT traversal client (not owned), under the core lock: set
    // once (false when one is set), cleared by its client (false when none).
    bool SetConnectivityTester(ConnectivityTester* tester);
    bool ClearConnectivityTester();
    ConnectivityTester* GetConnectivityTester() const { return m_tester; }

    void SetCompression(int32_t algorithm);
    void UseRC4();
    void UseNoEncryption();
    ZLibCompression* GetCompressionEngine() const { return m_compression; }
    RC4Encryption& GetEncryptionEngine() { return m_rc4; }

private:
    Network();
    ~Network() override;
    void ForgetEngines();

    CriticalSection m_lock;
    PseudoSingleton m_singleton;
    CriticalSection m_localURLLock;
    StationURLList m_localURLs;
    StationURLList m_publicURLs;
    UDPTransport* m_transport = nullptr;
    NATTraversalEngine* m_natEngine = nullptr;
    ConnectivityTester* m_tester = nullptr;
    RC4Encryption m_rc4;
    ZLibCompression* m_compression = nullptr;
};
}  // namespace Ostrel
