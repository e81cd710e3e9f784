# The focus stack's command queue takes posts from other threads.
list(APPEND TW_TEST_LABELS threads)
