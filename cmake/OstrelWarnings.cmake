# Warning flags shared by every target of the project, guarded per compiler so
# that the same files build with GCC, Clang, MinGW and MSVC.
add_library(ostrel_warnings INTERFACE)
if(MSVC)
  target_compile_options(ostrel_warnings INTERFACE /W4 /utf-8 /permissive-)
  if(OSTREL_WERROR)
    target_compile_options(ostrel_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(OSTREL_WERROR)
    target_compile_options(ostrel_warnings INTERFACE -Werror)
  endif()
endif()

# ostrel_library(name DIR dir [LINK libs...]): a static library of every .cpp
# directly in dir, so that adding a source file needs no edit here. A
# directory without sources yet gives a header-only library.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ostrel_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()
