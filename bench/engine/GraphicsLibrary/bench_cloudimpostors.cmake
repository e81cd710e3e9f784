# The cloud shaders come from the data's start-up WAD folder; clouds are built by the tests' helper.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_CLOUD_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE tw_clouds PkgConfig::TW_BENCH_CLOUD_EGL)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Clouds)
target_compile_definitions(${name} PRIVATE TW_BENCH_SHADER_DIR="${CMAKE_SOURCE_DIR}/data/wads/startup/gdata/shaders")
