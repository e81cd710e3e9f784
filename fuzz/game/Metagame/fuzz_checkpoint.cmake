# The checkpoint image sits on the simulation's floor; seed: a file of two entities and the five
# blocks.
target_link_libraries(${name} PRIVATE tw_game)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/checkpoint/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_checkpoint)
