#pragma once
// Live time-series graphs drawn over the game: named lines of per-frame values read through
// sample sources, in a rectangle given as fractions of the viewport, with a legend of averages
// and peaks; in spike mode only the lines whose peak passes a threshold are listed. Sample rings
// and profiler scopes are the usual sources. Main thread only.

#include <cstdint>

struct pmFont;
struct crExecutionProfilerSlot;
struct crExecutionProfilerThread;

typedef float (*sgGraphSampleCallback)(void* userData, uint32_t index);
typedef float (*sgGraphSampleFunction)(uint32_t index);

// With user data the callback is read, else the plain function; with neither every sample is 0.
struct sgGraphSampleSource
{
    void* userData = nullptr;
    sgGraphSampleCallback callback = nullptr;
    sgGraphSampleFunction function = nullptr;

    float Read(uint32_t index) const;
};

struct sgGraphLine
{
    static constexpr uint32_t kNameSize = 64;
    static constexpr uint32_t kTextSize = 256;

    char name[kNameSize];
    uint32_t colour;  // 0xRRGGBBAA
    sgGraphSampleSource source;
    float total;  // sum of the samples at the last draw
    float peak;   // largest sample at the last draw, never below 0
    char text[kTextSize];
};

// Where the graph's texts go: the font by default; a test may catch them instead.
typedef void (*sgGraphTextSink)(pmFont* font, const char* text, float x, float y, float scale, uint32_t colour);
void sgGraph_SetTextSink(sgGraphTextSink sink);

class sgGraph
{
public:
    static constexpr uint32_t kValueFormatSize = 16;
    static constexpr uint32_t kSpikeHighColour = 0xff0000ffu;
    static constexpr uint32_t kSpikeLowColour = 0xff8000ffu;

    // Stores the font and rectangle, sets the defaults and allocates room for capacity lines;
    // false (graph left disabled, error logged) when the lines cannot be allocated.
    bool Init(pmFont* font, float x, float y, float width, float height, uint32_t capacity);
    void SetPosition(float x, float y);
    void SetSize(float width, float height);
    // The value at the top of the graph and the samples drawn across its width.
    void SetRange(float range, uint32_t samples);
    void SetSpikeMode(bool on, float low, float high);
    // One printf conversion of a float (flags, width, precision, then e, f or g) with any plain
    // text around it, cut to 15 characters; anything else is refused with a warning.
    bool SetValueFormat(const char* format);
    // Appends a line with total and peak 0; refused with a warning when the graph is full or the
    // name has more than 63 characters, ignored while the graph is disabled.
    bool AddLine(const char* name, uint32_t colour, void* userData, sgGraphSampleCallback callback,
                 sgGraphSampleFunction function);
    bool AddLine(const char* name, uint32_t colour, const sgGraphSampleSource& source);
    // The last line takes the place of the first line of that name (total and peak 0).
    void RemoveLine(const char* name);
    // Once a frame; dt is the frame time in seconds.
    void Draw(float dt);
    void Release();

    sgGraphLine* lines = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float range = 64.0f;
    uint32_t samples = 300;
    uint8_t legend = 0;
    pmFont* font = nullptr;
    float lineHeight = 0.0f;
    char valueFormat[kValueFormatSize] = "%4.1f";
    float legendThreshold = 0.0f;
    uint8_t enabled = 0;
    uint8_t spikeMode = 0;
    float lowThreshold = 0.0f;
    float highThreshold = 0.0f;

private:
    void DrawFrame(float vw, float vh);
    void DrawLine(sgGraphLine& line);
    bool DrawLegendEntry(sgGraphLine& line, uint32_t row, float dt, float vw, float vh);
    void DrawSpikes(float vw, float vh);
    void PrintText(const char* text, float px, float py, float scale, uint32_t colour);
    float LegendY(uint32_t row, float vh) const;
};

// Per-frame samples, newest first: sample k is samples[(writeIndex + k + 1) mod count].
struct sgSampleRing
{
    float* samples = nullptr;
    uint32_t count = 0;
    uint32_t writeIndex = 0;

    // (Re)allocates count zeroed samples; false (ring left empty, error logged) when they cannot
    // be allocated.
    bool Init(uint32_t sampleCount);
    bool Resize(uint32_t sampleCount);
    void Push(float value);
    // 0 for an empty ring.
    float Read(uint32_t k) const;
    sgGraphSampleSource Bind();
    void Free();

    static float ReadSource(void* ring, uint32_t k);
};

// Milliseconds of one profiler scope name, summed over up to four slots of that name on the
// thread that made the source; slots are matched when first read.
struct sgProfilerSource
{
    static constexpr uint32_t kMaxSlots = 4;
    static constexpr uint32_t kNameSize = 128;

    explicit sgProfilerSource(const char* scopeName);

    void MatchSlots();
    float Read(uint32_t k);
    // The line keeps this source's address: keep the source in place while the line exists.
    sgGraphSampleSource Bind();

    static float ReadSource(void* source, uint32_t k);

    crExecutionProfilerThread* profiler;
    crExecutionProfilerSlot* matched[kMaxSlots];
    char name[kNameSize];
};
