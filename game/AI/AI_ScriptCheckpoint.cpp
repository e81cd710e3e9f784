/*
 * Carries the script manager's checkpoint state: the timer clock goes through the serializer as
 * raw bytes, while the restore text and pending event name are stored in members.
 */
#include "AI/AI_ScriptManager.h"

#include "UTL_Serializer.h"

void aiScriptManager::Serialise(utlSerializer& serializer)
{
    serializer.Serialise(&m_timerClock, sizeof(m_timerClock));
}

void aiScriptManager::RestoreScripts() {}

void aiScriptManager::SetRestoreText(const char* text, size_t length)
{
    // Takes exactly length characters, so the text needs no terminator. For null the length is
    // ignored and the text becomes empty.
    m_restoreText.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
}

void aiScriptManager::SetPendingCheckpointEvent(const char* eventName)
{
    m_pendingCheckpointEvent = crString(eventName != nullptr ? eventName : "");
}

bool aiScriptManager::UpdateCheckpoint(float)
{
    return false;
}
