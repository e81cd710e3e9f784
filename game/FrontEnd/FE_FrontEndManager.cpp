/*
 * Offers the reload method to the object database and passes each request to the callbacks in a
 * fixed slot table. A listener keeps the index it got from Register and hands it back to
 * Unregister.
 */
#include "FrontEnd/FE_FrontEndManager.h"

#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(muloFrontEndManager, dbNamedObject)
{
    DB_METHOD(ReloadUIScreen);
}

dbObjectType* muloFrontEndManager::GetStaticObjectType()
{
    return dbClassTypeCache<muloFrontEndManager>::Get();
}

muloFrontEndManager::muloFrontEndManager()
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
}

muloFrontEndManager::~muloFrontEndManager()
{
    // Only the current instance clears the pointer; destroying another manager leaves it alone.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

int32_t muloFrontEndManager::Register(void* object, MemberCallback member, PlainCallback plain)
{
    for (int32_t index = 0; index < kSlots; ++index)
    {
        Slot& slot = m_slots[index];
        if (slot.inUse)
            continue;
        slot.inUse = true;
        slot.object = object;
        slot.member = member;
        slot.plain = plain;
        return index;
    }
    return -1;
}

void muloFrontEndManager::Unregister(int32_t index)
{
    // Clearing the flag is enough: notification skips the slot, and the next Register overwrites
    // its pointers.
    if (index >= 0 && index < kSlots)
        m_slots[index].inUse = false;
}

bool muloFrontEndManager::ReloadUIScreen(crString screen)
{
    if (screen.empty())
        return false;
    crLog_Info("Reloading UI screen %s\n", screen.c_str());
    NotifyListeners(screen.c_str());
    return true;
}

void muloFrontEndManager::NotifyListeners(const char* screen) const
{
    for (const Slot& slot : m_slots)
    {
        if (!slot.inUse)
            continue;
        // A non-null object selects the member callback, and the plain one is then not called even
        // if member is null.
        if (slot.object != nullptr)
        {
            if (slot.member != nullptr)
                slot.member(slot.object, screen);
        }
        else if (slot.plain != nullptr)
        {
            slot.plain(screen);
        }
    }
}
