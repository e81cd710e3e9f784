# Floors of the engine: each floor is a static library made from listed module folders
# (not recursive) and single files, with an include folder of its own in the build tree
# that holds links to its headers under their usual include strings. A floor links only
# the floors below it, so an include that climbs a floor does not compile.

set(TW_FLOOR_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# tw_place(<floor> <root> <file>...): puts single files (relative to <root>, which is also
# their include root) on <floor>, away from the floor their module folder is on.
function(tw_place floor root)
  foreach(rel IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY TW_PLACED ${CMAKE_SOURCE_DIR}/${root}/${rel})
    set_property(GLOBAL APPEND PROPERTY TW_PLACED_${floor} "${root}|${rel}")
  endforeach()
endfunction()

# Adds one file to the floor being built: a header gets its link, a source is compiled.
macro(tw_floor_take path include_rel)
  set(take_path "${path}")
  if(take_path MATCHES "\\.(h|hpp|inl)$")
    set(link ${include_dir}/${include_rel})
    get_filename_component(link_dir ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${take_path} ${link} SYMBOLIC)
  elseif(take_path MATCHES "\\.(cpp|c)$")
    list(APPEND sources ${take_path})
  endif()
endmacro()

# tw_floor(<floor> [FOLDERS <folder>:<include prefix>...] [LINKS <library>...]): builds the
# floor from the folders (their files not placed elsewhere) and the files placed on it.
function(tw_floor name)
  cmake_parse_arguments(F "" "" "FOLDERS;LINKS" ${ARGN})
  set(include_dir ${TW_FLOOR_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  get_property(placed GLOBAL PROPERTY TW_PLACED)
  set(sources)
  foreach(entry IN LISTS F_FOLDERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 prefix)
    file(GLOB found CONFIGURE_DEPENDS LIST_DIRECTORIES false
         ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.hpp ${CMAKE_SOURCE_DIR}/${folder}/*.inl
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    foreach(path IN LISTS found)
      if(path IN_LIST placed)
        continue()
      endif()
      get_filename_component(file_name ${path} NAME)
      if(prefix STREQUAL ".")
        tw_floor_take(${path} ${file_name})
      else()
        tw_floor_take(${path} ${prefix}/${file_name})
      endif()
    endforeach()
  endforeach()
  get_property(mine GLOBAL PROPERTY TW_PLACED_${name})
  foreach(entry IN LISTS mine)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 root)
    list(GET parts 1 rel)
    tw_floor_take(${CMAKE_SOURCE_DIR}/${root}/${rel} ${rel})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC ${F_LINKS})
  set_property(GLOBAL APPEND PROPERTY TW_FLOORS ${name})
endfunction()
