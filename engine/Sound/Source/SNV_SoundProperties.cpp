// Sound properties and categories: sound groups, definitions, their choice and live edits.
#include "Sound/SNV_SoundProperties.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"

namespace SNV
{
namespace
{
// Turns database sound records into mixer sound groups and file slots, picks which slot to play
// next, and passes live edits on. Initialise creates the group, then builds one slot per entry of
// Definitions; Uninitialise empties the slots before it releases the group. A non-null
// m_soundGroup is what marks a record as initialised, and the list below holds exactly those
// records so that shutdown can find them. The registrations at the end bind attributes to the
// change handlers, which lead to RealTimeUpdate or to the sound system's category update.
utlRandom s_propertiesRandom;
// Records holding mixer objects: the module's shutdown takes those objects with the mixer.
std::vector<SoundProperties*> s_propertiesInitialised;
bool s_propertiesRandomSeeded = false;

// The casts are unchecked, so this suits only handlers registered on SoundProperties attributes.
SoundProperties* propertiesFromChange(const dbAttributeChangeInfo* info)
{
    return static_cast<SoundProperties*>(static_cast<dbNamedObject*>(info->GetObject()));
}

void propertiesChanged(const dbAttributeChangeInfo* info)
{
    propertiesFromChange(info)->RealTimeUpdate(info->attributeType->GetName());
}

// Does nothing, so editing the Definitions list leaves the slots built by Initialise as they are.
void propertiesDefinitionsChanged(const dbAttributeChangeInfo*)
{
}

// Sounds take their level from the whole parent chain, so the sound system is told which category
// changed rather than one sound being updated.
void categoryChanged(const dbAttributeChangeInfo* info)
{
    SoundCategory* category = static_cast<SoundCategory*>(static_cast<dbNamedObject*>(info->GetObject()));
    SoundSystem::RealTimeUpdateCategory(category);
    crLog_Trace("audio", "<%s> received real time update for <%s>.", category->GetName(),
                info->attributeType->GetName());
}
}  // namespace

// Multiplies down the parent chain: a category at 0.5 under a parent at 0.8 gives 0.4. A zero
// anywhere in the chain silences everything below it.
float SoundCategory::GetEffectiveVolume() const
{
    float volume = 1.0f;
    // The chain is short; a loop in the data would otherwise never end.
    int32_t depth = 0;
    for (const SoundCategory* c = this; c != nullptr && depth < 64; c = c->ParentSoundCategory, ++depth)
        volume *= c->Volume;
    return volume;
}

// Compares by identity while walking up, with the same 64-step limit as the volume. A null
// argument gives false, because the walk ends before a null link is compared.
bool SoundCategory::IsBelow(const SoundCategory* category) const
{
    int32_t depth = 0;
    for (const SoundCategory* c = this; c != nullptr && depth < 64; c = c->ParentSoundCategory, ++depth)
    {
        if (c == category)
            return true;
    }
    return false;
}

SoundProperties::~SoundProperties()
{
    // Uninitialise logs an error when there is no group, so it is called only for a record that
    // still has one.
    if (m_soundGroup != nullptr)
        Uninitialise();
}

// Steps outwards by minDistance, halving the level each time, until the level is no longer above
// the threshold or the range reaches maxDistance. With distances 50 and 10000 and a threshold of
// 0.01, seven halvings give 0.0078 and a range of 400. A threshold of 1 or more returns
// minDistance unchanged.
float SoundProperties::LogarithmicAudibleRange(float minDistance, float maxDistance)
{
    float range = minDistance;
    float level = 1.0f;
    const Configuration* configuration = System::GetConfiguration();
    const float threshold = configuration != nullptr ? configuration->m_audibilityThreshold : 0.0f;
    // A zero minimum distance would never reach the maximum.
    while (threshold < 1.0f && minDistance > 0.0f)
    {
        if (!(range < maxDistance))
            break;
        range += minDistance;
        level *= 0.5f;
        if (!(level > threshold))
            break;
    }
    return range;
}

// A choice made before SeedRandom gets a fixed seed, so its sequence repeats from run to run.
utlRandom& SoundProperties::GetRandom()
{
    if (!s_propertiesRandomSeeded)
        SeedRandom(5489u);
    return s_propertiesRandom;
}

void SoundProperties::SeedRandom(uint32_t seed)
{
    utlRandom_Seed(&s_propertiesRandom, seed);
    s_propertiesRandomSeeded = true;
}

// A second call leaves the group and slots alone and logs an error, but the field checks after the
// branch run either way.
void SoundProperties::Initialise()
{
    if (m_soundGroup != nullptr)
    {
        crLog_Error("Attempting to initialise <%s> when it is already initialised.", GetName());
    }
    else
    {
        AdjustResourceCount(ResourceType_SoundGroup, 1);
        Mixer::System* system = System::GetSystem();
        if (system != nullptr)
        {
            SNV_CHECK(system->createSoundGroup(GetName(), &m_soundGroup));
            if (m_soundGroup != nullptr)
            {
                SNV_CHECK(m_soundGroup->setMaxAudible(int32_t(MaxAudible)));
                SNV_CHECK(m_soundGroup->setMaxAudibleBehavior(1));
                SNV_CHECK(m_soundGroup->setVolume(Volume));
                SNV_CHECK(m_soundGroup->setMuteFadeSpeed(MuteFadeSpeed));
            }
        }
        // Covers both a missing mixer system and a failed creation: the count raised above is
        // taken back, and the record stays out of the list because it has no group to release.
        if (m_soundGroup == nullptr)
            AdjustResourceCount(ResourceType_SoundGroup, -1);
        else
            s_propertiesInitialised.push_back(this);
        for (int32_t i = 0; i < Definitions.GetSize(); ++i)
            AddDefinition(Definitions[size_t(i)].c_str());

        // Linear rolloff uses the maximum distance directly; logarithmic rolloff may become
        // inaudible well before it.
        m_audibleRange = m_rolloff == Rolloff_Linear ? MaxDistance : LogarithmicAudibleRange(MinDistance, MaxDistance);
    }
    if (MaxAudible == 0)
        crLog_Warning("<%s> max audible set to 0. Is this intended?", GetName());
    if (Frequency == 0.0f)
        crLog_Warning("<%s> frequency set to 0. Is this intended?", GetName());
    for (int32_t i = 0; i < Filters.GetSize(); ++i)
    {
        if (Filters[size_t(i)] == nullptr)
            crLog_Fatal("<%s> contains a NULL filter pointer!", GetName());
    }
    if (MaxOcclusionDistance == 0.0f && m_mode == Mode_3D)
        crLog_Warning("<%s> max occlusion distance set to 0. Is this intended?", GetName());
}

void SoundProperties::Uninitialise()
{
    // Starts from the full 16 slots rather than the current count, so every slot is visited and
    // reset; slots without a sound release nothing.
    m_definitionCount = MaxDefinitions;
    while (m_definitionCount > 0)
        RemoveDefinition();
    if (m_soundGroup == nullptr)
    {
        crLog_Error("Attempting to uninitialise <%s> when it has already been uninitialised.", GetName());
        return;
    }
    int32_t playing = 0;
    m_soundGroup->getNumPlaying(&playing);
    // Only a warning: the group is released even while sounds are still playing in it.
    if (playing > 0)
        crLog_Warning("<%s> has remaining sounds when attempting to uninitialise.", GetName());
    SNV_CHECK(m_soundGroup->release());
    AdjustResourceCount(ResourceType_SoundGroup, -1);
    m_soundGroup = nullptr;
    // ForgetMixerObjects dereferences every pointer in the list, so a record must leave it before
    // it is destroyed.
    std::erase(s_propertiesInitialised, this);
    // The list's storage came from the pool current at its first record: give it back with the
    // last record, before that pool can go.
    if (s_propertiesInitialised.empty())
        std::vector<SoundProperties*>().swap(s_propertiesInitialised);
}

// Drops pointers without releasing them. Uninitialise cannot be used here, since it erases from
// the list this loop is walking.
void SoundProperties::ForgetMixerObjects()
{
    for (SoundProperties* properties : s_propertiesInitialised)
    {
        crLog_Warning("<%s> is still initialised when the sound module shuts down.", properties->GetName());
        for (Definition& definition : properties->m_definitions)
            definition = Definition();
        properties->m_definitionCount = 0;
        // With no group left, the destructor skips Uninitialise and does not touch the mixer
        // again.
        properties->m_soundGroup = nullptr;
    }
    std::vector<SoundProperties*>().swap(s_propertiesInitialised);
}

// Builds the slot's path, so "door" becomes "sounds/door.fsb.w32.chunk". The fixed parts take 21
// characters and the terminator one, leaving 74 of the 96 for the name. A longer name is cut off
// and warned about, but its slot is still added.
void SoundProperties::AddDefinition(const char* name)
{
    if (m_definitionCount >= MaxDefinitions)
    {
        crLog_Warning("Maximum definition count reached for property <%s>.", GetName());
        return;
    }
    Definition& definition = m_definitions[m_definitionCount++];
    definition = Definition();
    const int written =
        std::snprintf(definition.fileName, sizeof(definition.fileName), "%s%s.%s", "sounds/", name, "fsb.w32.chunk");
    if (written < 0 || written >= int(sizeof(definition.fileName)))
        crLog_Warning("Definition <%s> string length is too long for property <%s>.", name, GetName());
}

// Removes the last slot. Only the parent sound is released; the pointer to its sub-sound is simply
// cleared with the rest of the slot.
void SoundProperties::RemoveDefinition()
{
    if (m_definitionCount <= 0)
        return;
    Definition& definition = m_definitions[m_definitionCount - 1];
    definition.fileName[0] = '\0';
    if (definition.sound != nullptr)
    {
        SNV_CHECK(definition.sound->release());
        AdjustResourceCount(ResourceType_SampleSound, -1);
    }
    definition = Definition();
    --m_definitionCount;
}

SoundProperties::Definition* SoundProperties::GetDefinition(int32_t index)
{
    return index >= 0 && index < m_definitionCount ? &m_definitions[index] : nullptr;
}

// Returns null when there are no slots; otherwise the result is remembered as the last choice. The
// index matters only for ProgrammerSelected.
SoundProperties::Definition* SoundProperties::ChooseDefinition(int32_t index)
{
    const int32_t n = m_definitionCount;
    if (n <= 0)
        return nullptr;
    // Before the first choice (or after definitions went away) the last choice names no slot.
    const int32_t last = m_lastChoice >= 0 && m_lastChoice < n ? m_lastChoice : -1;
    int32_t choice = 0;
    switch (m_playback)
    {
    case Playback_Sequential:
        // With three slots and no earlier choice the order is 0, 1, 2, 0.
        choice = last + 1 < n ? last + 1 : 0;
        break;
    case Playback_Random:
        choice = int32_t(utlRandom_UIntUpTo(&GetRandom(), uint32_t(n - 1)));
        break;
    case Playback_RandomNoRepeat:
        choice = int32_t(utlRandom_UIntUpTo(&GetRandom(), uint32_t(n - 1)));
        // A repeat moves on to the next slot, so with three slots a second 2 becomes 0. A single
        // slot can only repeat.
        if (choice == last)
            choice = choice + 1 < n ? choice + 1 : 0;
        break;
    case Playback_ProgrammerSelected:
        // An index out of range falls back to the last choice, or to slot 0 if there is none.
        choice = index >= 0 && index < n ? index : (last >= 0 ? last : 0);
        break;
    default:
        choice = last >= 0 ? last : 0;
        break;
    }
    m_lastChoice = choice;
    return &m_definitions[choice];
}

// Frequency is a factor on the file's own rate: 44100 with a factor of 1.5 gives 66150. The
// variation scales the unmodified rate, so 0.1 gives 4410. The record's Volume is not included
// here, as it is set on the sound group.
void SoundProperties::ApplyDefaults(Definition& definition) const
{
    if (definition.subSound == nullptr)
        return;
    SNV_CHECK(definition.subSound->setDefaults(definition.defaultFrequency * Frequency, 1.0f, 0.0f, int32_t(Priority)));
    SNV_CHECK(definition.subSound->setVariations(FrequencyVariation * definition.defaultFrequency, VolumeVariation, 0.0f));
}

void SoundProperties::RealTimeUpdate(const char* key)
{
    if (m_soundGroup != nullptr)
    {
        SNV_CHECK(m_soundGroup->setMaxAudible(int32_t(MaxAudible)));
        SNV_CHECK(m_soundGroup->setVolume(Volume));
        SNV_CHECK(m_soundGroup->setMuteFadeSpeed(MuteFadeSpeed));
        for (int32_t i = 0; i < m_definitionCount; ++i)
            ApplyDefaults(m_definitions[i]);
    }
    // Runs even without a group, so the sound system hears of every edit.
    SoundSystem::RealTimeUpdateProperties(this);
    crLog_Trace("audio", "<%s> received real time update for <%s>.", GetName(), key != nullptr ? key : "");
}
}  // namespace SNV

