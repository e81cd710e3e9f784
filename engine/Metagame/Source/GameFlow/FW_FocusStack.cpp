#include "FW_FocusStack.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "FW_FlowNode.h"
#include "SY_EventQueue.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
// A command event: the code in word 2, the object's address in words 3 and 4.
syQueueEvent fwFocusStack_MakeEvent(uint32_t command, fwFocusObject* object)
{
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    event.SetWord(2, command);
    event.SetWord(3, static_cast<uint32_t>(address));
    event.SetWord(4, static_cast<uint32_t>(address >> 32));
    return event;
}

fwFocusObject* fwFocusStack_EventObject(const syQueueEvent& event)
{
    const uint64_t address = uint64_t(event.GetWord(3)) | (uint64_t(event.GetWord(4)) << 32);
    return reinterpret_cast<fwFocusObject*>(static_cast<uintptr_t>(address));
}
}  // namespace

void fwMainThreadFocusObject::Update()
{
    UpdateAt(crTime_GetSeconds());
}

void fwMainThreadFocusObject::UpdateAt(float seconds)
{
    if (seconds - m_refreshTime > kRefreshInterval)
    {
        m_refreshTime = seconds;
        m_refreshPending = true;
    }
    if (m_refreshPending)
    {
        Refresh();
        m_refreshPending = false;
    }
}

fwFocusStack::fwFocusStack() : m_commands(nullptr)
{
    m_objects.reserve(kReservedObjects);
    m_commands = syEventQueue_Create("Focus Stack", kCommandQueueDepth);
    fwFlowNode_CreateSignalQueue();
}

fwFocusStack::~fwFocusStack()
{
    fwFlowNode_DestroySignalQueue();
    if (m_commands != nullptr)
        syEventQueue_Destroy(m_commands);
    m_commands = nullptr;
}

bool fwFocusStack::Contains(const fwFocusObject* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

void fwFocusStack::ReportDuplicate(const fwFocusObject* object, bool atBack) const
{
    // Every equal entry is reported; only entries already in the list count, not queued pushes.
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    for (const fwFocusObject* entry : m_objects)
    {
        if (entry != object)
            continue;
        if (atBack)
            crLog_Fatal("Adding the same focus object to the back of the stack multiple times - %08" PRIxPTR, address);
        else
            crLog_Fatal("Adding the same focus object to the front of the stack multiple times - %08" PRIxPTR,
                        address);
    }
}

void fwFocusStack::Post(uint32_t command, fwFocusObject* object)
{
    const syQueueEvent event = fwFocusStack_MakeEvent(command, object);
    syEventQueue_PushBack(m_commands, &event);
}

void fwFocusStack::PushBack(fwFocusObject* object, bool immediate)
{
    ReportDuplicate(object, true);
    if (immediate)
        m_objects.insert(m_objects.begin(), object);
    else
        Post(Command_PushBack, object);
}

void fwFocusStack::PushFront(fwFocusObject* object, bool immediate)
{
    ReportDuplicate(object, false);
    if (immediate)
        m_objects.push_back(object);
    else
        Post(Command_PushFront, object);
}

void fwFocusStack::Remove(fwFocusObject* object, bool immediate)
{
    if (!immediate)
    {
        Post(Command_Remove, object);
        return;
    }
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found != m_objects.end())
        m_objects.erase(found);
}

void fwFocusStack::ProcessCommands()
{
    syQueueEvent batch[kCommandBatch];
    for (;;)
    {
        const int32_t count = syEventQueue_TryReceive(m_commands, batch, kCommandBatch);
        if (count <= 0)
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            fwFocusObject* object = fwFocusStack_EventObject(batch[i]);
            switch (batch[i].GetWord(2))
            {
            case Command_PushFront:
                m_objects.push_back(object);
                break;
            case Command_PushBack:
                m_objects.insert(m_objects.begin(), object);
                break;
            case Command_Remove:
                Remove(object, true);
                break;
            default:
                break;
            }
        }
    }
}

void fwFocusStack::Update()
{
    ProcessCommands();
    // The end is read again at every step; objects change the list only through queued commands.
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->Update();
    fwFlowNode_DispatchSignals();
}
