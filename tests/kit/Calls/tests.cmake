# Call contexts change state from several threads under the kit core lock: they run again under
# ThreadSanitizer.
set(TW_TEST_LABELS threads)
