# The module property readers are part of the effect runtime; seeds of the module element form.
target_link_libraries(${name} PRIVATE tw_effects)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/modulexml/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_modulexml)
