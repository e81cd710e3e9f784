#include "Input/SignalManager/CTL_InputConfig.h"

#include <cstring>

#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
const char* const k_typeClassNames[InputConfigType_Count] = {
    "ctlSingleInput",    "ctlOrInputs",          "ctlAddInputs",    "ctlAndInputs", "ctlDigitalAndInputs",
    "ctlNegativeInput",  "ctlPairInputs",        "ctlRepeatingInput", "ctlDependentDeadZone", "ctlLiveZone",
    "ctlDeadZone",       "ctlSmartDeadZone",     "ctlSaturateInput",
};

// The fewest bytes a saved record and a saved string take: a record is at least its empty name,
// Signal, Type, Initialiser, Opaque and its source count.
constexpr uint32_t k_minStringBytes = 4;
constexpr uint32_t k_minRecordBytes = k_minStringBytes + 4 + 4 + 4 + 1 + 4;

bool ctlInputConfigSignal_Move(utlFieldMover& mover, ctlInputConfigSignal& record)
{
    mover.String(record.Name);
    int32_t signal = record.Signal;
    int32_t type = record.Type;
    uint8_t opaque = record.Opaque ? 1 : 0;
    mover.Bytes(&signal, 4);
    mover.Bytes(&type, 4);
    mover.Bytes(&record.Initialiser, 4);
    mover.Bytes(&opaque, 1);
    uint32_t sourceCount = uint32_t(record.Sources.size());
    mover.Count(sourceCount, k_minStringBytes);
    if (!mover.IsOk())
        return false;
    if (mover.IsLoading())
    {
        record.Signal = InputConfigSignal(signal);
        record.Type = InputConfigType(type);
        record.Opaque = opaque != 0;
        // The list grows to the count read; it is not shrunk.
        if (sourceCount > record.Sources.size())
            record.Sources.resize(sourceCount);
    }
    for (uint32_t i = 0; i < sourceCount && mover.IsOk(); ++i)
        mover.String(record.Sources[i]);
    return mover.IsOk();
}
}  // namespace

const char* InputConfigType_GetClassName(int32_t type)
{
    return type >= 0 && type < InputConfigType_Count ? k_typeClassNames[type] : nullptr;
}

InputConfigType InputConfigType_FromClassName(const char* className)
{
    if (className != nullptr)
        for (int32_t type = 0; type < InputConfigType_Count; ++type)
            if (std::strcmp(k_typeClassNames[type], className) == 0)
                return InputConfigType(type);
    return InputConfigType_Count;
}

// --- ctlInputConfigSignal ---
ctlInputConfigSignal::ctlInputConfigSignal(const char* name, InputConfigSignal signal, const char* className,
                                           float initialiser, bool opaque)
    : Name(name != nullptr ? name : ""),
      Signal(signal),
      Type(InputConfigType_FromClassName(className)),
      Initialiser(initialiser),
      Opaque(opaque)
{
}

ctlInputConfigSignal::ctlInputConfigSignal(const ctlInputConfigSignal& other)
    : dbNamedObject(other),
      Name(other.Name),
      Signal(other.Signal),
      Type(other.Type),
      Initialiser(other.Initialiser),
      Opaque(other.Opaque),
      Sources(other.Sources)
{
}

ctlInputConfigSignal& ctlInputConfigSignal::operator=(const ctlInputConfigSignal& other)
{
    if (this != &other)
    {
        dbNamedObject::operator=(other);
        Name = other.Name;
        Signal = other.Signal;
        Type = other.Type;
        Initialiser = other.Initialiser;
        Opaque = other.Opaque;
        Sources = other.Sources;
    }
    return *this;
}

dbObjectType* ctlInputConfigSignal::GetTypeClass() const
{
    const char* className = InputConfigType_GetClassName(Type);
    return className != nullptr ? dbTypeManager::Instance()->FindObjectType(className) : nullptr;
}

void ctlInputConfigSignal::SetSource(int32_t position, const crString& name)
{
    if (position >= 0 && size_t(position) < Sources.size())
        Sources[size_t(position)] = name;
}

