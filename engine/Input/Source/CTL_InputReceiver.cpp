/*
 * Combines a controller's inputs into inputs the receiver owns: Refresh walks the maps given to
 * AddInputMap and passes the value and change of each valid source to the item's target. Maps stay
 * until the destructor, which deletes their inputs. The event methods do nothing unless a derived
 * class overrides them.
 */
#include "Input/CTL_InputReceiver.h"

ctlInputReceiver::ctlInputReceiver() {}

ctlInputReceiver::~ctlInputReceiver()
{
    for (MapEntry& entry : m_inputMaps)
    {
        for (ctlSingleInput* input : entry.inputs)
            delete input;
    }
}

void ctlInputReceiver::Notify(ctlController*) {}

void ctlInputReceiver::OnDisconnected(ctlController*) {}

void ctlInputReceiver::OnReconnected(ctlController*) {}

void ctlInputReceiver::Attach(ctlController*) {}

void ctlInputReceiver::Detach() {}

bool ctlInputReceiver::Refresh(ctlInputList& inputs)
{
    const size_t count = inputs.size();
    for (MapEntry& entry : m_inputMaps)
    {
        for (const MapItem& item : entry.items)
        {
            if (item.target < 0 || size_t(item.target) >= entry.inputs.size())
                continue;
            ctlSingleInput* target = entry.inputs[size_t(item.target)];
            target->BeginUpdate();
            for (size_t i = 0; i < item.sources.size(); ++i)
            {
                // A position outside the list is skipped without closing the gap: with 160 inputs,
                // sources {4, 900, 7} reach the target as slots 0 and 2.
                const int32_t position = item.sources[i];
                if (position < 0 || size_t(position) >= count)
                    continue;
                const ctlSingleInput* source = inputs[size_t(position)];
                target->SetValue(source->GetValue(), source->GetChange(), int32_t(i));
            }
            target->EndUpdate();
        }
    }
    return false;
}

void ctlInputReceiver::AddInputMap(const MapEntry& entry)
{
    // The stored copy shares the input pointers with the caller's entry, so the caller must not
    // delete them, and an input may stand in one added entry only, or the destructor would delete
    // it twice.
    m_inputMaps.push_back(entry);
}
