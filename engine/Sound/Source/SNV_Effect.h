#pragma once
// Event effects: playing instances of project events, known to game code by 32-bit handles. An
// effect is real (it holds a mixer event) or virtual (it only records what it should do); each
// event's monitor keeps the nearest playing effects real, up to the event's maximum playbacks.
// Line, box and sphere effects sound from the point of their shape nearest listener 0.
// Main thread only.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Sound/SNV_Mixer.h"
#include "String/CR_String.h"

namespace SNV
{
class Effect;
class MemoryPool;

constexpr int32_t MaxEffectParameters = 5;
constexpr int32_t MaxEffectFilters = 4;
constexpr int32_t MaxProjects = 4;
constexpr int32_t MaxProjectEvents = 32;

// One parameter of an effect or a filter, bound to the mixer event's parameter while real.
struct Parameter
{
    crString name;
    Mixer::EventParameter* parameter = nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float value = 0.0f;
    float velocity = 0.0f;

    // Stores the mixer's parameter and sends it the value and velocity.
    void Bind(Mixer::EventParameter* bound);
    void Unbind() { parameter = nullptr; }
    // Clamped to minimum..maximum.
    void SetValue(float newValue);
    float GetValue();
    void SetVelocity(float newVelocity);
    float GetVelocity();
    void KeyOff();
};

class EffectMonitor
{
public:
    enum : uint32_t
    {
        Flag_Initialised = 1,
        Flag_OneShot = 2,
        Flag_2D = 4,
        Flag_3D = 8,
    };
    enum : uint32_t
    {
        Data_Unloaded = 1,
        Data_Loaded = 2,
        Data_OutOfMemory = 4,
    };
    struct ParameterInfo
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
        crString name;
        float velocity = 0.0f;
    };

    EffectMonitor(int32_t slot, int32_t eventId);
    ~EffectMonitor();
    EffectMonitor(const EffectMonitor&) = delete;
    EffectMonitor& operator=(const EffectMonitor&) = delete;

    // Reads the event's information; its faults are fatal messages (false).
    bool Initialise();
    // Makes the nearest playing effects real, up to the maximum playbacks, the others virtual.
    void Update();
    int32_t FindParameter(const char* name) const;
    int32_t CountPlaying() const;
    void SetDataState(uint32_t state) { m_dataState = state; }
    bool IsDataState(uint32_t state) const { return m_dataState == state; }
    uint32_t GetDataState() const { return m_dataState; }
    bool IsOneShot() const { return (m_flags & Flag_OneShot) != 0; }
    bool Is3D() const { return (m_flags & Flag_3D) != 0; }
    const crString& GetPath() const { return m_path; }
    const crString& GetCategory() const { return m_category; }
    bool AllowsNewEffect() const;
    void AddEffect(Effect* effect);
    void RemoveEffect(Effect* effect);
    int32_t GetEffectCount() const { return int32_t(m_effects.size()); }
    Effect* GetEffect(int32_t index) const { return m_effects[size_t(index)]; }

    uint32_t m_behaviour = 0;
    uint32_t m_flags = 0;
    int32_t m_eventId;
    int32_t m_slot;
    uint32_t m_systemId = 0;
    int32_t m_maxPlaybacks = 0;
    int32_t m_parameterCount = 0;
    float m_audibleRange = 0.0f;
    int32_t m_priority = 0;
    uint32_t m_dataState = Data_Unloaded;
    ParameterInfo m_parameters[MaxEffectParameters];
    crString m_path;
    crString m_category;

private:
    std::vector<Effect*> m_effects;
};

class Effect
{
public:
    enum Kind : int32_t
    {
        Kind_Point = 0,
        Kind_Line = 1,
        Kind_Box = 2,
        Kind_Sphere = 3,
    };
    enum : uint32_t
    {
        State_Playing = 1,
        State_Virtual = 2,
        State_Muted = 4,
        State_Paused = 8,
    };
    enum : uint32_t
    {
        Request_Position = 0x1,
        Request_Velocity = 0x2,
        Request_Start = 0x4,
        Request_Stop = 0x8,
        Request_StopImmediately = 0x10,
        Request_Volume = 0x20,
        Request_MuteToggle = 0x40,
        Request_PauseToggle = 0x80,
        Request_Release = 0x100,
        Request_Pitch = 0x200,
        Request_Priority = 0x400,
    };
    typedef Mixer::Result (*UserCallback)(Mixer::Event* event, Mixer::EventCallbackType type, void* data1,
                                          void* data2, void* userData);

    Effect(EffectMonitor* monitor, uint32_t handle, int32_t kind);
    // Made virtual and out of the monitor's list.
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void SetPosition(const maVector3D& position);
    virtual void SetVelocity(const maVector3D& velocity);
    virtual maVector3D GetPosition() const { return m_position; }
    virtual maVector3D GetVelocity() const { return m_velocity; }
    // The position the effect was given (a shape's offsets start from it; GetPosition is the
    // shape's point nearest the listener).
    const maVector3D& GetOrigin() const { return m_position; }
    uint32_t GetState() const { return m_state; }

    void Start();
    void Stop(bool immediately);
    void Release();
    bool IsPlaying() const { return (m_state & State_Playing) != 0; }
    bool IsVirtual() const { return (m_state & State_Virtual) != 0; }
    bool IsPaused() const { return (m_state & State_Paused) != 0; }
    bool IsMuted() const { return (m_state & State_Muted) != 0; }
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPriority(int32_t priority);
    void SetMute(bool mute);
    void SetPaused(bool paused);
    Parameter* GetParameter(int32_t index);
    const Parameter* GetParameter(int32_t index) const;
    Parameter* FindParameter(const char* name);
    int32_t FindParameterIndex(const char* name) const;
    // The index of the id (added when new); -1 when four are there already.
    int32_t AddFilter(int32_t id);
    void RemoveFilter(int32_t id);
    void SetUserCallback(UserCallback callback, void* userData);

