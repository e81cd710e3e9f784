# oneTBB is a comparison baseline of the job-system benchmark only (libdeflate comes with the core).
find_package(TBB REQUIRED CONFIG)
target_link_libraries(${name} PRIVATE TBB::tbb)
