#pragma once
// Job types, jobs and the records the scheduler and the workers share.
//
// A job's data block starts with its 192-byte parameter area, divided into
// three regions: input buffer pointers from byte 0 (96 bytes), output buffer
// pointers from byte 96 (48 bytes) and 32-bit scalars from byte 144 (48 bytes).
// The layout is named in 32-bit words: words 0-11 are inputs, 12-23 outputs,
// 24 on scalars. Pointers take 8-byte slots inside their region: the pointer
// "in word w" lives at the region's start + (w - first word of the region) * 8,
// so the input region holds twelve pointers (words 0-11) and the other two six
// (words 12-17, 24-29). A 32-bit word w lives at the region's start +
// (w - first word) * 4.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class jobAutoResetEvent;
struct JobCode;
struct JobKernelArgs;

// Entry point of a job.
typedef void (*JobKernel)(const JobKernelArgs* args);

// One kind of job: a static, read-only record.
struct JobType
{
    JobKernel kernel;
    const char* name;
};

constexpr uint32_t Job_InputRegion = 0; // byte offsets of the three regions
constexpr uint32_t Job_OutputRegion = 96;
constexpr uint32_t Job_ScalarRegion = 144;
constexpr uint32_t Job_ParameterAreaSize = 192;
constexpr uint32_t Job_InputWord = 0; // first word of each region
constexpr uint32_t Job_OutputWord = 12;
constexpr uint32_t Job_ScalarWord = 24;
constexpr uint32_t Job_InputPointerSlots = 12;
constexpr uint32_t Job_OutputPointerSlots = 6;
constexpr uint32_t Job_ScalarPointerSlots = 6;
constexpr uint32_t Job_DefaultScratchSize = 131072;

constexpr uint32_t Job_RegionOffset(uint32_t word)
{
    return word < Job_OutputWord ? Job_InputRegion : word < Job_ScalarWord ? Job_OutputRegion : Job_ScalarRegion;
}

constexpr uint32_t Job_RegionFirstWord(uint32_t word)
{
    return word < Job_OutputWord ? Job_InputWord : word < Job_ScalarWord ? Job_OutputWord : Job_ScalarWord;
}

// Byte offset of the 8-byte pointer slot named by a word of the parameter area.
constexpr uint32_t Job_PointerSlotOffset(uint32_t word)
{
    return Job_RegionOffset(word) + (word - Job_RegionFirstWord(word)) * 8;
}

// Byte offset of a 32-bit word of the parameter area.
constexpr uint32_t Job_WordOffset(uint32_t word)
{
    return Job_RegionOffset(word) + (word - Job_RegionFirstWord(word)) * 4;
}

static_assert(Job_PointerSlotOffset(Job_OutputWord - 1) + 8 <= Job_OutputRegion);
static_assert(Job_PointerSlotOffset(Job_OutputWord + Job_OutputPointerSlots - 1) + 8 <= Job_ScalarRegion);
static_assert(Job_PointerSlotOffset(Job_ScalarWord + Job_ScalarPointerSlots - 1) + 8 <= Job_ParameterAreaSize);
static_assert(Job_ParameterAreaSize % 16 == 0);

// Typed access to a parameter area (or any 16-byte aligned job block).
inline void* Job_GetPointer(const void* area, uint32_t word)
{
    void* p;
    std::memcpy(&p, static_cast<const uint8_t*>(area) + Job_PointerSlotOffset(word), sizeof(p));
    return p;
}

inline void Job_SetPointer(void* area, uint32_t word, const void* p)
{
    std::memcpy(static_cast<uint8_t*>(area) + Job_PointerSlotOffset(word), &p, sizeof(p));
}

inline uint32_t Job_GetWord(const void* area, uint32_t word)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(area) + Job_WordOffset(word), sizeof(v));
    return v;
}

inline void Job_SetWord(void* area, uint32_t word, uint32_t v)
{
    std::memcpy(static_cast<uint8_t*>(area) + Job_WordOffset(word), &v, sizeof(v));
}

inline int32_t Job_GetInt(const void* area, uint32_t word)
{
    return static_cast<int32_t>(Job_GetWord(area, word));
}

inline float Job_GetFloat(const void* area, uint32_t word)
{
    float v;
    std::memcpy(&v, static_cast<const uint8_t*>(area) + Job_WordOffset(word), sizeof(v));
    return v;
}

