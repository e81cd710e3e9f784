// Feeds each input to the voice controller's messages on a client's or the host's network stack
// with voice on: the first byte picks the role and the connection, the second the message class
// (the two talker messages, the talker, mute and microphone lists) whose fields are read from the
// rest, or, past the classes, a whole packet received on the connection. Whatever arrives, the
// controller's microphone, talk permissions and talkers stay as they were, the lists are handed on
// only when they name the sender's own players, and nothing leaves the process.

#include "FZ_PeerMesh.h"
#include "Network/NG_Buffer.h"
#include "Network/Voice/NG_LinuxVoiceController.h"
#include "Network/Lobby/NG_LobbyDataChunks.h"
#include "Network/NG_PlayerManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const ngDataChunk* const kClasses[] = {
    &ngMessage_VoiceTalker::s_prototype,    &ngMessage_VoiceTalkerRequest::s_prototype,
    &ngMessage_TalkerList::s_prototype,     &ngMessage_MuteListChange::s_prototype,
    &ngMessage_MicrophoneChangeList::s_prototype,
};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = *[] {
        auto* made = new fzPeerMesh;
        made->voice = true;
        return made;
    }();
    mesh.Build((data[0] & 0x80) != 0);
    ngSystem& system = *mesh.system;
    if (system.GetPlayerManager()->GetActivePlayerCount() == 0)
        mesh.AddPlayers((data[0] & 0x80) != 0);
    auto* voice = static_cast<ngLinuxVoiceController*>(system.GetVoice());
    if (voice == nullptr)
        abort();
    voice->SetMicrophoneEnabled(true);
    voice->ResetTalkPermissions();
    const int32_t listsBefore = voice->GetListsReceived();
    const ngPeerConnectionId connection = ngPeerConnectionId(data[0] % 3);
    const uint8_t selector = data[1];
    std::vector<uint8_t> body(data + 2, data + size);
    bool accepted = false;
    if (selector < kClassCount)
    {
        ngRangeCoderInput input;
        if (!body.empty())
            input.Append(body.data(), uint32_t(body.size()));
        ngChunkReader reader;
        reader.m_stream = &input;
        std::unique_ptr<ngDataChunk> chunk(kClasses[selector]->CreateNew());
        chunk->Deserialise(reader);
        if (!reader.m_refused)
            accepted = chunk->OnReceive(connection);
        // The talker messages are always dropped.
        if (selector < 2 && accepted)
            abort();
    }
    else
        system.GetPeerList()->GetConnection(connection)->Receive(body.data(), uint32_t(body.size()));
    const int32_t delivered = voice->GetListsReceived() - listsBefore;
    if (delivered < 0 || (selector < kClassCount && delivered != (accepted && selector >= 2 ? 1 : 0)))
        abort();
    if (!voice->IsMicrophoneEnabled())
        abort();
    for (uint32_t i = 0; i < ngVoiceController::PermissionCount; ++i)
        if (!voice->GetTalkPermission(i))
            abort();
    if (voice->GetManager().GetRemoteTalkerCount() != 0 || voice->GetManager().GetLocalTalker().registered)
        abort();
    mesh.Check();
    return 0;
}
