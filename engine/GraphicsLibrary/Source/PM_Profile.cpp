/*
 * Measures the renderer frame by frame and traces its framebuffer work, next to a counted runtime
 * record, texts for result codes and an HSV conversion. A frame begin clears the current record of
 * a ring, the counting calls fill it, and a present stamps it and moves on to the next. One shared
 * draw list and one target list describe the frame begun last; they can be copied, written as text
 * and parsed back. The flush trace keeps its own state and closes its frame when a present is
 * recorded. All state is static and unlocked, so calls must not overlap between threads.
 */
#include "PM_Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "PM_GL.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
// Exists only between the first startup and the matching last shutdown; a null s_record means not
// started.
struct pmDirect3DRecord
{
    void* runtime;
    void* window;
    int32_t startups;
};

// The runtime is the GL loader of the render control's back ends; its "interface" is this
// marker, so that callers can tell a started runtime from none.
int s_runtimeMarker = 0;
pmDirect3DRecord* s_record = nullptr;
// Kept outside the record so that it also governs startups still to come.
bool s_failInterface = false;

// A ring: s_frameIndex names the record being filled, and an old record is overwritten when the
// index comes round to it again.
pmProfileFrame s_frames[pmProfile_FrameCount];
int32_t s_frameIndex = 0;
// The refusals are counted over the whole run, not per frame, and decide whether a repeated error
// is logged.
int32_t s_beginRefusals = 0;
int32_t s_endRefusals = 0;

struct ResultText
{
    uint32_t code;
    const char* name;
    const char* description;
};

