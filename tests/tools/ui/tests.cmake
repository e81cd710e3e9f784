# The tool is run as built; the script test programs are its input.
add_dependencies(${name} twui)
target_compile_definitions(${name} PRIVATE UI_TEST_PROGRAMS="${CMAKE_SOURCE_DIR}/tests/engine/Scripting/Source/programs")
target_link_libraries(${name} PRIVATE tw_uimovietool)
