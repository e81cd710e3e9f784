# The linear allocator lives in the metagame utility library; its concurrent tests also
# run under ThreadSanitizer.
target_link_libraries(${name} PRIVATE tw_metautil)
set(TW_TEST_LABELS threads)
