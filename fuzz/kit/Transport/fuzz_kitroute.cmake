# The routing stream's route-header reader.
target_link_libraries(${name} PRIVATE tw_kit_transport)
# Seeds: routed DATA and a ROUTE, written with the stream seeds (fuzz_kitprudp.cmake).
add_dependencies(${name} fuzz_kitstreams_seeds)
