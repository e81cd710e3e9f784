#pragma once
// Database records of the sound module: "SoundProperties" (what a sample or stream plays and
// how) and "SoundCategory" (a tree of volume groups).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"
#include "Utility/UTL_Random.h"

namespace SNV
{
namespace Mixer
{
class Sound;
class SoundGroup;
}  // namespace Mixer
class Filter;

class SoundCategory : public dbNamedObject
{
    DB_DECLARE_CLASS(SNV::SoundCategory);

public:
    // Own volume times the volumes of every parent; no category counts as 1.
    float GetEffectiveVolume() const;
    // True when this is the category or one of its parents.
    bool IsBelow(const SoundCategory* category) const;

    float Volume = 1.0f;
    SoundCategory* ParentSoundCategory = nullptr;
};

class SoundProperties : public dbNamedObject
{
    DB_DECLARE_CLASS(SNV::SoundProperties);

public:
    enum Mode : int32_t
    {
        Mode_3D = 0,
        Mode_2D = 1,
    };
    enum Rolloff : int32_t
    {
        Rolloff_Logarithmic = 0,
        Rolloff_Linear = 1,
    };
    enum Playback : int32_t
    {
        Playback_Sequential = 0,
        Playback_Random = 1,
        Playback_RandomNoRepeat = 2,
        Playback_ProgrammerSelected = 3,
    };

    static constexpr int32_t MaxDefinitions = 16;
    static constexpr int32_t FileNameLength = 96;

    struct Definition
    {
        uint32_t length = 0;                 // milliseconds
        char fileName[FileNameLength] = {};
        float defaultFrequency = 0.0f;
        Mixer::Sound* sound = nullptr;       // made from the sample file
        Mixer::Sound* subSound = nullptr;    // sub-sound 0, the one played
    };

    ~SoundProperties() override;

    void Initialise();
    void Uninitialise();
    bool IsInitialised() const { return m_soundGroup != nullptr; }
    void AddDefinition(const char* name);
    void RemoveDefinition();
    Definition* ChooseDefinition(int32_t index);
    Definition* GetDefinition(int32_t index);
    int32_t GetDefinitionCount() const { return m_definitionCount; }
    int32_t GetLastChoice() const { return m_lastChoice; }
    float GetAudibleRange() const { return m_audibleRange; }
    Mixer::SoundGroup* GetSoundGroup() const { return m_soundGroup; }
    // Gives the record's defaults (frequency, volume, priority and variations) to a definition's
    // playable sound.
    void ApplyDefaults(Definition& definition) const;
    // Passes a live edit on to the sound group, the definitions and every live sound.
    void RealTimeUpdate(const char* key);

    // The module's shutdown: every record still initialised lets go of its mixer objects
    // (they go with the mixer) and is uninitialised, with a warning.
    static void ForgetMixerObjects();
    // The generator of the random choices of every record (seeded at module start-up).
    static utlRandom& GetRandom();
    static void SeedRandom(uint32_t seed);

    bool Looped = false;
    bool Watch = false;
    float Volume = 1.0f;
    float VolumeVariation = 0.0f;
    float Frequency = 1.0f;
    float FrequencyVariation = 0.0f;
    float MinDistance = 50.0f;
    float MaxDistance = 10000.0f;
    float m_audibleRange = 0.0f;
    float MinOcclusionDistance = 0.0f;
    float MaxOcclusionDistance = 0.0f;
    float DopplerFactor = 1.0f;
    float MuteFadeSpeed = 0.0f;
    uint32_t Priority = 128;
    uint32_t MaxAudible = 1;
    Mode m_mode = Mode_3D;
    Rolloff m_rolloff = Rolloff_Logarithmic;
    Playback m_playback = Playback_Sequential;
    int32_t m_lastChoice = -1;
    int32_t m_definitionCount = 0;
    Definition m_definitions[MaxDefinitions];
    dbVector<crString> Definitions;
    dbVector<Filter*> Filters;
    SoundCategory* m_soundCategory = nullptr;
    Mixer::SoundGroup* m_soundGroup = nullptr;
};
}  // namespace SNV
