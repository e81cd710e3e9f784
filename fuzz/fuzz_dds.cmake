target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's textures, made by twtex.
set(TW_DDS_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_dds)
file(GLOB TW_DDS_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/textures/*.dds.txt)
set(TW_DDS_SEED_FILES)
set(TW_DDS_SEED_COMMANDS)
foreach(source IN LISTS TW_DDS_SEED_SOURCES)
  get_filename_component(file ${source} NAME)
  string(REGEX REPLACE "\\.txt$" "" seed ${file})
  list(APPEND TW_DDS_SEED_FILES ${TW_DDS_SEEDS}/${seed})
  list(APPEND TW_DDS_SEED_COMMANDS COMMAND twtex build ${source} ${TW_DDS_SEEDS}/${seed})
endforeach()
add_custom_command(
  OUTPUT ${TW_DDS_SEED_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_DDS_SEEDS}
  ${TW_DDS_SEED_COMMANDS}
  DEPENDS twtex ${TW_DDS_SEED_SOURCES}
  COMMENT "Making the DDS fuzz seeds"
  VERBATIM)
add_custom_target(fuzz_dds_seeds DEPENDS ${TW_DDS_SEED_FILES})
add_dependencies(${name} fuzz_dds_seeds)
