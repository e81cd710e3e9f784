# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The online flow's road starts the kit's local back end (twkitserver) and shares its tests' helpers.
add_dependencies(${name} kitserver)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/kitserver)
list(APPEND TW_TEST_LABELS net)
