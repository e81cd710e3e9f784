# mimalloc, the peer of the particle heap.
find_package(mimalloc CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE mimalloc)
