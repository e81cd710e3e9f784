/*
 * Keeps an effect's list of components together with the schedule whose items point into it.
 * Components added here are deleted with the prototype, while schedule items only borrow their
 * pointers, so taking a component out also drops the items that use it. Naming goes through the
 * library or file for a duplicate check, and the remaining calls pass a setting or request on to
 * the components held at that moment.
 */
#include "SL_EffectPrototype.h"

#include <algorithm>
#include <cstring>

#include "Particles/System/SL_PrototypeFile.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "System/SL_EffectComponentPrototype.h"
#include "Tracing/CR_Log.h"

slEffectScheduleItem& slEffectSchedule::AddItem()
{
    // The returned reference points into the vector, so it holds only until the next add or
    // removal; fill the item in before adding another.
    m_items.push_back(slEffectScheduleItem{nullptr, 0.0f, 0.0f, 0u});
    return m_items.back();
}

slEffectScheduleEvent& slEffectSchedule::AddEvent()
{
    m_events.push_back(slEffectScheduleEvent{crString(), 0, -1, 0.0f});
    return m_events.back();
}

void slEffectSchedule::RemoveItem(int32_t index)
{
    if (index >= 0 && index < GetItemCount())
        m_items.erase(m_items.begin() + index);
}

void slEffectSchedule::RemoveEvent(int32_t index)
{
    if (index >= 0 && index < GetEventCount())
        m_events.erase(m_events.begin() + index);
}

void slEffectSchedule::SwapItems(int32_t first, int32_t second)
{
    if (first >= 0 && second >= 0 && first < GetItemCount() && second < GetItemCount())
        std::swap(m_items[size_t(first)], m_items[size_t(second)]);
}

void slEffectSchedule::Clear()
{
    // Swapping with an empty temporary also frees the storage, which clear() would keep as
    // capacity.
    std::vector<slEffectScheduleEvent>().swap(m_events);
    std::vector<slEffectScheduleItem>().swap(m_items);
}

slEffectPrototype::slEffectPrototype(slPrototypeFile* file)
    : m_name{}, m_file(file), m_library(file != nullptr ? file->GetLibrary() : nullptr)
{
}

slEffectPrototype::~slEffectPrototype()
{
    for (slEffectComponentPrototype* component : m_components)
        delete component;
    m_schedule.Clear();
}

bool slEffectPrototype::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // The library, when there is one, is searched instead of the file. Finding this prototype
    // itself is no clash, so setting its current name again succeeds.
    const slEffectPrototype* found = nullptr;
    if (m_library != nullptr)
        found = m_library->GetEffect(name, false);
    else if (m_file != nullptr)
        found = m_file->FindEffect(name);
    if (found != nullptr && found != this)
    {
        crLog_Warning("Tried to set name of prototype, which would have caused a duplicate! (%s)", name);
        return false;
    }
    CopyName(name);
    return true;
}

void slEffectPrototype::CopyName(const char* name)
{
    std::strncpy(m_name, name != nullptr ? name : "", kNameSize - 1);
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand.
    m_name[kNameSize - 1] = '\0';
}

slEffectComponentPrototype* slEffectPrototype::GetComponent(int32_t index) const
{
    return index >= 0 && index < GetComponentCount() ? m_components[size_t(index)] : nullptr;
}

int32_t slEffectPrototype::FindComponent(const char* name) const
{
    for (size_t i = 0; i < m_components.size(); ++i)
        if (std::strcmp(m_components[i]->GetName(), name) == 0)
            return int32_t(i);
    return -1;
}

void slEffectPrototype::AddComponent(slEffectComponentPrototype* component)
{
    component->SetOwner(this);
    // Passes on the count last declared, so a component added after DeclareUniqueInstances gets
    // the same reservation as the earlier ones.
    component->ReserveInstances(m_uniqueInstances);
    m_components.push_back(component);
}

void slEffectPrototype::RemoveComponent(int32_t index)
{
    slEffectComponentPrototype* component = GetComponent(index);
    if (component == nullptr)
        return;
    // The component is not deleted here, and once erased the destructor no longer reaches it.
    m_components.erase(m_components.begin() + index);
    // Runs backwards because a removal shifts later items down: removing item 1 of 3 moves item 2,
    // already checked, into its place.
    for (int32_t i = m_schedule.GetItemCount() - 1; i >= 0; --i)
        if (m_schedule.GetItem(i).component == component)
            m_schedule.RemoveItem(i);
}

void slEffectPrototype::DeclareUniqueInstances(int32_t count)
{
    m_uniqueInstances = count;
    for (slEffectComponentPrototype* component : m_components)
        component->ReserveInstances(count);
}

void slEffectPrototype::PrepareComponents(utlRandom* random)
{
    for (slEffectComponentPrototype* component : m_components)
        component->Prepare(random);
}

void slEffectPrototype::SetModeFlag(uint32_t value)
{
    m_modeFlag = value;
    for (slEffectComponentPrototype* component : m_components)
        component->SetModeFlag(value);
}

void slEffectPrototype::ResetPrepared()
{
    for (slEffectComponentPrototype* component : m_components)
        component->ResetPrepared();
}
