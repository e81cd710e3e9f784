# The hostile sender's generator in-process, and the built program against a loopback socket.
target_link_libraries(${name} PRIVATE tw_lanhostile)
add_dependencies(${name} lanhostile)
