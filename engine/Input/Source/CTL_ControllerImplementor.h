#pragma once
// ctlControllerImplementor: fills a controller's inputs from its devices once a frame and
// keeps the map between input codes and input positions.

#include <cstdint>
#include <map>

#include "Input/CTL_InputCodes.h"
#include "Input/CTL_SingleInput.h"

enum ctlConnectionState : int32_t
{
    ctlConnectionState_Connected = 0,
    ctlConnectionState_Disconnected = 1
};

class ctlControllerImplementor
{
public:
    explicit ctlControllerImplementor(int32_t notFoundPosition = ctlInputCode_NotFound);

    // Reads the devices into the inputs of the list; the argument is ignored. True when the
    // inputs were read.
    virtual bool Poll(int32_t value) = 0;
    // 0 connected, 1 disconnected; other values are unknown to the controller.
    virtual int32_t GetConnectionState() = 0;
    virtual int32_t GetReserved() { return 0; }
    // The controller tracks connection changes only when this is true.
    virtual bool ReportsConnection() { return true; }
    virtual ~ctlControllerImplementor();
    // Creates the inputs, appends them to the input list and fills the code map.
    virtual void BuildInputs() = 0;

    // Stores the list and builds the inputs into it.
    void SetInputList(ctlInputList* inputs);
    ctlInputList* GetInputList() const { return m_inputs; }

    // The position of the input with the code, or the not-found position.
    int32_t GetInputPosition(int32_t code) const;
    const std::map<int32_t, int32_t>& GetCodeMap() const { return m_codeMap; }

protected:
    // Records a code's position; the first position recorded for a code stays.
    void RecordCode(int32_t code, int32_t position);
    void ClearCodeMap() { m_codeMap.clear(); }
    // Deletes the inputs of the list and empties it.
    void DeleteInputs();

    ctlInputList* m_inputs = nullptr;

private:
    ctlControllerImplementor(const ctlControllerImplementor&) = delete;
    ctlControllerImplementor& operator=(const ctlControllerImplementor&) = delete;

    std::map<int32_t, int32_t> m_codeMap;
    int32_t m_notFoundPosition;
};
