// Feeds each input as one packet received on a connection of a client's or the host's network
// stack: the peer messages (node announcements, departures, direct-connect requests) act on the
// peer list through the peer mesh. The first byte picks the role and the connection. Whatever
// arrives, the list's records stay in range and nothing leaves the process.

#include "FZ_PeerMesh.h"
#include "Network/Peers/NG_PeerMessages.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = *new fzPeerMesh;
    mesh.Build((data[0] & 0x80) != 0);
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    std::vector<uint8_t> packet(data + 1, data + size);
    mesh.system->GetPeerList()->GetConnection(connection)->Receive(packet.data(), uint32_t(packet.size()));
    mesh.Check();
    return 0;
}
