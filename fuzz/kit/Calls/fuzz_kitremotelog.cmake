# The remote-log server's request reader; its seeds come with the broker target's (twkitseeds).
target_link_libraries(${name} PRIVATE tw_kit_transport)
add_dependencies(${name} fuzz_kitcalls_seeds)
