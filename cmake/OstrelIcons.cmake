# Ostrel's icon has one source, packaging/ostrel.svg. Every image of it is
# rendered from that file at build time with rsvg-convert (librsvg2-bin on
# Debian): the PNGs of the desktop theme and of the Qt window, and the
# Windows .ico, packed from some of them by scripts/pack_ico.py.
#
#   ostrel_icons(TARGET name PNG_SIZES 16 32 ... [ICO file ICO_SIZES 16 ...]
#                [NAME base SOURCE svg])
#
# makes the custom target `name` that renders ${OSTREL_ICON_DIR}/base-N.png
# (base "ostrel" unless given) for each size from the SVG (the one source
# unless given: a variant made from it at build time) and packs the .ico
# when asked; OSTREL_ICON_PNGS (in the caller's scope) lists the PNGs. Call
# it in the directory of the targets that use the files, so that they are
# rebuilt when the source changes.
set(OSTREL_ICON_SOURCE ${PROJECT_SOURCE_DIR}/packaging/ostrel.svg)
set(OSTREL_ICON_DIR ${PROJECT_BINARY_DIR}/icons)

function(ostrel_icons)
  cmake_parse_arguments(ARG "" "TARGET;ICO;NAME;SOURCE" "PNG_SIZES;ICO_SIZES" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ostrel)
  endif()
  if(NOT ARG_SOURCE)
    set(ARG_SOURCE ${OSTREL_ICON_SOURCE})
  endif()
  find_program(OSTREL_RSVG_CONVERT rsvg-convert)
  if(NOT OSTREL_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert draws the icons from packaging/ostrel.svg: install librsvg2-bin "
                        "(Debian) or librsvg (MSYS2: mingw-w64-ucrt-x86_64-librsvg), or set OSTREL_RSVG_CONVERT")
  endif()
  set(pngs)
  list(APPEND all_sizes ${ARG_PNG_SIZES} ${ARG_ICO_SIZES})
  list(REMOVE_DUPLICATES all_sizes)
  foreach(size IN LISTS all_sizes)
    set(png ${OSTREL_ICON_DIR}/${ARG_NAME}-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${OSTREL_ICON_DIR}
      COMMAND ${OSTREL_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${ARG_SOURCE}
      DEPENDS ${ARG_SOURCE}
      COMMENT "Rendering the ${size}-pixel icon ${ARG_NAME}"
      VERBATIM)
    if(size IN_LIST ARG_PNG_SIZES)
      list(APPEND pngs ${png})
    endif()
  endforeach()
  set(outputs ${pngs})
  if(ARG_ICO)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(ico_pngs)
    foreach(size IN LISTS ARG_ICO_SIZES)
      list(APPEND ico_pngs ${OSTREL_ICON_DIR}/${ARG_NAME}-${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${ARG_ICO}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/pack_ico.py ${ARG_ICO} ${ico_pngs}
      DEPENDS ${ico_pngs} ${PROJECT_SOURCE_DIR}/scripts/pack_ico.py
      COMMENT "Packing ${ARG_ICO}"
      VERBATIM)
    list(APPEND outputs ${ARG_ICO})
  endif()
  add_custom_target(${ARG_TARGET} DEPENDS ${outputs})
  set(OSTREL_ICON_PNGS ${pngs} PARENT_SCOPE)
endfunction()
