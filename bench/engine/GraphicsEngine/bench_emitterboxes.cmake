# oneTBB is a comparison baseline of the emitter-box benchmark only.
find_package(TBB REQUIRED CONFIG)
target_link_libraries(${name} PRIVATE TBB::tbb)
