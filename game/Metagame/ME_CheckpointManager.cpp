#include "Metagame/ME_CheckpointManager.h"

#include "AI/AI_AceKillZoneManager.h"

bool meCheckpointLuaText::Append(const char* text, size_t length)
{
    if (m_text.size() + length > m_reserved)
    {
        m_broken = true;
        return false;
    }
    m_text.append(text, length);
    return true;
}

void meCheckpointLuaText::Reset()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_reserved = 0;
    m_broken = false;
}

void meCheckpointManager::RequestCheckpoint(int32_t kind)
{
    m_lastRequestKind = kind;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    m_state = aceKill == nullptr || aceKill->IsIdle() ? meCheckpointState_Requested : meCheckpointState_RequestedAceKill;
}
