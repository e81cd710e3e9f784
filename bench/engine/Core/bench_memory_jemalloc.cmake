# jemalloc, alone beside the pools.
target_link_libraries(${name} PRIVATE jemalloc)
