// Feeds each input to the local-network discovery readers: the first byte picks the reader (a
// host's request reader, or a client's answer reader that lists what it accepts), the rest is the
// datagram; for answers the next four bytes are the sender's address and the client's nonce is the
// one the datagram carries every other time. Whatever arrives, the list stays within 32 games,
// every listed name is terminated and every listed game names a port.

#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
struct Stack
{
    std::unique_ptr<ngSystem> system;
    std::unique_ptr<ngLanLobbyGameDiscovery> discovery;
};

Stack& Made()
{
    static Stack* stack = [] {
        auto* made = new Stack;
        if (!ngMarshallingRegistrar::IsInitialised())
            ngMarshallingRegistrar::Initialise();
        made->system = std::make_unique<ngSystem>();
        ngPropertyManager& manager = *made->system->GetPropertyManager();
        ngPropertyMatchMaking searchable;
        manager.AddGameDetailsProperty(ngPropertyDefinition("map", ngPropertyKind_Integer, nullptr, nullptr, &searchable));
        manager.AddGameDetailsProperty(ngPropertyDefinition("time", ngPropertyKind_Float));
        manager.AddGameDetailsProperty(ngPropertyDefinition("title", ngPropertyKind_String, nullptr, nullptr, &searchable));
        made->discovery = std::make_unique<ngLanLobbyGameDiscovery>();
        return made;
    }();
    return *stack;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2048)
        return 0;
    Stack& stack = Made();
    ngLanLobbyGameDiscovery& discovery = *stack.discovery;
    const uint8_t selector = data[0];
    ++data;
    --size;
    if ((selector & 1) == 0)
    {
        ngLanDiscoveryRequest request;
        if (request.Read(data, size) && size != ngLanDiscoveryRequest::Size)
            abort();
        return 0;
    }
    if (size < 4)
        return 0;
    rudpAddress from = {};
    std::memcpy(&from.host, data, 4);
    data += 4;
    size -= 4;
    if ((selector & 2) && size >= 8)
    {
        uint32_t nonce;
        std::memcpy(&nonce, data + 4, 4);
        discovery.SetNonce(__builtin_bswap32(nonce));
    }
    if (selector & 4)
        discovery.AgeFoundGames();
    ngLobby_GameDetails scratch;
    discovery.TakeResponse(data, size, from, scratch);
    if (discovery.GetFoundGameCount() < 0 || discovery.GetFoundGameCount() > ngLanDiscovery_MaxFoundGames)
        abort();
    for (int32_t i = 0; i < discovery.GetFoundGameCount(); ++i)
    {
        const ngLobby_GameDetails* game = discovery.GetFoundGame(i);
        if (std::memchr(game->m_name, 0, sizeof(game->m_name)) == nullptr || game->m_hostPort == 0 ||
            game->m_values.GetValueCount() != 3)
            abort();
    }
    return 0;
}
