# Baselines for the memory benchmark only: mimalloc and jemalloc (glibc's own
# allocator is measured through its __libc_ entry points).
find_package(mimalloc CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE mimalloc jemalloc)
