/*
 * Routes controller inputs through a graph of named signals that is built from configuration
 * records and addressed by name index. Update sends device inputs to their heads; filter nodes
 * pass the values on at once, while logical nodes gather them in a combinator until the end of the
 * frame. Nodes own the connections that feed them, but the heads belong to the public interface or
 * to m_internal. The expected order is Build, then Attach to turn input codes into positions, then
 * Update per frame. Export turns the graph back into records.
 */
#include "Input/SignalManager/CTL_SignalManager.h"

#include <algorithm>
#include <cstring>

#include "Input/CTL_Controller.h"
#include "Input/CTL_ControllerImplementor.h"
#include "Input/CTL_KeyName.h"
#include "Input/CTL_SingleInput.h"
#include "Input/SignalManager/CTL_InputCombinators.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_InputFilter.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
const char k_nonstandardPrefix[] = "nonstandard_";
constexpr uint32_t k_nonstandardLength = sizeof(k_nonstandardPrefix) - 1;

bool ctlSignal_SameText(const crString& a, const crString& b)
{
    return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

template <class Node>
void ctlSignal_DeleteNodes(std::map<int32_t, Node*>& nodes)
{
    for (auto& entry : nodes)
        delete entry.second;
    nodes.clear();
}
}  // namespace

// --- nodes ---
ctlSignalNode::ctlSignalNode(ctlSignalHead* head, const crString& name, ctlInputMethod sourceHandler)
    : m_head(head), m_name(name), m_sourceHandler(sourceHandler)
{
}

ctlSignalNode::~ctlSignalNode()
{
    ClearSources();
}

void ctlSignalNode::AddSource(ctlSignalHead* sourceHead, const crString& sourceName)
{
    // A source that resolved to nothing is dropped without taking a position: of A, an unknown
    // name and B, B gets position 1. Both vectors grow together and stay parallel.
    if (sourceHead == nullptr)
        return;
    ctlInputConnection* connection = new ctlInputConnection();
    connection->Bind(sourceHead, this, m_sourceHandler, nullptr);
    m_connections.push_back(connection);
    m_sourceNames.push_back(sourceName);
}

void ctlSignalNode::ClearSources()
{
    for (ctlInputConnection* connection : m_connections)
        delete connection;  // unlinks it
    m_connections.clear();
    m_sourceNames.clear();
}

namespace
{
// The node travels as a void pointer made from a ctlSignalNode, so it has to be cast back to that
// type before the step down to the derived class.
bool ctlFilterSignal_OnSource(void* node, const ctlInputData& data)
{
    return static_cast<ctlFilterSignal*>(static_cast<ctlSignalNode*>(node))->OnSource(data);
}

bool ctlLogicalSignal_OnSource(void* node, const ctlInputData& data)
{
    return static_cast<ctlLogicalSignal*>(static_cast<ctlSignalNode*>(node))->OnSource(data);
}
}  // namespace

ctlFilterSignal::ctlFilterSignal(ctlSignalHead* head, const crString& name, ctlInputFilter* filter)
    : ctlSignalNode(head, name, &ctlFilterSignal_OnSource), m_filter(filter)
{
}

ctlFilterSignal::~ctlFilterSignal()
{
    // Cuts off the sources before the filter goes, so no broadcast can reach a freed filter. The
    // base destructor repeats the call on empty vectors, which does nothing.
    ClearSources();
    delete m_filter;
}

bool ctlFilterSignal::OnSource(const ctlInputData& data)
{
    // Works on a copy, so the source's record stays unchanged for its other handlers. The new name
    // lets a logical signal further on find this filter among its sources.
    ctlInputData out = data;
    out.name = &m_name;
    // Runs even when nobody listens, so a filter with memory, such as ctlSmartDeadZone, still sees
    // each value.
    if (m_filter != nullptr)
        m_filter->Apply(out.value, out.change);
    if (m_head == nullptr || m_head->IsEmpty())
        return false;
    return m_head->Broadcast(out);
}

ctlLogicalSignal::ctlLogicalSignal(ctlSignalHead* head, const crString& name, ctlSingleInput* input)
    : ctlSignalNode(head, name, &ctlLogicalSignal_OnSource), m_input(input)
{
}

ctlLogicalSignal::~ctlLogicalSignal()
{
    ClearSources();
    delete m_input;
}

void ctlLogicalSignal::SetInput(ctlSingleInput* input)
{
    if (input == m_input)
        return;
    delete m_input;
    m_input = input;
}

