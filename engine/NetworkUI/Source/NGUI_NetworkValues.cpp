/*
 * Reads the network layer for display: each call fetches the system and its lobby afresh, and a
 * property's text is chosen through its definition's constraint.
 */
#include "NetworkUI/NGUI_NetworkValues.h"

#include "Network/NG_Properties.h"
#include "Network/NG_System.h"

ngLobby* ngUi_ActiveLobby()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetActiveLobby() : nullptr;
}

std::string ngUi_PropertyDisplayText(const ngPropertyValue& value)
{
    const ngPropertyDefinition* definition = value.GetDefinition();
    const ngPropertyConstraint* constraint = definition != nullptr ? definition->GetConstraint() : nullptr;
    if (constraint != nullptr && constraint->IsEnumeration())
    {
        const auto& labels = static_cast<const ngPropertyConstraint_Enumeration*>(constraint)->GetLabels();
        const int32_t position = value.GetAsInt();
        // With three labels, position 2 gives the last label, while 3 and -1 come out as "3" and
        // "-1".
        if (position >= 0 && size_t(position) < labels.size())
            return labels[size_t(position)];
        return std::to_string(position);
    }
    return value.GetAsString();
}
