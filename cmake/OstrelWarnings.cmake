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
