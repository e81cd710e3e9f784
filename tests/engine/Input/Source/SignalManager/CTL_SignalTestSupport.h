#pragma once
// Helpers of the signal tests: a controller whose inputs the test sets, a log of handler calls,
// and short ways to write signal records.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_NullDevice.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"

// One input per code (position = code); the values set here are read at the next poll.
class tctlScriptedDevice : public ctlControllerImplementor_Null
{
public:
    bool Poll(int32_t) override
    {
        for (const auto& entry : m_pending)
            if (ctlSingleInput* input = GetInputOfCode(entry.first))
                input->StoreValue(entry.second);
        return true;
    }
    void Set(int32_t code, float value) { m_pending[code] = value; }

private:
    std::map<int32_t, float> m_pending;
};

inline ctlInputConfigSignal tctl_Signal(const char* name, InputConfigSignal kind, const char* className,
                                       std::initializer_list<const char*> sources, float initialiser = 0.0f,
                                       bool opaque = false)
{
    ctlInputConfigSignal record(name, kind, className, initialiser, opaque);
    for (const char* source : sources)
        record.AddSource(crString(source));
    return record;
}

inline ctlInputConfigSignal tctl_Logical(const char* name, const char* className,
                                        std::initializer_list<const char*> sources, float initialiser = 0.0f,
                                        bool opaque = false)
{
    return tctl_Signal(name, InputConfigSignal_Logical, className, sources, initialiser, opaque);
}

inline ctlInputConfigSignal tctl_Filter(const char* name, const char* className,
                                       std::initializer_list<const char*> sources, float initialiser)
{
    return tctl_Signal(name, InputConfigSignal_Filter, className, sources, initialiser, true);
}

// Every call a recording handler received: "<tag>:<signal name>=<value>".
struct tctlCallLog
{
    std::vector<std::string> calls;
    void Add(const std::string& tag, const ctlInputData& data)
    {
        char value[32];
        std::snprintf(value, sizeof(value), "%g", double(data.value));
        calls.push_back(tag + ":" + (data.name != nullptr ? data.name->c_str() : "?") + "=" + value);
    }
};

// A handler that records its calls and answers a fixed result.
class tctlRecorder
{
public:
    tctlRecorder(tctlCallLog* log, const char* tag, bool consume = false) : m_log(log), m_tag(tag), m_consume(consume)
    {
    }
    bool Handle(const ctlInputData& data)
    {
        m_log->Add(m_tag, data);
        return m_consume;
    }
    // Connects to a public signal of the manager by name.
    bool Connect(ctlSignalManager& manager, const char* signal, int32_t priority = 0)
    {
        connection.priority = priority;
        return manager.Connect(ctlSignalName_GetIndex(crString(signal)), this,
                               ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr, &connection);
    }

    ctlInputConnection connection;

private:
    tctlCallLog* m_log;
    std::string m_tag;
    bool m_consume;
};

// A controller over the scripted device with a signal manager built from a set and attached to it.
class tctlSignalRig
{
public:
    explicit tctlSignalRig(const ctlInputSignals& signals) : device(new tctlScriptedDevice()), controller(device)
    {
        manager.Build(signals);
        manager.Attach(&controller);
    }
    // One frame with the given input values (codes to values) set before the poll.
    void Frame(std::initializer_list<std::pair<int32_t, float>> values = {})
    {
        for (const auto& value : values)
            device->Set(value.first, value.second);
        controller.Update();
        manager.Update(0, &controller);
    }

    tctlScriptedDevice* device;  // owned by the controller
    ctlController controller;
    ctlSignalManager manager;
};

inline ctlInputSignals tctl_Set(std::initializer_list<ctlInputConfigSignal> records)
{
    ctlInputSignals signals;
    for (const ctlInputConfigSignal& record : records)
        signals.Append(record);
    return signals;
}
