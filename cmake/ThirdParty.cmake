# Code we vendor but do not write (libraries from npm packages and the like).
#
# vantle_add_third_party(<name>
#     SOURCES <files...>
#     [PUBLIC_INCLUDES <dirs...>] [PRIVATE_INCLUDES <dirs...>]
#     [DEFINITIONS <defs...>] [OPTIONS <flags...>] [LINK <targets...>]
#     [C_STANDARD <n>] [CXX_STANDARD <n>])
#
# Builds one static library, once per build tree; our libraries and test
# binaries link it and never compile its sources themselves. Whatever the
# build type, it is optimised (-O2 unless OPTIONS says otherwise), without
# debug information, warnings, our precompiled headers or unity batching: its
# objects do not change with our code, so the compiler cache keeps them, and
# a debug build of ours does not pay for debugging someone else's code.
# Its include folders are SYSTEM folders, so its headers raise no warnings in
# our code. Every such library also joins the target `vantle_third_party`,
# which builds them all (scripts/measure-clean-build.sh times it alone).

if(NOT TARGET vantle_third_party)
  add_custom_target(vantle_third_party)
endif()

function(vantle_add_third_party name)
  cmake_parse_arguments(ARG "" "C_STANDARD;CXX_STANDARD"
    "SOURCES;PUBLIC_INCLUDES;PRIVATE_INCLUDES;DEFINITIONS;OPTIONS;LINK" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantle_add_third_party(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "vantle_add_third_party(${name}): no SOURCES")
  endif()
  foreach(_src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${CMAKE_CURRENT_SOURCE_DIR}/${_src}")
    endif()
    if(NOT EXISTS "${_src}")
      message(FATAL_ERROR "vantle_add_third_party(${name}): missing source ${_src}")
    endif()
  endforeach()

  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} SYSTEM PUBLIC ${ARG_PUBLIC_INCLUDES})
  target_include_directories(${name} PRIVATE ${ARG_PRIVATE_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # Later options win: these override the build type's -O and -g.
  target_compile_options(${name} PRIVATE -O2 -g0 -w ${ARG_OPTIONS})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD OFF
    DISABLE_PRECOMPILE_HEADERS ON
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(ARG_C_STANDARD)
    set_target_properties(${name} PROPERTIES C_STANDARD ${ARG_C_STANDARD})
  endif()
  if(ARG_CXX_STANDARD)
    set_target_properties(${name} PROPERTIES CXX_STANDARD ${ARG_CXX_STANDARD})
  endif()
  add_dependencies(vantle_third_party ${name})
endfunction()
