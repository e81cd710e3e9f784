# mimalloc, alone beside the pools (it exports the malloc entry points too).
find_package(mimalloc CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE mimalloc)
