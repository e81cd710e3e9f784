#pragma once
// Playable sounds: samples (played from a definition's sample data in memory) and streams (read
// through an asynchronous stream). Setters only store and raise a request; the sound system's
// update turns the requests into mixer calls in a fixed order. Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Sound/SNV_Mixer.h"
#include "Sound/SNV_SoundProperties.h"

struct fiAsyncStream;

namespace SNV
{
class SoundProperties;
class Sound;

typedef int32_t (*SoundCallback)(Sound* sound, void* userData);
typedef void (*OcclusionCallback)(Sound* sound, void* userData);

enum SoundKind : int32_t
{
    SoundKind_Sample = 0,
    SoundKind_Stream = 1,
};

enum SoundState : uint32_t
{
    SoundState_Virtual = 0x1,
    SoundState_Playing = 0x2,
    SoundState_Paused = 0x4,
    SoundState_Muted = 0x8,
    SoundState_LoopForever = 0x10,
    SoundState_StreamLoaded = 0x40,
    SoundState_DelayPending = 0x80,
};

enum SoundRequest : uint32_t
{
    SoundRequest_Play = 0x1,
    SoundRequest_Stop = 0x2,
    SoundRequest_Pause = 0x4,
    SoundRequest_Mute = 0x8,
    SoundRequest_Volume = 0x10,
    SoundRequest_3DAttributes = 0x20,
    SoundRequest_Destroy = 0x40,
    SoundRequest_Loop = 0x100,
    SoundRequest_StreamLoad = 0x200,
    SoundRequest_StreamUnload = 0x400,
    SoundRequest_Priority = 0x800,
    SoundRequest_Frequency = 0x1000,
};

class Sound
{
public:
    static constexpr int32_t MaxFilters = 4;

    Sound(SoundProperties* properties, SoundKind kind);
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // False: finished, the sound system destroys it.
    virtual bool Update();
    virtual void Release();
    virtual void Play();
    virtual void Stop();
    virtual void SetStartPosition(int32_t milliseconds);
    virtual void SetMute(bool mute);
    virtual void SetPaused(bool paused);
    virtual void SetLoopCount(int32_t count);
    virtual int32_t GetLoopCount() const { return m_loopCount; }
    virtual void SetLoopPoints(int32_t start, int32_t end);
    virtual int32_t GetLength() const { return m_length; }
    virtual float GetVolume() const { return m_localVolume; }
    virtual void SetVolume(float volume);
    virtual float GetFrequency() const { return m_localFrequency; }
    virtual void SetFrequency(float factor);
    virtual uint32_t GetPriority() const { return m_localPriority; }
    virtual void SetPriority(uint32_t priority);
    virtual const maVector3D& GetPosition() const { return m_position; }
    virtual void SetPosition(const maVector3D& position);
    virtual const maVector3D& GetVelocity() const { return m_velocity; }
    virtual void SetVelocity(const maVector3D& velocity);
    virtual void Set3DAttributes(const maVector3D& position, const maVector3D& velocity);
    virtual Mixer::Channel* GetChannel() const { return m_channel; }
    virtual void SetStartCallback(SoundCallback callback, void* userData);
    virtual void SetEndCallback(SoundCallback callback, void* userData);
    virtual void SetSyncPointCallback(SoundCallback callback, void* userData);
    virtual void SetOcclusionCallback(OcclusionCallback callback, void* userData);
    virtual void RealTimeUpdate();
    virtual SoundKind GetKind() const { return m_kind; }
    virtual bool HasState(uint32_t mask) const { return (m_state & mask) != 0; }
    virtual SoundProperties* GetProperties() const { return m_properties; }
    virtual Mixer::Sound* GetFMODSound() const { return m_playable; }
    virtual void OnStart();
    virtual void OnEnd();
    virtual void OnSyncPoint();
    virtual void SetVirtual(bool isVirtual);
    virtual void DebugPrint() const;

    void AddFilter(uint32_t id);
    void RemoveFilter(uint32_t id);
    int32_t GetFilterCount() const { return m_filterCount; }
    uint32_t GetFilterId(int32_t index) const { return m_filterIds[index]; }
    uint32_t GetRequests() const { return m_requests; }
    uint32_t GetState() const { return m_state; }
    int32_t GetStartPosition() const { return m_startPosition; }
    const char* GetFileName() const { return m_fileName; }
    Mixer::ChannelGroup* GetFilterGroup() const { return m_filterGroup; }

