#pragma once
// Focus objects and the focus stack: the ordered list of the screen-level objects that are
// updated once per frame. The end of the list is the front of the stack; Update walks the list
// from its beginning, so the front object is updated last. Pushes and removals are carried out
// at once or queued through the "Focus Stack" event queue until the next update, so the list
// never changes while it is walked. The stack also owns the flow-signal queue and ends its
// update by dispatching the queued flow signals.

#include <cstdint>
#include <vector>

#include "String/CR_String.h"
#include "UTL_ObjectFactory.h"
#include "Utility/CR_Singleton.h"

struct syEventQueue;

class fwFocusObject : public utlObject
{
public:
    fwFocusObject() {}
    ~fwFocusObject() override {}

    // Once per frame while the object is on the focus stack.
    virtual void Update() = 0;
    // Flow signals that an owner forwards to its focus object.
    virtual void OnReceiveSignal(const crString& signal, const crString& parameter)
    {
        (void)signal;
        (void)parameter;
    }

private:
    fwFocusObject(const fwFocusObject&) = delete;
    fwFocusObject& operator=(const fwFocusObject&) = delete;
};

// A focus object that refreshes (updates and draws) at most about 30 times a second however
// often the stack updates it.
class fwMainThreadFocusObject : public fwFocusObject
{
public:
    // The shortest time between two refreshes, in seconds.
    static constexpr float kRefreshInterval = 0.033333335f;

    // The owner calls Activate just before pushing the object and Deactivate just after
    // removing it.
    virtual void Activate() { OnActivate(); }
    virtual void Deactivate() { OnDeactivate(); }
    virtual void OnActivate() = 0;
    virtual void Refresh() = 0;
    virtual void OnDeactivate() = 0;

    // Reads the clock and refreshes when the interval has passed.
    void Update() override;
    // The same step at a given time in seconds.
    void UpdateAt(float seconds);

    float GetRefreshTime() const { return m_refreshTime; }

private:
    float m_refreshTime = 0.0f;
    bool m_refreshPending = false;
};

class fwFocusStack : public crSingleton<fwFocusStack>
{
public:
    // Room reserved in the list, and the depth of the command queue (which holds one less).
    static constexpr int32_t kReservedObjects = 32;
    static constexpr int32_t kCommandQueueDepth = 32;
    // Commands taken from the queue per batch.
    static constexpr int32_t kCommandBatch = 8;

    enum Command : uint32_t
    {
        Command_PushFront = 0,
        Command_PushBack = 1,
        Command_Remove = 2,
        Command_None = 3,
    };

    fwFocusStack();
    ~fwFocusStack() override;

    // Adds the object at the back (the beginning of the list) or the front (the end), at once or
    // at the next ProcessCommands. An object already in the list is a fatal error.
    void PushBack(fwFocusObject* object, bool immediate);
    void PushFront(fwFocusObject* object, bool immediate);
    // Takes the first entry equal to the object out; nothing when it is absent.
    void Remove(fwFocusObject* object, bool immediate);

    // Carries out every queued command, in the order queued (also those queued meanwhile).
    void ProcessCommands();
    // Once per frame: the commands, every object's update from the back to the front, then the
    // queued flow signals.
    void Update();

    const std::vector<fwFocusObject*>& GetObjects() const { return m_objects; }
    bool Contains(const fwFocusObject* object) const;

private:
    void Post(uint32_t command, fwFocusObject* object);
    void ReportDuplicate(const fwFocusObject* object, bool atBack) const;

    std::vector<fwFocusObject*> m_objects;
    syEventQueue* m_commands;
};
