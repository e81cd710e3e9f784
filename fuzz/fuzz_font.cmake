target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's fonts, baked by twfont (one in each metrics encoding).
set(TW_FONT_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_font)
file(GLOB TW_FONT_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/fonts/*.font.txt)
set(TW_FONT_SEED_FILES)
set(TW_FONT_SEED_COMMANDS)
foreach(source IN LISTS TW_FONT_SEED_SOURCES)
  get_filename_component(file ${source} NAME)
  string(REGEX REPLACE "\\.txt$" ".w32" seed ${file})
  list(APPEND TW_FONT_SEED_FILES ${TW_FONT_SEEDS}/${seed})
  list(APPEND TW_FONT_SEED_COMMANDS COMMAND twfont bake ${source} ${TW_FONT_SEEDS}/${seed})
endforeach()
add_custom_command(
  OUTPUT ${TW_FONT_SEED_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_FONT_SEEDS}
  ${TW_FONT_SEED_COMMANDS}
  DEPENDS twfont ${TW_FONT_SEED_SOURCES}
  COMMENT "Making the font fuzz seeds"
  VERBATIM)
add_custom_target(fuzz_font_seeds DEPENDS ${TW_FONT_SEED_FILES})
add_dependencies(${name} fuzz_font_seeds)
