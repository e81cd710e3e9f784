# Station URL texts; seeds from twkitseeds (the seed step is the datagram target's).
target_link_libraries(${name} PRIVATE tw_kit_transport)
add_dependencies(${name} fuzz_kittransport_seeds)