void ctlInputConfigSignal::RemoveSource(int32_t position)
{
    if (position >= 0 && size_t(position) < Sources.size())
        Sources.erase(Sources.begin() + position);
}

bool ctlInputConfigSignal::Serialise(utlSerializer& serializer)
{
    utlFieldMover mover(serializer);
    return ctlInputConfigSignal_Move(mover, *this);
}

bool ctlInputConfigSignal::operator==(const ctlInputConfigSignal& other) const
{
    // The parameter's bits, so that a record read back from a save equals it even for a NaN.
    return Name == other.Name && Signal == other.Signal && Type == other.Type &&
           std::memcmp(&Initialiser, &other.Initialiser, sizeof(float)) == 0 && Opaque == other.Opaque &&
           Sources == other.Sources;
}

// --- ctlInputSignals ---
ctlInputSignals::ctlInputSignals(const ctlInputSignals& other) : dbNamedObject(other), Signals(other.Signals) {}

ctlInputSignals& ctlInputSignals::operator=(const ctlInputSignals& other)
{
    if (this != &other)
    {
        dbNamedObject::operator=(other);
        Signals = other.Signals;
    }
    return *this;
}

ctlInputConfigSignal* ctlInputSignals::FindSignal(const crString& name)
{
    for (ctlInputConfigSignal& signal : Signals)
        if (signal.Name == name)
            return &signal;
    static int32_t s_misses = 0;
    crLog_InfoRepeated(++s_misses, "Can't find signal named %s in ctlInputConfigSignal.", name.c_str());
    return nullptr;
}

void ctlInputSignals::InsertAt(const ctlInputConfigSignal& signal, int32_t position)
{
    if (position < 0 || size_t(position) > Signals.size())
        position = int32_t(Signals.size());
    Signals.insert(Signals.begin() + position, signal);
}

bool ctlInputSignals::Serialise(utlSerializer& serializer)
{
    utlFieldMover mover(serializer);
    if (!mover.IsLoading())
    {
        uint32_t count = uint32_t(Signals.size());
        mover.Count(count, k_minRecordBytes);
        for (uint32_t i = 0; i < count && mover.IsOk(); ++i)
            ctlInputConfigSignal_Move(mover, Signals[i]);
        return mover.IsOk();
    }
    // Read into a copy: a save that does not read whole leaves the bindings as they were.
    dbVector<ctlInputConfigSignal> signals(Signals);
    uint32_t count = 0;
    mover.Count(count, k_minRecordBytes);
    if (mover.IsOk() && count > signals.size())
        signals.resize(count);
    for (uint32_t i = 0; i < count && mover.IsOk(); ++i)
        ctlInputConfigSignal_Move(mover, signals[i]);
    if (!mover.IsOk())
    {
        crLog_Warning("ctlInputSignals::Serialise - the saved signal set does not read; the bindings stay as they were\n");
        return false;
    }
    Signals = signals;
    return true;
}

DB_REGISTER_ENUM(InputConfigSignal, "Logical", "Filter")
DB_REGISTER_ENUM(InputConfigType, "Single", "Or", "Add", "And", "DigitalAnd", "Negative", "Pair", "Repeating",
                 "DependentDeadZone", "LiveZone", "DeadZone", "SmartDeadZone", "Saturate")

DB_REGISTER_CLASS(ctlInputConfigSignal, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(Signal);
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(Initialiser);
    DB_ATTRIBUTE(Opaque);
    DB_ATTRIBUTE(Sources);
}

DB_REGISTER_CLASS(ctlInputSignals, dbNamedObject)
{
    DB_ATTRIBUTE(Signals);
}

DB_REGISTER_CLASS(ctlInputConfig, dbNamedObject)
{
    DB_ATTRIBUTE(Configurations);
    DB_ATTRIBUTE(RumbleIntensityLow);
    DB_ATTRIBUTE(RumbleIntensityMed);
    DB_ATTRIBUTE(RumbleIntensityHigh);
}