    // Carries out the requests; false when the effect is to be destroyed.
    bool Update();
    void MakeReal();
    void MakeVirtual();

    int32_t GetKind() const { return m_kind; }
    uint32_t GetHandle() const { return m_handle; }
    uint32_t GetRequests() const { return m_requests; }
    int32_t GetPriority() const { return m_priority; }
    float GetVolume() const { return m_volume; }
    Mixer::Event* GetEvent() const { return m_event; }
    Mixer::ChannelGroup* GetChannelGroup() const { return m_channelGroup; }
    int32_t GetActiveSounds() const { return m_activeSounds; }
    EffectMonitor* GetMonitor() const { return m_monitor; }
    int32_t GetFilterCount() const { return m_filterCount; }
    int32_t GetFilterId(int32_t index) const { return m_filterIds[index]; }
    int32_t GetParameterCount() const { return m_parameterCount; }
    const crString& GetPath() const { return m_path; }

    // The mixer event's callback (user data: the effect).
    static Mixer::Result EventCallback(Mixer::Event* event, Mixer::EventCallbackType type, void* data1, void* data2,
                                       void* userData);

protected:
    // Line, box and sphere effects ask for their position on every update.
    virtual bool FollowsListener() const { return false; }

    int32_t m_eventId;
    int32_t m_slot;
    int32_t m_kind;
    uint32_t m_state = State_Virtual;
    uint32_t m_requests = 0;
    uint32_t m_handle;
    int32_t m_priority;
    Mixer::Event* m_event = nullptr;
    Mixer::ChannelGroup* m_channelGroup = nullptr;
    crString m_path;
    int32_t m_activeSounds = 0;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_pitchSet = false;
    maVector3D m_position{0.0f, 0.0f, 0.0f};
    maVector3D m_velocity{0.0f, 0.0f, 0.0f};
    EffectMonitor* m_monitor;
    int32_t m_parameterCount = 0;
    Parameter m_parameters[MaxEffectParameters];
    int32_t m_filterCount = 0;
    int32_t m_filterIds[MaxEffectFilters] = {-1, -1, -1, -1};
    UserCallback m_userCallback = nullptr;
    void* m_userData = nullptr;
};

// A line from the first to the second end, both offsets from the position.
class EffectLine : public Effect
{
public:
    EffectLine(EffectMonitor* monitor, uint32_t handle) : Effect(monitor, handle, Kind_Line) {}
    void SetEnds(const maVector3D& firstEnd, const maVector3D& secondEnd);
    const maVector3D& GetFirstEnd() const { return m_firstEnd; }
    const maVector3D& GetSecondEnd() const { return m_secondEnd; }
    maVector3D GetPosition() const override;
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

protected:
    bool FollowsListener() const override { return true; }

private:
    maVector3D m_secondEnd{0.0f, 0.0f, 0.0f};
    maVector3D m_firstEnd{0.0f, 0.0f, 0.0f};
    mutable maVector3D m_nearest{0.0f, 0.0f, 0.0f};
};

// An axis-aligned box between two corner offsets from the position.
class EffectBox : public Effect
{
public:
    EffectBox(EffectMonitor* monitor, uint32_t handle) : Effect(monitor, handle, Kind_Box) {}
    void SetCorners(const maVector3D& lower, const maVector3D& upper);
    const maVector3D& GetLower() const { return m_lower; }
    const maVector3D& GetUpper() const { return m_upper; }
    maVector3D GetPosition() const override;
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

protected:
    bool FollowsListener() const override { return true; }

private:
    maVector3D m_upper{0.0f, 0.0f, 0.0f};
    maVector3D m_lower{0.0f, 0.0f, 0.0f};
    mutable maVector3D m_nearest{0.0f, 0.0f, 0.0f};
};

class EffectSphere : public Effect
{
public:
    EffectSphere(EffectMonitor* monitor, uint32_t handle) : Effect(monitor, handle, Kind_Sphere) {}
    void SetRadius(float radius) { m_radius = radius; }
    float GetRadius() const { return m_radius; }
    maVector3D GetPosition() const override;
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

protected:
    bool FollowsListener() const override { return true; }

private:
    float m_radius = 0.0f;
    mutable maVector3D m_nearest{0.0f, 0.0f, 0.0f};
};

class EffectSystem
{
public:
    // MaxEffects must be a power of two (false otherwise, with an error).
    static bool Startup(uint32_t maxEffects);
    static void Shutdown();
    static void Update();

    static uint32_t Create(int32_t kind, int32_t slot, int32_t eventId, bool start);
    static uint32_t CreateFromPath(int32_t kind, const char* path, bool start);
    static uint32_t CreatePointEffect(int32_t slot, int32_t eventId, bool start, const maVector3D& position,
                                      const maVector3D& velocity, Effect::UserCallback callback, void* userData);
    static uint32_t CreatePointEffect(const char* path, bool start, const maVector3D& position,
                                      const maVector3D& velocity, Effect::UserCallback callback, void* userData);
    static Effect* Get(uint32_t handle);
    static Effect* GetByIndex(int32_t index);
    static int32_t GetCount();
    static uint32_t GetCapacity();

    static void CreateMonitors(int32_t slot, int32_t eventCount);
    static void DeleteMonitors(int32_t slot, int32_t eventCount);
    static EffectMonitor* GetMonitor(int32_t slot, int32_t eventId);
    // Bytes of the effect pool and the tables around it.
    static uint32_t GetMemoryEstimate();

    // Installs the effect system's steps into the module's start-up, update and shutdown.
    static void InstallHooks();
};
}  // namespace SNV
