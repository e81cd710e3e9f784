# The file-system start-up tests build their WADs and tables of contents with the
# packer's code and share the file system's test helpers; they run loader threads.
target_link_libraries(${name} PRIVATE tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine/Core/Source/FileIO)
list(APPEND TW_TEST_LABELS threads)
# The game main loads the demo databases with every record type the game knows, the AI's
# records ("global/ai/...") among them, as the game program does.
target_link_libraries(${name} PRIVATE tw_aitypes)
