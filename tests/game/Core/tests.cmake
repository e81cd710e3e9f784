# The file-system start-up tests build their WADs and tables of contents with the
# packer's code and share the file system's test helpers; they run loader threads.
target_link_libraries(${name} PRIVATE tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine/Core/Source/FileIO)
list(APPEND TW_TEST_LABELS threads)
# The game main loads the global database, whose records the AI's and the collision's types
# describe: link them as objects, as the game does.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The registry listing, linked with the game's type objects in two orders (their initialisers run
# in link order): the test compares what each numbers.
foreach(order IN ITEMS forward reverse)
  if(NOT TARGET co_registry_listing_${order})
    add_executable(co_registry_listing_${order} ${CMAKE_SOURCE_DIR}/tests/game/Core/Listing/CO_RegistryListing.cpp)
    tw_lean_program(co_registry_listing_${order})
    if(order STREQUAL forward)
      target_link_libraries(co_registry_listing_${order} PRIVATE tw_aitypes tw_airoutes tw_game_main)
    else()
      target_link_libraries(co_registry_listing_${order} PRIVATE tw_airoutes tw_aitypes tw_game_main)
    endif()
    tw_link_engine(co_registry_listing_${order})
  endif()
  add_dependencies(${name} co_registry_listing_${order})
endforeach()
target_compile_definitions(${name} PRIVATE CO_REGISTRY_LISTING_FORWARD="$<TARGET_FILE:co_registry_listing_forward>"
                                           CO_REGISTRY_LISTING_REVERSE="$<TARGET_FILE:co_registry_listing_reverse>")
# The legal screen drawn on GL: the graphics library's and the render device's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
