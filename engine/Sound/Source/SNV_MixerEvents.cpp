// The mixer's event layer: event projects read from XML, their groups and events, the banks the
// events' layers play, and the event instances with parameters, callbacks and channel groups.
//
// Project file (read through the system's file callbacks):
//   <project name="P" id="1">
//     <bank name="engines" file="engines"/>          file opened as the callbacks name it
//     <category name="effects"/>
//     <group name="weapons">                          groups nest
//       <event name="gun" id="0" category="effects" priority="128" maxplaybacks="2"
//              behaviour="1" mode="3d" rolloff="log" mindistance="10" maxdistance="1000"
//              oneshot="1" volume="1">
//         <parameter name="rpm" min="0" max="1" velocity="0">
//           <curve target="pitch"><point x="0" y="1"/><point x="1" y="2"/></curve>
//         </parameter>                                targets: volume, pitch, dsp (param="n")
//         <layer bank="engines" subsound="0" volume="1" loop="1"/>
//         <dsp type="lowpass" cutoff="5000" resonance="1"/>
//       </event>                                     or one reverb:
//         <dsp type="sfxreverb" dry="0" room="-1000" roomhf="0" roomrolloff="0" decay="1.5"
//              decayhfratio="0.5" reflections="-500" reflectionsdelay="0.02" reverb="0"
//              reverbdelay="0.04" diffusion="100" density="100" hfreference="5000" roomlf="0"/>
//         (levels in millibels; an attribute left out keeps the unit's default; a curve's
//         param is the unit's parameter index)
//     </group>
//   </project>
// Event ids are project-wide, unique, and run from 0 to the event count - 1. Unknown elements
// and attributes, missing names or ids, bad numbers and unknown modes refuse the whole file.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"
#include "UTL_XmlElement.h"

