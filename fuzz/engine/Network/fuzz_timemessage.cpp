// Feeds each input as one packet received on a connection of a client's or the host's network
// stack, where time messages reach the network clock. The first byte picks the role and the
// connection. Whatever arrives, the clock stays finite and the peer list in range.

#include "FZ_PeerMesh.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_TimeMessage.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = *new fzPeerMesh;
    mesh.Build((data[0] & 0x80) != 0);
    ngTimeManager* time = mesh.system->GetTimeManager();
    time->SetSendHook([](ngPeerNodeId, const ngTimeMessage&) {});
    time->AddPeer(ngTimePeer::For(0, 0));
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    std::vector<uint8_t> packet(data + 1, data + size);
    // Twice: the second copy meets the records the first one left.
    for (int i = 0; i < 2; ++i)
        mesh.system->GetPeerList()->GetConnection(connection)->Receive(packet.data(), uint32_t(packet.size()));
    time->Poll();
    if (!std::isfinite(time->GetOffset()) || !std::isfinite(time->GetTime()))
        abort();
    for (const ngTimePeer& peer : time->GetPeers())
        if (!std::isfinite(peer.m_offset) || peer.m_pollInterval < ngTimeManager::MinimumPoll ||
            peer.m_pollInterval > ngTimeManager::MaximumPoll)
            abort();
    mesh.Check();
    return 0;
}
