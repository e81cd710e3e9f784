# The kit runtime over mimalloc, alone beside it (mimalloc exports the malloc entry points too).
find_package(mimalloc CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE tw_kit_core mimalloc)