const ResultText k_results[] = {
    {0x80004005u, "E_FAIL", "An undetermined error occurred"},
    {0x80004004u, "E_ABORT", "The operation was aborted"},
    {0x8007000Eu, "E_OUTOFMEMORY", "Ran out of memory"},
    {0x80070057u, "E_INVALIDARG", "An invalid parameter was passed"},
    {0x88760868u, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time"},
    {0x88760869u, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time"},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR", "Internal driver error"},
    {0x8876086Cu, "D3DERR_INVALIDCALL", "Invalid call"},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory"},
    {0x80040903u, "PM_ERR_MEDIA_NOT_FOUND", "Media not found"},
    {0x80040905u, "PM_ERR_CREATING_DEVICE", "The device could not be created"},
    {0x80040906u, "PM_ERR_RESETTING_DEVICE", "The device could not be reset"},
    {0x80040907u, "PM_ERR_CREATING_DEVICE_OBJECTS", "The device objects could not be created"},
    {0x80040908u, "PM_ERR_RESETTING_DEVICE_OBJECTS", "The device objects could not be reset"},
};

// Failing codes have the top bit set and arrive as negative numbers, so the comparison is
// unsigned: -2147467259 matches 0x80004005. Null means the code is not in the table.
const ResultText* FindResult(int32_t result)
{
    for (const ResultText& text : k_results)
        if (text.code == uint32_t(result))
            return &text;
    return nullptr;
}

pmProfileFrame& Current()
{
    return s_frames[s_frameIndex];
}

// The frame's distinct draw and program keys: open addressing over fixed tables (0 is empty); a
// full table counts no more.
constexpr uint32_t k_drawKeyCount = 8192;
constexpr uint32_t k_programKeyCount = 512;
// A slot number in this table is also the index into s_drawListIndex, so the two must keep the
// same size.
uint64_t s_drawKeys[k_drawKeyCount];
uint64_t s_programKeys[k_programKeyCount];

// The key's slot; *added when it was not in the table yet and went in. -1 when the table is full.
int32_t InsertKey(uint64_t* table, uint32_t size, uint64_t key, bool* added)
{
    *added = false;
    // Zero marks an empty slot, so a zero key is stored as 1 and shares its slot with a real key
    // of 1.
    if (key == 0)
        key = 1;
    // With 8192 slots, key 8195 starts at slot 3 and tries 4, 5 and so on while other keys are in
    // the way, wrapping from 8191 to 0.
    for (uint32_t probe = 0, slot = uint32_t(key % size); probe < size; ++probe, slot = (slot + 1) % size)
    {
        if (table[slot] == key)
            return int32_t(slot);
        // Keys are never removed singly, so an empty slot on the probe path proves that the key is
        // absent.
        if (table[slot] == 0)
        {
            table[slot] = key;
            *added = true;
            return int32_t(slot);
        }
    }
    return -1;
}

// The frame's distinct draws in the order first seen, and each key slot's place in the list (read
// only for slots whose key went in this frame).
pmProfileDraw s_drawList[k_drawKeyCount];
// Places stay below 8192, so 16 bits hold them.
uint16_t s_drawListIndex[k_drawKeyCount];
int32_t s_drawListFrame = 0;  // the record of the frame begun last

// The frame's targets in the order first bound, and the one bound now (kept across frames).
pmProfileTarget s_profileTargets[pmProfile_MaxTargets];
uint32_t s_profileTargetCount = 0;
pmProfileTarget s_profileBoundTarget = {};
bool s_profileHasBoundTarget = false;
uint32_t s_profileBoundTargetIndex = 0;

// The bound target's place in the frame's list, added with the binds given when it is not there
// (the last place when the list is full).
uint32_t ProfileListBoundTarget(uint32_t binds)
{
    for (uint32_t i = 0; i < s_profileTargetCount; ++i)
        if (s_profileTargets[i].id == s_profileBoundTarget.id && s_profileTargets[i].backBuffer == s_profileBoundTarget.backBuffer)
        {
            // The same target can come back with another size, so the entry takes the latest
            // values.
            s_profileTargets[i].width = s_profileBoundTarget.width;
            s_profileTargets[i].height = s_profileBoundTarget.height;
            s_profileTargets[i].colour = s_profileBoundTarget.colour;
            s_profileTargets[i].binds += binds;
            return i;
        }
    // No bind is added here: draws to targets past the limit are booked under the last entry.
    if (s_profileTargetCount == pmProfile_MaxTargets)
        return s_profileTargetCount - 1;
    s_profileTargets[s_profileTargetCount] = s_profileBoundTarget;
    s_profileTargets[s_profileTargetCount].binds = binds;
    return s_profileTargetCount++;
}

// Coverage queries: the pool, and the frame's queries still to read with their draws' places.
bool s_profileCoverage = false;
// The pool is reused from its start each frame: entry i serves the i-th pending query.
std::vector<GLuint> s_profileQueries;
struct ProfilePendingQuery
{
    GLuint query;
    // Index into s_drawList, which stays valid because entries are only appended during a frame.
    uint32_t draw;
};
std::vector<ProfilePendingQuery> s_profilePending;
// GL allows one active samples query at a time, so a second must not begin while this is set.
bool s_profileQueryOpen = false;

// Closes a query left open, then asks for each result, which makes GL wait until the GPU has it.
// Both the frame's end and the present call this; the second call finds nothing pending unless
// more draws came in between. Without GL the pending queries are dropped unread.
void ProfileReadCoverage()
{
    if (s_profileQueryOpen)
    {
        pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
        s_profileQueryOpen = false;
    }
    if (s_profilePending.empty() || !pmGL_IsAvailable())
    {
        s_profilePending.clear();
        return;
    }
    for (const ProfilePendingQuery& pending : s_profilePending)
    {
        GLuint samples = 0;
        pmGL.GetQueryObjectuiv(pending.query, PM_GL_QUERY_RESULT, &samples);
        // A draw repeated in the frame has a query per repeat, so samples add up: 100 and 40 give
        // 140.
        s_drawList[pending.draw].pixels += samples;
    }
    s_profilePending.clear();
}
}  // namespace

// Startups are counted: the first creates the record, later ones only raise the count, and the
// record goes away when as many shutdowns have come. The window set in between is lost with it.
int32_t pmDirect3D_Startup()
{
    if (s_record != nullptr)
    {
        ++s_record->startups;
        return 1;
    }
    s_record = new pmDirect3DRecord();
    if (s_record == nullptr)
        return 0;
    std::memset(s_record, 0, sizeof(*s_record));
    s_record->runtime = s_failInterface ? nullptr : &s_runtimeMarker;
    s_record->startups = 1;
    return 1;
}

void pmDirect3D_Shutdown()
{
    if (s_record == nullptr)
        return;
    if (--s_record->startups > 0)
        return;
    delete s_record;
    s_record = nullptr;
}

