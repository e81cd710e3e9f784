#include "Sound/SO_MusicManager.h"

#include <cstring>

#include "Utility/CR_CStr.h"

bool soMusicManager::Fits(const char* path)
{
    return path != nullptr && path[0] != '\0' && std::strlen(path) < size_t(soMusic_PathLength);
}

bool soMusicManager::Play(const char* path)
{
    if (!Fits(path))
        return false;
    crCStr_Copy(m_current, path, sizeof(m_current));
    ++m_requests;
    return true;
}

bool soMusicManager::Queue(const char* path)
{
    if (!Fits(path))
        return false;
    if (m_current[0] == '\0')
        return Play(path);
    if (m_queuedCount >= soMusic_QueueCapacity)
        return false;
    crCStr_Copy(m_queue[m_queuedCount++], path, soMusic_PathLength);
    ++m_requests;
    return true;
}

bool soMusicManager::Cycle(const char* path)
{
    if (!Fits(path))
        return false;
    m_queuedCount = 0;
    return Play(path);
}

void soMusicManager::Advance()
{
    m_current[0] = '\0';
    if (m_queuedCount == 0)
        return;
    crCStr_Copy(m_current, m_queue[0], sizeof(m_current));
    for (int32_t i = 0; i + 1 < m_queuedCount; ++i)
        crCStr_Copy(m_queue[i], m_queue[i + 1], soMusic_PathLength);
    --m_queuedCount;
}

bool soMusicManager::StopCurrent()
{
    if (m_current[0] == '\0')
        return false;
    Advance();
    return true;
}

void soMusicManager::StopAll()
{
    m_current[0] = '\0';
    m_queuedCount = 0;
}

const char* soMusicManager::GetQueuedTrack(int32_t index) const
{
    return index >= 0 && index < m_queuedCount ? m_queue[index] : nullptr;
}
