#include "Sound/SO_SpeechManager.h"

#include <cstring>

#include "Graphics/HUD/GFX_HUDElements.h"
#include "Graphics/HUD/GFX_HUDManager.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/ME_PlayerProfileManager.h"
#include "Utility/CR_CStr.h"

namespace
{
// A name that fits a slot: not null, not empty, shorter than the slot.
bool Fits(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strlen(name) < size_t(soSpeech_NameLength);
}
} // namespace

void soSpeechManager::UpdateSubtitles()
{
    static const char* const kElements[2] = {"VOSubtitles", "VOBanterSubtitles"};
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const bool on = profiles != nullptr && profiles->GetProfile()->Subtitles != 0;
    for (int32_t kind : {soSpeech_VoiceOver, soSpeech_Banter})
    {
        const soSpeechLine* playing = m_queueLength > 0 && m_queue[0].kind == kind ? &m_queue[0] : nullptr;
        const uint32_t subtitled = on && playing != nullptr ? playing->serial + 1u : 0u;
        if (subtitled == m_subtitled[kind])
            continue;
        gfxVOMessager* element = dynamic_cast<gfxVOMessager*>(gfxHUDManager_FindElement(kElements[kind]));
        if (m_subtitleShown[kind] && element != nullptr)
            element->EndCurrentMessage(false);
        m_subtitled[kind] = subtitled;
        m_subtitleShown[kind] = false;
        if (subtitled == 0 || element == nullptr)
            continue;
        const crStringTableManager* strings = crStringTableManager::GetInstance();
        if (const crString* text = strings != nullptr ? strings->FindString(playing->name) : nullptr)
            m_subtitleShown[kind] = element->AddMessage(text->c_str(), 30.0f, 0.5f, 0.95f, 0.6f);
    }
}

void soSpeechManager::StopAll()
{
    ++m_stopAllCount;
    m_queueLength = 0;
}

bool soSpeechManager::QueueLine(const char* name, int32_t kind, int32_t delay)
{
    if (!Fits(name) || m_queueLength >= soSpeech_QueueCapacity)
        return false;
    soSpeechLine& line = m_queue[m_queueLength++];
    crCStr_Copy(line.name, name, sizeof(line.name));
    line.kind = kind;
    line.delay = delay;
    line.serial = m_queuedTotal;
    ++m_queuedTotal;
    return true;
}

bool soSpeechManager::RemoveNextQueued()
{
    if (m_queueLength == 0)
        return false;
    const int32_t index = m_queueLength > 1 ? 1 : 0;
    for (int32_t i = index; i + 1 < m_queueLength; ++i)
        m_queue[i] = m_queue[i + 1];
    --m_queueLength;
    return true;
}

bool soSpeechManager::FinishCurrentLine()
{
    if (m_queueLength == 0)
        return false;
    for (int32_t i = 0; i + 1 < m_queueLength; ++i)
        m_queue[i] = m_queue[i + 1];
    --m_queueLength;
    if (m_queueLength == 0 && m_queueEmptyEvent[0] != '\0' && m_eventHook != nullptr)
        m_eventHook(m_queueEmptyEvent);
    return true;
}

const soSpeechLine* soSpeechManager::GetQueuedLine(int32_t index) const
{
    return index >= 0 && index < m_queueLength ? &m_queue[index] : nullptr;
}

bool soSpeechManager::CacheLine(const char* name)
{
    if (!Fits(name))
        return false;
    if (IsCached(name))
        return true;
    if (m_cacheCount >= soSpeech_CacheCapacity)
        return false;
    crCStr_Copy(m_cache[m_cacheCount++], name, soSpeech_NameLength);
    return true;
}

bool soSpeechManager::IsCached(const char* name) const
{
    if (name == nullptr)
        return false;
    for (int32_t i = 0; i < m_cacheCount; ++i)
        if (std::strcmp(m_cache[i], name) == 0)
            return true;
    return false;
}

soSpeechManager::Group* soSpeechManager::FindGroup(const char* name)
{
    return const_cast<Group*>(static_cast<const soSpeechManager*>(this)->FindGroup(name));
}

const soSpeechManager::Group* soSpeechManager::FindGroup(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_groupCount; ++i)
        if (std::strcmp(m_groups[i].name, name) == 0)
            return &m_groups[i];
    return nullptr;
}

bool soSpeechManager::AddToGroup(const char* group, const char* line)
{
    if (!Fits(group) || !Fits(line))
        return false;
    Group* entry = FindGroup(group);
    if (entry == nullptr)
    {
        if (m_groupCount >= soSpeech_GroupCapacity)
            return false;
        entry = &m_groups[m_groupCount++];
        crCStr_Copy(entry->name, group, sizeof(entry->name));
        entry->count = 0;
        entry->next = 0;
    }
    if (entry->count >= soSpeech_GroupLineCapacity)
        return false;
    crCStr_Copy(entry->lines[entry->count++], line, soSpeech_NameLength);
    return true;
}

bool soSpeechManager::PlayFromGroup(const char* group)
{
    Group* entry = FindGroup(group);
    if (entry == nullptr || entry->count == 0)
        return false;
    const char* line = entry->lines[entry->next];
    entry->next = (entry->next + 1) % entry->count;
    return QueueLine(line, soSpeech_VoiceOver);
}

bool soSpeechManager::CacheGroup(const char* group)
{
    const Group* entry = FindGroup(group);
    if (entry == nullptr)
        return false;
    bool cached = true;
    for (int32_t i = 0; i < entry->count; ++i)
        cached = CacheLine(entry->lines[i]) && cached;
    return cached;
}

int32_t soSpeechManager::GetGroupSize(const char* group) const
{
    const Group* entry = FindGroup(group);
    return entry != nullptr ? entry->count : 0;
}

bool soSpeechManager::SetQueueEmptyEvent(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        m_queueEmptyEvent[0] = '\0';
        return true;
    }
    if (!Fits(name))
        return false;
    crCStr_Copy(m_queueEmptyEvent, name, sizeof(m_queueEmptyEvent));
    return true;
}

void soSpeechManager_StopAll()
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->StopAll();
}

void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId)
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->RequestPilotBanter(line, entityId);
}

void soPilotBanter_PlayLine(int32_t line, int32_t value)
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->PlayBanterLine(line, value);
}