int32_t ctlLogicalSignal::GetSourcePosition(const crString* name) const
{
    if (m_sourceNames.size() < 2 || name == nullptr)
        return 0;
    // Searches from the back and stops before 0, which is also the answer for no match. A name
    // listed twice yields its last position: with sources A, B, A, the name A gives 2.
    for (size_t i = m_sourceNames.size() - 1; i >= 1; --i)
        if (ctlSignal_SameText(m_sourceNames[i], *name))
            return int32_t(i);
    return 0;
}

bool ctlLogicalSignal::OnSource(const ctlInputData& data)
{
    // With sources on several controllers, the one that fired last decides the index sent at the
    // frame's end.
    m_controllerIndex = data.controllerIndex;
    if (m_input != nullptr)
        m_input->SetValue(data.value, data.change, GetSourcePosition(data.name));
    return false;
}

// --- manager ---
ctlSignalManager::~ctlSignalManager()
{
    // The nodes go while the heads still exist, because freeing their connections unlinks them
    // from those heads.
    ctlSignal_DeleteNodes(m_filters);
    ctlSignal_DeleteNodes(m_logicals);
    m_devices.clear();
    // The internal heads go with m_internal, the public ones with the base; each unlinks the
    // records still in its lists, so game connections never point at a freed head.
}

bool ctlSignalManager::Update(int32_t, ctlController* controller)
{
    // Each combinator has to begin before the first device broadcast, since this frame's values
    // arrive through OnSource during that pass. Without a controller the combinators still begin
    // and end.
    for (auto& entry : m_logicals)
        if (ctlSingleInput* input = entry.second->GetInput())
            input->BeginUpdate();

    if (controller != nullptr)
    {
        const auto& inputs = controller->GetInputs();
        const uint8_t port = uint8_t(controller->GetControllerIndex());
        for (auto& entry : m_devices)
        {
            ctlDeviceSignal& device = entry.second;
            // The cast turns the -1 of an unresolved code into 4294967295, so one comparison
            // rejects negative and too large positions alike.
            if (uint32_t(device.index) >= inputs.size())
                continue;
            const ctlSingleInput* input = inputs[size_t(device.index)];
            if (device.head->IsEmpty())
                continue;
            ctlInputData data;
            data.name = &device.name;
            data.value = input->GetValue();
            data.change = input->GetChange();
            data.controllerIndex = port;
            device.head->Broadcast(data);
        }
    }

    // EndUpdate comes before the listener test, so a combinator without listeners finishes its
    // frame too. Ascending name index lets a logical signal take the value of a lower-indexed
    // logical source before its own EndUpdate.
    for (auto& entry : m_logicals)
    {
        ctlLogicalSignal* logical = entry.second;
        ctlSingleInput* input = logical->GetInput();
        if (input == nullptr)
            continue;
        input->EndUpdate();
        if (logical->GetHead()->IsEmpty())
            continue;
        ctlInputData data;
        data.name = &logical->GetName();
        data.value = input->GetValue();
        data.change = input->GetChange();
        data.controllerIndex = logical->GetControllerIndex();
        logical->GetHead()->Send(data);
    }
    return false;
}

void ctlSignalManager::ClearPendingInput()
{
    for (auto& entry : m_logicals)
        if (ctlSingleInput* input = entry.second->GetInput())
            input->ClearValue();
}

void ctlSignalManager::Attach(ctlController* controller)
{
    if (controller == nullptr)
        return;
    const auto& inputs = controller->GetInputs();
    for (auto& entry : m_devices)
    {
        ctlDeviceSignal& device = entry.second;
        // Signals addressed by code look up their position again at each Attach and keep their
        // name; those addressed by position take over the name of the input there.
        if (device.needsResolve)
        {
            // A code the controller lacks answers the not-found position (160), which is a real
            // input on a controller with more inputs than that: such a signal must never fire.
            const ctlControllerImplementor* implementor = controller->GetImplementor();
            const bool known = implementor == nullptr || implementor->GetCodeMap().count(device.code) != 0;
            device.index = known ? controller->GetInputPosition(device.code) : -1;
        }
        else if (uint32_t(device.index) < inputs.size())
            device.name = inputs[size_t(device.index)]->GetName();
    }
}