void* pmDirect3D_GetInterface()
{
    // Null has two causes: nothing has been started, or the interface was told to fail.
    return s_record != nullptr ? s_record->runtime : nullptr;
}

void* pmDirect3D_GetWindow()
{
    return s_record != nullptr ? s_record->window : nullptr;
}

void pmDirect3D_SetWindow(void* window)
{
    if (s_record != nullptr)
        s_record->window = window;
}

// Changes a running record at once as well as later startups, so the interface can vanish and
// return without a restart.
void pmDirect3D_SetFailInterface(bool fail)
{
    s_failInterface = fail;
    if (s_record != nullptr)
        s_record->runtime = fail ? nullptr : &s_runtimeMarker;
}

int32_t pmDirect3D_GetStartupCount()
{
    return s_record != nullptr ? s_record->startups : 0;
}

const char* pmResult_GetName(int32_t result)
{
    const ResultText* text = FindResult(result);
    return text != nullptr ? text->name : "unknown";
}

int32_t pmLog_HResult(int32_t result, const char* file, int32_t line)
{
    // Non-negative results are successes and pass through without a log line, so a call's result
    // can be wrapped in this function.
    if (result >= 0)
        return result;
    const ResultText* text = FindResult(result);
    const char* name = text != nullptr ? text->name : "unknown";
    const char* description = text != nullptr ? text->description : "no description";
    (void)file;
    (void)line;
    // Running out of memory and an internal driver error are logged as fatal; other failures are
    // logged as plain errors.
    if (uint32_t(result) == 0x8007000Eu || uint32_t(result) == 0x88760827u)
        crLog_Fatal("pmHResult: %d:%s, %s\n", result, name, description);
    else
        crLog_Error("pmHResult: %d:%s, %s\n", result, name, description);
    return result;
}

// Must come before the frame's counting calls, since whatever was counted into this record earlier
// is wiped here.
void pmProfile_FrameBegin()
{
    pmProfileFrame& frame = Current();
    frame.beginRenderTime = crTime_GetTicks();
    frame.beginRenderCpuMs = crTime_GetThreadMilliseconds();
    frame.depth = 0;
    frame.markerCount = 0;
    frame.prepareTicks = 0;
    frame.prepareDepth = 0;
    frame.drawCalls = 0;
    frame.drawnElements = 0;
    frame.stateChanges = 0;
    frame.distinctDraws = 0;
    frame.distinctPrograms = 0;
    // Without this a draw seen in the last frame would pass for a repeat and update a stale place
    // in the list.
    std::memset(s_drawKeys, 0, sizeof(s_drawKeys));
    std::memset(s_programKeys, 0, sizeof(s_programKeys));
    s_drawListFrame = s_frameIndex;
    s_profilePending.clear();
    s_profileTargetCount = 0;
    // A target bound in an earlier frame is still bound, so it opens the new list with one bind.
    if (s_profileHasBoundTarget)
        s_profileBoundTargetIndex = ProfileListBoundTarget(1);
}

void pmProfile_FrameEnd()
{
    Current().endRenderTime = crTime_GetTicks();
    ProfileReadCoverage();
}

// The index moves last, so the present time lands in the finished frame and later calls write to
// the next record.
void pmProfile_FramePresented()
{
    ProfileReadCoverage();
    Current().presentTime = crTime_GetTicks();
    pmFlushTrace_Record(pmFlush_Present);
    s_frameIndex = (s_frameIndex + 1) % pmProfile_FrameCount;
}

