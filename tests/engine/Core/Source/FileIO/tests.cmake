# The file-system tests build their WADs and tables of contents with the packer's code.
target_link_libraries(${name} PRIVATE tw_packer)
# Asynchronous requests, cached files and streams run loader threads.
list(APPEND TW_TEST_LABELS threads)
