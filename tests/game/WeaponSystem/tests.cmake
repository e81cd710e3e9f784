# The weapon records are database types that register themselves from static objects.
target_link_libraries(${name} PRIVATE tw_aitypes)
# The demo-data test reads XML through the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The occupancy-tree fixture is shared with the AI tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
# The projectile debug display draws on the null device of the graphics test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