// Names are listed in the order of the enumerators' values, "3D" being 0; keep both in step.
DB_REGISTER_ENUM(SNV::SoundProperties::Mode, "3D", "2D");
DB_REGISTER_ENUM(SNV::SoundProperties::Rolloff, "Logarithmic", "Linear");
DB_REGISTER_ENUM(SNV::SoundProperties::Playback, "Sequential", "Random", "RandomNoRepeat", "ProgrammerSelected");

DB_REGISTER_ENUM(SNV::Filter::FilterType, "Internal", "External", "PassThrough", "Ambient");

DB_REGISTRATION_BODY(SNV::Filter, "Filter", dbCreateOf<SNV::Filter>(), &dbClass_Destroy<SNV::Filter>,
                     dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(EventPath);
}

DB_REGISTRATION_BODY(SNV::SoundCategory, "SoundCategory", dbCreateOf<SNV::SoundCategory>(),
                     &dbClass_Destroy<SNV::SoundCategory>, dbReg.template Base<dbNamedObject>())
{
    // Either edit can change the effective volume of this category and of those below it, so both
    // share one handler.
    DB_ATTRIBUTE_NOTIFY(Volume, &SNV::categoryChanged);
    DB_ATTRIBUTE_NOTIFY(ParentSoundCategory, &SNV::categoryChanged);
}

