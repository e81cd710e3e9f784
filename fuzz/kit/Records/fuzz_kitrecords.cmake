# The service records' readers (kit/Records, on the transport: they carry station URLs).
target_link_libraries(${name} PRIVATE tw_kit_transport)
