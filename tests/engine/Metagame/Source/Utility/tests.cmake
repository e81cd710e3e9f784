# The linear allocator lives in the metagame table library; its concurrent tests also
# run under ThreadSanitizer.
target_link_libraries(${name} PRIVATE tw_metadb)
set(TW_TEST_LABELS threads)
