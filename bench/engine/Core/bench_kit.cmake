# The kit runtime (its own floor) and {fmt}, the peer of its text stream; glibc's own allocator is
# the allocation peer: no other malloc is linked into this program.
find_package(fmt REQUIRED)
target_link_libraries(${name} PRIVATE tw_kit_core fmt::fmt)
