# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The online flow's road starts the kit's local back end (twkitserver) and shares its tests' helpers.
add_dependencies(${name} kitserver)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/kitserver)
# The online flow meets the kit's threads (pages and notifications change under the kit core lock):
# the program runs again under ThreadSanitizer, its roads against a server built there too.
list(APPEND TW_TEST_LABELS threads)
