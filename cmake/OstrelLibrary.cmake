# ostrel_library(name FOLDER folder [SOURCES ...] [LINK ...]): the library of
# one folder of src/, with its listed sources (none: a header-only library).
#
# Its include directory holds that folder alone, under its own path, so that
# `#include "core/address_list.hpp"` resolves only in a target that links
# the library of core/: an include of a folder the target does not depend on
# fails to compile. The folder is linked into the build tree; where the host
# cannot make links, src/ itself is the include directory and the layering
# test (tests/layering) is the only guard.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINK" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  set(link ${root}/${ARG_FOLDER})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER} ${link} RESULT linked SYMBOLIC)
  else()
    set(linked 0)
  endif()
  if(NOT linked EQUAL 0)
    set(root ${PROJECT_SOURCE_DIR}/src)
  endif()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ostrel_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()