// Call it just before the GL draw, because it may open a samples query that pmProfile_CountDrawEnd
// closes after the draw. The totals grow on each call; the list grows only for draws not yet seen
// in the frame.
void pmProfile_CountDraw(const void* vertices, const void* indices, uint32_t first, uint32_t count, int32_t base,
                         int32_t kind, uint32_t instances, uint32_t vertexCount)
{
    pmProfileFrame& frame = Current();
    ++frame.drawCalls;
    // Widened to 64 bits before multiplying. 6 elements with 100 instances add 600; an instance
    // count of 0 counts as 1.
    frame.drawnElements += uint64_t(count) * (instances > 0 ? instances : 1);
    if (s_profileHasBoundTarget && s_profileTargetCount == 0)
        s_profileBoundTargetIndex = ProfileListBoundTarget(1);
    const uint32_t target = s_profileHasBoundTarget ? s_profileBoundTargetIndex : 0;
    // Each part is mixed in by xor and multiply, so its position matters: swapping first and count
    // gives another key. Instances and vertex count are left out, so draws that differ only in
    // those share one entry.
    uint64_t key = 1469598103934665603ull;
    for (const uint64_t part : {uint64_t(uintptr_t(vertices)), uint64_t(uintptr_t(indices)), uint64_t(first),
                                uint64_t(count), uint64_t(uint32_t(base)), uint64_t(uint32_t(kind)),
                                uint64_t(frame.program), uint64_t(target)})
        key = (key ^ part) * 1099511628211ull;
    bool added = false;
    const int32_t slot = InsertKey(s_drawKeys, k_drawKeyCount, key, &added);
    // With the table full, the draw stays in the totals but gets no list entry and no coverage
    // query.
    if (slot < 0)
        return;
    instances = instances > 0 ? instances : 1;
    vertexCount = vertexCount > 0 ? vertexCount : count;
    uint32_t place = 0;
    if (added)
    {
        place = frame.distinctDraws;
        // Ties the key's slot to its place in the list, so that a repeat finds its entry.
        s_drawListIndex[slot] = uint16_t(frame.distinctDraws);
        s_drawList[frame.distinctDraws++] =
            pmProfileDraw{count, kind, indices != nullptr, frame.program, 1, instances, vertexCount, target, 0};
    }
    else
    {
        // Two draws with 3 and 5 instances leave draws at 2, instances at 8 and the larger of the
        // two vertex counts.
        place = s_drawListIndex[slot];
        pmProfileDraw& draw = s_drawList[place];
        ++draw.draws;
        draw.instances += instances;
        draw.vertices = std::max(draw.vertices, vertexCount);
    }
    if (s_profileCoverage && !s_profileQueryOpen && pmGL_IsAvailable())
    {
        // The pool grows only when all its queries are in use this frame: the 257th query takes it
        // from 256 to 512.
        if (s_profilePending.size() == s_profileQueries.size())
        {
            const size_t had = s_profileQueries.size();
            s_profileQueries.resize(had + 256);
            pmGL.GenQueries(256, &s_profileQueries[had]);
        }
        const GLuint query = s_profileQueries[s_profilePending.size()];
        s_profilePending.push_back(ProfilePendingQuery{query, place});
        pmGL.BeginQuery(PM_GL_SAMPLES_PASSED, query);
        s_profileQueryOpen = true;
    }
}

void pmProfile_CountDrawEnd()
{
    // Does nothing when the draw opened no query, so it can follow each counted draw whether
    // coverage is on or off.
    if (!s_profileQueryOpen)
        return;
    pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
    s_profileQueryOpen = false;
}

void pmProfile_BindTarget(uint32_t id, uint32_t width, uint32_t height, bool colour, bool backBuffer)
{
    // Binding the bound target again refreshes its size but adds no bind: after A, A, B, A within
    // a frame, A has gained 2 binds and B 1.
    const bool same = s_profileHasBoundTarget && s_profileBoundTarget.id == id && s_profileBoundTarget.backBuffer == backBuffer;
    s_profileBoundTarget = pmProfileTarget{id, width, height, colour, backBuffer, 0};
    s_profileHasBoundTarget = true;
    s_profileBoundTargetIndex = ProfileListBoundTarget(same ? 0 : 1);
}

// Hands out the shared array itself, which the next frame refills; pmProfile_GetDrawListCopy gives
// a list that lasts.
uint32_t pmProfile_GetTargetList(const pmProfileTarget** targets)
{
    *targets = s_profileTargets;
    return s_profileTargetCount;
}

void pmProfile_SetCoverage(bool on)
{
    // Acts from the next counted draw on; queries already pending are still read at the frame's
    // end.
    s_profileCoverage = on;
}

bool pmProfile_GetCoverage()
{
    return s_profileCoverage;
}

