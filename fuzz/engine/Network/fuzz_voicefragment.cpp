// Feeds each input as the voice trailer of a datagram: its records are read as the transport
// reads them, checked as a received fragment is (the first byte picks the connection they came
// on), and the ones taken go to a voice manager with three remote talkers, whose update moves
// the mix clock on, decodes what is due and mixes it into the playback ring. Nothing may be
// taken that fails the checks, no jitter buffer may pass its 100 entries, and the ring its size.

#include "Network/Voice/NG_LinuxVoiceManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct Session
{
    // This machine is node 2; node 0 (the host) is connection 0, node 5 connection 1.
    ngPeerList peers{16, 15};
    ngPlayerManager players;
    ngRudpInterface transport;
    ngVoiceWavCapture capture{std::vector<int16_t>()};
    ngLinuxVoiceManager manager{&capture};
    ngVoiceManagerReceiver receiver{&manager};

    Session()
    {
        peers.SetLocalNodeId(2);
        peers.GetConnection(0)->m_peerNodeId = 0;
        peers.GetConnection(1)->m_peerNodeId = 5;
        for (int n : {0, 2, 5})
        {
            peers.GetNode(uint32_t(n))->m_inUse = true;
            peers.GetNode(uint32_t(n))->m_id = ngPeerNodeId(n);
        }
        const ngPeerNodeId nodes[4] = {5, 0, 2, 5};
        for (ngPlayerIndex i = 0; i < 4; ++i)
        {
            ngPlayer player;
            player.m_playerIndex = i;
            player.m_peerNodeId = nodes[i];
            player.m_active = true;
            players.SetPlayer(player);
        }
        transport.SetVoiceReceiver(&receiver);
        manager.Initialise(0);
        const uint32_t user = 0;
        manager.RegisterLocalTalker(&user);
        for (ngPlayerIndex i : {ngPlayerIndex(0), ngPlayerIndex(1), ngPlayerIndex(3)})
            manager.RegisterRemoteTalker(&i);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session* session = new Session();
    if (size == 0)
        return 0;
    ngPeerConnection* connection = session->peers.GetConnection(data[0] & 1u);
    size_t at = 1;
    while (at < size)
    {
        rudpVoiceRecord record;
        const size_t taken = rudp_protocol_read_voice_record(data + at, size - at, &record);
        if (taken == 0)
            break;
        at += taken;
        ngVoiceMixBin& bin = session->manager.GetMixBin();
        auto entries = [&] {
            int32_t sum = 0;
            for (int32_t c = 0; c < ngVoiceChannelCount; ++c)
                sum += bin.GetChannel(c).count;
            return sum;
        };
        const uint32_t drops = ngVoiceFragment_GetDrops().Total();
        const int32_t buffered = entries();
        const uint32_t decoded = bin.GetDecodedFrames();
        connection->ReceiveVoice(record);
        // A dropped fragment changes no channel.
        if (ngVoiceFragment_GetDrops().Total() != drops && entries() != buffered)
            abort();
        session->manager.Update(float(record.payload[0] % 8) * 0.01f);
        if (session->manager.GetMixBin().GetDecodedFrames() > decoded + ngVoiceChannelCount)
            abort();
        for (int32_t c = 0; c < ngVoiceChannelCount; ++c)
            if (session->manager.GetMixBin().GetChannel(c).count > ngVoiceJitterCapacity)
                abort();
        if (session->manager.GetPlaybackRing().GetUsed() > ngLinuxVoiceManager::PlaybackBytes)
            abort();
    }
    return 0;
}
