target_link_libraries(${name} PRIVATE tw_utility)
# The file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
