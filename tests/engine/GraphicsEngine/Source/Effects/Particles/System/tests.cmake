# The graphics tests share the device-layer test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The effect system's frame runs its jobs on the job system's workers.
list(APPEND TW_TEST_LABELS threads)
# The particle data tests build their model chunks with the model tool and the packer.
target_link_libraries(${name} PRIVATE tw_modeltool tw_packer)
# The record effects read the data build's demo asynchronous model.
add_dependencies(${name} tw_data)
# The particle buffer's GL test draws on the systems proxy's test device.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
