# kura_add_layer(NAME FOLDER <folder> SOURCES ... DEPS ...)
# One folder's library. It links only the layers named in DEPS (and what they bring), and
# every quoted include of its sources and headers must name a header of its own folder or
# of a folder those layers allow; the build fails on any other. Test files (*test*) are not
# part of the library and are not checked.
#
# kura_layer_folders(TARGET FOLDER...) names the folders of a library made elsewhere, so
# that layers above it may include them.

function(kura_layer_folders target)
  set_property(TARGET ${target} PROPERTY KURA_ALLOWED_FOLDERS ${ARGN})
endfunction()

function(kura_add_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})

  set(allowed ${ARG_FOLDER})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      get_property(depFolders TARGET ${dep} PROPERTY KURA_ALLOWED_FOLDERS)
      list(APPEND allowed ${depFolders})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${name} PROPERTY KURA_ALLOWED_FOLDERS ${allowed})

  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER headers EXCLUDE REGEX "test[^/]*$")
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  set(checked ${sources} ${headers})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes)
  # Lists go to the script with "|" between their items.
  string(REPLACE ";" "|" allowedArgument "${allowed}")
  string(REPLACE ";" "|" checkedArgument "${checked}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DALLOWED=${allowedArgument} -DFILES=${checkedArgument} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${checked} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
