# The online UI's texts (kit/ClientUI).
target_link_libraries(${name} PRIVATE tw_kit_clientui)
