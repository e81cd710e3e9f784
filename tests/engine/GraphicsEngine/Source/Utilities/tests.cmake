# The streaming tests write tables of contents with the packer's library.
target_link_libraries(${name} PRIVATE tw_packer)
# The material's GL test draws on the systems proxy's test device.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
