#include "Sound/SO_SpeechManager.h"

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
