# Fire zones, flak zones, flak batteries and searchlights. The searchlight update runs in the AI
# job, so these run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
# The AI's database types register themselves from static objects: link them as objects.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The searchlight job runs through real frames on a job manager (the job test helpers).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source ${CMAKE_SOURCE_DIR}/tests/game/AI)
