# The effect file reader and writer are part of the effect runtime; seeds of the effect file form.
target_link_libraries(${name} PRIVATE tw_effects)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/effectfile/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_effectfile)
# The demo's effect files seed it too.
file(COPY ${CMAKE_SOURCE_DIR}/data/wads/mdata/effects/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_effectfile)
