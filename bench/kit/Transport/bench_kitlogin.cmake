# Login to secure connect against twkitserver (started by the bench, as the tests start it) and a
# bare libsodium handshake on loopback.
find_package(GTest REQUIRED)
target_link_libraries(${name} PRIVATE tw_kit_transport PkgConfig::TW_SODIUM GTest::gtest)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(${name} PRIVATE TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(${name} kitserver)
