target_link_libraries(${name} PRIVATE tw_banktool)
# The demo banks are checked as the data build packs them.
add_dependencies(${name} tw_data)
# The dialogue lines' voice, spoken twice: the same bytes.
if(TW_ESPEAK AND TW_SOX)
  add_test(NAME tw_speak_line_repeatable
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/speak_line_test.sh ${CMAKE_SOURCE_DIR}/tools/sound/speak_line.sh
                   ${TW_ESPEAK} ${TW_SOX})
  set_tests_properties(tw_speak_line_repeatable PROPERTIES TIMEOUT 60)
endif()
