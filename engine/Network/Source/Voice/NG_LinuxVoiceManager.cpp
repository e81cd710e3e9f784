/*
 * Carries voice both ways between the sound devices and the peers, driven by Update. Captured
 * frames pass the activity detector, are encoded into numbered fragments and sent to all peers;
 * received fragments go into the mix bin channel of their remote talker. Update mixes a frame for
 * the local talker into a playback ring and drains the ring at the sample rate. Registering,
 * updating and receiving need the initialised state, which Suspend clears and Restart sets again
 * while the talkers stay registered. Remote talkers fill the front of their table without gaps,
 * and entries move when one is removed.
 */
#include "Network/Voice/NG_LinuxVoiceManager.h"

#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Tracing/CR_Log.h"

#include <cmath>
#include <cstring>

namespace
{
// Shared by every manager; the local talker starts with its microphone off unless it is set.
bool s_microphoneDefault = false;

constexpr float kTalkTime = 0.5f;
constexpr uint32_t kSampleRate = 8000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Activity detector

int16_t ngVoiceActivityDetector::GetThreshold() const
{
    // The threshold falls exponentially as sensitivity rises: 0 gives a level of about 32767, 500
    // gives 181 and 1000 gives 1. The clamp keeps the exponent between 0 and 10.397, so the result
    // fits 16 bits.
    const int32_t sensitivity = m_sensitivity < 0 ? 0 : (m_sensitivity > 1000 ? 1000 : m_sensitivity);
    const float exponent = float((double(1000 - sensitivity) / 1000.0) * 10.397176742553711);
    return int16_t(int32_t(std::exp(double(exponent))));
}

// Compares the mean absolute sample level with the threshold. After a loud block the detector goes
// on reporting speech for the hangover, so that quiet word endings and short pauses are not cut
// off.
bool ngVoiceActivityDetector::IsSpeaking(const int16_t* samples, int32_t count)
{
    if (count <= 0)
        return false;
    const int32_t threshold = GetThreshold();
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += samples[i] < 0 ? -int32_t(samples[i]) : int32_t(samples[i]);
    const int32_t level = sum / count;
    if (level >= threshold)
    {
        m_hangoverLeft = m_hangoverLength;
        return true;
    }
    if (m_hangoverLeft >= 1)
    {
        // The hangover is counted in samples and may end below zero: 400 left with blocks of 160
        // covers three quiet blocks, leaving 240, 80 and -80.
        m_hangoverLeft -= count;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Manager

bool ngLinuxVoiceManager::GetMicrophoneDefault()
{
    return s_microphoneDefault;
}

void ngLinuxVoiceManager::SetMicrophoneDefault(bool on)
{
    s_microphoneDefault = on;
}

ngLinuxVoiceManager::ngLinuxVoiceManager(ngVoiceCaptureDevice* device)
    : m_input(device), m_encoder(ngSpeechEncoder::Create()), m_playbackRing(m_playbackStorage, PlaybackBytes)
{
    m_localTalker.microphoneOff = !s_microphoneDefault;
}

ngLinuxVoiceManager::~ngLinuxVoiceManager()
{
    Shutdown();
    ngSpeechEncoder::Free(m_encoder);
    m_input.Close();
}

bool ngLinuxVoiceManager::Initialise(uintptr_t outputDevice)
{
    if (m_initialised)
        return true;
    // Neither a missing capture device nor a missing output buffer stops initialisation; the
    // manager can still receive and mix without them.
    if (m_input.Open())
    {
        if (m_encoder)
        {
            m_encoder->Setup(ngVoiceFrameSamples);
            m_encoder->SetOption(ngSpeechEncoder::Option_SearchSize, 256);
            m_encoder->SetOption(ngSpeechEncoder::Option_FastSearch, 1);
        }
    }
    else
        crLog_Info("No voice capture capability detected\n");
    if (!CreateOutputBuffer(outputDevice))
        crLog_Info("ngWin32VoiceManager: Cannot access sound output buffer\n");
    m_mixBin.Start();
    m_playbackRing.Clear();
    m_initialised = true;
    return true;
}

bool ngLinuxVoiceManager::Shutdown()
{
    if (m_initialised)
    {
        crLog_Info("Voice: %u fragments sent, %u received, %u frames heard\n", m_fragmentsSent, m_fragmentsReceived,
                   m_framesHeard);
        const uint32_t user = 0;
        // Talkers are unregistered while m_initialised is still set, because UnregisterLocalTalker
        // refuses to work afterwards.
        if (m_localTalker.registered)
            UnregisterLocalTalker(&user);
        UnregisterAllRemoteTalkers();
        m_initialised = false;
    }
    m_input.Close();
    ReleaseOutputBuffer();
    m_playbackRing.Clear();
    m_suspended = false;
    return true;
}

bool ngLinuxVoiceManager::Suspend()
{
    if (!m_initialised)
        return false;
    m_input.Close();
    ReleaseOutputBuffer();
    m_playbackRing.Clear();
    // Clearing this stops Update, and with it capture and mixing, but leaves the registered
    // talkers and their channels for Restart.
    m_initialised = false;
    m_suspended = true;
    return true;
}

bool ngLinuxVoiceManager::Restart()
{
    if (!m_suspended)
        return false;
    m_input.Open();
    crLog_Info("ngWin32VoiceManager::Restart() NULL is output buffer.\n");
    CreateOutputBuffer(0);
    m_suspended = false;
    m_initialised = true;
    return true;
}

bool ngLinuxVoiceManager::Update(float seconds)
{
    if (!m_initialised)
        return false;
    m_mixBin.AdvanceClock(seconds);
    MixReceivedVoice();
    PlayPending(seconds);
    for (int32_t i = 0; i < m_remoteTalkerCount; ++i)
        if (m_remoteTalkers[i].inUse && m_remoteTalkers[i].talkTimeLeft > 0.0f)
            m_remoteTalkers[i].talkTimeLeft -= seconds;
    if (m_input.IsOpen() && ngRudpInterface::GetInstance())
        CaptureAndSend(0);
    return false;
}

bool ngLinuxVoiceManager::CaptureAndSend(uint32_t userIndex)
{
    if (userIndex != 0)
        return false;
    if (!ngRudpInterface::GetInstance() || !m_localTalker.registered)
    {
        m_localTalker.talking = false;
        return false;
    }
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players ? players->GetLocalPlayer(0) : nullptr;
    if (!player || !player->m_active)
        return false;
    ngVoiceLocalTalker& talker = m_localTalker;
    // Strictly more than one frame has to be waiting, so a single complete frame stays until
    // further samples arrive. Several frames may be sent in one update.
    while (m_input.GetBytesAvailable() > FrameBytes)
    {
        int16_t frame[ngVoiceFrameSamples];
        m_input.Read(frame, FrameBytes);
        // The frame has been read and is dropped, so that sound captured with the microphone off
        // is not sent once it is on again.
        if (talker.microphoneOff)
            continue;
        const bool speaking = talker.detector.IsSpeaking(frame, ngVoiceFrameSamples);
        if (speaking)
        {
            ngVoiceFragment fragment;
            if (m_encoder)
                m_encoder->Encode(frame, fragment.payload);
            // The first fragment of a spurt carries the start mark and the next ones count 1 to
            // 14, then 0 to 14 over and over.
            if (!talker.talking)
            {
                fragment.sequence = ngVoiceSpurtStart;
                talker.sequence = 1;
            }
            else
                fragment.sequence = talker.sequence++;
            fragment.length = ngVoicePayloadBytes;
            fragment.playerIndex = player->m_playerIndex;
            rudpVoiceRecord record;
            ngVoiceFragment_ToRecord(fragment, record);
            if (ngPeerList* peers = ngPeerList::GetInstance())
                peers->SendVoiceToAll(record);
            ++m_fragmentsSent;
            if (m_sendListener)
                m_sendListener(m_sendUser, fragment);
        }
        // Set after the fragment is built, as the numbering above needs the state of the previous
        // frame.
        talker.talking = speaking;
        if (!speaking || talker.sequence >= 15)
            talker.sequence = 0;
    }
    return true;
}

bool ngLinuxVoiceManager::OnReceiveVoiceFragment(const ngVoiceFragment& fragment)
{
    if (!m_initialised)
        return false;
    ngVoiceRemoteTalker* talker = FindRemoteTalker(ngPlayerIndex(fragment.playerIndex & 0xFFu));
    // A talker registered when the mix bin had no free channel has channel -1, so its fragments
    // are counted as drops.
    if (!talker || talker->channel == -1)
    {
        crLog_Info("[Voice Manager] Have received VoiceFragment -- However remote player channel is invalid.\n");
        ++ngVoiceFragment_GetDrops().counts[ngVoiceFault_NoTalker];
        return false;
    }
    // Each fragment starts the time afresh, so fragments closer together than 0.5 s keep the
    // talker shown as talking. A muted talker's fragments go to the mix bin as well; muting acts
    // when mixing.
    talker->talkTimeLeft = kTalkTime;
    ++m_fragmentsReceived;
    m_mixBin.Receive(talker->channel, fragment);
    return false;
}

bool ngLinuxVoiceManager::RegisterLocalTalker(const uint32_t* userIndex)
{
    if (!m_initialised || *userIndex != 0)
        return false;
    if (m_localTalker.registered)
        return true;
    m_localTalker.registered = true;
    m_localTalker.microphoneOff = !s_microphoneDefault;
    crLog_Info("Register local talker...userid=%d\n", int(*userIndex));
    return true;
}

bool ngLinuxVoiceManager::UnregisterLocalTalker(const uint32_t* userIndex)
{
    if (!m_initialised || *userIndex != 0)
        return false;
    if (m_localTalker.registered)
    {
        crLog_Info("Unregister local talker...userid=%d\n", int(*userIndex));
        m_localTalker.registered = false;
        m_localTalker.talking = false;
    }
    return true;
}

bool ngLinuxVoiceManager::GetLocalTalkerState(const uint32_t* userIndex, ngVoiceLocalTalkerState* state)
{
    if (*userIndex != 0)
        return false;
    if (m_localTalker.registered)
    {
        state->status = m_input.IsOpen() ? 0 : 1;
        state->talking = m_localTalker.talking ? 1 : 0;
    }
    else
    {
        state->status = -1;
        state->talking = 0;
    }
    return true;
}

bool ngLinuxVoiceManager::IsLocalTalkerCapturing(const uint32_t* userIndex)
{
    return *userIndex == 0 && m_localTalker.registered && m_input.IsOpen();
}

bool ngLinuxVoiceManager::IsLocalTalkerRegistered(const uint32_t* userIndex)
{
    return *userIndex == 0 && m_localTalker.registered;
}

bool ngLinuxVoiceManager::SetLocalTalkerMicrophone(const uint32_t* userIndex, bool on)
{
    if (!m_initialised || *userIndex != 0 || !m_localTalker.registered)
        return false;
    m_localTalker.microphoneOff = !on;
    // Kept as the default as well, so that the next registration, in any manager, starts with the
    // last choice.
    s_microphoneDefault = on;
    if (!on)
        m_localTalker.talking = false;
    return true;
}

bool ngLinuxVoiceManager::IsLocalTalkerMicrophoneOn(const uint32_t* userIndex)
{
    return m_initialised && *userIndex == 0 && m_localTalker.registered && !m_localTalker.microphoneOff;
}

// Linear search over the occupied front of the table. The pointer holds only until the next
// removal, which may move another entry into its place.
ngVoiceRemoteTalker* ngLinuxVoiceManager::FindRemoteTalker(ngPlayerIndex playerIndex)
{
    for (int32_t i = 0; i < m_remoteTalkerCount; ++i)
        if (m_remoteTalkers[i].inUse && m_remoteTalkers[i].playerIndex == playerIndex)
            return &m_remoteTalkers[i];
    return nullptr;
}

bool ngLinuxVoiceManager::RegisterRemoteTalker(const ngPlayerIndex* playerIndex)
{
    if (!m_initialised)
    {
        crLog_Info("Register remote talker...failed not init\n");
        return false;
    }
    if (*playerIndex >= ngInvalidId)
        return false;
    crLog_Info("Register remote talker...%d\n", int(*playerIndex));
    if (FindRemoteTalker(*playerIndex))
        return true;
    if (m_remoteTalkerCount >= RemoteTalkerCount)
    {
        crLog_Info("Register remote talker...failed (no valid entry)\n");
        return false;
    }
    ngVoiceRemoteTalker& talker = m_remoteTalkers[m_remoteTalkerCount];
    talker = ngVoiceRemoteTalker();
    talker.inUse = true;
    talker.playerIndex = *playerIndex;
    // Without a free channel the talker is still registered and takes a table entry, but cannot be
    // heard.
    talker.channel = m_mixBin.FindFreeChannel();
    if (talker.channel != -1)
        m_mixBin.OpenChannel(talker.channel);
    ++m_remoteTalkerCount;
    crLog_Info("Register remote talker...success (channel %d)\n", talker.channel);
    return true;
}

bool ngLinuxVoiceManager::UnregisterRemoteTalker(const ngPlayerIndex* playerIndex)
{
    // Copied because the caller's pointer may refer to the entry that is overwritten below, and
    // the log needs the value afterwards.
    const ngPlayerIndex index = *playerIndex;
    ngVoiceRemoteTalker* talker = FindRemoteTalker(index);
    if (!talker)
        return false;
    if (talker->channel != -1)
        m_mixBin.CloseChannel(talker->channel);
    // The last entry fills the gap, so the order is not kept: removing player 3 from 3, 5, 7
    // leaves 7, 5. If the removed entry is the last one, it is copied onto itself and then
    // cleared.
    ngVoiceRemoteTalker& last = m_remoteTalkers[m_remoteTalkerCount - 1];
    *talker = last;
    last = ngVoiceRemoteTalker();
    --m_remoteTalkerCount;
    crLog_Info("Unregister remote talker %d...success\n", int(index));
    return true;
}

bool ngLinuxVoiceManager::UnregisterAllRemoteTalkers()
{
    // Goes from the end, so that entries need not move. An entry the lookup does not find is
    // cleared directly, which keeps the loop from running forever.
    while (m_remoteTalkerCount > 0)
    {
        const ngPlayerIndex index = m_remoteTalkers[m_remoteTalkerCount - 1].playerIndex;
        if (!UnregisterRemoteTalker(&index))
            m_remoteTalkers[--m_remoteTalkerCount] = ngVoiceRemoteTalker();
    }
    return true;
}

bool ngLinuxVoiceManager::IsRemoteTalkerTalking(const ngPlayerIndex* playerIndex, const uint32_t* userIndex)
{
    if (!m_initialised || *userIndex > 1)
        return false;
    const ngVoiceRemoteTalker* talker = FindRemoteTalker(*playerIndex);
    return talker && talker->inUse && !talker->muted[*userIndex] && talker->talkTimeLeft > 0.0f;
}

bool ngLinuxVoiceManager::SetRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t*, bool muted)
{
    if (!m_initialised)
        return false;
    ngVoiceRemoteTalker* talker = FindRemoteTalker(*playerIndex);
    if (!talker)
        return false;
    talker->muted[0] = muted;
    return true;
}

bool ngLinuxVoiceManager::IsRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t* userIndex)
{
    if (*userIndex != 0 || !m_localTalker.registered || !m_initialised)
        return false;
    const ngVoiceRemoteTalker* talker = FindRemoteTalker(*playerIndex);
    return talker && talker->muted[0];
}

// ---------------------------------------------------------------------------------------------
// Mixing and playback

void ngLinuxVoiceManager::MixReceivedVoice()
{
    ngVoiceOutput outputs[ngVoiceMaxListeners];
    int32_t listeners = 0;
    if (m_localTalker.registered)
    {
        listeners = 1;
        for (int32_t i = 0; i < m_remoteTalkerCount; ++i)
        {
            const ngVoiceRemoteTalker& talker = m_remoteTalkers[i];
            if (talker.channel != -1 && !talker.muted[0])
                outputs[0].hears[talker.channel] = true;
        }
    }
    if (!m_mixBin.Mix(listeners, outputs) || outputs[0].sampleCount == 0)
        return;
    for (int32_t i = 0; i < ngVoiceFrameSamples; ++i)
        if (outputs[0].samples[i] != 0)
        {
            ++m_framesHeard;
            break;
        }
    // The listener gets just the frames the ring accepted; a frame that does not fit is dropped.
    if (m_playbackRing.Write(outputs[0].samples, FrameBytes) && m_ringListener)
        m_ringListener(m_ringUser, outputs[0].samples, ngVoiceFrameSamples);
}

void ngLinuxVoiceManager::PlayPending(float seconds)
{
    // 0.015625 s at 8000 samples a second makes 125 samples, or 250 bytes. A fraction of a sample
    // is dropped, and a long update plays at most one frame.
    int32_t count = seconds > 0.0f ? int32_t(seconds * float(kSampleRate)) : 0;
    if (count > ngVoiceFrameSamples)
        count = ngVoiceFrameSamples;
    // Starts as silence, so that samples the ring cannot supply are played as zeros.
    int16_t frame[ngVoiceFrameSamples] = {};
    const uint32_t used = m_playbackRing.GetUsed();
    const uint32_t wanted = uint32_t(count) * 2;
    m_playbackRing.Read(frame, wanted < used ? wanted : used);
    m_lastPlayed = count;
    WriteOutput(frame, count);
}

// Returns false, which Initialise only logs; mixing and the ring go on without a buffer.
bool ngLinuxVoiceManager::CreateOutputBuffer(uintptr_t)
{
    m_outputBuffer = nullptr;
    m_outputWriteOffset = 0;
    m_playbackRing.Clear();
    return false;
}

void ngLinuxVoiceManager::ReleaseOutputBuffer()
{
    m_outputBuffer = nullptr;
}

bool ngLinuxVoiceManager::WriteOutput(const int16_t*, int32_t)
{
    return m_outputBuffer != nullptr;
}
