# Two whole games on 127.0.0.1 meeting through the network front end's pages.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
add_dependencies(${name} tarnwing tw_data tw_data_movies)
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 400)