ctlSignalHead* ctlSignalManager::AddDeviceSignal(int32_t nameIndex, const crString& name, int32_t code,
                                                 int32_t position, bool needsResolve)
{
    ctlDeviceSignal device;
    device.head = m_internal.AddSignal(nameIndex);
    device.name = name;
    device.code = code;
    device.index = position;
    device.needsResolve = needsResolve;
    ctlSignalHead* head = device.head;
    m_devices.emplace(nameIndex, device);
    return head;
}

// The order of the tests decides what a shared name means: a key name hides a filter or logical
// signal, and a filter hides a logical signal. Nodes are found once Build has stored them, so a
// record cannot use a later one. Device signals are created on first use and shared afterwards.
ctlSignalHead* ctlSignalManager::ResolveSource(const crString& name)
{
    const int32_t nameIndex = ctlSignalName_GetIndex(name);
    const auto device = m_devices.find(nameIndex);
    if (device != m_devices.end())
        return device->second.head;
    const int32_t code = ctlKeyName_GetCode(name);
    // The position 0 passed here is provisional until Attach resolves the code, so Attach has to
    // come before Update.
    if (code != -1)
        return AddDeviceSignal(nameIndex, name, code, 0, true);
    // The name must be longer than the prefix, so a bare "nonstandard_" is no device signal, while
    // "nonstandard_7" gives position 7 without a code.
    if (name.size() > k_nonstandardLength && std::memcmp(name.c_str(), k_nonstandardPrefix, k_nonstandardLength) == 0)
        return AddDeviceSignal(nameIndex, crString(), -1, crCStr_ParseInt32(name.c_str() + k_nonstandardLength),
                               false);
    const auto filter = m_filters.find(nameIndex);
    if (filter != m_filters.end())
        return filter->second->GetHead();
    const auto logical = m_logicals.find(nameIndex);
    if (logical != m_logicals.end())
        return logical->second->GetHead();
    return nullptr;
}

ctlSignalHead* ctlSignalManager::GetDeviceInputByIndex(int32_t position)
{
    const crString name = crString::Printf("%s%d", k_nonstandardPrefix, position);
    const int32_t nameIndex = ctlSignalName_GetIndex(name);
    const auto device = m_devices.find(nameIndex);
    if (device != m_devices.end())
        return device->second.head;
    return AddDeviceSignal(nameIndex, crString(), -1, position, false);
}

ctlLogicalSignal* ctlSignalManager::FindSignal(const crString& name)
{
    // FindIndex does not add unknown names to the table, and its -1 matches no entry, since stored
    // indices start at 0.
    const auto found = m_logicals.find(ctlSignalName_FindIndex(name));
    return found != m_logicals.end() ? found->second : nullptr;
}

ctlFilterSignal* ctlSignalManager::FindFilter(const crString& name)
{
    const auto found = m_filters.find(ctlSignalName_FindIndex(name));
    return found != m_filters.end() ? found->second : nullptr;
}

const ctlDeviceSignal* ctlSignalManager::FindDeviceSignal(const crString& name)
{
    const auto found = m_devices.find(ctlSignalName_FindIndex(name));
    return found != m_devices.end() ? &found->second : nullptr;
}

// Goes through the records once, in order. A node joins its map after its sources are resolved, so
// later records can refer to it. For a repeated name of the same kind the first node built stays.
void ctlSignalManager::Build(const ctlInputSignals& signals)
{
    for (const ctlInputConfigSignal& record : signals.Signals)
    {
        const int32_t nameIndex = ctlSignalName_GetIndex(record.Name);
        dbObjectType* type = record.GetTypeClass();
        dbNamedObject* object = type != nullptr ? type->CreateInstance(record.Name.c_str(), nullptr, nullptr) : nullptr;
        if (record.Signal == InputConfigSignal_Filter)
        {
            ctlInputFilter* filter = dynamic_cast<ctlInputFilter*>(object);
            if (filter == nullptr)
            {
                // A filter record naming a combinator class builds nothing.
                delete object;
                continue;
            }
            if (m_filters.count(nameIndex) != 0)
            {
                delete filter;
                continue;
            }
            filter->SetParameter(record.Initialiser);
            ctlFilterSignal* node = new ctlFilterSignal(m_internal.AddSignal(nameIndex), record.Name, filter);
            for (const crString& source : record.Sources)
                node->AddSource(ResolveSource(source), source);
            m_filters.emplace(nameIndex, node);
            continue;
        }

        // An opaque signal gets its head in m_internal, where the manager's own public interface
        // does not publish it but ResolveSource still reaches it through the node.
        ctlSignalHead* head = record.Opaque ? m_internal.AddSignal(nameIndex) : AddSignal(nameIndex);
        ctlSingleInput* input = dynamic_cast<ctlSingleInput*>(object);
        if (input == nullptr)
        {
            // The published head stays, with no node.
            delete object;
            continue;
        }
        if (m_logicals.count(nameIndex) != 0)
        {
            delete input;
            continue;
        }
        input->SetParameter(record.Initialiser);
        ctlLogicalSignal* node = new ctlLogicalSignal(head, record.Name, input);
        for (const crString& source : record.Sources)
            node->AddSource(ResolveSource(source), source);
        if (ctlPairInputs* pair = dynamic_cast<ctlPairInputs*>(input))
        {
            // The order is true when the first source's key code is not above the second's: codes
            // 5 and 9 give true, 9 and 5 false. The unsigned comparison ranks a source that is no
            // key name, code -1, highest, so -1 and 5 give false.
            if (node->GetSourceCount() == 2)
                pair->SetOrder(uint32_t(ctlKeyName_GetCode(node->GetSourceName(0))) <=
                               uint32_t(ctlKeyName_GetCode(node->GetSourceName(1))));
            else
                crLog_Warning("pair input has more (or less) than 2 sources!");
        }
        m_logicals.emplace(nameIndex, node);
    }
}

