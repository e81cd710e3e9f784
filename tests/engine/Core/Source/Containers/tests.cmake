# The aligned-box tree rebuilds on job threads: run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
