#pragma once
// A job's parameter area with a worker's scratch, for running a kernel on the calling thread.

#include <cstdint>

#include "Job/JOB_Types.h"

struct slJobKernelTestArea
{
    slJobKernelTestArea() { job.Init(nullptr, nullptr, area, area + sizeof(area)); }
    void Run(JobKernel kernel)
    {
        JobKernelArgs args{area, nullptr, scratch, 2};
        kernel(&args);
    }
    alignas(16) uint8_t area[Job_ParameterAreaSize];
    alignas(16) uint8_t scratch[8192];
    Job job;
};
