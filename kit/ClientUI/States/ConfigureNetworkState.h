#pragma once
// State 2: the production connection settings (address, port, access key) as fields. The access
// key shows in a password-kind field (the host masks it); the connection password is on no page.
// Apply stores the typed values as the settings of every environment (the password kept) and logs
// none of them; an access key longer than the kit's buffer, or a port beyond 16 bits, is refused
// on the page.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ConfigureNetworkState : public UIState
{
public:
    static constexpr uint32_t Id = 2;
    // The longest access key the kit keeps.
    static constexpr uint32_t MaxAccessKeyLength = 127;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4001; }
    const char* GetName() const override { return "ConfigureNetworkState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
    uint32_t Apply();
};
}  // namespace Ostrel
