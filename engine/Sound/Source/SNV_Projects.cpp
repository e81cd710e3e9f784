// Event projects in the module's four slots: loading and unloading, event data of projects and
// groups, and events by path and by (slot, id).
#include <cstring>

#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace SNV
{
namespace
{
// Keeps event projects in a fixed table of slots and ties their events to effect monitors, which
// are addressed by slot and event id. LoadProject fills a slot and creates its monitors;
// LoadProjectData or LoadGroupData then loads event data and records the outcome in the monitors
// over the whole group tree. UnloadProject deletes the monitors, frees the data, releases the
// project and empties the slot, in that order. The path lookups turn a path into a slot and an id,
// and GetEvent turns such a pair into an event. A slot out of range gives null, zero or an early
// return.
struct ProjectSlot
{
    // UnloadProject takes the event ids to run from 0 to eventCount - 1.
    uint32_t eventCount = 0;
    // The mixer's own id of the project, not the slot index; GetProjectIndex matches it to find
    // the slot.
    int32_t projectId = 0;
    // Null marks a free slot, which LoadProject requires before it loads.
    Mixer::EventProject* project = nullptr;
};

ProjectSlot s_projectSlots[MaxProjects];

// One occurrence counter per warning site.
ReportCounter s_projectReleaseCount;
ReportCounter s_projectGroupCount;
ReportCounter s_projectEventIdCount;
ReportCounter s_projectNameCount;
ReportCounter s_projectMatchCount;
ReportCounter s_projectNotCachedCount;
ReportCounter s_projectInfoCount;

// Tests the event system as well as the slot, so a pointer still held in the table is not handed
// out without a mixer; GetProject leaves that test out.
Mixer::EventProject* projectAt(int32_t slot)
{
    if (System::GetEventSystem() == nullptr || slot < 0 || slot >= MaxProjects)
        return nullptr;
    return s_projectSlots[slot].project;
}

// Sets the data state of every event of the group tree; with letGo, its effects first let go of
// their events (the data behind them is about to go).
void projectMarkTree(Mixer::EventGroup* group, int32_t slot, uint32_t state, bool letGo)
{
    int32_t events = 0;
    SNV_CHECK(group->getNumEvents(&events));
    for (int32_t i = 0; i < events; ++i)
    {
        Mixer::Event* event = nullptr;
        SNV_CHECK(group->getEventByIndex(i, Mixer::EventMode_InfoOnly, &event));
        Mixer::EventInfo info = {};
        if (event == nullptr || SNV_CHECK(event->getInfo(nullptr, nullptr, &info)) != Mixer::Result::Ok)
            continue;
        EffectMonitor* monitor = EffectSystem::GetMonitor(slot, info.eventId);
        if (monitor == nullptr)
            continue;
        if (letGo)
        {
            for (int32_t e = 0; e < monitor->GetEffectCount(); ++e)
                monitor->GetEffect(e)->MakeVirtual();
        }
        else
        {
            monitor->SetDataState(state);
        }
    }
    int32_t groups = 0;
    SNV_CHECK(group->getNumGroups(&groups));
    for (int32_t i = 0; i < groups; ++i)
    {
        Mixer::EventGroup* sub = nullptr;
        SNV_CHECK(group->getGroupByIndex(i, false, &sub));
        if (sub != nullptr)
            projectMarkTree(sub, slot, state, letGo);
    }
}

void projectLoadGroup(Mixer::EventGroup* group, int32_t slot, uint32_t flags)
{
    const Mixer::Result result = group->loadEventData(0, flags);
    if (result != Mixer::Result::Ok)
        SNV_CHECK(result);
    // A Memory result is told apart so that the monitors show the shortage: the events of this
    // group and its subgroups then get Data_OutOfMemory.
    projectMarkTree(group, slot, result == Mixer::Result::Memory ? EffectMonitor::Data_OutOfMemory
                                                               : EffectMonitor::Data_Loaded,
                    false);
}

void projectFreeGroup(Mixer::EventGroup* group, int32_t slot)
{
    // Two walks surround the free: the first makes the effects virtual while the event data still
    // exists, the second records Data_Unloaded once it is gone. The 0 passed here is not stored,
    // as letGo skips SetDataState.
    projectMarkTree(group, slot, 0, true);
    SNV_CHECK(group->freeEventData(nullptr, true));
    projectMarkTree(group, slot, EffectMonitor::Data_Unloaded, false);
}

template <class F>
void projectForEachTopGroup(int32_t slot, F&& action)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return;
    int32_t groups = 0;
    SNV_CHECK(project->getNumGroups(&groups));
    for (int32_t i = 0; i < groups; ++i)
    {
        Mixer::EventGroup* group = nullptr;
        SNV_CHECK(project->getGroupByIndex(i, false, &group));
        if (group != nullptr)
            action(group);
    }
}

// The group a path names, or null with the warning.
Mixer::EventGroup* projectFindGroup(Mixer::EventProject* project, const char* path)
{
    // A writable copy, because the loop cuts the path into names by overwriting each slash with a
    // terminator.
    char names[1024] = {};
    crCStr_Copy(names, path != nullptr ? path : "", sizeof(names));
    Mixer::EventGroup* group = nullptr;
    char* name = names;
    for (;;)
    {
        char* slash = std::strchr(name, '/');
        if (slash != nullptr)
            *slash = '\0';
        Mixer::EventGroup* next = nullptr;
        // The first name is looked up in the project, later ones in the group found before. With
        // "music/combat" the project is asked for "music" and that group for "combat", which is
        // returned because no slash follows.
        const Mixer::Result result =
            group == nullptr ? project->getGroup(name, false, &next) : group->getGroup(name, false, &next);
        if (result == Mixer::Result::InvalidParam || next == nullptr)
        {
            crLog_WarningRepeated(s_projectGroupCount.Next(), "Failed to find FMOD group for caching: %s", path);
            return nullptr;
        }
        group = next;
        if (slash == nullptr)
            return group;
        name = slash + 1;
    }
}
}  // namespace

