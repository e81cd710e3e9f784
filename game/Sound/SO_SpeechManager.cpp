#include "Sound/SO_SpeechManager.h"

void soSpeechManager_StopAll()
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->StopAll();
}
