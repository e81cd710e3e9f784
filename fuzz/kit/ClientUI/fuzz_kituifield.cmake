# The online UI's fields (kit/ClientUI).
target_link_libraries(${name} PRIVATE tw_kit_clientui)