// Works depth first: sources are appended before the record itself, which is the order Build
// needs. A name already in the set is skipped, so a source shared by several signals is written
// once. Device sources get no record and appear as names in the source lists.
void ctlSignalManager::ExportNode(ctlInputSignals& signals, int32_t nameIndex, bool logical,
                                  std::vector<int32_t>& visiting)
{
    ctlSignalNode* node = nullptr;
    if (logical)
    {
        const auto found = m_logicals.find(nameIndex);
        node = found != m_logicals.end() ? found->second : nullptr;
    }
    else
    {
        const auto found = m_filters.find(nameIndex);
        node = found != m_filters.end() ? found->second : nullptr;
    }
    if (node == nullptr || signals.FindSignal(node->GetName()) != nullptr)
        return;
    // A filter and a logical signal may share a name, and one may list the other: stop there.
    const int32_t key = logical ? nameIndex : -1 - nameIndex;
    // Index 3 gives key 3 for a logical signal and -4 for a filter, so the two kinds never share a
    // key. The list holds the current path, so a hit means a cycle.
    if (std::find(visiting.begin(), visiting.end(), key) != visiting.end())
        return;
    visiting.push_back(key);
    for (int32_t i = 0; i < node->GetSourceCount(); ++i)
    {
        const int32_t sourceIndex = ctlSignalName_GetIndex(node->GetSourceName(i));
        if (m_logicals.count(sourceIndex) != 0)
            ExportNode(signals, sourceIndex, true, visiting);
        if (m_filters.count(sourceIndex) != 0)
            ExportNode(signals, sourceIndex, false, visiting);
    }
    visiting.pop_back();

    ctlInputConfigSignal record;
    record.Name = node->GetName();
    if (logical)
    {
        const ctlSingleInput* input = static_cast<ctlLogicalSignal*>(node)->GetInput();
        record.Signal = InputConfigSignal_Logical;
        record.Type = InputConfigType_FromClassName(input != nullptr ? input->GetObjectType()->GetTypeName() : nullptr);
        record.Initialiser = 0.0f;
        record.Opaque = m_internal.OwnsHead(node->GetHead());
    }
    else
    {
        const ctlInputFilter* filter = static_cast<ctlFilterSignal*>(node)->GetFilter();
        record.Signal = InputConfigSignal_Filter;
        record.Type = InputConfigType_FromClassName(filter != nullptr ? filter->GetObjectType()->GetTypeName() : nullptr);
        record.Initialiser = filter != nullptr ? filter->GetParameter() : 0.0f;
        record.Opaque = true;
    }
    for (int32_t i = 0; i < node->GetSourceCount(); ++i)
        record.AddSource(node->GetSourceName(i));
    signals.Append(record);
}

void ctlSignalManager::Export(ctlInputSignals& signals)
{
    signals.Clear();
    std::vector<int32_t> visiting;
    // Logical signals pull in the filters they use; the second pass adds the filters not yet
    // written.
    for (const auto& entry : m_logicals)
        ExportNode(signals, entry.first, true, visiting);
    for (const auto& entry : m_filters)
        ExportNode(signals, entry.first, false, visiting);
}
