#pragma once
// Filters ("Filter" database records) and the filter system. A filter owns one master DSP (from
// game code or from its event) and can be switched on and off; the filter system places filters
// in the world (box, sphere or nowhere) and routes each sound through a shared channel group
// holding a copy ("dependent") of the DSP of every filter that applies to it, nearest listener 0
// first. Main thread only.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Maths/MA_Vector.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Mixer.h"
#include "String/CR_String.h"

namespace SNV
{
class Filter : public dbNamedObject
{
    DB_DECLARE_CLASS(SNV::Filter);

public:
    enum FilterType : int32_t
    {
        Internal = 0,
        External = 1,
        PassThrough = 2,
        Ambient = 3,
    };
    enum : uint32_t
    {
        State_On = 1,
    };
    enum : uint32_t
    {
        Request_TurnOn = 1,
        Request_TurnOff = 2,
        Request_Refresh = 4,
    };
    static constexpr int32_t MaxDependents = 16;

    // Makes a dependent: a DSP like the master (null when the mixer refuses).
    typedef Mixer::DSP* (*CreateFunction)(intptr_t argument);

    struct DSPUnit
    {
        Mixer::DSP* master = nullptr;
        Mixer::DSPType type = Mixer::DSPType::Unknown;
        int32_t parameterCount = 0;
        int32_t dependentCount = 0;
        Mixer::DSP* dependents[MaxDependents] = {};
        CreateFunction create = nullptr;
        intptr_t argument = 0;
    };

    Filter();
    ~Filter() override;

    uint32_t GetUniqueId() const { return m_uniqueId; }
    bool IsActive() const { return (m_state & State_On) != 0; }
    uint32_t GetRequests() const { return m_requests; }
    FilterType GetType() const { return Type; }
    void SetType(FilterType type) { Type = type; }

    void SetActive(bool active);
    void Update();
    void AddDSP(Mixer::DSP* dsp, CreateFunction create, intptr_t argument);
    void RemoveDSP(Mixer::DSP* dsp);
    void Reset();
    void SetDSPParameter(int32_t unit, int32_t index, float value);
    Mixer::DSP* AddDependent(int32_t unit);
    void RemoveDependent(int32_t unit, Mixer::DSP* dsp);
    Parameter* GetParameter(int32_t index);
    int32_t GetParameterCount() const { return m_parameterCount; }
    void InitialiseFromEvent();
    const DSPUnit& GetUnit() const { return m_unit; }
    int32_t GetUnitCount() const { return m_unitCount; }
    Mixer::Event* GetEvent() const { return m_event; }

    // The creation function for a DSP type (the argument).
    static Mixer::DSP* CreateDSPByType(intptr_t type);
    // A chain DSP that goes away leaves the dependents of whichever filter made it.
    static void ForgetDependent(Mixer::DSP* dsp);

    FilterType Type = FilterType(4);
    crString EventPath;

private:
    void ForgetUnit();

    uint32_t m_uniqueId;
    uint32_t m_state = 0;
    uint32_t m_requests = 0;
    int32_t m_unitCount = 0;
    DSPUnit m_unit;
    int32_t m_eventId = -1;
    int32_t m_slot = -1;
    Mixer::Event* m_event = nullptr;
    int32_t m_parameterCount = 0;
    Parameter m_parameters[MaxEffectParameters];
};

struct FilterBox
{
    maVector3D minimum;
    maVector3D maximum;
};

struct FilterSphere
{
    maVector3D centre;
    float radius;
};

class FilterSystem
{
public:
    // Marks a free slot of a chain; no filter takes this id.
    static constexpr uint32_t FreeId = 0xFFFFFFFFu;
    static constexpr int32_t MaxChainLength = 8;

    static void Startup(uint32_t filterLimit, int32_t chainCount, int32_t geometryCount);
    static void Shutdown();
    static void Reset();
    static void Update();

    // The geometry must outlive its entries.
    static void AddBoxGeometry(Filter* filter, const FilterBox* box);
    static void AddSphereGeometry(Filter* filter, const FilterSphere* sphere);
    static void RemoveBoxGeometry(Filter* filter, const FilterBox* box);
    static void RemoveSphereGeometry(Filter* filter, const FilterSphere* sphere);
    static int32_t GetGeometryCount();

    // Whether a filter's entry applies to a sound at position, heard from listener.
    static bool Applies(const Filter* filter, const FilterBox* box, const FilterSphere* sphere,
                        const maVector3D& position, const maVector3D& listener);
    // The channel group of the chain of filters (of those ids) that apply at the position, or null.
    static Mixer::ChannelGroup* GetChainGroup(const maVector3D& position, const uint32_t* ids, int32_t count);
    static int32_t GetChainCount();
    // The name of a built chain ("" past the count).
    static const char* GetChainName(int32_t index);

    // Installs the filter system's steps into the module and the sounds' chain lookup.
    static void InstallHooks();
};
}  // namespace SNV
