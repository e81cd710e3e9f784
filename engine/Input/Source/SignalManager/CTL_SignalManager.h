#pragma once
// The signal manager: the receiver at the end of a controller's chain that turns the controller's
// inputs into named signals. Device signals carry one controller input each; filter signals run a
// filter over each value of their sources as it arrives; logical signals gather their sources'
// values through a combinator and send one value per frame. Game code connects to the public
// logical signals by name index; the rest are published internally only.

#include <cstdint>
#include <map>
#include <vector>

#include "Input/CTL_InputReceiver.h"
#include "Input/SignalManager/CTL_InputConnection.h"

class ctlController;
class ctlInputFilter;
class ctlInputSignals;
class ctlSingleInput;
class ctlSignalManager;

typedef utlCommandSignalInterface<ctlSignalManager, const ctlInputData&> ctlSignalInterface;

// A signal fed by one controller input, addressed by input code (resolved to a position when the
// manager is attached) or directly by position.
struct ctlDeviceSignal
{
    ctlSignalHead* head = nullptr;
    crString name;
    int32_t code = -1;
    int32_t index = 0;
    bool needsResolve = false;
};

// What filter and logical signals share: their own head and name, and one owned connection per
// source, linked into the source's head at the largest priority (after every game handler).
class ctlSignalNode
{
public:
    virtual ~ctlSignalNode();
    ctlSignalNode(const ctlSignalNode&) = delete;
    ctlSignalNode& operator=(const ctlSignalNode&) = delete;

    // Connects the node to a source's head and records the source's name.
    void AddSource(ctlSignalHead* sourceHead, const crString& sourceName);
    // Disconnects and frees every source connection and forgets the source names.
    void ClearSources();

    ctlSignalHead* GetHead() const { return m_head; }
    const crString& GetName() const { return m_name; }
    int32_t GetSourceCount() const { return int32_t(m_sourceNames.size()); }
    const crString& GetSourceName(int32_t position) const { return m_sourceNames[size_t(position)]; }

protected:
    ctlSignalNode(ctlSignalHead* head, const crString& name, ctlInputMethod sourceHandler);

    std::vector<ctlInputConnection*> m_connections;
    std::vector<crString> m_sourceNames;
    ctlSignalHead* m_head;
    crString m_name;

private:
    ctlInputMethod m_sourceHandler;
};

class ctlFilterSignal : public ctlSignalNode
{
public:
    // Owns the filter.
    ctlFilterSignal(ctlSignalHead* head, const crString& name, ctlInputFilter* filter);
    ~ctlFilterSignal() override;

    ctlInputFilter* GetFilter() const { return m_filter; }
    // A source's value: filtered and broadcast at once under this signal's name.
    bool OnSource(const ctlInputData& data);

private:
    ctlInputFilter* m_filter;
};

class ctlLogicalSignal : public ctlSignalNode
{
public:
    // Owns the combinator.
    ctlLogicalSignal(ctlSignalHead* head, const crString& name, ctlSingleInput* input);
    ~ctlLogicalSignal() override;

    ctlSingleInput* GetInput() const { return m_input; }
    // Destroys the current combinator and owns the new one.
    void SetInput(ctlSingleInput* input);
    uint8_t GetControllerIndex() const { return m_controllerIndex; }
    // A source's value goes to the combinator with the source's position; sent at the frame's end.
    bool OnSource(const ctlInputData& data);
    // The position of the source of that name: 0 with fewer than two sources or when none matches.
    int32_t GetSourcePosition(const crString* name) const;

private:
    ctlSingleInput* m_input;
    uint8_t m_controllerIndex = 0;
};

class ctlSignalManager : public ctlSignalInterface, public ctlInputReceiver
{
public:
    ctlSignalManager() = default;
    ~ctlSignalManager() override;

    // The frame: begin every combinator, fire every device signal, end and send every logical
    // signal, each pass in ascending name index. Answers false.
    bool Update(int32_t reserved, ctlController* controller) override;
    // Resolves the device signals against the controller's inputs.
    void Attach(ctlController* controller) override;

    // Every logical signal's gathered value and change back to 0 (a mission restored from a
    // checkpoint starts without the input of the frame before).
    void ClearPendingInput();
    // Builds the graph of an empty manager from a signal set.
    void Build(const ctlInputSignals& signals);
    // Writes the graph back into a signal set, every signal after those it uses.
    void Export(ctlInputSignals& signals);

    // The head a source name denotes (an existing device signal, a key name, "nonstandard_<n>",
    // then a filter or logical signal); null when it denotes nothing.
    ctlSignalHead* ResolveSource(const crString& name);
    // The head of the device signal of controller input n ("nonstandard_<n>"), made when missing.
    ctlSignalHead* GetDeviceInputByIndex(int32_t position);

    ctlLogicalSignal* FindSignal(const crString& name);
    ctlFilterSignal* FindFilter(const crString& name);
    const ctlDeviceSignal* FindDeviceSignal(const crString& name);
    ctlSignalInterface& GetInternalSignals() { return m_internal; }
    size_t GetDeviceSignalCount() const { return m_devices.size(); }
    size_t GetFilterCount() const { return m_filters.size(); }
    size_t GetLogicalCount() const { return m_logicals.size(); }

private:
    ctlSignalHead* AddDeviceSignal(int32_t nameIndex, const crString& name, int32_t code, int32_t position,
                                   bool needsResolve);
    void ExportNode(ctlInputSignals& signals, int32_t nameIndex, bool logical, std::vector<int32_t>& visiting);

    ctlSignalInterface m_internal;
    std::map<int32_t, ctlDeviceSignal> m_devices;
    std::map<int32_t, ctlFilterSignal*> m_filters;
    std::map<int32_t, ctlLogicalSignal*> m_logicals;
};
