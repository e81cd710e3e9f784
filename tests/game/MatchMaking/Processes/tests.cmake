# Two whole games on 127.0.0.1 meeting through the network front end's pages.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
add_dependencies(${name} tarnwing tw_data tw_data_movies twpack)
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 400)
# The screens' first frames of the headless GL walk are read back (stb) for OCR and the reference
# pictures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_LAN_PROCESS_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_LAN_PROCESS_TESTS)
