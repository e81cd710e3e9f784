# The shared plug-ins serialise their zlib records and cipher state under a lock, and the
# derivation job runs on the kit's worker thread: the folder runs again under ThreadSanitizer.
set(TW_TEST_LABELS threads)
