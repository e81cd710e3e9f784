# The cascade computation lives in the deferred shading library.
target_link_libraries(${name} PRIVATE tw_deferred)
