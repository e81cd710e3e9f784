# The animation tests' image helpers and the device layer's test support.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Animation
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The demo crew (skeleton, animation, streamed skinned model) is drawn on GL.
add_dependencies(${name} tw_data)
# The device layer's pack test support (its polling helper) builds on the packer.
target_link_libraries(${name} PRIVATE tw_packer)