namespace SNV::Mixer
{
namespace
{
// Each of these limits sizes a fixed array or a buffer or bounds a recursion, so the reader
// compares its count with the limit before it appends. The layer limit sizes two arrays, in the
// definition and in the instance, that are walked with the same index.
constexpr int32_t k_eventMaxLayers = 8;
constexpr int32_t k_eventMaxCurves = 2;
constexpr int32_t k_eventMaxPoints = 8;
// The terminator is included: a name of 63 characters fits and one of 64 is refused by eventName
// rather than cut.
constexpr int32_t k_eventNameLength = 64;
constexpr int32_t k_eventMaxProjects = 8;
// The project's own groups are read at depth 1, so 32 levels pass and a 33rd is refused. This also
// bounds the recursion of the functions that later count, index, visit and free the tree.
constexpr int32_t k_eventMaxGroupDepth = 32;

// A piecewise linear curve from a parameter's value to a factor or a DSP value. Once read it has
// at least one point and strictly rising x, and eventCurveValue depends on both: it looks at point
// 0 unasked and divides by the distance between neighbours.
struct EventCurveDef
{
    EventCurveTarget target = EventCurveTarget::Volume;
    // Used only with the DSPParameter target; the other two targets leave it unread.
    int32_t dspParameter = 0;
    int32_t pointCount = 0;
    float x[k_eventMaxPoints] = {};
    float y[k_eventMaxPoints] = {};
};

// What the project says of one parameter. The minimum must not exceed the maximum, because the
// pair goes straight to std::clamp, which is undefined for reversed bounds.
struct EventParameterDef
{
    char name[32] = {};
    // The velocity is a change per second. Instances copy it and may then run with their own
    // value, so the one here stays the default.
    float minimum = 0.0f, maximum = 1.0f, velocity = 0.0f;
    int32_t curveCount = 0;
    EventCurveDef curves[k_eventMaxCurves];
};

// One sound of an event, played on a channel of its own. Its place in EventDef::layers is also the
// index that the event callbacks receive.
struct EventLayerDef
{
    // Index into the project's bank array, looked up by name while reading. Reordering that array
    // afterwards would make layers play other banks.
    int32_t bank = 0;
    int32_t subSound = 0;
    float volume = 1.0f;
    bool loop = false;
};

// A sound file shared by the layers that name it. It is opened when the first of them is loaded
// and released with the last.
struct EventBank
{
    char name[k_eventNameLength] = {};
    char file[128] = {};
    Sound* sound = nullptr;
    // Taken once per layer: an event with two layers on the same bank holds two uses, and
    // unloading it gives two back.
    int32_t users = 0;   // loaded events that play it
};

// An event as the project describes it, along with what exists only while it is loaded. The group
// owns it; the project's table by id merely points to it. Deleting one does not free its
// instances, so they must go first.
struct EventDef
{
    char name[k_eventNameLength] = {};
    int32_t id = -1;
    EventGroup::State* group = nullptr;
    int32_t category = 0;
    int32_t priority = 128;
    // Also the size of the pool: loading creates this many instances up front, and no more are
    // made while the event is loaded.
    int32_t maxPlaybacks = 1;
    int32_t behaviour = 1;
    uint32_t mode = Mode_2D;
    uint32_t rolloff = Mode_3DLogRolloff;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    int32_t oneShot = 0;
    float volume = 1.0f;
    int32_t parameterCount = 0;
    // Slots past parameterCount keep their defaults, a range of 0 to 1 and no velocity. Instances
    // are set up from the whole array, so these defaults are read too.
    EventParameterDef parameters[MaxEventParameters];
    int32_t layerCount = 0;
    EventLayerDef layers[k_eventMaxLayers];
    bool hasDSP = false;
    DSPType dspType = DSPType::Unknown;
    // The two values given are the low-pass defaults, cutoff and resonance. For a reverb they mean
    // nothing, since a parameter whose bit in dspGiven is clear is not sent to the unit.
    float dspParameters[SfxReverb_ParameterCount] = {5000.0f, 1.0f};
    uint32_t dspGiven = 0;   // bit per parameter the project sets
    bool loaded = false;
    bool loadedNow = false;   // by the group load under way
    // Made when the project is read and freed with it, so an event can be asked about before its
    // data is loaded and after it is freed.
    Event::State* info = nullptr;
    // The pool, null while the event is not loaded. Only the first instanceCount entries are
    // filled, which matters when loading fails halfway.
    Event::State** instances = nullptr;
    int32_t instanceCount = 0;
};

// The link between the channel's callback and the event's update: the callback only notes here
// what happened, and eventUpdateInstance turns the notes into event callbacks.
struct EventLayerState
{
    Channel* channel = nullptr;
    // Stays set after the channel has ended, so that a sync point noted just before the end can
    // still be looked up by name.
    Sound* sound = nullptr;
    bool announce = false;   // start callbacks wait for the next update
    bool ended = false;      // end callbacks wait for the next update
    int32_t syncPending = 0;
    int32_t syncIndex = 0;
};
}  // namespace

// Lives inside the project's category array, and the handle given to callers points back to it.
// The array must therefore never be moved, and the handles last as long as the project.
struct EventCategory::State
{
    EventCategory handle;
    char name[k_eventNameLength] = {};
    int32_t index = 0;
};

// Embedded in its event's instance. The owner and the index lead to the definition, where the name
// and the range are kept, so only the changing values are stored here.
struct EventParameter::State
{
    EventParameter handle;
    Event::State* owner = nullptr;
    int32_t index = 0;
    float value = 0.0f;
    float velocity = 0.0f;
};

// One playable instance, or the single information instance of an event, which has no channel
// group and no DSP. A playable one is free for eventTake only when it is neither acquired nor
// playing. The two flags differ once the sounds have run out: the event no longer plays but still
// belongs to its holder.
struct Event::State
{
    Event handle;
    EventDef* def = nullptr;
    EventProject::State* project = nullptr;
    bool infoOnly = false;
    bool acquired = false;   // handed out by a get call, free again once stopped
    bool playing = false;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    int32_t priority = 128;
    Vector position = {}, velocity = {};
    // The layers' channels are put into this group, so pausing or muting it reaches them together.
    // It exists as long as the instance does, through any number of starts.
    ChannelGroup* group = nullptr;
    DSP* dsp = nullptr;
    EventParameter::State parameters[MaxEventParameters];
    EventLayerState layers[k_eventMaxLayers];
    EventCallback callback = nullptr;
    void* userData = nullptr;
    uint32_t startOrder = 0;
};

// A node of the project's tree. It owns its subgroups and event definitions, which stay in the
// order of the file.
struct EventGroup::State
{
    EventGroup handle;
    char name[k_eventNameLength] = {};
    // Null for a group directly under the project.
    EventGroup::State* parent = nullptr;
    EventProject::State* project = nullptr;
    EventGroup::State** groups = nullptr;
    int32_t groupCount = 0;
    EventDef** events = nullptr;
    int32_t eventCount = 0;
};

// A loaded project. The tree of groups owns the event definitions; the events array is a second
// way to them, with the id as index, and only the array itself is freed.
struct EventProject::State
{
    EventProject handle;
    EventSystem* owner = nullptr;
    char name[k_eventNameLength] = {};
    int32_t id = 0;
    // Counts successful loads within the event system, so a project that is released and loaded
    // again gets a new one. Event::getInfo builds its system id from it.
    uint32_t serial = 0;
    EventGroup::State** groups = nullptr;
    int32_t groupCount = 0;
    EventDef** events = nullptr;   // by id
    int32_t eventCount = 0;
    EventBank* banks = nullptr;
    int32_t bankCount = 0;
    EventCategory::State* categories = nullptr;
    int32_t categoryCount = 0;
};

// What the event system keeps between calls. It is created by the first load, so a null m_events
// means that no project has been loaded yet.
struct EventSystem::Events
{
    // A null entry is a free slot. EventProject::release empties its own slot, which makes room
    // for another project.
    EventProject::State* projects[k_eventMaxProjects] = {};
    char lastError[512] = {};
    uint32_t serial = 0;
    uint32_t startCounter = 0;
    // The mixer's clock at the previous update, in frames; the difference to the current one gives
    // the time that parameters move by.
    uint64_t lastClock = 0;
};

namespace
{
// Cuts a text that is too long. strncpy writes no terminator in that case, so the last byte is set
// by hand. A null name becomes an empty one.
void eventCopyName(char* out, size_t size, const char* name)
{
    std::strncpy(out, name != nullptr ? name : "", size - 1);
    out[size - 1] = '\0';
}

// Returns null both for a count of zero and when memory runs out. Callers tell the two apart by
// checking the count, as in "banks > 0 && state->banks == nullptr".
template <class T>
T* eventNewArray(int32_t count)
{
    if (count <= 0)
        return nullptr;
    void* memory = Block_Alloc(sizeof(T) * size_t(count));
    if (memory == nullptr)
        return nullptr;
    T* items = static_cast<T*>(memory);
    // The parentheses value-initialise the items, so an array of pointers starts out all null.
    // eventIndexEvents needs that to see whether an id is already taken.
    for (int32_t i = 0; i < count; ++i)
        ::new (&items[i]) T();
    return items;
}

// The counterpart of eventNewArray for types with members to destroy. Null is accepted, as an
// array of no items is null.
template <class T>
void eventDeleteArray(T* items, int32_t count)
{
    if (items == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        items[i].~T();
    Block_Free(items);
}

// --- reading ----------------------------------------------------------------------------------
struct EventReader
{
    // Carries the state of one load through the recursive readers. The text goes directly into the
    // event system's last error.
    char* error;
    size_t errorSize;
    bool failed = false;
    // Set beside a failure caused by lack of memory, so that load() returns Memory instead of
    // FileBad.
    bool memory = false;

    // Always returns false, so a reader can report and leave in one statement.
    bool Fail(const char* format, ...)
    {
        // Only the first message is kept. It is the one closest to the cause, and later failures
        // would otherwise overwrite it.
        if (!failed)
        {
            va_list args;
            va_start(args, format);
            std::vsnprintf(error, errorSize, format, args);
            va_end(args);
        }
        failed = true;
        return false;
    }
};

// Takes a list closed by nullptr. A misspelt attribute such as "volum" thus refuses the file
// instead of silently leaving the default in force.
bool eventOnlyAttributes(EventReader& r, const utlXmlElement* e, const char* const* allowed)
{
    for (uint32_t i = 0; i < e->GetAttributeCount(); ++i)
    {
        const char* name = e->GetAttributeAt(i)->GetNameText();
        bool known = false;
        for (const char* const* a = allowed; *a != nullptr && !known; ++a)
            known = std::strcmp(*a, name) == 0;
        if (!known)
            return r.Fail("unknown attribute \"%s\" of <%s>", name, e->GetTagText());
    }
    return true;
}

// A slash is refused because EventSystem::getEvent splits its paths there, and a name containing
// one could not be reached.
bool eventName(EventReader& r, const utlXmlElement* e, char* out, size_t size)
{
    const char* text = e->GetAttribute("name");
    if (text == nullptr || text[0] == '\0')
        return r.Fail("<%s> without a name", e->GetTagText());
    if (std::strlen(text) >= size || std::strchr(text, '/') != nullptr)
        return r.Fail("bad name \"%s\" of <%s>", text, e->GetTagText());
    eventCopyName(out, size, text);
    return true;
}

// An attribute left out keeps whatever *out held, so the defaults in the definitions stay in
// force. Only a required one fails when it is missing.
bool eventInt(EventReader& r, const utlXmlElement* e, const char* key, int32_t* out, bool required = false)
{
    const char* text = e->GetAttribute(key);
    if (text == nullptr)
        return required ? r.Fail("<%s> without \"%s\"", e->GetTagText(), key) : true;
    char* end = nullptr;
    // The first test catches text without digits and the second a remainder, as in "12x". The
    // range is checked before narrowing because long has 64 bits on some platforms; -2147483648 is
    // refused as well.
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -2147483647L || value > 2147483647L)
        return r.Fail("bad number \"%s\" for \"%s\" of <%s>", text, key, e->GetTagText());
    *out = int32_t(value);
    return true;
}

// As eventInt, a missing attribute is no error and leaves the value alone. The finite test turns
// away "inf" and "nan", which strtof accepts, and numbers too large for a float, such as 1e99.
bool eventFloat(EventReader& r, const utlXmlElement* e, const char* key, float* out)
{
    const char* text = e->GetAttribute(key);
    if (text == nullptr)
        return true;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        return r.Fail("bad number \"%s\" for \"%s\" of <%s>", text, key, e->GetTagText());
    *out = value;
    return true;
}

// The event's DSP unit: its type and the parameters the project sets.
bool eventReadDSP(EventReader& r, const utlXmlElement* e, EventDef& event)
{
    // The order of these keys is part of the meaning: the key at i + 1 sets parameter i. "decay"
    // is key 5 and so parameter 4, the decay time. A new key has to be placed where its
    // parameter's index requires.
    static const char* const lowPassKeys[] = {"type", "cutoff", "resonance", nullptr};
    static const char* const reverbKeys[] = {"type",      "dry",       "room",         "roomhf",     "roomrolloff",
                                             "decay",     "decayhfratio", "reflections", "reflectionsdelay",
                                             "reverb",    "reverbdelay", "diffusion",   "density",
                                             "hfreference", "roomlf",   nullptr};
    const char* type = e->GetAttribute("type");
    const char* const* keys = nullptr;
    if (type != nullptr && std::strcmp(type, "lowpass") == 0)
    {
        event.dspType = DSPType::LowPass;
        keys = lowPassKeys;
    }
    else if (type != nullptr && std::strcmp(type, "sfxreverb") == 0)
    {
        event.dspType = DSPType::SfxReverb;
        keys = reverbKeys;
    }
    else
    {
        return r.Fail("event \"%s\": unknown DSP type", event.name);
    }
    // The type decides which keys are allowed, so a reverb key on a low-pass refuses the file.
    if (!eventOnlyAttributes(r, e, keys))
        return false;
    event.hasDSP = true;
    // The keys after "type" name the parameters in index order.
    for (int32_t i = 0; keys[i + 1] != nullptr; ++i)
    {
        // A missing key is skipped here rather than left to eventFloat, which would succeed and
        // let the bit below be set for a value that was not given.
        if (e->GetAttribute(keys[i + 1]) == nullptr)
            continue;
        if (!eventFloat(r, e, keys[i + 1], &event.dspParameters[i]))
            return false;
        // With decay="1.5" as the only key, dspGiven becomes 16 (bit 4). eventNewInstance then
        // sends that one parameter, and the others keep the unit's own defaults.
        event.dspGiven |= 1u << i;
    }
    // Sets bits 0 and 1, so cutoff and resonance are both sent even if the file names neither;
    // they are then 5000 and 1 from EventDef.
    if (event.dspType == DSPType::LowPass)
        event.dspGiven = 3;   // the project's values or the format's defaults, as before
    return true;
}

// Appends one curve to the parameter. The order of the checks keeps the arrays within bounds: the
// room for a curve or a point is tested before it is stored.
bool eventReadCurve(EventReader& r, const utlXmlElement* e, EventParameterDef& parameter)
{
    static const char* const allowed[] = {"target", "param", nullptr};
    if (!eventOnlyAttributes(r, e, allowed))
        return false;
    if (parameter.curveCount >= k_eventMaxCurves)
        return r.Fail("parameter \"%s\" has more than %d curves", parameter.name, k_eventMaxCurves);
    // The curve counts from here on, although it is still incomplete. That does no harm because a
    // failure further down refuses the entire project.
    EventCurveDef& curve = parameter.curves[parameter.curveCount++];
    const char* target = e->GetAttribute("target");
    if (target == nullptr)
        return r.Fail("<curve> without a target");
    if (std::strcmp(target, "volume") == 0)
        curve.target = EventCurveTarget::Volume;
    else if (std::strcmp(target, "pitch") == 0)
        curve.target = EventCurveTarget::Pitch;
    else if (std::strcmp(target, "dsp") == 0)
        curve.target = EventCurveTarget::DSPParameter;
    else
        return r.Fail("unknown curve target \"%s\"", target);
    // Optional: without it the index stays 0.
    if (!eventInt(r, e, "param", &curve.dspParameter))
        return false;
    if (curve.dspParameter < 0 || curve.dspParameter >= SfxReverb_ParameterCount)
        return r.Fail("bad DSP parameter %d of a curve", curve.dspParameter);
    for (uint32_t i = 0; i < e->GetChildCount(); ++i)
    {
        const utlXmlElement* point = e->GetChild(i);
        static const char* const pointKeys[] = {"x", "y", nullptr};
        if (std::strcmp(point->GetTagText(), "point") != 0)
            return r.Fail("unknown element <%s> in <curve>", point->GetTagText());
        if (!eventOnlyAttributes(r, point, pointKeys))
            return false;
        if (curve.pointCount >= k_eventMaxPoints)
            return r.Fail("a curve has more than %d points", k_eventMaxPoints);
        // Needed because eventFloat takes a missing attribute as success, which would turn the
        // point into a zero.
        if (point->GetAttribute("x") == nullptr || point->GetAttribute("y") == nullptr)
            return r.Fail("<point> without x or y");
        float x = 0.0f, y = 0.0f;
        if (!eventFloat(r, point, "x", &x) || !eventFloat(r, point, "y", &y))
            return false;
        // Two equal x would make eventCurveValue divide by zero. Points at 0, 1, 1 are refused at
        // the third. Writing the test as a negated "greater" covers equal and falling values
        // together.
        if (curve.pointCount > 0 && !(x > curve.x[curve.pointCount - 1]))
            return r.Fail("curve points of \"%s\" are not in rising order", parameter.name);
        curve.x[curve.pointCount] = x;
        curve.y[curve.pointCount] = y;
        ++curve.pointCount;
    }
    if (curve.pointCount < 1)
        return r.Fail("a curve of \"%s\" has no points", parameter.name);
    return true;
}

// Reads a parameter with its curves. The parameter's place in the event is its index for
// getParameterByIndex and in the instance's array.
bool eventReadParameter(EventReader& r, const utlXmlElement* e, EventDef& event)
{
    static const char* const allowed[] = {"name", "min", "max", "velocity", nullptr};
    if (!eventOnlyAttributes(r, e, allowed))
        return false;
    if (event.parameterCount >= MaxEventParameters)
        return r.Fail("event \"%s\" has more than %d parameters", event.name, MaxEventParameters);
    EventParameterDef& parameter = event.parameters[event.parameterCount++];
    // The name is read first so that later messages can quote it.
    if (!eventName(r, e, parameter.name, sizeof(parameter.name)) || !eventFloat(r, e, "min", &parameter.minimum) ||
        !eventFloat(r, e, "max", &parameter.maximum) || !eventFloat(r, e, "velocity", &parameter.velocity))
        return false;
    // The defaults count as well: min="2" without a max fails, since the maximum is then still 1.
    if (parameter.maximum < parameter.minimum)
        return r.Fail("parameter \"%s\" has its maximum below its minimum", parameter.name);
    for (uint32_t i = 0; i < e->GetChildCount(); ++i)
    {
        const utlXmlElement* child = e->GetChild(i);
        if (std::strcmp(child->GetTagText(), "curve") != 0)
            return r.Fail("unknown element <%s> in <parameter>", child->GetTagText());
        if (!eventReadCurve(r, child, parameter))
            return false;
    }
    return true;
}

// Returns the index or -1. It looks only at the banks already counted, so load() can use it to
// find a duplicate without meeting the entry it is just filling.
int32_t eventFindBank(const EventProject::State* project, const char* name)
{
    for (int32_t i = 0; i < project->bankCount; ++i)
    {
        if (std::strcmp(project->banks[i].name, name) == 0)
            return i;
    }
    return -1;
}

// Entry 0 is the built-in "master", so a project that declares a category of that name is refused
// as having two.
int32_t eventFindCategory(const EventProject::State* project, const char* name)
{
    for (int32_t i = 0; i < project->categoryCount; ++i)
    {
        if (std::strcmp(project->categories[i].name, name) == 0)
            return i;
    }
    return -1;
}

// Fills a definition that already holds its defaults, so optional attributes need no handling of
// their own. The project's banks and categories must have been read before, since they are looked
// up here.
bool eventReadEvent(EventReader& r, const utlXmlElement* e, EventProject::State* project, EventDef& event)
{
    static const char* const allowed[] = {"name",     "id",       "category",    "priority",    "maxplaybacks",
                                          "behaviour", "mode",    "rolloff",     "mindistance", "maxdistance",
                                          "oneshot",  "volume",   nullptr};
    // The chain stops at the first failure. Of the attributes read here only the name and the id
    // are required.
    if (!eventOnlyAttributes(r, e, allowed) || !eventName(r, e, event.name, sizeof(event.name)) ||
        !eventInt(r, e, "id", &event.id, true) || !eventInt(r, e, "priority", &event.priority) ||
        !eventInt(r, e, "maxplaybacks", &event.maxPlaybacks) || !eventInt(r, e, "behaviour", &event.behaviour) ||
        !eventInt(r, e, "oneshot", &event.oneShot) || !eventFloat(r, e, "mindistance", &event.minDistance) ||
        !eventFloat(r, e, "maxdistance", &event.maxDistance) || !eventFloat(r, e, "volume", &event.volume))
        return false;
    // The upper bound limits the pool that loading the event allocates, as every playback needs an
    // instance with its own channel group.
    if (event.maxPlaybacks < 1 || event.maxPlaybacks > 64)
        return r.Fail("event \"%s\": maximum playbacks %d out of 1..64", event.name, event.maxPlaybacks);
    // Equal distances pass. The defaults take part: mindistance="20000" alone fails against the
    // default maximum of 10000.
    if (event.minDistance <= 0.0f || event.maxDistance < event.minDistance)
        return r.Fail("event \"%s\": bad 3-D distances", event.name);
    if (event.volume < 0.0f)
        return r.Fail("event \"%s\": negative volume", event.name);
    if (const char* mode = e->GetAttribute("mode"))
    {
        if (std::strcmp(mode, "2d") == 0)
            event.mode = Mode_2D;
        else if (std::strcmp(mode, "3d") == 0)
            event.mode = Mode_3D;
        else
            return r.Fail("event \"%s\": unknown mode \"%s\"", event.name, mode);
    }
    if (const char* rolloff = e->GetAttribute("rolloff"))
    {
        if (std::strcmp(rolloff, "log") == 0)
            event.rolloff = Mode_3DLogRolloff;
        else if (std::strcmp(rolloff, "linear") == 0)
            event.rolloff = Mode_3DLinearRolloff;
        else if (std::strcmp(rolloff, "custom") == 0)
            event.rolloff = 0x4000000;
        else
            return r.Fail("event \"%s\": unknown rolloff \"%s\"", event.name, rolloff);
    }
    // Without the attribute the index stays 0, the master category.
    if (const char* category = e->GetAttribute("category"))
    {
        event.category = eventFindCategory(project, category);
        if (event.category < 0)
            return r.Fail("event \"%s\": unknown category \"%s\"", event.name, category);
    }
    for (uint32_t i = 0; i < e->GetChildCount(); ++i)
    {
        const utlXmlElement* child = e->GetChild(i);
        const char* tag = child->GetTagText();
        if (std::strcmp(tag, "parameter") == 0)
        {
            if (!eventReadParameter(r, child, event))
                return false;
        }
        else if (std::strcmp(tag, "layer") == 0)
        {
            static const char* const layerKeys[] = {"bank", "subsound", "volume", "loop", nullptr};
            if (!eventOnlyAttributes(r, child, layerKeys))
                return false;
            if (event.layerCount >= k_eventMaxLayers)
                return r.Fail("event \"%s\" has more than %d layers", event.name, k_eventMaxLayers);
            EventLayerDef& layer = event.layers[event.layerCount++];
            const char* bank = child->GetAttribute("bank");
            // A layer without a bank attribute is treated like one with an unknown bank: both give
            // -1 and are refused.
            layer.bank = bank != nullptr ? eventFindBank(project, bank) : -1;
            if (layer.bank < 0)
                return r.Fail("event \"%s\": a layer names no known bank", event.name);
            // Read as a number, so any value other than 0 means a loop.
            int32_t loop = 0;
            if (!eventInt(r, child, "subsound", &layer.subSound, true) || !eventInt(r, child, "loop", &loop) ||
                !eventFloat(r, child, "volume", &layer.volume))
                return false;
            // Only the lower bound of the sub-sound can be tested now. How many the bank has is
            // known once its file is open, and eventLoadEvent checks it then.
            if (layer.subSound < 0 || layer.volume < 0.0f)
                return r.Fail("event \"%s\": bad layer", event.name);
            layer.loop = loop != 0;
        }
        else if (std::strcmp(tag, "dsp") == 0)
        {
            // An instance holds a single DSP pointer, so a second unit would have no place.
            if (event.hasDSP)
                return r.Fail("event \"%s\" has more than one DSP", event.name);
            if (!eventReadDSP(r, child, event))
                return false;
        }
        else
        {
            return r.Fail("unknown element <%s> in event \"%s\"", tag, event.name);
        }
    }
    return true;
}

// Reads a group with its subgroups and events.
bool eventReadGroup(EventReader& r, const utlXmlElement* e, EventProject::State* project, EventGroup::State* parent,
                    EventGroup::State* group, int32_t depth)
{
    // The caller has already linked the group into its parent or the project. When reading fails
    // at any depth, nothing is freed here; load() releases the project, and that walks the tree as
    // far as it was built.
    static const char* const allowed[] = {"name", nullptr};
    // Tested before anything else, so a deeply nested file stops the recursion here.
    if (depth > k_eventMaxGroupDepth)
        return r.Fail("groups nest deeper than %d", k_eventMaxGroupDepth);
    if (!eventOnlyAttributes(r, e, allowed) || !eventName(r, e, group->name, sizeof(group->name)))
        return false;
    group->handle.m_state = group;
    group->parent = parent;
    group->project = project;
    // The children are counted first so that both arrays are allocated at their final size; the
    // loop below then appends without further checks.
    const int32_t groups = int32_t(e->CountChildrenNamed("group"));
    const int32_t events = int32_t(e->CountChildrenNamed("event"));
    // The two counts should cover the children. Only if they don't are the tags searched for the
    // one to name in the message.
    if (uint32_t(groups + events) != e->GetChildCount())
    {
        for (uint32_t i = 0; i < e->GetChildCount(); ++i)
        {
            const char* tag = e->GetChild(i)->GetTagText();
            if (std::strcmp(tag, "group") != 0 && std::strcmp(tag, "event") != 0)
                return r.Fail("unknown element <%s> in group \"%s\"", tag, group->name);
        }
    }
    group->groups = eventNewArray<EventGroup::State*>(groups);
    group->events = eventNewArray<EventDef*>(events);
    if ((groups > 0 && group->groups == nullptr) || (events > 0 && group->events == nullptr))
    {
        r.memory = true;
        return r.Fail("out of memory");
    }
    for (uint32_t i = 0; i < e->GetChildCount(); ++i)
    {
        const utlXmlElement* child = e->GetChild(i);
        if (std::strcmp(child->GetTagText(), "group") == 0)
        {
            EventGroup::State* sub = Block_New<EventGroup::State>();
            if (sub == nullptr)
            {
                r.memory = true;
                return r.Fail("out of memory");
            }
            // Linked before it is read: from here on eventFreeGroup reaches it, also when the
            // reading below fails.
            group->groups[group->groupCount++] = sub;
            if (!eventReadGroup(r, child, project, group, sub, depth + 1))
                return false;
            // Compares the new group with its earlier siblings; the bound k + 1 leaves out the
            // group itself. Names have to differ here because getEvent follows a path by name and
            // would never get to the second one.
            for (int32_t k = 0; k + 1 < group->groupCount; ++k)
            {
                if (std::strcmp(group->groups[k]->name, sub->name) == 0)
                    return r.Fail("two groups \"%s\" in group \"%s\"", sub->name, group->name);
            }
        }
        else
        {
            EventDef* event = Block_New<EventDef>();
            if (event == nullptr)
            {
                r.memory = true;
                return r.Fail("out of memory");
            }
            // Counted before it is read, for the same reason as the subgroups, so a definition
            // that fails is freed with its group.
            group->events[group->eventCount++] = event;
            event->group = group;
            if (!eventReadEvent(r, child, project, *event))
                return false;
            // Only events of the same group are compared. Two groups may each have a "gun", and an
            // event may share its name with a subgroup.
            for (int32_t k = 0; k + 1 < group->eventCount; ++k)
            {
                if (std::strcmp(group->events[k]->name, event->name) == 0)
                    return r.Fail("two events \"%s\" in group \"%s\"", event->name, group->name);
            }
        }
    }
    return true;
}

// Frees the tree from the leaves up. It deletes the definitions without looking at their
// instances, so EventProject::release unloads the events and frees the information instances
// beforehand. Only counted entries are visited, which makes it fit for a half-read group.
void eventFreeGroup(EventGroup::State* group)
{
    if (group == nullptr)
        return;
    for (int32_t i = 0; i < group->groupCount; ++i)
        eventFreeGroup(group->groups[i]);
    for (int32_t i = 0; i < group->eventCount; ++i)
        Block_Delete(group->events[i]);
    Block_Free(group->groups);
    Block_Free(group->events);
    Block_Delete(group);
}

// Includes the subgroups at any depth; the sum over the top groups is the size of the project's
// table by id.
int32_t eventCountEvents(const EventGroup::State* group)
{
    int32_t count = group->eventCount;
    for (int32_t i = 0; i < group->groupCount; ++i)
        count += eventCountEvents(group->groups[i]);
    return count;
}

// Enters the events into the table by id. The table has exactly as many slots as there are events,
// so refusing ids outside it and ids used twice leaves no slot empty, and later code can use any
// entry without a null check. Three events with the ids 0, 1 and 3 fail because 3 is outside 0..2.
bool eventIndexEvents(EventReader& r, EventGroup::State* group, EventProject::State* project)
{
    for (int32_t i = 0; i < group->eventCount; ++i)
    {
        EventDef* event = group->events[i];
        if (event->id < 0 || event->id >= project->eventCount)
            return r.Fail("event \"%s\": id %d out of 0..%d", event->name, event->id, project->eventCount - 1);
        if (project->events[event->id] != nullptr)
            return r.Fail("event \"%s\": id %d is taken by \"%s\"", event->name, event->id,
                          project->events[event->id]->name);
        project->events[event->id] = event;
    }
    for (int32_t i = 0; i < group->groupCount; ++i)
    {
        if (!eventIndexEvents(r, group->groups[i], project))
            return false;
    }
    return true;
}

// --- event data and instances -------------------------------------------------------------
void eventStopLayers(Event::State* event)
{
    // Ends the event's sounds silently. It raises no event callback, and it leaves acquired alone:
    // stop() clears that itself, while start() calls this on an event that stays held.
    for (int32_t i = 0; i < k_eventMaxLayers; ++i)
    {
        EventLayerState& layer = event->layers[i];
        if (layer.channel != nullptr)
        {
            // Without its callback the channel's slot is free at once.
            layer.channel->setCallback(nullptr);
            // eventChannelCallback takes null user data as belonging to no event and ignores the
            // call.
            layer.channel->setUserData(nullptr);
            layer.channel->stop();
        }
        // Also drops notes not yet delivered, so a stopped event gets no late LayerStart,
        // SyncPoint or LayerEnd.
        layer = EventLayerState();
    }
    event->playing = false;
}

// Copes with an instance that is only partly built, provided that the pointers not yet created are
// null. The channels are stopped before the unit and the group they play through are released.
void eventFreeInstance(Event::State* event)
{
    if (event == nullptr)
        return;
    eventStopLayers(event);
    if (event->dsp != nullptr)
        event->dsp->release();
    if (event->group != nullptr)
        event->group->release();
    Block_Delete(event);
}

// Builds an instance with the definition's starting values. A null return covers lack of memory as
// well as a group or DSP that could not be created; whatever was made by then is freed again.
Event::State* eventNewInstance(EventProject::State* project, EventDef* def, bool infoOnly)
{
    Event::State* event = Block_New<Event::State>();
    if (event == nullptr)
        return nullptr;
    // Callers hold the address of this embedded handle, so the state must stay where it was
    // allocated.
    event->handle.m_state = event;
    event->def = def;
    event->project = project;
    event->infoOnly = infoOnly;
    event->volume = 1.0f;
    event->priority = def->priority;
    // Runs over the full array, not just the event's own parameters, so that every embedded handle
    // has its state.
    for (int32_t i = 0; i < MaxEventParameters; ++i)
    {
        EventParameter::State& parameter = event->parameters[i];
        parameter.handle.m_state = &parameter;
        parameter.owner = event;
        parameter.index = i;
        // Parameters start at their minimum, not at zero.
        parameter.value = def->parameters[i].minimum;
        parameter.velocity = def->parameters[i].velocity;
    }
    // An information instance is complete here: it never plays, so it needs nothing from the
    // mixer.
    if (infoOnly)
        return event;
    System* system = project->owner->m_system;
    if (system->createChannelGroup(def->name, &event->group) != Result::Ok)
    {
        // Set back to null so that eventFreeInstance does not release a group that was not made;
        // the DSP below is treated alike.
        event->group = nullptr;
        eventFreeInstance(event);
        return nullptr;
    }
    if (def->hasDSP)
    {
        if (system->createDSPByType(def->dspType, &event->dsp) != Result::Ok)
        {
            event->dsp = nullptr;
            eventFreeInstance(event);
            return nullptr;
        }
        for (int32_t i = 0; i < SfxReverb_ParameterCount; ++i)
        {
            if (def->dspGiven & (1u << i))
                event->dsp->setParameter(i, def->dspParameters[i]);
        }
        // The unit hangs on the group, so the event's layers share one instead of having one each.
        event->group->addDSP(event->dsp);
    }
    return event;
}

// Gives back one layer's use. With the last one the sound is released and its pointer cleared, so
// the next load opens the file anew.
void eventReleaseBank(EventProject::State* project, int32_t index)
{
    EventBank& bank = project->banks[index];
    if (bank.users > 0 && --bank.users == 0 && bank.sound != nullptr)
    {
        bank.sound->release();
        bank.sound = nullptr;
    }
}

// The instances go first because their channels may still be playing sub-sounds of the banks
// released after them. Event handles obtained from this event are invalid afterwards; the
// information instance is kept.
void eventUnloadEvent(EventProject::State* project, EventDef* def)
{
    if (!def->loaded)
        return;
    for (int32_t i = 0; i < def->instanceCount; ++i)
        eventFreeInstance(def->instances[i]);
    Block_Free(def->instances);
    def->instances = nullptr;
    def->instanceCount = 0;
    for (int32_t i = 0; i < def->layerCount; ++i)
        eventReleaseBank(project, def->layers[i].bank);
    def->loaded = false;
}

// Takes the banks, checks the sub-sounds, then builds the pool. The three stages share one result,
// and a failure in any of them is undone at a single place. Loading an event twice does nothing
// the second time.
Result eventLoadEvent(EventProject::State* project, EventDef* def)
{
    if (def->loaded)
        return Result::Ok;
    System* system = project->owner->m_system;
    int32_t banksTaken = 0;
    Result result = Result::Ok;
    // banksTaken counts the uses really added. The break on failure skips both increments, so if
    // the second of three banks cannot be opened it stays 1 and just one use is given back.
    for (; banksTaken < def->layerCount && result == Result::Ok; ++banksTaken)
    {
        EventBank& bank = project->banks[def->layers[banksTaken].bank];
        if (bank.users == 0)
        {
            result = system->createSound(bank.file, Mode_2D | Mode_Software, nullptr, &bank.sound);
            if (result != Result::Ok)
            {
                // The precisions keep the message within the buffer; a file name may have up to
                // 127 characters, of which 63 are shown.
                std::snprintf(project->owner->m_events->lastError, sizeof(project->owner->m_events->lastError),
                              "event \"%.63s\": bank \"%.63s\" (file \"%.63s\") could not be read: %.40s", def->name, bank.name,
                              bank.file, ErrorString(result));
                bank.sound = nullptr;
                break;
            }
        }
        ++bank.users;
    }
    for (int32_t i = 0; result == Result::Ok && i < def->layerCount; ++i)
    {
        // Every layer names a sub-sound its bank has.
        int32_t count = 0;
        // Indices start at 0: a bank with 4 sub-sounds accepts 0 to 3.
        project->banks[def->layers[i].bank].sound->getNumSubSounds(&count);
        if (def->layers[i].subSound >= count)
        {
            std::snprintf(project->owner->m_events->lastError, sizeof(project->owner->m_events->lastError),
                          "event \"%.63s\": bank \"%.63s\" has no sub-sound %d", def->name,
                          project->banks[def->layers[i].bank].name, def->layers[i].subSound);
            result = Result::Format;
        }
    }
    if (result == Result::Ok)
    {
        // There is at least one playback, so null can only mean that memory ran out.
        def->instances = eventNewArray<Event::State*>(def->maxPlaybacks);
        if (def->instances == nullptr)
            result = Result::Memory;
        for (int32_t i = 0; result == Result::Ok && i < def->maxPlaybacks; ++i)
        {
            def->instances[i] = eventNewInstance(project, def, false);
            // instanceCount follows each success, so the clean-up below frees exactly the
            // instances that exist. A group or DSP that could not be created is reported as Memory
            // too.
            if (def->instances[i] == nullptr)
                result = Result::Memory;
            else
                def->instanceCount = i + 1;
        }
    }
    if (result != Result::Ok)
    {
        for (int32_t i = 0; i < def->instanceCount; ++i)
            eventFreeInstance(def->instances[i]);
        Block_Free(def->instances);
        def->instances = nullptr;
        def->instanceCount = 0;
        for (int32_t i = 0; i < banksTaken; ++i)
            eventReleaseBank(project, def->layers[i].bank);
        return result;
    }
    // Set last, when nothing can fail any more; eventTake hands out instances only from then on.
    def->loaded = true;
    return Result::Ok;
}

// Visits a group's own events before those of its subgroups. The action is passed on by reference,
// so a lambda that gathers a result sees the whole tree.
template <class F>
void eventForEachEvent(EventGroup::State* group, F&& action)
{
    for (int32_t i = 0; i < group->eventCount; ++i)
        action(group->events[i]);
    for (int32_t i = 0; i < group->groupCount; ++i)
        eventForEachEvent(group->groups[i], action);
}

// Interpolates between the neighbouring points and holds the end values outside them. With the
// points (0, 1) and (1, 2), x = 0.25 gives t = 0.25 and 1.25, while x = 3 gives 2.
float eventCurveValue(const EventCurveDef& curve, float x)
{
    if (x <= curve.x[0])
        return curve.y[0];
    for (int32_t i = 1; i < curve.pointCount; ++i)
    {
        if (x <= curve.x[i])
        {
            const float t = (x - curve.x[i - 1]) / (curve.x[i] - curve.x[i - 1]);
            return curve.y[i - 1] + t * (curve.y[i] - curve.y[i - 1]);
        }
    }
    return curve.y[curve.pointCount - 1];
}

// Volume and pitch of every layer from the event's volume and the parameters' curves; the
// DSP's parameters from theirs.
void eventApply(Event::State* event)
{
    // Works everything out afresh from the definition and the present values, so it can be called
    // any number of times without changes piling up. An event volume of 0.5, a definition's 0.8
    // and a volume curve at 0.5 give 0.2.
    const EventDef* def = event->def;
    float volume = def->volume * event->volume;
    float pitch = 1.0f;
    for (int32_t p = 0; p < def->parameterCount; ++p)
    {
        const EventParameterDef& parameter = def->parameters[p];
        for (int32_t c = 0; c < parameter.curveCount; ++c)
        {
            const EventCurveDef& curve = parameter.curves[c];
            const float y = eventCurveValue(curve, event->parameters[p].value);
            // Curves with the same target multiply, within one parameter and across several. A
            // value below 0 counts as 0.
            if (curve.target == EventCurveTarget::Volume)
                volume *= std::max(0.0f, y);
            else if (curve.target == EventCurveTarget::Pitch)
                pitch *= std::max(0.0f, y);
            else if (event->dsp != nullptr)
                event->dsp->setParameter(curve.dspParameter, y);
        }
    }
    for (int32_t i = 0; i < def->layerCount; ++i)
    {
        Channel* channel = event->layers[i].channel;
        if (channel == nullptr)
            continue;
        Sound* sound = nullptr;
        float frequency = 0.0f;
        // The frequency is taken from the sound's defaults and not from the channel, which already
        // carries the previous pitch. At 44100 Hz a pitch of 1.5 gives 66150 however often it is
        // applied.
        channel->getCurrentSound(&sound);
        if (sound != nullptr)
            sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        // The cap comes after the layer's own volume is multiplied in, so an event at 2 with a
        // layer at 0.25 still plays at 0.5.
        channel->setVolume(std::min(1.0f, volume * def->layers[i].volume));
        channel->setFrequency(frequency * pitch);
    }
}

// The layers of an event share one position and velocity. A 2-D event is left alone, because
// start() gives its channels a 2-D mode.
void eventApply3D(Event::State* event)
{
    if (!(event->def->mode & Mode_3D))
        return;
    for (EventLayerState& layer : event->layers)
    {
        if (layer.channel != nullptr)
            layer.channel->set3DAttributes(&event->position, &event->velocity);
    }
}

// Runs while the mixer updates. It finds the event through the channel's user data and the layer
// by comparing channels, and it only takes notes; the user's callback follows in
// eventUpdateInstance.
Result eventChannelCallback(Channel* channel, ChannelCallbackType type, void* data1, void*)
{
    void* user = nullptr;
    channel->getUserData(&user);
    Event::State* event = static_cast<Event::State*>(user);
    if (event == nullptr)
        return Result::Ok;
    for (EventLayerState& layer : event->layers)
    {
        if (layer.channel != channel)
            continue;
        if (type == ChannelCallbackType::End)
        {
            // The event must let go of the channel now, so that later volume, priority or position
            // changes do not reach it.
            layer.channel = nullptr;
            layer.ended = true;
        }
        else if (type == ChannelCallbackType::SyncPoint)
        {
            ++layer.syncPending;
            // For a sync point, data1 is an index stored in the pointer itself and must not be
            // dereferenced.
            layer.syncIndex = int32_t(reinterpret_cast<intptr_t>(data1));
        }
    }
    return Result::Ok;
}

void eventCall(Event::State* event, EventCallbackType type, void* data1, void* data2)
{
    if (event->callback != nullptr)
        event->callback(&event->handle, type, data1, data2, event->userData);
}

// Delivers what the layers did since the last update; a playing event whose layers have all
// ended is finished.
void eventUpdateInstance(Event::State* event, float seconds)
{
    // Called for each instance of the pool, playing or not. Parameters move first, then the
    // layers' notes are delivered, and Finished comes last.
    const EventDef* def = event->def;
    bool changed = false;
    for (int32_t p = 0; p < def->parameterCount; ++p)
    {
        EventParameter::State& parameter = event->parameters[p];
        // A paused event keeps its parameters still, and so does an update in which the mixer's
        // clock has not advanced.
        if (parameter.velocity != 0.0f && !event->paused && seconds > 0.0f)
        {
            // A velocity of 0.5 over 0.02 seconds adds 0.01. At either end of the range the value
            // stays put while the velocity remains set.
            parameter.value = std::clamp(parameter.value + parameter.velocity * seconds, def->parameters[p].minimum,
                                         def->parameters[p].maximum);
            changed = true;
        }
    }
    if (changed && event->playing)
        eventApply(event);
    bool anyActive = false;
    bool anyEnded = false;
    // Within a layer the order is LayerCreate, LayerStart, SyncPoint, LayerEnd, LayerRelease. It
    // holds even for a sound so short that it started and ended between two updates.
    for (int32_t i = 0; i < def->layerCount; ++i)
    {
        EventLayerState& layer = event->layers[i];
        void* index = reinterpret_cast<void*>(intptr_t(i));
        if (layer.announce)
        {
            // Cleared before the callback and not after it: a callback that restarts the event
            // sets the flag again, and that has to survive.
            layer.announce = false;
            eventCall(event, EventCallbackType::LayerCreate, reinterpret_cast<void*>(intptr_t(def->layers[i].subSound)),
                      index);
            eventCall(event, EventCallbackType::LayerStart, nullptr, index);
        }
        while (layer.syncPending > 0)
        {
            --layer.syncPending;
            // The name lives on the stack, so a callback that wants to keep it has to copy it.
            char name[64] = {};
            if (layer.sound != nullptr)
                layer.sound->getSyncPoint(layer.syncIndex, name, int32_t(sizeof(name)), nullptr, TimeUnit::Pcm);
            eventCall(event, EventCallbackType::SyncPoint, name, index);
        }
        if (layer.ended)
        {
            layer.ended = false;
            anyEnded = true;
            eventCall(event, EventCallbackType::LayerEnd, nullptr, index);
            eventCall(event, EventCallbackType::LayerRelease, nullptr, index);
        }
        anyActive = anyActive || layer.channel != nullptr;
    }
    // With two layers, the end of the first leaves the second active and nothing happens; when the
    // second ends, the event is finished. Requiring an end in this very update keeps Finished from
    // being raised on other occasions.
    if (event->playing && anyEnded && !anyActive)
    {
        // Still held by whoever took it, until it is stopped.
        event->playing = false;
        eventCall(event, EventCallbackType::Finished, nullptr, nullptr);
    }
}

// The group at an index or of a name among a list of groups.
Result eventGroupAt(EventGroup::State* const* groups, int32_t count, int32_t index, EventGroup** group)
{
    // Callers get null in *group for an index out of range, not the value it had before.
    if (group == nullptr)
        return Result::InvalidParam;
    *group = nullptr;
    if (index < 0 || index >= count)
        return Result::InvalidParam;
    *group = &groups[index]->handle;
    return Result::Ok;
}

// Looks only at the list given, not into subgroups. Siblings have different names, so the first
// match is the only one.
Result eventGroupNamed(EventGroup::State* const* groups, int32_t count, const char* name, EventGroup** group)
{
    if (group == nullptr || name == nullptr)
        return Result::InvalidParam;
    *group = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        if (std::strcmp(groups[i]->name, name) == 0)
        {
            *group = &groups[i]->handle;
            return Result::Ok;
        }
    }
    return Result::InvalidParam;
}

// The length is passed because getEvent searches with the first part of a path, which has no
// terminator. Comparing lengths first keeps a project "eng" from matching "engines/...".
EventProject::State* eventProjectByName(EventSystem::Events* events, const char* name, size_t length)
{
    for (EventProject::State* project : events->projects)
    {
        if (project != nullptr && std::strlen(project->name) == length && std::strncmp(project->name, name, length) == 0)
            return project;
    }
    return nullptr;
}

// The instance a get call hands out: a free one, or none (EventFailed).
Result eventTake(EventDef* def, uint32_t mode, Event** out)
{
    // The information instance is shared by everyone who asks and is never marked as taken. It
    // needs no loaded data.
    if (mode & EventMode_InfoOnly)
    {
        *out = &def->info->handle;
        return Result::Ok;
    }
    if (!def->loaded)
        return Result::NotLoaded;
    for (int32_t i = 0; i < def->instanceCount; ++i)
    {
        Event::State* event = def->instances[i];
        // Both tests count. An event that has finished is still held until stop(), and handing it
        // out would give two callers the same instance.
        if (!event->acquired && !event->playing)
        {
            event->acquired = true;
            // A fresh instance: the defaults again.
            event->volume = 1.0f;
            event->priority = def->priority;
            event->paused = false;
            event->mute = false;
            event->callback = nullptr;
            event->userData = nullptr;
            // The channel group outlives its holders, so what the last one set on it has to be
            // undone for the next.
            event->group->setPaused(false);
            event->group->setMute(false);
            event->group->setPitch(1.0f);
            for (int32_t p = 0; p < MaxEventParameters; ++p)
            {
                event->parameters[p].value = def->parameters[p].minimum;
                event->parameters[p].velocity = def->parameters[p].velocity;
            }
            *out = &event->handle;
            return Result::Ok;
        }
    }
    // All instances are taken. None is stopped to make room for the new request.
    return Result::EventFailed;
}
}  // namespace

