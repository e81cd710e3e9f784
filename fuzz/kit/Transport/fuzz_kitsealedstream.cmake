# An accepting PRUDP stream that takes only sealed connections, fed packets of fake peers, some
# sealed by a client that agreed keys with it; the records as the kit stream seeds lay them out.
target_link_libraries(${name} PRIVATE tw_kit_transport)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
