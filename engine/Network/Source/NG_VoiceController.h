#pragma once
// The voice controller, least form: made by the network system when voice is on. The three voice
// lists a peer may send are handed to it and change nothing (this platform's controller ignores
// them).

#include "NG_System.h"

class ngMessage_TalkerList;
class ngMessage_MuteListChange;
class ngMessage_MicrophoneChangeList;

class ngVoiceController : public ngStandIn
{
public:
    ngVoiceController() : ngStandIn("voice controller") {}

    void OnReceiveTalkerList(const ngMessage_TalkerList&) { ++m_listsReceived; }
    void OnReceiveMuteListChange(const ngMessage_MuteListChange&) { ++m_listsReceived; }
    void OnReceiveMicrophoneChangeList(const ngMessage_MicrophoneChangeList&) { ++m_listsReceived; }

    int32_t GetListsReceived() const { return m_listsReceived; }

private:
    int32_t m_listsReceived = 0;
};