// --- event system -----------------------------------------------------------------------------
Result EventSystem::load(const char* name, void*, EventProject** project)
{
    // Reads the project in a fixed order: its name and id, then banks and categories, then the
    // groups that refer to them, then the table by id and the information instances. The project
    // becomes visible to the other calls only at the very end, so a failure leaves the loaded ones
    // untouched. Event data is not loaded here; EventGroup::loadEventData does that.
    if (m_system == nullptr || m_system->m_state == nullptr)
        return Result::InvalidHandle;
    if (name == nullptr || project == nullptr)
        return Result::InvalidParam;
    *project = nullptr;
    if (m_events == nullptr)
    {
        // Kept even if this load fails, since getLastError reads the message from it.
        m_events = Block_New<Events>();
        if (m_events == nullptr)
            return Result::Memory;
    }
    Events* events = m_events;
    events->lastError[0] = '\0';
    int32_t slot = 0;
    // Looked for before the file is read, so a full table costs no reading.
    while (slot < k_eventMaxProjects && events->projects[slot] != nullptr)
        ++slot;
    if (slot == k_eventMaxProjects)
    {
        eventCopyName(events->lastError, sizeof(events->lastError), "too many projects");
        return Result::Memory;
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const Result read = System_ReadWholeFile(m_system->m_state, name, 0, &data, &size);
    if (read != Result::Ok)
    {
        // A missing file returns its own code and leaves the error text empty.
        if (read != Result::FileNotFound)
            eventCopyName(events->lastError, sizeof(events->lastError), "the file could not be read");
        return read;
    }

    utlXmlElement* document = utlXmlElement::CreateFromBuffer(reinterpret_cast<const char*>(data), size, name);
    Block_Free(data);
    EventReader reader{events->lastError, sizeof(events->lastError)};
    EventProject::State* state = Block_New<EventProject::State>();
    if (state == nullptr)
    {
        // No early return here: the document has still to be destroyed, and the failed flag skips
        // the steps in between.
        reader.memory = true;
        reader.Fail("out of memory");
    }
    const utlXmlElement* root = document != nullptr ? document->GetFirstChild() : nullptr;
    if (state != nullptr)
    {
        state->handle.m_state = state;
        state->owner = this;
        if (root == nullptr)
            reader.Fail("not an XML file");
        else if (document->GetChildCount() != 1 || std::strcmp(root->GetTagText(), "project") != 0)
            reader.Fail("the root element is not <project>");
    }
    if (!reader.failed)
    {
        static const char* const allowed[] = {"name", "id", nullptr};
        if (eventOnlyAttributes(reader, root, allowed) && eventName(reader, root, state->name, sizeof(state->name)) &&
            eventInt(reader, root, "id", &state->id, true))
        {
            // Refused because getProject and getEvent find projects by name and would only ever
            // see one of the two.
            if (eventProjectByName(events, state->name, std::strlen(state->name)) != nullptr)
                reader.Fail("a project \"%s\" is loaded already", state->name);
        }
    }
    if (!reader.failed)
    {
        const int32_t banks = int32_t(root->CountChildrenNamed("bank"));
        // One more than the file lists, for the built-in master. The array is therefore never
        // empty, and null means out of memory without a look at the count.
        const int32_t categories = int32_t(root->CountChildrenNamed("category")) + 1;
        const int32_t groups = int32_t(root->CountChildrenNamed("group"));
        state->banks = eventNewArray<EventBank>(banks);
        state->categories = eventNewArray<EventCategory::State>(categories);
        state->groups = eventNewArray<EventGroup::State*>(groups);
        if ((banks > 0 && state->banks == nullptr) || state->categories == nullptr ||
            (groups > 0 && state->groups == nullptr))
        {
            reader.memory = true;
            reader.Fail("out of memory");
        }
        else
        {
            // Category 0 is the master.
            state->categoryCount = 1;
            eventCopyName(state->categories[0].name, sizeof(state->categories[0].name), "master");
            state->categories[0].handle.m_state = &state->categories[0];
        }
        // Banks and categories first: events name them.
        for (uint32_t i = 0; !reader.failed && i < root->GetChildCount(); ++i)
        {
            const utlXmlElement* child = root->GetChild(i);
            const char* tag = child->GetTagText();
            if (std::strcmp(tag, "bank") == 0)
            {
                static const char* const bankKeys[] = {"name", "file", nullptr};
                // The entry is filled in place but not yet counted, so the search for a duplicate
                // name below cannot find the entry itself.
                EventBank& bank = state->banks[state->bankCount];
                const char* file = child->GetAttribute("file");
                if (eventOnlyAttributes(reader, child, bankKeys) && eventName(reader, child, bank.name, sizeof(bank.name)))
                {
                    // A path of 128 characters or more is refused here, as cutting it would name a
                    // different file.
                    if (file == nullptr || file[0] == '\0' || std::strlen(file) >= sizeof(bank.file))
                        reader.Fail("bank \"%s\" without a file", bank.name);
                    else if (eventFindBank(state, bank.name) >= 0)
                        reader.Fail("two banks \"%s\"", bank.name);
                    else
                        eventCopyName(bank.file, sizeof(bank.file), file);
                }
                ++state->bankCount;
            }
            else if (std::strcmp(tag, "category") == 0)
            {
                static const char* const categoryKeys[] = {"name", nullptr};
                EventCategory::State& category = state->categories[state->categoryCount];
                if (eventOnlyAttributes(reader, child, categoryKeys) &&
                    eventName(reader, child, category.name, sizeof(category.name)))
                {
                    if (eventFindCategory(state, category.name) >= 0)
                        reader.Fail("two categories \"%s\"", category.name);
                }
                category.handle.m_state = &category;
                category.index = state->categoryCount++;
            }
            else if (std::strcmp(tag, "group") != 0)
            {
                // Groups are passed over in this round and read in the next, so a bank may stand
                // after the group that uses it in the file.
                reader.Fail("unknown element <%s> in the project", tag);
            }
        }
        for (uint32_t i = 0; !reader.failed && i < root->GetChildCount(); ++i)
        {
            const utlXmlElement* child = root->GetChild(i);
            if (std::strcmp(child->GetTagText(), "group") != 0)
                continue;
            EventGroup::State* group = Block_New<EventGroup::State>();
            if (group == nullptr)
            {
                reader.memory = true;
                reader.Fail("out of memory");
                break;
            }
            // As with subgroups, linked before it is read so that a failure cannot lose it.
            state->groups[state->groupCount++] = group;
            if (eventReadGroup(reader, child, state, nullptr, group, 1))
            {
                for (int32_t k = 0; k + 1 < state->groupCount; ++k)
                {
                    if (std::strcmp(state->groups[k]->name, group->name) == 0)
                        reader.Fail("two groups \"%s\" in the project", group->name);
                }
            }
        }
    }
    if (!reader.failed)
    {
        // The count has to be complete before the ids are checked, as it sets their upper bound.
        for (int32_t i = 0; i < state->groupCount; ++i)
            state->eventCount += eventCountEvents(state->groups[i]);
        state->events = eventNewArray<EventDef*>(state->eventCount);
        if (state->eventCount > 0 && state->events == nullptr)
        {
            reader.memory = true;
            reader.Fail("out of memory");
        }
        for (int32_t i = 0; !reader.failed && i < state->groupCount; ++i)
            eventIndexEvents(reader, state->groups[i], state);
        for (int32_t i = 0; !reader.failed && i < state->eventCount; ++i)
        {
            EventDef* def = state->events[i];
            // eventIndexEvents has filled every slot by now, so def cannot be null.
            def->info = eventNewInstance(state, def, true);
            if (def->info == nullptr)
            {
                reader.memory = true;
                reader.Fail("out of memory");
            }
        }
    }
    // Destroyed on success and on failure alike. The project holds copies of its names and keeps
    // no pointer into the document.
    if (document != nullptr)
    {
        document->Destroy();
        delete document;
    }
    if (reader.failed)
    {
        if (state != nullptr)
        {
            // The project is in no slot yet. release() goes by the counts reached so far and
            // accepts a missing events table, so it can free a project that stopped at any step.
            // It deletes the state, which must not be touched afterwards.
            state->owner = this;
            state->handle.release();
        }
        return reader.memory ? Result::Memory : Result::FileBad;
    }
    // The first project gets 1; a failed load uses up no number.
    state->serial = ++events->serial;
    events->projects[slot] = state;
    *project = &state->handle;
    return Result::Ok;
}

// Empty before the first load. The text lies in a buffer that the next load clears and that a
// failing loadEventData overwrites, so a caller who needs it longer copies it.
const char* EventSystem::getLastError() const
{
    return m_events != nullptr ? m_events->lastError : "";
}

Result EventSystem::getProject(const char* name, EventProject** project)
{
    if (name == nullptr || project == nullptr)
        return Result::InvalidParam;
    *project = nullptr;
    if (m_events == nullptr)
        return Result::EventNotFound;
    EventProject::State* found = eventProjectByName(m_events, name, std::strlen(name));
    if (found == nullptr)
        return Result::EventNotFound;
    *project = &found->handle;
    return Result::Ok;
}

// Resolves a path of the form project/group/.../event and passes the event to eventTake, which
// applies the mode.
Result EventSystem::getEvent(const char* path, uint32_t mode, Event** event)
{
    if (path == nullptr || event == nullptr)
        return Result::InvalidParam;
    *event = nullptr;
    const char* slash = std::strchr(path, '/');
    if (m_events == nullptr || slash == nullptr)
        return Result::InvalidParam;
    // The project's name ends at the first slash, and the length stands in for a terminator.
    EventProject::State* project = eventProjectByName(m_events, path, size_t(slash - path));
    if (project == nullptr)
        return Result::InvalidParam;
    // Walk the groups; the last name is the event's.
    EventGroup::State** groups = project->groups;
    int32_t groupCount = project->groupCount;
    EventGroup::State* group = nullptr;
    const char* name = slash + 1;
    // Each round uses up one group name, as long as another slash follows. For
    // "P/weapons/heavy/gun" it steps into weapons, then heavy, and leaves name at "gun".
    for (const char* next = std::strchr(name, '/'); next != nullptr; next = std::strchr(name, '/'))
    {
        EventGroup::State* found = nullptr;
        for (int32_t i = 0; i < groupCount && found == nullptr; ++i)
        {
            if (std::strlen(groups[i]->name) == size_t(next - name) &&
                std::strncmp(groups[i]->name, name, size_t(next - name)) == 0)
                found = groups[i];
        }
        if (found == nullptr)
            return Result::InvalidParam;
        group = found;
        groups = group->groups;
        groupCount = group->groupCount;
        name = next + 1;
    }
    // A path such as "P/gun" ends up here: events exist only inside groups.
    if (group == nullptr)
        return Result::InvalidParam;
    for (int32_t i = 0; i < group->eventCount; ++i)
    {
        if (std::strcmp(group->events[i]->name, name) == 0)
            return eventTake(group->events[i], mode, event);
    }
    return Result::InvalidParam;
}

// Advances the event instances after the mixer's update has delivered the channels' callbacks.
Result EventSystem::update()
{
    // This replaces the mixer's own update for the caller, as it calls that one itself.
    if (m_system == nullptr)
        return Result::InvalidHandle;
    // Has to run first: it is where eventChannelCallback takes its notes, which the loop below
    // then delivers in the same call.
    const Result result = m_system->update();
    if (m_events == nullptr || m_system->m_state == nullptr)
        return result;
    System::State* s = m_system->m_state;
    const uint64_t clock = s->clock;
    // The clock counts frames: 960 of them at a rate of 48000 are 0.02 seconds. A clock that
    // stands still or has gone back gives 0, and parameters do not move.
    const float seconds = clock > m_events->lastClock && s->rate > 0 ? float(clock - m_events->lastClock) / float(s->rate) : 0.0f;
    m_events->lastClock = clock;
    for (EventProject::State* project : m_events->projects)
    {
        if (project == nullptr)
            continue;
        for (int32_t e = 0; e < project->eventCount; ++e)
        {
            EventDef* def = project->events[e];
            // Information instances are not part of the pool and so are never updated.
            for (int32_t i = 0; i < def->instanceCount; ++i)
                eventUpdateInstance(def->instances[i], seconds);
        }
    }
    return result;
}

// Projects go before the mixer, because their channels, groups, units and sounds were created by
// it. The object deletes itself, so the caller's pointer is invalid afterwards.
Result EventSystem::release()
{
    if (m_events != nullptr)
    {
        for (EventProject::State*& project : m_events->projects)
        {
            // The call empties the slot itself through the owner's table, which is why m_events is
            // deleted only after the loop.
            if (project != nullptr)
                project->handle.release();
        }
        Block_Delete(m_events);
        m_events = nullptr;
    }
    if (m_system != nullptr)
        m_system->release();
    m_system = nullptr;
    Block_Delete(this);
    return Result::Ok;
}

// --- projects -------------------------------------------------------------------------------
Result EventProject::release()
{
    // Order matters here: instances before the definitions that describe them, definitions with
    // the groups, and the project's arrays last. All handles obtained from the project become
    // invalid.
    State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    // A load that failed early has no table yet, and one that failed on a bad id has gaps in it,
    // hence the two null checks.
    for (int32_t i = 0; s->events != nullptr && i < s->eventCount; ++i)
    {
        if (s->events[i] != nullptr)
        {
            eventUnloadEvent(s, s->events[i]);
            eventFreeInstance(s->events[i]->info);
            s->events[i]->info = nullptr;
        }
    }
    for (int32_t i = 0; i < s->groupCount; ++i)
        eventFreeGroup(s->groups[i]);
    for (int32_t i = 0; i < s->bankCount; ++i)
    {
        if (s->banks[i].sound != nullptr)
            s->banks[i].sound->release();
    }
    Block_Free(s->groups);
    Block_Free(s->events);
    eventDeleteArray(s->banks, s->bankCount);
    Block_Free(s->categories);
    if (s->owner != nullptr && s->owner->m_events != nullptr)
    {
        // Frees the slot, after which a project of the same name can be loaded again.
        for (State*& slot : s->owner->m_events->projects)
        {
            if (slot == s)
                slot = nullptr;
        }
    }
    // This handle is embedded in the state, so deleting the state ends the object the method runs
    // on. No member may be used after it.
    m_state = nullptr;
    Block_Delete(s);
    return Result::Ok;
}

// The text belongs to the project and is valid until it is released.
Result EventProject::getName(const char** name)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (name == nullptr)
        return Result::InvalidParam;
    *name = m_state->name;
    return Result::Ok;
}

