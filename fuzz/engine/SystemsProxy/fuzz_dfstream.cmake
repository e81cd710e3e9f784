# The instruction stream reader lives in the systems proxy.
target_link_libraries(${name} PRIVATE tw_systemsproxy)
