# The kit's transport reading received datagrams; seeds written by twkitseeds with the packet
# writer (this target's datagrams, the station URL target's texts).
target_link_libraries(${name} PRIVATE tw_kit_transport)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
set(TW_KIT_TRANSPORT_SEED_MODES 0 1 2 3 4 8 9 11 12 15)
set(TW_KIT_TRANSPORT_SEEDS)
foreach(mode IN LISTS TW_KIT_TRANSPORT_SEED_MODES)
  list(APPEND TW_KIT_TRANSPORT_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdatagram/mode${mode}.bin)
endforeach()
foreach(url 0 1 2 3)
  list(APPEND TW_KIT_TRANSPORT_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitstationurl/url${url}.txt)
endforeach()
add_custom_command(OUTPUT ${TW_KIT_TRANSPORT_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdatagram
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitstationurl
                   COMMAND twkitseeds transport ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdatagram
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitstationurl
                   DEPENDS twkitseeds
                   COMMENT "Making the kit transport fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_kittransport_seeds DEPENDS ${TW_KIT_TRANSPORT_SEEDS})
add_dependencies(${name} fuzz_kittransport_seeds)