// Take the copy after the frame's end or present, since pixel counts are added only when the
// queries are read there.
pmProfileDrawList pmProfile_GetDrawListCopy()
{
    pmProfileDrawList list;
    list.coverage = s_profileCoverage;
    const pmProfileTarget* targets = nullptr;
    const uint32_t targetCount = pmProfile_GetTargetList(&targets);
    list.targets.assign(targets, targets + targetCount);
    const pmProfileDraw* draws = nullptr;
    const uint32_t drawCount = pmProfile_GetDrawList(&draws);
    list.draws.assign(draws, draws + drawCount);
    return list;
}

// Writes the layout that pmProfile_ParseDrawList reads, field by field, so a change to one needs
// the same change in the other.
std::string pmProfile_FormatDrawList(const pmProfileDrawList& list)
{
    std::string text =
        "# frame draw list: the targets in the order first bound, then the distinct draws in the order first drawn\n"
        "# target <index> <id> <width> <height> <colour|depth> <back buffer 0/1> <binds>\n"
        "# draw <count> <kind> <indexed 0/1> <program> <draws> <instances> <vertices> <target index> <pixels>\n";
    text += list.coverage ? "coverage 1\n" : "coverage 0\n";
    char line[256];
    for (size_t i = 0; i < list.targets.size(); ++i)
    {
        const pmProfileTarget& t = list.targets[i];
        std::snprintf(line, sizeof(line), "target %zu %u %u %u %s %d %u\n", i, t.id, t.width, t.height,
                      t.colour ? "colour" : "depth", t.backBuffer ? 1 : 0, t.binds);
        text += line;
    }
    for (const pmProfileDraw& d : list.draws)
    {
        std::snprintf(line, sizeof(line), "draw %u %d %d %u %u %u %u %u %llu\n", d.count, d.kind, d.indexed ? 1 : 0,
                      d.program, d.draws, d.instances, d.vertices, d.target, static_cast<unsigned long long>(d.pixels));
        text += line;
    }
    return text;
}

