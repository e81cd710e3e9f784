target_link_libraries(${name} PRIVATE tw_ui)
# Seeds: the data's movies, built by twui from their XML (the test and loading-screen movies too).
file(GLOB_RECURSE TW_MOVIE_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/movies/*.qla.xml
     ${CMAKE_SOURCE_DIR}/data/loadscreens/*.qla.xml)
tw_fuzz_seeds(${name} "UI movie" twui "movie;build" ".w32" ${TW_MOVIE_SEED_SOURCES})
