# The kit's request broker with protocols registered, fed whole received messages; seeds written by
# twkitseeds with the kit's message writer (this target's messages, the remote-log target's lines).
target_link_libraries(${name} PRIVATE tw_kit_transport)
set(TW_KIT_CALL_SEEDS)
foreach(seed echo_request sum_request echo_response sum_response failure_response remote_log unknown_server
        unknown_client)
  list(APPEND TW_KIT_CALL_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbroker/${seed}.bin)
endforeach()
list(APPEND TW_KIT_CALL_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitremotelog/line.bin
     ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitremotelog/empty.bin)
add_custom_command(OUTPUT ${TW_KIT_CALL_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbroker
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitremotelog
                   COMMAND twkitseeds calls ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbroker
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitremotelog
                   DEPENDS twkitseeds
                   COMMENT "Making the kit remote-call fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_kitcalls_seeds DEPENDS ${TW_KIT_CALL_SEEDS})
add_dependencies(${name} fuzz_kitcalls_seeds)