namespace
{
// Whole unsigned decimal fields up to the limit; false on anything else.
bool ProfileReadFields(std::istringstream& fields, uint64_t* values, size_t count, uint64_t limit)
{
    for (size_t i = 0; i < count; ++i)
    {
        std::string field;
        // 20 digits are the length of the largest 64-bit number. Going digit by digit also refuses
        // signs, which reading a number straight from the stream would accept.
        if (!(fields >> field) || field.empty() || field.size() > 20)
            return false;
        uint64_t value = 0;
        for (const char c : field)
        {
            if (c < '0' || c > '9')
                return false;
            const uint64_t digit = uint64_t(c - '0');
            // Tests for overflow before it can happen: after 1844674407370955161 a final 5 still
            // fits and gives UINT64_MAX, while a 6 is refused.
            if (value > (UINT64_MAX - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        if (value > limit)
            return false;
        values[i] = value;
    }
    return true;
}
}  // namespace

// Accepts the records in one order: coverage, targets, draws. The list is emptied first and, on
// failure, keeps what was read up to the bad line; the error text is written only on failure.
bool pmProfile_ParseDrawList(const std::string& text, pmProfileDrawList* list, std::string* error)
{
    *list = pmProfileDrawList();
    std::istringstream lines(text);
    std::string line;
    bool sawCoverage = false;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // text.
    for (size_t number = 1; std::getline(lines, line); ++number)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const auto fail = [&](const std::string& what) {
            *error = "line " + std::to_string(number) + ": " + what + ": \"" + line + "\"";
            return false;
        };
        std::istringstream fields(line);
        std::string record;
        fields >> record;
        uint64_t v[8] = {};
        if (record == "coverage")
        {
            if (sawCoverage || !list->targets.empty() || !list->draws.empty())
                return fail("the coverage line comes once, first");
            if (!ProfileReadFields(fields, v, 1, 1))
                return fail("coverage is 0 or 1");
            list->coverage = v[0] == 1;
            sawCoverage = true;
        }
        else if (record == "target")
        {
            std::string kind;
            if (!list->draws.empty())
                return fail("a target after the draws");
            // The word colour or depth splits the numbers: v[0] to v[3] hold index, id, width and
            // height, v[4] the back buffer flag and v[5] the binds.
            if (!ProfileReadFields(fields, v, 4, UINT32_MAX) || !(fields >> kind) || (kind != "colour" && kind != "depth") ||
                !ProfileReadFields(fields, v + 4, 1, 1) || !ProfileReadFields(fields, v + 5, 1, UINT32_MAX))
                return fail("a target is <index> <id> <width> <height> <colour|depth> <back buffer 0/1> <binds>");
            // Indexes must run 0, 1, 2 and so on, because draws name their target by its position
            // in the list.
            if (v[0] != list->targets.size())
                return fail("the target's index is not the next one");
            if (v[2] == 0 || v[3] == 0)
                return fail("the target has no pixels");
            list->targets.push_back(pmProfileTarget{uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3]), kind == "colour",
                                                    v[4] == 1, uint32_t(v[5])});
        }
        else if (record == "draw")
        {
            // Read apart from v because it may use all 64 bits, while the other fields are held to
            // 32 bits or less before they are narrowed.
            uint64_t pixels = 0;
            if (!ProfileReadFields(fields, v, 1, UINT32_MAX) || !ProfileReadFields(fields, v + 1, 1, 5) ||
                !ProfileReadFields(fields, v + 2, 1, 1) || !ProfileReadFields(fields, v + 3, 5, UINT32_MAX) ||
                !ProfileReadFields(fields, &pixels, 1, UINT64_MAX))
                return fail("a draw is <count> <kind 0-5> <indexed 0/1> <program> <draws> <instances> <vertices> "
                            "<target index> <pixels>");
            // Holds only because targets come before draws: the list is complete by now, so a
            // valid index is below its size.
            if (v[7] >= list->targets.size())
                return fail("the draw's target is not listed");
            if (v[4] == 0 || v[5] == 0)
                return fail("the draw has no draws or instances");
            list->draws.push_back(pmProfileDraw{uint32_t(v[0]), int32_t(v[1]), v[2] == 1, uint32_t(v[3]), uint32_t(v[4]),
                                                uint32_t(v[5]), uint32_t(v[6]), uint32_t(v[7]), pixels});
        }
        else
            return fail("unknown record \"" + record + "\"");
        // Catches surplus fields for every record kind in one place, after the record's own fields
        // have been read.
        std::string extra;
        if (fields >> extra)
            return fail("more fields than the record has");
    }
    if (!sawCoverage)
    {
        *error = "no coverage line";
        return false;
    }
    return true;
}

uint32_t pmProfile_GetDrawList(const pmProfileDraw** draws)
{
    *draws = s_drawList;
    // The count comes from the frame begun last, not the current one, because a present may
    // already have moved s_frameIndex on.
    return s_frames[s_drawListFrame].distinctDraws;
}

void pmProfile_CountProgram(uint32_t program)
{
    pmProfileFrame& frame = Current();
    frame.program = program;
    ++frame.stateChanges;
    bool added = false;
    // The added 1 keeps program 0 apart from program 1: a key of 0 would be stored as 1 and the
    // two would count as one.
    InsertKey(s_programKeys, k_programKeyCount, uint64_t(program) + 1, &added);
    if (added)
        ++frame.distinctPrograms;
}

void pmProfile_CountStateChange()
{
    ++Current().stateChanges;
}

// Pairs may nest and only the outermost is timed: begins at 100 and 120 with ends at 150 and 180
// add the span from 100 to 180 once.
void pmProfile_PrepareBegin()
{
    pmProfileFrame& frame = Current();
    if (frame.prepareDepth++ == 0)
        frame.prepareStart = crTime_GetTicks();
}

void pmProfile_PrepareEnd()
{
    pmProfileFrame& frame = Current();
    // An end without a begin is ignored, so the depth never drops below zero.
    if (frame.prepareDepth <= 0)
        return;
    if (--frame.prepareDepth == 0)
        frame.prepareTicks += crTime_TicksBetween(frame.prepareStart, crTime_GetTicks());
}