Result EventProject::getId(int32_t* id)
{
    return Field_Get(m_state, &State::id, id);
}

Result EventProject::getNumEvents(int32_t* count)
{
    return Field_Get(m_state, &State::eventCount, count);
}

Result EventProject::getNumGroups(int32_t* count)
{
    return Field_Get(m_state, &State::groupCount, count);
}

// Indices follow the order of the groups in the file and cover the top level only.
Result EventProject::getGroupByIndex(int32_t index, bool, EventGroup** group)
{
    return m_state != nullptr ? eventGroupAt(m_state->groups, m_state->groupCount, index, group) : Result::InvalidHandle;
}

Result EventProject::getGroup(const char* name, bool, EventGroup** group)
{
    return m_state != nullptr ? eventGroupNamed(m_state->groups, m_state->groupCount, name, group)
                              : Result::InvalidHandle;
}

// The id is used directly as an index, which works because loading made sure that the ids run from
// 0 without gaps.
Result EventProject::getEventByProjectID(int32_t id, uint32_t mode, Event** event)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (event == nullptr)
        return Result::InvalidParam;
    *event = nullptr;
    if (id < 0 || id >= m_state->eventCount)
        return Result::InvalidParam;
    return eventTake(m_state->events[id], mode, event);
}

// --- groups ---------------------------------------------------------------------------------
Result EventGroup::getName(const char** name)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (name == nullptr)
        return Result::InvalidParam;
    *name = m_state->name;
    return Result::Ok;
}

