# Responses into a client protocol's header reader; the remote-call seeds of the broker target
# hold responses (the seed step is that target's).
target_link_libraries(${name} PRIVATE tw_kit_transport)
add_dependencies(${name} fuzz_kitcalls_seeds)
