# Parallel build jobs bounded by the machine's memory as well as its cores, as Ninja job pools
# worked out when the tree is configured: a unity batch of the test programs takes about 1.5 GB to
# compile and a test program's link more, and on 15 cores with 24 GB a build as wide as the cores
# was killed by the kernel. A compile gets about 2 GB and a link about 4 GB of the memory
# available then (at least one of each; no more compiles than cores, no more links than half of
# them). TW_COMPILE_JOBS and TW_LINK_JOBS (0: worked out) set them by hand; other generators
# than Ninja ignore the pools.
set(TW_COMPILE_JOBS 0 CACHE STRING "Compile jobs at once (0: from the cores and the free memory)")
set(TW_LINK_JOBS 0 CACHE STRING "Link jobs at once (0: from the cores and the free memory)")

# The memory that can be had without swapping, in MiB: MemAvailable, else CMake's free figure.
function(tw_available_memory_mib out)
  set(mib 0)
  if(EXISTS /proc/meminfo)
    file(STRINGS /proc/meminfo available REGEX "^MemAvailable:")
    if(available MATCHES "([0-9]+) kB")
      math(EXPR mib "${CMAKE_MATCH_1} / 1024")
    endif()
  endif()
  if(mib EQUAL 0)
    cmake_host_system_information(RESULT mib QUERY AVAILABLE_PHYSICAL_MEMORY)
  endif()
  set(${out} ${mib} PARENT_SCOPE)
endfunction()

# jobs = memory / per_job, at least 1 and at most most.
function(tw_jobs_for out memory per_job most)
  math(EXPR jobs "${memory} / ${per_job}")
  if(jobs LESS 1)
    set(jobs 1)
  endif()
  if(jobs GREATER most)
    set(jobs ${most})
  endif()
  set(${out} ${jobs} PARENT_SCOPE)
endfunction()

cmake_host_system_information(RESULT tw_cores QUERY NUMBER_OF_LOGICAL_CORES)
tw_available_memory_mib(tw_memory_mib)
math(EXPR tw_half_cores "(${tw_cores} + 1) / 2")
tw_jobs_for(tw_compile_jobs ${tw_memory_mib} 2048 ${tw_cores})
tw_jobs_for(tw_link_jobs ${tw_memory_mib} 4096 ${tw_half_cores})
if(TW_COMPILE_JOBS GREATER 0)
  set(tw_compile_jobs ${TW_COMPILE_JOBS})
endif()
if(TW_LINK_JOBS GREATER 0)
  set(tw_link_jobs ${TW_LINK_JOBS})
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS tw_compile=${tw_compile_jobs} tw_link=${tw_link_jobs})
set(CMAKE_JOB_POOL_COMPILE tw_compile)
set(CMAKE_JOB_POOL_LINK tw_link)
message(STATUS "Job pools: ${tw_compile_jobs} compile(s) and ${tw_link_jobs} link(s) at once "
               "(${tw_memory_mib} MiB available, ${tw_cores} cores)")
