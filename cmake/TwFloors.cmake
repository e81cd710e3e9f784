# Floors of the engine: each floor is a static library made from listed module folders
# (not recursive) and single files, with an include folder of its own in the build tree
# that holds links to its headers under their usual include strings. A floor links only
# the floors below it, so an include that climbs a floor does not compile. Every floor is also
# written to a table (floors.txt in the build tree) that the include check reads
# (cmake/TwFloorCheck.cmake): it fails on an include that climbs, whatever include folders a
# target was given.

set(TW_FLOOR_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# tw_place(<floor> <root> <file>...): puts single files (relative to <root>, which is also
# their include root) on <floor>, away from the floor their module folder is on.
function(tw_place floor root)
  foreach(rel IN LISTS ARGN)
    # Normalised, so a file placed from the source root (root ".") is found among its folder's.
    cmake_path(SET placed_path NORMALIZE ${CMAKE_SOURCE_DIR}/${root}/${rel})
    set_property(GLOBAL APPEND PROPERTY TW_PLACED ${placed_path})
    set_property(GLOBAL APPEND PROPERTY TW_PLACED_${floor} "${root}|${rel}")
  endforeach()
endfunction()

# Adds one file to the floor being built: a header gets its link (none on a floor that includes
# from its root), a source is compiled.
macro(tw_floor_take path include_rel)
  set(take_path "${path}")
  if(take_path MATCHES "\\.(h|hpp|inl)$")
    if(NOT F_INCLUDE_ROOT)
      set(link ${include_dir}/${include_rel})
      get_filename_component(link_dir ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${link_dir})
      file(CREATE_LINK ${take_path} ${link} SYMBOLIC)
    endif()
  elseif(take_path MATCHES "\\.(cpp|c)$")
    list(APPEND sources ${take_path})
  endif()
endmacro()

# tw_floor(<floor> [FOLDERS <folder>:<include prefix>...] [LINKS <library>...]
#          [EXCLUDE <file>...] [INCLUDE_ROOT <folder>]): builds the floor from the folders (their
# files not placed elsewhere) and the files placed on it, and records it in the floor table.
# EXCLUDE names sources (relative to the source root) that another library compiles; their
# includes are still checked as the floor's. With INCLUDE_ROOT the floor's files include each
# other by paths below that folder, which is the floor's include folder (FOLDERS then name
# plain folders below it): what such a floor may include is held by the include check alone.
function(tw_floor name)
  cmake_parse_arguments(F "" "INCLUDE_ROOT" "FOLDERS;LINKS;EXCLUDE" ${ARGN})
  list(TRANSFORM F_EXCLUDE PREPEND ${CMAKE_SOURCE_DIR}/)
  if(F_INCLUDE_ROOT)
    set(include_dir ${CMAKE_SOURCE_DIR}/${F_INCLUDE_ROOT})
    set(entries)
    foreach(folder IN LISTS F_FOLDERS)
      file(RELATIVE_PATH prefix ${include_dir} ${CMAKE_SOURCE_DIR}/${folder})
      list(APPEND entries "${folder}:${prefix}")
    endforeach()
    set(F_FOLDERS ${entries})
  else()
    set(include_dir ${TW_FLOOR_INCLUDE_ROOT}/${name})
    file(REMOVE_RECURSE ${include_dir})
    file(MAKE_DIRECTORY ${include_dir})
  endif()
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
      if(path IN_LIST placed OR path IN_LIST F_EXCLUDE)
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
  set(placed_rows)
  foreach(entry IN LISTS mine)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 root)
    list(GET parts 1 rel)
    if(NOT ${CMAKE_SOURCE_DIR}/${root}/${rel} IN_LIST F_EXCLUDE)
      tw_floor_take(${CMAKE_SOURCE_DIR}/${root}/${rel} ${rel})
    endif()
    list(APPEND placed_rows "place\t${name}\t${root}\t${rel}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC ${F_LINKS})
  set_property(GLOBAL APPEND PROPERTY TW_FLOORS ${name})
  # The floor table: the floor's folders and placed files (the floors it sees are added once
  # every floor is made).
  foreach(entry IN LISTS F_FOLDERS)
    string(REPLACE ":" "\t" entry "${entry}")
    set_property(GLOBAL APPEND PROPERTY TW_FLOOR_TABLE "folder\t${name}\t${entry}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TW_FLOOR_TABLE ${placed_rows})
endfunction()

# The libraries a target links, directly and through the libraries it links (names only).
function(tw_floor_links_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(item IN LISTS links)
      # Generator expressions (whole-archive links) name the library after their last comma.
      string(REGEX REPLACE "^\\$<[A-Z_]+:([A-Z_]+,)?([^>]*)>$" "\\2" item "${item}")
      if(TARGET ${item} AND NOT item IN_LIST seen)
        list(APPEND seen ${item})
        list(APPEND queue ${item})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Writes the floor table: each floor's folders and placed files, and the floors it sees (those
# it links, directly or through other libraries).
function(tw_floor_write_table)
  get_property(table GLOBAL PROPERTY TW_FLOOR_TABLE)
  get_property(floors GLOBAL PROPERTY TW_FLOORS)
  foreach(floor IN LISTS floors)
    tw_floor_links_closure(${floor} linked)
    set(sees)
    foreach(lib IN LISTS linked)
      if(lib IN_LIST floors)
        list(APPEND sees ${lib})
      endif()
    endforeach()
    string(REPLACE ";" "," sees "${sees}")
    list(APPEND table "sees\t${floor}\t${sees}")
  endforeach()
  string(REPLACE ";" "\n" text "${table}")
  file(WRITE ${CMAKE_BINARY_DIR}/floors.txt "${text}\n")
endfunction()
