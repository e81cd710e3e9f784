target_link_libraries(${name} PRIVATE tw_uimovietool)
# Seeds: the movie-script test sources.
file(GLOB TW_MOVIESCRIPT_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/ui/scripts/*.qls)
tw_fuzz_seeds(${name} "movie script" ${CMAKE_COMMAND} "-E;copy" "" ${TW_MOVIESCRIPT_SEED_SOURCES})