void System::LoadProject(int32_t slot, const char* fileName)
{
    Mixer::EventSystem* events = GetEventSystem();
    // A filled slot is left alone: its project has to be unloaded first, or its pointer would be
    // lost without a release.
    if (events == nullptr || slot < 0 || slot >= MaxProjects || s_projectSlots[slot].project != nullptr)
        return;
    char name[1024] = {};
    crCStr_Copy(name, fileName != nullptr ? fileName : "", sizeof(name));
    Mixer::EventProject* project = nullptr;
    const Mixer::Result result = events->load(name, nullptr, &project);
    // FileNotFound is left to the fatal message below, so it is reported once; other failures log
    // the mixer's last error here.
    if (result != Mixer::Result::Ok && result != Mixer::Result::FileNotFound)
    {
        SNV_CHECK(result);
        crLog_Error("Event project <%s> refused: %s", name, events->getLastError());
    }
    if (result == Mixer::Result::FileNotFound || project == nullptr)
    {
        crLog_Fatal("ERROR: Failed to load project: %s", name);
        return;
    }
    int32_t eventCount = 0;
    int32_t id = 0;
    SNV_CHECK(project->getNumEvents(&eventCount));
    SNV_CHECK(project->getId(&id));
    // Tested before the slot is filled, so a refused project needs just its own release and leaves
    // the slot free, without monitors.
    if (eventCount > MaxProjectEvents)
    {
        crLog_Error("Event project <%s> has <%i> events; a project holds at most <%i>.", name, eventCount,
                    MaxProjectEvents);
        SNV_CHECK(project->release());
        return;
    }
    s_projectSlots[slot].eventCount = uint32_t(eventCount);
    s_projectSlots[slot].projectId = id;
    s_projectSlots[slot].project = project;
    EffectSystem::CreateMonitors(slot, eventCount);
}

void System::UnloadProject(int32_t slot)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return;
    const int32_t count = int32_t(s_projectSlots[slot].eventCount);
    // This loop just reports effects that still use the project; the unloading goes on regardless.
    for (int32_t id = 0; id < count; ++id)
    {
        const EffectMonitor* monitor = EffectSystem::GetMonitor(slot, id);
        if (monitor != nullptr && monitor->GetEffectCount() > 0)
            crLog_WarningRepeated(s_projectReleaseCount.Next(),
                                  "Warning: Events [id:%i] dependent on project [id:%i] have not been released!\n", id,
                                  slot);
    }
    // The effects go with their monitors before the data behind their events.
    EffectSystem::DeleteMonitors(slot, count);
    // FreeProjectData finds the project through the slot, so the slot must still be filled here;
    // it is emptied after the release.
    FreeProjectData(slot);
    SNV_CHECK(project->release());
    s_projectSlots[slot] = ProjectSlot();
}

// Forgets the projects without releasing them or deleting their monitors; UnloadProject is the
// call that does both.
void System::ClearProjects()
{
    for (ProjectSlot& slot : s_projectSlots)
        slot = ProjectSlot();
}

uint32_t System::GetProjectEventCount(int32_t slot)
{
    return slot >= 0 && slot < MaxProjects ? s_projectSlots[slot].eventCount : 0;
}

Mixer::EventProject* System::GetProject(int32_t slot)
{
    return slot >= 0 && slot < MaxProjects ? s_projectSlots[slot].project : nullptr;
}

