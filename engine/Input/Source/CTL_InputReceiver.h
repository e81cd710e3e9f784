#pragma once
// ctlInputReceiver: the base of everything a controller feeds once a frame (its stages and
// the signal manager at the end of the chain).

#include <cstdint>
#include <vector>

#include "Input/CTL_SingleInput.h"

class ctlController;

class ctlInputReceiver
{
public:
    // One combination of the controller's inputs into an owned input.
    struct MapItem
    {
        std::vector<int32_t> sources; // input positions, in order
        int32_t target;               // index into the entry's inputs
    };
    struct MapEntry
    {
        std::vector<MapItem> items;
        std::vector<ctlSingleInput*> inputs; // owned
    };

    ctlInputReceiver();
    virtual ~ctlInputReceiver();

    // Once a frame, before the controller ends its inputs' update.
    virtual void Notify(ctlController* controller);
    // Once a frame, through ctlController::UpdateStages.
    virtual bool Update(int32_t value, ctlController* controller) = 0;
    virtual void OnDisconnected(ctlController* controller);
    virtual void OnReconnected(ctlController* controller);
    virtual void Attach(ctlController* controller);
    virtual void Detach();
    // After every successful poll while enabled: runs the input maps; false.
    virtual bool Refresh(ctlInputList& inputs);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Takes the entry (and the inputs in it).
    void AddInputMap(const MapEntry& entry);

private:
    ctlInputReceiver(const ctlInputReceiver&) = delete;
    ctlInputReceiver& operator=(const ctlInputReceiver&) = delete;

    bool m_enabled = true;
    std::vector<MapEntry> m_inputMaps;
};
