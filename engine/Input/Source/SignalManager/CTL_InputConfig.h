#pragma once
// The input configuration: database records that describe every named signal of a signal
// manager (a filter or a logical signal, the class that computes it, its sources, its parameter
// and whether game code may connect to it), and the byte layout in which the player profile
// keeps one signal set.

#include <cstdint>

#include "Database/DB_Registration.h"

class utlSerializer;

enum InputConfigSignal : int32_t
{
    InputConfigSignal_Logical = 0,
    InputConfigSignal_Filter = 1,
};

enum InputConfigType : int32_t
{
    InputConfigType_Single = 0,
    InputConfigType_Or,
    InputConfigType_Add,
    InputConfigType_And,
    InputConfigType_DigitalAnd,
    InputConfigType_Negative,
    InputConfigType_Pair,
    InputConfigType_Repeating,
    InputConfigType_DependentDeadZone,
    InputConfigType_LiveZone,
    InputConfigType_DeadZone,
    InputConfigType_SmartDeadZone,
    InputConfigType_Saturate,
    InputConfigType_Count,  // no class: creates nothing
};

// The class a type creates ("ctlSingleInput" .. "ctlSaturateInput"); null for Count and beyond.
const char* InputConfigType_GetClassName(int32_t type);
// The type of a class name (exact, case-sensitive); Count when none matches.
InputConfigType InputConfigType_FromClassName(const char* className);

// One signal.
class ctlInputConfigSignal : public dbNamedObject
{
    DB_DECLARE_CLASS(ctlInputConfigSignal);

    ctlInputConfigSignal() = default;
    ctlInputConfigSignal(const char* name, InputConfigSignal signal, const char* className, float initialiser,
                         bool opaque);
    ctlInputConfigSignal(const ctlInputConfigSignal& other);
    ctlInputConfigSignal& operator=(const ctlInputConfigSignal& other);

    // The database type of the class Type names; null when it names none.
    dbObjectType* GetTypeClass() const;

    void AddSource(const crString& name) { Sources.push_back(name); }
    void ClearSources() { Sources.clear(); }
    void SetSource(int32_t position, const crString& name);
    void RemoveSource(int32_t position);
    int32_t GetSourceCount() const { return int32_t(Sources.size()); }
    const crString& GetSource(int32_t position) const { return Sources[size_t(position)]; }

    // The record's bytes; false when a read ran out of bytes (the record may be partly read).
    bool Serialise(utlSerializer& serializer);

    // Same fields, the parameter compared bit for bit.
    bool operator==(const ctlInputConfigSignal& other) const;

    crString Name;
    InputConfigSignal Signal = InputConfigSignal_Logical;
    InputConfigType Type = InputConfigType_Single;
    float Initialiser = 0.0f;
    bool Opaque = false;
    dbVector<crString> Sources;
};

// One signal set. The order of Signals is the build order: a signal may use as a source only a
// filter or logical signal listed before it.
class ctlInputSignals : public dbNamedObject
{
    DB_DECLARE_CLASS(ctlInputSignals);

    ctlInputSignals() : dbNamedObject("ctlInputSignals") {}
    ctlInputSignals(const ctlInputSignals& other);
    ctlInputSignals& operator=(const ctlInputSignals& other);

    // The first record of that name, or null (with a rate-limited information message).
    ctlInputConfigSignal* FindSignal(const crString& name);
    void Append(const ctlInputConfigSignal& signal) { Signals.push_back(signal); }
    void InsertAt(const ctlInputConfigSignal& signal, int32_t position);
    void Clear() { Signals.clear(); }

    // Writes the set, or reads it: a read that does not fit the bytes left (a count, a string
    // length or a field) fails and leaves the set as it was.
    bool Serialise(utlSerializer& serializer);

    bool operator==(const ctlInputSignals& other) const { return Signals == other.Signals; }

    dbVector<ctlInputConfigSignal> Signals;
};

// The configuration record "Win32InputMapping" in "global/input".
class ctlInputConfig : public dbNamedObject
{
    DB_DECLARE_CLASS(ctlInputConfig);

    ctlInputConfig() : dbNamedObject("ctlInputConfig") {}

    dbVector<ctlInputSignals> Configurations;
    float RumbleIntensityLow = 0.333f;
    float RumbleIntensityMed = 0.667f;
    float RumbleIntensityHigh = 1.0f;
};