inline void Job_SetFloat(void* area, uint32_t word, float v)
{
    std::memcpy(static_cast<uint8_t*>(area) + Job_WordOffset(word), &v, sizeof(v));
}

// Where the jobs of one phase or one tracker arrive. An arrival is the last one
// when the count before it equals the target; the barrier is complete when the
// count is above the target.
struct JobBarrier
{
    std::atomic<int32_t> arrivals{0};
    std::atomic<int32_t> target{-1};

    void Reset(int32_t newTarget)
    {
        arrivals.store(0, std::memory_order_relaxed);
        target.store(newTarget, std::memory_order_release);
    }
    bool IsComplete() const
    {
        const int32_t a = arrivals.load(std::memory_order_acquire);
        return a > target.load(std::memory_order_acquire);
    }
};

// The run record of one job.
struct JobCode
{
    const JobType* jobType;
    JobBarrier* barrier;
    jobAutoResetEvent* event; // set when this job's arrival is the last one the barrier expects
    uint32_t m_jobCountTotal; // consecutive jobs, this one first, that one worker runs as one command
};

// What a kernel receives.
struct JobKernelArgs
{
    uint8_t* parameterArea;
    uint8_t* temporaryData;
    void* scratch;
    int32_t threadNumber; // worker index + 2

    void* GetPointer(uint32_t word) const { return Job_GetPointer(parameterArea, word); }
    uint32_t GetWord(uint32_t word) const { return Job_GetWord(parameterArea, word); }
    int32_t GetInt(uint32_t word) const { return Job_GetInt(parameterArea, word); }
    float GetFloat(uint32_t word) const { return Job_GetFloat(parameterArea, word); }
};

// One unit of work.
struct Job
{
    uint8_t* parameterArea;
    JobCode* jobCode;
    uint8_t* blockEnd;
    uint8_t* temporaryCursor;
    const JobType* jobType;

    void Init(JobCode* code, const JobType* type, uint8_t* blockStart, uint8_t* end);
    const char* GetName() const;
    void SetJobType(const JobType* type);
    // Only a check against the workers' scratch size; fatal when it asks for more.
    void SetScratchSize(uint32_t bytes) const;
    // Reserves bytes of temporary data after the parameter area (16-byte aligned);
    // null when the block has no room left.
    void* ReserveTemporaryData(uint32_t bytes);

    void SetPointer(uint32_t word, const void* p) { Job_SetPointer(parameterArea, word, p); }
    void SetWord(uint32_t word, uint32_t v) { Job_SetWord(parameterArea, word, v); }
    void SetFloat(uint32_t word, float v) { Job_SetFloat(parameterArea, word, v); }
    void* GetPointer(uint32_t word) const { return Job_GetPointer(parameterArea, word); }
    uint32_t GetWord(uint32_t word) const { return Job_GetWord(parameterArea, word); }
};

// The workers' scratch size: the job manager's setting, 131072 without a manager.
uint32_t Job_GetScratchSize();

// The table of job types that code names by number.
constexpr int JobType_TableSize = 35;
enum : int32_t
{
    JobTypeId_ReferenceJob = 1,
    JobTypeId_SkinningJob = 2,
    JobTypeId_CityScapeJob = 3,
    JobTypeId_SkeletonBoundingBoxJob = 30,
    JobTypeId_DecompressionJob = 31,
    JobTypeId_PrototypeEntityPhysicsJob = 32,
    JobTypeId_PrototypeEntityAIJob = 33,
};
// Rows 4-25 (the particle kernels) get their kernels from the library that owns them.
constexpr int32_t JobType_FirstRegisteredRow = 4;
constexpr int32_t JobType_LastRegisteredRow = 25;
extern const JobType (&JobTypeTable)[JobType_TableSize];
// Sets the kernel of a registered row, once, before any job of it runs. False (nothing set)
// for a row outside 4-25, a name that is not the row's, or a row that already has another
// kernel; registering the same kernel again is accepted.
bool JobType_RegisterKernel(int32_t id, const char* name, JobKernel kernel);
// Neither checks the range.
const JobType* JobType_Get(int32_t id);
JobKernel JobType_GetKernel(int32_t id);
