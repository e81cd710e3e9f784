target_link_libraries(${name} PRIVATE tw_game_frontend)
# Seeds: the data's loading-screen movies, made by twui placeholder.
file(GLOB TW_LOADSCREEN_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/loadscreens/*.txt)
tw_fuzz_seeds(${name} "loading-screen movie" twui placeholder .qla.w32 ${TW_LOADSCREEN_SEED_SOURCES})