// A top-level group answers Ok with a null group.
Result EventGroup::getParentGroup(EventGroup** group)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    *group = m_state->parent != nullptr ? &m_state->parent->handle : nullptr;
    return Result::Ok;
}

Result EventGroup::getNumGroups(int32_t* count)
{
    return Field_Get(m_state, &State::groupCount, count);
}

Result EventGroup::getGroupByIndex(int32_t index, bool, EventGroup** group)
{
    return m_state != nullptr ? eventGroupAt(m_state->groups, m_state->groupCount, index, group) : Result::InvalidHandle;
}

Result EventGroup::getGroup(const char* name, bool, EventGroup** group)
{
    return m_state != nullptr ? eventGroupNamed(m_state->groups, m_state->groupCount, name, group)
                              : Result::InvalidHandle;
}

Result EventGroup::getNumEvents(int32_t* count)
{
    return Field_Get(m_state, &State::eventCount, count);
}

// The index is the event's place within this group, not its project-wide id.
Result EventGroup::getEventByIndex(int32_t index, uint32_t mode, Event** event)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (event == nullptr)
        return Result::InvalidParam;
    *event = nullptr;
    if (index < 0 || index >= m_state->eventCount)
        return Result::InvalidParam;
    return eventTake(m_state->events[index], mode, event);
}

