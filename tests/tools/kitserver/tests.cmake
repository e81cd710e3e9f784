# Tests that start the kit's local online back end (twkitserver) as a process of its own.
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 300)
add_dependencies(${name} kitserver)
