# The kit's request broker with protocols registered, fed whole received messages.
target_link_libraries(${name} PRIVATE tw_kit_transport)