// Loads the group's events including those of its subgroups, or changes nothing: after a failure
// the same events are loaded as before the call.
Result EventGroup::loadEventData(int32_t, uint32_t)
{
    State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    // Events loaded by this call are let go again when one fails.
    Result result = Result::Ok;
    eventForEachEvent(s, [&](EventDef* def) {
        // Cleared for each event, also once something has failed. A mark left from an earlier call
        // would otherwise get an event unloaded that this call did not load.
        def->loadedNow = false;
        if (result != Result::Ok || def->loaded)
            return;
        result = eventLoadEvent(s->project, def);
        def->loadedNow = result == Result::Ok;
    });
    if (result != Result::Ok)
    {
        // If the first event was loaded before, the second is loaded now and the third fails, only
        // the second is unloaded again.
        eventForEachEvent(s, [&](EventDef* def) {
            if (def->loadedNow)
                eventUnloadEvent(s->project, def);
        });
    }
    return result;
}

// Frees the subgroups' events too and stops any that still play, without callbacks. Handles to
// their instances are invalid from then on; information handles stay usable.
Result EventGroup::freeEventData(Event*, bool)
{
    State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    eventForEachEvent(s, [&](EventDef* def) { eventUnloadEvent(s->project, def); });
    return Result::Ok;
}

// --- events ---------------------------------------------------------------------------------
namespace
{
// Sorts out information instances, which have no channel group that the callers could act on.
Event::State* eventPlayable(Event* event)
{
    Event::State* s = event->m_state;
    return s != nullptr && !s->infoOnly ? s : nullptr;
}
}  // namespace

