#pragma once
// An effect prototype: the loaded definition of one effect, its component prototypes and the
// schedule that says when each component runs and when events fire. Its address is the
// effect's id (slEffectID).

#include <cstdint>
#include <vector>

#include "String/CR_String.h"

struct utlRandom;
class slEffectComponentPrototype;
class slPrototypeFile;
class slPrototypeLibrary;

enum slEffectScheduleItemFlag : uint32_t
{
    slEffectScheduleItem_Infinite = 1,
    slEffectScheduleItem_Inactive = 2,
    slEffectScheduleItem_InLodRange = 4,  // written at run time, shared by every instance
};

struct slEffectScheduleItem
{
    slEffectComponentPrototype* component;
    float begin;
    float lifetime;
    uint32_t flags;
};

struct slEffectScheduleEvent
{
    crString eventString;
    int32_t eventType;
    // -1 when loaded; the event's user keeps its binding here (written through a shared prototype).
    mutable int32_t userValue;
    float time;
};

class slEffectSchedule
{
public:
    slEffectSchedule() = default;
    ~slEffectSchedule() { Clear(); }
    slEffectSchedule(const slEffectSchedule&) = delete;
    slEffectSchedule& operator=(const slEffectSchedule&) = delete;

    slEffectScheduleItem& AddItem();
    slEffectScheduleEvent& AddEvent();
    // Later entries move down; an index at or past the count does nothing.
    void RemoveItem(int32_t index);
    void RemoveEvent(int32_t index);
    void SwapItems(int32_t first, int32_t second);
    void Clear();

    int32_t GetItemCount() const { return int32_t(m_items.size()); }
    int32_t GetEventCount() const { return int32_t(m_events.size()); }
    slEffectScheduleItem& GetItem(int32_t index) { return m_items[size_t(index)]; }
    const slEffectScheduleItem& GetItem(int32_t index) const { return m_items[size_t(index)]; }
    slEffectScheduleEvent& GetEvent(int32_t index) { return m_events[size_t(index)]; }
    const slEffectScheduleEvent& GetEvent(int32_t index) const { return m_events[size_t(index)]; }

private:
    std::vector<slEffectScheduleItem> m_items;
    std::vector<slEffectScheduleEvent> m_events;
};

class slEffectPrototype
{
public:
    static constexpr int32_t kNameSize = 32;

    explicit slEffectPrototype(slPrototypeFile* file);
    ~slEffectPrototype();
    slEffectPrototype(const slEffectPrototype&) = delete;
    slEffectPrototype& operator=(const slEffectPrototype&) = delete;

    const char* GetName() const { return m_name; }
    // Keeps at most 31 characters; false (name unchanged, warned) when another prototype of the
    // library (or of the file, without a library) already has the name.
    bool SetName(const char* name);
    const char* GetDescription() const { return m_description.c_str(); }
    void SetDescription(const char* text) { m_description = crString(text != nullptr ? text : ""); }

    int32_t GetComponentCount() const { return int32_t(m_components.size()); }
    slEffectComponentPrototype* GetComponent(int32_t index) const;
    int32_t FindComponent(const char* name) const;
    // Owns the component from now on.
    void AddComponent(slEffectComponentPrototype* component);
    // Removes the component (not deleted) and every schedule item that runs it.
    void RemoveComponent(int32_t index);
    void DeclareUniqueInstances(int32_t count);
    int32_t GetUniqueInstances() const { return m_uniqueInstances; }
    void PrepareComponents(utlRandom* random);
    // Kept on the prototype and passed to every component it holds now.
    void SetModeFlag(uint32_t value);
    uint32_t GetModeFlag() const { return m_modeFlag; }
    void ResetPrepared();

    slEffectSchedule& GetSchedule() { return m_schedule; }
    const slEffectSchedule& GetSchedule() const { return m_schedule; }
    slPrototypeFile* GetFile() const { return m_file; }
    slPrototypeLibrary* GetLibrary() const { return m_library; }

private:
    friend class slPrototypeFile;
    // Copies at most 31 characters, without the duplicate check (the file reader's).
    void CopyName(const char* name);

    char m_name[kNameSize];
    std::vector<slEffectComponentPrototype*> m_components;
    slEffectSchedule m_schedule;
    slPrototypeFile* m_file;
    slPrototypeLibrary* m_library;
    crString m_description;
    int32_t m_uniqueInstances = 0;
    uint32_t m_modeFlag = 0;
};
typedef const slEffectPrototype* slEffectID;
constexpr slEffectID g_slEffectID_Invalid = nullptr;