void pmProfile_Viewport_Begin()
{
    pmProfileFrame& frame = Current();
    // Begins and ends share one marker array, so a matched pair uses up two places.
    if (frame.markerCount >= pmProfile_MaxMarkers)
    {
        if (crLog_ShouldReportRepeat(1, ++s_beginRefusals))
            crLog_ErrorRepeated(s_beginRefusals, "pmProfile_Viewport_Begin() has been called after reaching the maximum number of profile "
                        "viewport changes (%d). Increase the number in PM_Profile. This profile point is ignored.\n",
                        int32_t(pmProfile_MaxMarkers));
        return;
    }
    // A begin raises the depth before storing it and an end stores it before lowering it, so both
    // markers of a pair carry the same depth: two nested pairs give 1, 2, 2, 1.
    ++frame.depth;
    frame.markers[frame.markerCount++] = pmProfileMarker{crTime_GetTicks(), frame.depth};
}

void pmProfile_Viewport_End()
{
    pmProfileFrame& frame = Current();
    if (frame.markerCount >= pmProfile_MaxMarkers)
    {
        if (crLog_ShouldReportRepeat(1, ++s_endRefusals))
            crLog_ErrorRepeated(s_endRefusals, "pmProfile_Viewport_End() has been called after reaching the maximum number of profile "
                        "viewport changes (%d). Increase the number in PM_Profile. This profile point is ignored.\n",
                        int32_t(pmProfile_MaxMarkers));
        return;
    }
    if (frame.depth < 1)
        crLog_Error("pmProfile_Viewport_End() has been called more times than pmProfile_Viewport_Begin(). Ensure "
                    "there are matching calls.\n");
    frame.markers[frame.markerCount++] = pmProfileMarker{crTime_GetTicks(), frame.depth};
    --frame.depth;
}

int32_t pmProfile_GetCurrentIndex()
{
    return s_frameIndex;
}

const pmProfileFrame* pmProfile_GetFrame(int32_t index)
{
    // An index outside the ring gives null. The pointer leads into the ring, so its contents
    // change once that record is begun again.
    return index >= 0 && index < pmProfile_FrameCount ? &s_frames[index] : nullptr;
}

// Hue is in degrees, saturation and value run from 0 to 1, and the result holds red in the top
// byte, then green, blue and a full last byte. Hue 90 with both others at 1 gives sector 1 and f
// 0.5, so red is 0.5, green 1 and blue 0: 0x7FFF00FF.
uint32_t pmColour_FromHSV(float hue, float saturation, float value)
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (value == 0.0f)
        r = g = b = 0.0f;
    else if (saturation == 0.0f)
        r = g = b = value;
    else
    {
        const float x = hue / 60.0f;
        const float sector = std::floor(x);
        const float f = x - sector;
        const float p = value * (1.0f - saturation);
        const float q = value * (1.0f - saturation * f);
        const float t = value * (1.0f - saturation * (1.0f - f));
        switch (int32_t(sector))
        {
        case 0:
        // Sector 6 is reached at hue 360, which thereby gives the same colour as hue 0.
        case 6: r = value; g = t; b = p; break;
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        default: r = value; g = p; b = q; break;
        }
    }
    return uint32_t(r * 255.0f) << 24 | uint32_t(g * 255.0f) << 16 | uint32_t(b * 255.0f) << 8 | 255u;
}

namespace
{
struct FlushTrace
{
    bool enabled = false;
    // Starts at a value unlike framebuffer 0, so that a first bind of 0 is recorded as a real
    // bind.
    uint32_t drawFramebuffer = ~0u;
    // Set by a clear or a draw since the last scene ended; only then is there a scene to end.
    bool dirty = false;
    uint32_t sceneDraws = 0;
    std::string label;
    pmFlushFrame current;
    pmFlushFrame last;
    uint64_t frames = 0;
    uint64_t scenes = 0;
    uint64_t totals[pmFlush_KindCount] = {};
};
FlushTrace s_flush;

// Stores a label only when it differs from the one before: events under a, a, b, a leave the list
// a, b, a and get the indexes 0, 0, 1, 2.
uint32_t FlushLabel()
{
    std::vector<std::string>& labels = s_flush.current.labels;
    if (labels.empty() || labels.back() != s_flush.label)
        labels.push_back(s_flush.label);
    return uint32_t(labels.size() - 1);
}

// Ends the scene being binned, if it holds anything.
bool FlushEndScene(uint32_t* draws)
{
    *draws = s_flush.sceneDraws;
    const bool ended = s_flush.dirty;
    if (ended)
    {
        ++s_flush.current.scenes;
        ++s_flush.scenes;
    }
    s_flush.dirty = false;
    s_flush.sceneDraws = 0;
    return ended;
}
}  // namespace

