# The collision records register themselves from static objects: link them as objects.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The database-file tests use the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The demo data test builds the engine prototypes from their text sources with the physics tool.
target_link_libraries(${name} PRIVATE tw_phystool)
# The plane collision tests build the demo planes' low chunks with the chunk writer of twswarm.
target_link_libraries(${name} PRIVATE tw_swarmtool)