// Loads the top-level groups one by one, so a group that runs out of memory does not stop the ones
// after it.
void System::LoadProjectData(int32_t slot)
{
    projectForEachTopGroup(slot, [slot](Mixer::EventGroup* group) { projectLoadGroup(group, slot, 0); });
}

void System::FreeProjectData(int32_t slot)
{
    projectForEachTopGroup(slot, [slot](Mixer::EventGroup* group) { projectFreeGroup(group, slot); });
}

void System::LoadGroupData(int32_t slot, const char* groupPath)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return;
    if (Mixer::EventGroup* group = projectFindGroup(project, groupPath))
        projectLoadGroup(group, slot, 8);
}

void System::FreeGroupData(int32_t slot, const char* groupPath)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return;
    if (Mixer::EventGroup* group = projectFindGroup(project, groupPath))
        projectFreeGroup(group, slot);
}

int32_t System::GetEventID(const char* eventPath)
{
    Mixer::EventSystem* events = GetEventSystem();
    // A path needs a slash between project and event: "level/hit" goes to the mixer, while "hit"
    // gives -1 without a warning.
    if (events == nullptr || eventPath == nullptr || eventPath[0] == '\0' || std::strchr(eventPath, '/') == nullptr)
        return -1;
    Mixer::Event* event = nullptr;
    const Mixer::Result result = events->getEvent(eventPath, Mixer::EventMode_InfoOnly, &event);
    if (result == Mixer::Result::InvalidParam || event == nullptr)
    {
        crLog_WarningRepeated(s_projectEventIdCount.Next(), "Failed to find event ID for event %s.\n", eventPath);
        return -1;
    }
    Mixer::EventInfo info = {};
    SNV_CHECK(event->getInfo(nullptr, nullptr, &info));
    return info.eventId;
}

int32_t System::GetProjectIndex(const char* eventPath)
{
    Mixer::EventSystem* events = GetEventSystem();
    if (events == nullptr || eventPath == nullptr || eventPath[0] == '\0')
        return -1;
    const char* slash = std::strchr(eventPath, '/');
    if (slash == nullptr)
        return -1;
    char name[256] = {};
    // Copies the part before the first slash: for "level/hit" the length is 5 and the name is
    // "level".
    crCStr_CopyN(name, sizeof(name), eventPath, size_t(slash - eventPath));
    Mixer::EventProject* project = nullptr;
    events->getProject(name, &project);
    if (project == nullptr)
    {
        crLog_WarningRepeated(s_projectNameCount.Next(), "Failed to find project ID for project %s.\n", name);
        return -1;
    }
    int32_t id = 0;
    SNV_CHECK(project->getId(&id));
    // The mixer's id is compared with the ids stored by LoadProject, because callers address
    // projects by slot. A project that the mixer knows but no slot holds ends in -1.
    for (int32_t slot = 0; slot < MaxProjects; ++slot)
    {
        if (s_projectSlots[slot].project != nullptr && s_projectSlots[slot].projectId == id)
            return slot;
    }
    crLog_WarningRepeated(s_projectMatchCount.Next(), "Failed to find matching project IDs.\n");
    return -1;
}

Mixer::Event* System::GetEvent(int32_t slot, int32_t eventId)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return nullptr;
    Mixer::Event* event = nullptr;
    // The mode flags ask the mixer to fail rather than fetch missing data from disk during play.
    // Such an event comes back as NotLoaded, and the caller gets null with the warning below.
    const Mixer::Result result =
        project->getEventByProjectID(eventId, Mixer::EventMode_ErrorOnDisk | Mixer::EventMode_CacheEventsOnly, &event);
    if (result == Mixer::Result::NotLoaded)
    {
        crLog_WarningRepeated(s_projectNotCachedCount.Next(), "WARNING : event id [%d] was not cached.\n", eventId);
        return nullptr;
    }
    if (event == nullptr)
    {
        // Every instance in use is the event's own limit, not a fault of the id.
        if (result != Mixer::Result::EventFailed)
            crLog_Error("ERROR : event id [%d] not valid.\n", eventId);
        return nullptr;
    }
    return event;
}

// Gives the event's description and takes no playing instance, so it suits queries; GetEvent is
// the one to use for an event that will be started.
Mixer::Event* System::GetEventInfo(int32_t slot, int32_t eventId)
{
    Mixer::EventProject* project = projectAt(slot);
    if (project == nullptr)
        return nullptr;
    Mixer::Event* event = nullptr;
    project->getEventByProjectID(eventId, Mixer::EventMode_InfoOnly, &event);
    if (event == nullptr)
        crLog_WarningRepeated(s_projectInfoCount.Next(), "ERROR : event id [%d] not valid.\n", eventId);
    return event;
}
}  // namespace SNV