Result Event::start()
{
    // Starts the event from the beginning, whether or not it is already playing. A layer that
    // cannot be played is skipped while the rest go on, and the result is that of the last
    // failure.
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (s->infoOnly)
        return Result::InvalidParam;
    // Ends the previous run's channels before their places in the layer array are reused.
    eventStopLayers(s);
    System* system = s->project->owner->m_system;
    const EventDef* def = s->def;
    Result result = Result::Ok;
    for (int32_t i = 0; i < def->layerCount; ++i)
    {
        const EventLayerDef& layerDef = def->layers[i];
        Sound* bank = s->project->banks[layerDef.bank].sound;
        Sound* sound = nullptr;
        if (bank == nullptr || bank->getSubSound(layerDef.subSound, &sound) != Result::Ok || sound == nullptr)
        {
            result = Result::InvalidParam;
            continue;
        }
        Channel* channel = nullptr;
        // Started paused, so that nothing is heard before the mode, group, volume and position are
        // set.
        const Result played = system->playSound(ChannelFree, sound, true, &channel);
        if (played != Result::Ok)
        {
            result = played;
            continue;
        }
        // The mask lets only the logarithmic and linear bits through to the channel, and a 2-D
        // event gets no rolloff at all.
        uint32_t mode = Mode_Software | (layerDef.loop ? Mode_LoopNormal : Mode_LoopOff);
        mode |= (def->mode & Mode_3D) ? (Mode_3D | (def->rolloff & (Mode_3DLogRolloff | Mode_3DLinearRolloff)))
                                      : Mode_2D;
        channel->setMode(mode);
        channel->setLoopCount(layerDef.loop ? -1 : 0);
        channel->setChannelGroup(s->group);
        channel->setPriority(s->priority);
        if (def->mode & Mode_3D)
            channel->set3DMinMaxDistance(def->minDistance, def->maxDistance);
        // Set before the callback is, since the callback finds its event through it.
        channel->setUserData(s);
        channel->setCallback(eventChannelCallback);
        s->layers[i].channel = channel;
        s->layers[i].sound = sound;
        // LayerCreate and LayerStart follow from the next update; start() itself calls nobody
        // back.
        s->layers[i].announce = true;
    }
    // Both work on the channels stored in the loop above and have to come before these are let go.
    eventApply(s);
    eventApply3D(s);
    // A loop of its own, so that the layers set off together once the last of them is ready.
    for (EventLayerState& layer : s->layers)
    {
        if (layer.channel != nullptr)
            layer.channel->setPaused(false);
    }
    s->playing = true;
    // An event that was stopped and is started again through the same handle is held once more;
    // otherwise eventTake could hand it out after it has finished.
    s->acquired = true;
    s->startOrder = ++s->project->owner->m_events->startCounter;
    return result;
}

