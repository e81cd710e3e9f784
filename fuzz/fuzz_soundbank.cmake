target_link_libraries(${name} PRIVATE tw_sound)
# Seeds: a small bank of every format made by twbank from seeds/soundbank/, and the demo banks that
# fit the fuzz runs' input limit.
set(TW_SOUNDBANK_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_soundbank)
set(TW_SOUNDBANK_SEED_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/seeds/soundbank/small.txt
    ${CMAKE_SOURCE_DIR}/data/sound/engines.txt ${CMAKE_SOURCE_DIR}/data/sound/interface.txt)
add_custom_command(
  OUTPUT ${TW_SOUNDBANK_SEEDS}/small.fsb ${TW_SOUNDBANK_SEEDS}/engines.fsb ${TW_SOUNDBANK_SEEDS}/interface.fsb
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_SOUNDBANK_SEEDS}
  COMMAND twbank build ${CMAKE_CURRENT_SOURCE_DIR}/seeds/soundbank/small.txt ${TW_SOUNDBANK_SEEDS}/small.fsb
  COMMAND twbank build ${CMAKE_SOURCE_DIR}/data/sound/engines.txt ${TW_SOUNDBANK_SEEDS}/engines.fsb
  COMMAND twbank build ${CMAKE_SOURCE_DIR}/data/sound/interface.txt ${TW_SOUNDBANK_SEEDS}/interface.fsb
  DEPENDS twbank ${TW_SOUNDBANK_SEED_SOURCES}
  COMMENT "Making the sound bank fuzz seeds"
  VERBATIM)
add_custom_target(fuzz_soundbank_seeds DEPENDS ${TW_SOUNDBANK_SEEDS}/small.fsb ${TW_SOUNDBANK_SEEDS}/engines.fsb
                  ${TW_SOUNDBANK_SEEDS}/interface.fsb)
add_dependencies(${name} fuzz_soundbank_seeds)
