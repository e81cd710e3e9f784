# A library linked into the program and one loaded at run time, both of which
# allocate in their static constructors.
add_library(tw_test_earlylibrary SHARED ${CMAKE_CURRENT_LIST_DIR}/EarlyLibrary/MEM_EarlyLibrary.cpp)
add_library(tw_test_loadedlibrary MODULE ${CMAKE_CURRENT_LIST_DIR}/EarlyLibrary/MEM_LoadedLibrary.cpp)
target_link_libraries(${name} PRIVATE tw_test_earlylibrary ${CMAKE_DL_LIBS})
add_dependencies(${name} tw_test_loadedlibrary)
target_compile_definitions(${name} PRIVATE TW_LOADED_LIBRARY="$<TARGET_FILE:tw_test_loadedlibrary>")

# The thread caches of the pools are run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
