# The render-control helpers of the graphics library tests (the subtitle player's font and draws).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The video records are database types: linked as objects so that their registration is always in.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The video records are taken through the database tool and back.
add_dependencies(${name} twdb)
