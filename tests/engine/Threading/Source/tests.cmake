# The threading primitives are run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