// Stops at once and without callbacks, then makes the instance available to the next eventTake.
// The caller should regard its handle as given back.
Result Event::stop(bool)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return m_state == nullptr ? Result::InvalidHandle : Result::InvalidParam;
    eventStopLayers(s);
    s->acquired = false;
    return Result::Ok;
}

Result Event::setVolume(float volume)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // Written as a negation so that NaN is refused too. Values above 1 are accepted, because the
    // cap applies to each layer in eventApply.
    if (!(volume >= 0.0f))
        return Result::InvalidParam;
    s->volume = volume;
    eventApply(s);
    return Result::Ok;
}

Result Event::getVolume(float* volume)
{
    return Field_Get(m_state, &State::volume, volume);
}

// Goes through the channel group, so it lasts over a restart: the new channels join the same
// group.
Result Event::setMute(bool mute)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    s->mute = mute;
    return s->group->setMute(mute);
}

Result Event::setPaused(bool paused)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // The flag is kept beside the group's state because eventUpdateInstance reads it to hold the
    // parameters still.
    s->paused = paused;
    return s->group->setPaused(paused);
}

Result Event::getPaused(bool* paused)
{
    return Field_Get(m_state, &State::paused, paused);
}

// A null argument leaves that part as it was. The values are stored even if nothing plays, and
// start() applies them to the new channels.
Result Event::set3DAttributes(const Vector* position, const Vector* velocity, const Vector*)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (position != nullptr)
        s->position = *position;
    if (velocity != nullptr)
        s->velocity = *velocity;
    eventApply3D(s);
    return Result::Ok;
}

// Priority is the only property that can be changed. The value is read as an int32_t and reaches
// the playing channels as well as later starts.
Result Event::setPropertyByIndex(int32_t index, const void* value, bool)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (value == nullptr || index != EventProperty_Priority)
        return Result::InvalidParam;
    s->priority = *static_cast<const int32_t*>(value);
    for (EventLayerState& layer : s->layers)
    {
        if (layer.channel != nullptr)
            layer.channel->setPriority(s->priority);
    }
    return Result::Ok;
}

// The caller's variable has to fit the property: the two distances are written as float, the
// others as int32_t. thisInstance makes a difference for the priority alone, the one property an
// instance has a copy of.
Result Event::getPropertyByIndex(int32_t index, void* value, bool thisInstance)
{
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (value == nullptr)
        return Result::InvalidParam;
    const EventDef* def = s->def;
    int32_t* asInt = static_cast<int32_t*>(value);
    switch (index)
    {
    case EventProperty_Priority: *asInt = thisInstance ? s->priority : def->priority; return Result::Ok;
    case EventProperty_MaxPlaybacks: *asInt = def->maxPlaybacks; return Result::Ok;
    case EventProperty_MaxPlaybacksBehavior: *asInt = def->behaviour; return Result::Ok;
    case EventProperty_Mode: *asInt = int32_t(def->mode); return Result::Ok;
    case EventProperty_Rolloff: *asInt = int32_t(def->rolloff); return Result::Ok;
    case EventProperty_MinDistance: *static_cast<float*>(value) = def->minDistance; return Result::Ok;
    case EventProperty_MaxDistance: *static_cast<float*>(value) = def->maxDistance; return Result::Ok;
    case EventProperty_OneShot: *asInt = def->oneShot; return Result::Ok;
    default: return Result::InvalidParam;
    }
}

// The handle belongs to this instance, so a change made through it leaves the event's other
// playbacks alone.
Result Event::getParameter(const char* name, EventParameter** parameter)
{
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (name == nullptr || parameter == nullptr)
        return Result::InvalidParam;
    *parameter = nullptr;
    for (int32_t i = 0; i < s->def->parameterCount; ++i)
    {
        if (std::strcmp(s->def->parameters[i].name, name) == 0)
        {
            *parameter = &s->parameters[i].handle;
            return Result::Ok;
        }
    }
    return Result::InvalidParam;
}

Result Event::getParameterByIndex(int32_t index, EventParameter** parameter)
{
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (parameter == nullptr)
        return Result::InvalidParam;
    *parameter = nullptr;
    if (index < 0 || index >= s->def->parameterCount)
        return Result::InvalidParam;
    *parameter = &s->parameters[index].handle;
    return Result::Ok;
}

Result Event::getNumParameters(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    *count = m_state->def->parameterCount;
    return Result::Ok;
}

// Any of the three outputs may be null. The index is the place within the group, the same as in
// getEventByIndex.
Result Event::getInfo(int32_t* index, const char** name, EventInfo* info)
{
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    const EventDef* def = s->def;
    if (index != nullptr)
    {
        *index = 0;
        for (int32_t i = 0; i < def->group->eventCount; ++i)
        {
            if (def->group->events[i] == def)
                *index = i;
        }
    }
    if (name != nullptr)
        *name = def->name;
    if (info != nullptr)
    {
        info->projectId = s->project->id;
        info->eventId = def->id;
        // The project's serial sits above the lowest eight bits: serial 2 and id 5 give 517.
        info->systemId = (s->project->serial << 8) | uint32_t(def->id);
        info->instancesActive = 0;
        // Counts the playing instances; those merely held are not included.
        for (int32_t i = 0; i < def->instanceCount; ++i)
            info->instancesActive += def->instances[i]->playing ? 1 : 0;
    }
    return Result::Ok;
}

// For an information instance Ready tells whether the data is loaded. A playable instance exists
// only while it is, so it always reports Ready.
Result Event::getState(uint32_t* state)
{
    Event::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (state == nullptr)
        return Result::InvalidParam;
    *state = 0;
    if (s->infoOnly)
    {
        *state = EventState_InfoOnly | (s->def->loaded ? EventState_Ready : 0u);
        return Result::Ok;
    }
    *state = EventState_Ready;
    if (s->playing)
        *state |= EventState_Playing;
    // Kept apart from Playing, which eventUpdateInstance clears only after the last channel has
    // gone.
    for (const EventLayerState& layer : s->layers)
    {
        if (layer.channel != nullptr)
            *state |= EventState_ChannelsActive;
    }
    return Result::Ok;
}

// The group stays the event's property. Pause, mute and pitch set on it are undone when the
// instance is taken the next time.
Result Event::getChannelGroup(ChannelGroup** group)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    *group = s->group;
    return Result::Ok;
}

Result Event::getParentGroup(EventGroup** group)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    *group = &m_state->def->group->handle;
    return Result::Ok;
}

// The index was resolved while reading and is 0, the master, for an event that names no category.
Result Event::getCategory(EventCategory** category)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (category == nullptr)
        return Result::InvalidParam;
    *category = &m_state->project->categories[m_state->def->category].handle;
    return Result::Ok;
}

// Null switches the callbacks off. The setting survives stop() and start() but is cleared when
// eventTake hands the instance out again.
Result Event::setCallback(EventCallback callback, void* userData)
{
    Event::State* s = eventPlayable(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    s->callback = callback;
    s->userData = userData;
    return Result::Ok;
}

// --- parameters and categories ----------------------------------------------------------------
Result EventParameter::setValue(float value)
{
    State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    // The value is limited to the parameter's range, so 1.5 on a range of 0 to 1 is stored as 1.
    // It is heard at once, without waiting for the next update; an information instance has no
    // channels and only stores it.
    const EventParameterDef& def = s->owner->def->parameters[s->index];
    s->value = std::clamp(value, def.minimum, def.maximum);
    if (!s->owner->infoOnly)
        eventApply(s->owner);
    return Result::Ok;
}

Result EventParameter::getValue(float* value)
{
    return Field_Get(m_state, &State::value, value);
}

Result EventParameter::setVelocity(float velocity)
{
    // Takes effect from the next update. The value then moves by this amount per second until the
    // end of the range, and 0 stops it.
    return Field_Set(m_state, &State::velocity, velocity, std::isfinite(velocity));
}

Result EventParameter::getVelocity(float* velocity)
{
    return Field_Get(m_state, &State::velocity, velocity);
}

// Either output may be null if only one end is wanted. The range comes from the definition and is
// the same for all instances.
Result EventParameter::getRange(float* minimum, float* maximum)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    const EventParameterDef& def = m_state->owner->def->parameters[m_state->index];
    if (minimum != nullptr)
        *minimum = def.minimum;
    if (maximum != nullptr)
        *maximum = def.maximum;
    return Result::Ok;
}

Result EventParameter::getInfo(int32_t* index, const char** name)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (index != nullptr)
        *index = m_state->index;
    if (name != nullptr)
        *name = m_state->owner->def->parameters[m_state->index].name;
    return Result::Ok;
}

Result EventParameter::keyOff()
{
    // Layers have no sustain points: nothing waits for a key-off.
    return m_state != nullptr ? Result::Ok : Result::InvalidHandle;
}

// The index is 0 for the master; the project's own categories follow from 1 in the order of the
// file.
Result EventCategory::getInfo(int32_t* index, const char** name)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (index != nullptr)
        *index = m_state->index;
    if (name != nullptr)
        *name = m_state->name;
    return Result::Ok;
}
}  // namespace SNV::Mixer
