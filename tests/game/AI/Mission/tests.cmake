# The AI test helpers and the libraries the AI tests share.
include(${CMAKE_SOURCE_DIR}/tests/game/AI/AI_Tests.cmake)
# Whole missions run here, the demo one on the headless GL device under its own 400 s limit:
# on a loaded machine they need more than the default.
set(TW_TEST_TIMEOUT 600)
# The rendered frames' reference pictures.
target_compile_definitions(${name} PRIVATE TW_MISSION_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/game/AI/Mission/reference")
# Its tests run the whole game again and again: more shards keep a sanitized process short.
if(TW_TEST_SHARDS GREATER 0)
  math(EXPR TW_TEST_PROGRAM_SHARDS "${TW_TEST_SHARDS} * 3")
endif()
