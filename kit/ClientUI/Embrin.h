#pragma once
// The kit's entry object, which the game's online lobby owns: the lobby binding (instance slot 9)
// made from the connection data given (the same host, port, access key and password for every
// environment), and the UI flow (instance slot 8) filled with the online menus' states and
// started. Going, it leaves the current state (under the kit core lock) before deleting the
// binding, then the flow.

#include <cstdint>
#include <memory>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class CVLobbyBinding;
class UIFlow;

class Embrin : public RootObject
{
public:
    Embrin(const String& host, uint16_t port, const String& accessKey, const String& password);
    ~Embrin();
    Embrin(const Embrin&) = delete;
    Embrin& operator=(const Embrin&) = delete;

    UIFlow* GetFlow() const { return m_flow.get(); }
    CVLobbyBinding* GetLobbyBinding() const { return m_binding.get(); }

private:
    std::unique_ptr<UIFlow> m_flow;
    std::unique_ptr<CVLobbyBinding> m_binding;
};
}  // namespace Ostrel