void pmFlushTrace_Enable(bool enable)
{
    // Starts afresh whether switching on or off, so read the last frame and the totals before
    // switching the trace off.
    s_flush = FlushTrace{};
    s_flush.enabled = enable;
    pmGL_SetTraced(enable);
}

bool pmFlushTrace_IsEnabled()
{
    return s_flush.enabled;
}

void pmFlushTrace_SetLabel(const char* label)
{
    if (s_flush.enabled)
        s_flush.label = label != nullptr ? label : "";
}

void pmFlushTrace_Record(pmFlushKind kind, uint32_t object, uint32_t target)
{
    if (!s_flush.enabled || kind >= pmFlush_KindCount)
        return;
    constexpr uint32_t k_readFramebuffer = 0x8CA8;
    pmFlushEvent event = {kind, object, 0, false, 0};
    switch (kind)
    {
        case pmFlush_Bind:
            // A bind for reading only leaves the draw target alone and is not recorded at all.
            if (target == k_readFramebuffer)
                return;
            // The target does not change, so the scene goes on; the event is filed under its own
            // kind.
            if (object == s_flush.drawFramebuffer)
            {
                event.kind = pmFlush_BindSame;
                break;
            }
            event.endsScene = FlushEndScene(&event.sceneDraws);
            s_flush.drawFramebuffer = object;
            break;
        case pmFlush_Attach:
            // The bound draw framebuffer changes.
            if (target != k_readFramebuffer)
                event.endsScene = FlushEndScene(&event.sceneDraws);
            break;
        case pmFlush_Clear:
            // A clear alone makes a scene, so one can end with zero draws.
            s_flush.dirty = true;
            break;
        case pmFlush_Blit:
            // The blit draws a scene of its own into the destination.
            event.endsScene = FlushEndScene(&event.sceneDraws);
            // Counted on top of the scene just ended: three draws followed by a blit make two
            // scenes, and the blit's event carries the 3 draws.
            ++s_flush.current.scenes;
            ++s_flush.scenes;
            break;
        case pmFlush_ReadBack:
        case pmFlush_Finish:
        case pmFlush_Present:
            event.endsScene = FlushEndScene(&event.sceneDraws);
            break;
        default:
            break;
    }
    event.label = FlushLabel();
    // Uses the event's kind, not the argument, since a bind may have become a repeated bind above.
    ++s_flush.totals[event.kind];
    s_flush.current.events.push_back(event);
    if (kind == pmFlush_Present)
    {
        ++s_flush.frames;
        // The present is the last event of its own frame. The moved-from frame is then replaced,
        // as its contents cannot be relied on after the move.
        s_flush.last = std::move(s_flush.current);
        s_flush.current = pmFlushFrame{};
    }
}

const pmFlushFrame& pmFlushTrace_GetLastFrame()
{
    return s_flush.last;
}

uint64_t pmFlushTrace_GetFrames()
{
    return s_flush.frames;
}

uint64_t pmFlushTrace_GetTotal(pmFlushKind kind)
{
    return kind < pmFlush_KindCount ? s_flush.totals[kind] : 0;
}

uint64_t pmFlushTrace_GetScenes()
{
    return s_flush.scenes;
}

const char* pmFlushTrace_KindName(pmFlushKind kind)
{
    // Indexed by the enum value, so the names must stay in the enum's order.
    static const char* const k_names[pmFlush_KindCount] = {"bind",  "bind same", "attach",        "clear",
                                                           "blit",  "read-back", "finish",        "texture upload",
                                                           "buffer upload", "present"};
    return kind < pmFlush_KindCount ? k_names[kind] : "?";
}

// Sets the flag together with the count, so a scene with draws is never passed over when it ends.
void pmFlushTrace_CountDraw()
{
    if (s_flush.enabled)
    {
        s_flush.dirty = true;
        ++s_flush.sceneDraws;
    }
}