    // The callback installed on every channel a sound plays.
    static Mixer::Result ChannelCallback(Mixer::Channel* channel, Mixer::ChannelCallbackType type, void* data1,
                                         void* data2);

protected:
    bool IsWatched() const;
    // Stops the channel (clearing its callback) and forgets it.
    void StopChannel();
    // After a successful play: user data, callback, base frequency, 3-D settings, delay and start
    // position; then the follow-up requests and the start callback.
    void BeginPlayback(const char* kindName);
    // Mute, frequency, volume, priority and loop settings on the channel.
    void ApplyChannelRequests(const char* kindName, float minimumVolume);
    // Stop, then with a channel its requests and the common tail.
    void FinishUpdate(const char* kindName, float minimumVolume);
    // Filters, occlusion, 3-D attributes and pause.
    void UpdateTail();

    SoundProperties* m_properties;
    Mixer::Sound* m_sound = nullptr;
    Mixer::Sound* m_playable = nullptr;
    Mixer::Channel* m_channel = nullptr;
    Mixer::ChannelGroup* m_filterGroup = nullptr;
    SoundCallback m_startCallback = nullptr;
    SoundCallback m_endCallback = nullptr;
    SoundCallback m_syncPointCallback = nullptr;
    OcclusionCallback m_occlusionCallback = nullptr;
    // The file last chosen, copied: the record's definition may be replaced while the sound lives.
    char m_fileName[SoundProperties::FileNameLength] = {};
    void SetFileName(const char* fileName);
    void* m_startUserData = nullptr;
    void* m_endUserData = nullptr;
    void* m_syncPointUserData = nullptr;
    void* m_occlusionUserData = nullptr;
    uint32_t m_state = SoundState_Virtual;
    uint32_t m_requests = 0;
    uint32_t m_localPriority;
    int32_t m_startPosition = 0;
    int32_t m_length = -1;
    int32_t m_loopStart = -1;
    int32_t m_loopEnd = -1;
    int32_t m_loopCount = 0;
    maVector3D m_position{0.0f, 0.0f, 0.0f};
    maVector3D m_velocity{0.0f, 0.0f, 0.0f};
    float m_localVolume = 1.0f;
    float m_baseFrequency = 0.0f;
    float m_localFrequency = 1.0f;
    SoundKind m_kind;
    int32_t m_filterCount = 0;
    uint32_t m_filterIds[MaxFilters] = {};
};

class Sample : public Sound
{
public:
    explicit Sample(SoundProperties* properties);
    ~Sample() override;
    bool Update() override;
    virtual void SetDelay(uint32_t high, uint32_t low);

private:
    uint32_t m_delayHigh = 0;
    uint32_t m_delayLow = 0;
};

class Stream : public Sound
{
public:
    static constexpr uint32_t DefaultDecodeBufferSize = 9600;

    explicit Stream(SoundProperties* properties);
    ~Stream() override;
    bool Update() override;
    void SetVirtual(bool isVirtual) override;
    void DebugPrint() const override;

    void Load();
    void Unload();
    void SetBufferSizes(uint32_t streamBuffer, uint32_t decodeBuffer);
    uint32_t GetStreamBufferSize() const { return m_streamBufferSize; }
    uint32_t GetDecodeBufferSize() const { return m_decodeBufferSize; }
    fiAsyncStream* GetAsyncStream() const { return m_asyncStream; }
    // How often the mixer called the stream's file callbacks, and the bytes it read.
    struct FileCalls
    {
        uint32_t open = 0, close = 0, read = 0, seek = 0;
        uint64_t bytes = 0;
    };
    const FileCalls& GetFileCalls() const { return m_fileCalls; }

private:
    void ReleaseResources();
    void FailLoad();
    void StepLoad();
    // The stream's file as the mixer reads it while it plays: through the asynchronous stream.
    static Mixer::Result FileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData);
    static Mixer::Result FileClose(void* handle, void* userData);
    static Mixer::Result FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
    static Mixer::Result FileSeek(void* handle, uint32_t position, void* userData);

    int32_t m_fileSize = 0;
    fiAsyncStream* m_asyncStream = nullptr;
    uint32_t m_streamBufferSize;
    uint32_t m_decodeBufferSize = DefaultDecodeBufferSize;
    FileCalls m_fileCalls;
    char m_streamName[32] = {};
};
}  // namespace SNV
