# The packer's tests run its commands in-process and read what it writes with the file system's
# test helpers.
target_link_libraries(${name} PRIVATE tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine/Core/Source/FileIO)
# The output tests run the built tools.
add_dependencies(${name} twpack twdb twphys twscript twanim twbank twcity twclouds twfont twmodel twswarm twtex
                 twtexpack twui twterrain)