DB_REGISTRATION_BODY(SNV::SoundProperties, "SoundProperties", dbCreateOf<SNV::SoundProperties>(),
                     &dbClass_Destroy<SNV::SoundProperties>, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE_NOTIFY(Looped, &SNV::propertiesChanged);
    DB_ATTRIBUTE(Watch);
    DB_ATTRIBUTE_NOTIFY(Volume, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(VolumeVariation, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(Frequency, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(FrequencyVariation, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MinDistance, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MaxDistance, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MinOcclusionDistance, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MaxOcclusionDistance, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(DopplerFactor, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MuteFadeSpeed, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(Priority, &SNV::propertiesChanged);
    DB_ATTRIBUTE_NOTIFY(MaxAudible, &SNV::propertiesChanged);
    // These three have no handler: an edit changes the field alone. Playback is read at each
    // choice, so it applies from the next one.
    DB_ATTRIBUTE_AS("Mode", m_mode);
    DB_ATTRIBUTE_AS("Rolloff", m_rolloff);
    DB_ATTRIBUTE_AS("Playback", m_playback);
    dbReg.Attribute("Definitions", &dbThisClass::Definitions, &SNV::propertiesDefinitionsChanged);
    DB_ATTRIBUTE_NOTIFY(Filters, &SNV::propertiesChanged);
    dbReg.Attribute("SoundCategory", &dbThisClass::m_soundCategory, &SNV::propertiesChanged);
}
