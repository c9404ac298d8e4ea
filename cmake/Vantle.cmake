# Helpers shared by every folder's CMakeLists.

include(${CMAKE_CURRENT_LIST_DIR}/IncludeCheck.cmake)

set(VANTLE_PCH_CORE <QtCore/QtCore> <QtNetwork/QtNetwork> <memory> <functional> <vector> <optional>)
set(VANTLE_PCH_WIDGETS ${VANTLE_PCH_CORE} <QtGui/QtGui> <QtWidgets/QtWidgets>)
set(VANTLE_PCH_TESTS ${VANTLE_PCH_WIDGETS} <gtest/gtest.h> <gmock/gmock.h>)

# A GCC precompiled header of these sets weighs a few hundred MB, so each set is
# built once, by a target of its own, and every library or test binary reuses it.
# The headers in the sets do not depend on which Qt modules a target links, so
# one header serves targets whose module definitions differ.
function(vantle_add_pch name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINK" ${ARGN})
  add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/cmake/pch.cpp")
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

vantle_add_pch(vantle_pch_core HEADERS ${VANTLE_PCH_CORE} LINK Qt6::Core Qt6::Network Threads::Threads)
vantle_add_pch(vantle_pch_widgets HEADERS ${VANTLE_PCH_WIDGETS} LINK Qt6::Widgets Qt6::Network Threads::Threads)

# Unity builds (see CMakeLists.txt) put a target's files into one unit sixteen
# at a time, so two files of a folder must not both define an internal helper
# of the same name and signature. UNITY_SKIP names files that compile alone.
function(_vantle_unity_skip)
  foreach(_file IN LISTS ARGN)
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/${_file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# vantle_add_library(<folder> [WIDGETS] LINK <targets...> [UNITY_SKIP <files...>])
# Builds src/<folder>/*.cpp into the static library vantle_<folder>.
# Folders hold one class per file pair; new files are picked up on the next configure.
function(vantle_add_library folder)
  cmake_parse_arguments(ARG "WIDGETS" "" "LINK;SOURCES;UNITY_SKIP" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantle_add_library: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  string(REPLACE "-" "_" name "${folder}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  _vantle_unity_skip(${ARG_UNITY_SKIP})
  add_library(vantle_${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(vantle_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(vantle_${name} PUBLIC ${ARG_LINK})
  if(ARG_WIDGETS)
    target_precompile_headers(vantle_${name} REUSE_FROM vantle_pch_widgets)
  else()
    target_precompile_headers(vantle_${name} REUSE_FROM vantle_pch_core)
  endif()
  vantle_check_includes_later(vantle_${name})
endfunction()

# vantle_add_tests(<folder> LINK <targets...> [TIMEOUT <s>] [UNITY_SKIP <files...>])
# One GoogleTest binary per folder of tests/: each test a CTest test of its
# own, or the whole binary one (VANTLE_TEST_EACH_ALONE, see CMakeLists.txt).
function(vantle_add_tests folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;UNITY_SKIP" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantle_add_tests: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _vantle_unity_skip(${ARG_UNITY_SKIP})
  string(REPLACE "-" "_" name "${folder}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(vantle_${name}_tests ${srcs})
  target_link_libraries(vantle_${name}_tests PRIVATE ${ARG_LINK} vantle_test_support)
  target_precompile_headers(vantle_${name}_tests REUSE_FROM vantle_test_support)
  vantle_check_includes_later(vantle_${name}_tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The test main sets the environment the tests need (tests/support/TestMain.cpp).
  if(VANTLE_TEST_EACH_ALONE)
    gtest_discover_tests(vantle_${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${folder})
  else()
    # The whole binary in one process: a test's own time limit, summed up.
    add_test(NAME vantle_${name}_tests COMMAND vantle_${name}_tests)
    set_tests_properties(vantle_${name}_tests PROPERTIES TIMEOUT 900 LABELS ${folder})
  endif()
endfunction()

# vantle_add_display_tests(<folder>)
# Runs the folder's test suites named *OnDisplay again on the virtual display
# when there is one (scripts/test.sh), else offscreen as usual: offscreen, a
# web view is drawn straight into its window, while on a display it is a
# texture composed with the window as on a desktop.
function(vantle_add_display_tests folder)
  string(REPLACE "-" "_" name "${folder}")
  add_test(NAME vantle_${name}_tests_on_display
           COMMAND bash -c "if [[ -n \${DISPLAY:-} ]]; then export VANTLE_TEST_PLATFORM=xcb; fi; exec \"$1\" --gtest_filter='*OnDisplay*.*'"
                   _ $<TARGET_FILE:vantle_${name}_tests>)
  set_tests_properties(vantle_${name}_tests_on_display PROPERTIES TIMEOUT 300 LABELS ${folder})
endfunction()

# vantle_add_executable(<name> [WIDGETS] SOURCES <files...> LINK <targets...>)
# A program beside the app (benchmarks, tools) that reuses a shared precompiled header.
function(vantle_add_executable name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "vantle_add_executable(${name}): needs SOURCES; unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  if(ARG_WIDGETS)
    target_precompile_headers(${name} REUSE_FROM vantle_pch_widgets)
  else()
    target_precompile_headers(${name} REUSE_FROM vantle_pch_core)
  endif()
endfunction()

# Fails the configuration when a target of ours would compile Qt's headers on
# its own instead of reusing one of the shared precompiled headers: each such
# target adds its own share of the clean build. Third-party libraries
# (cmake/ThirdParty.cmake) do not include Qt and are exempt.
function(vantle_check_shared_pch)
  set(_dirs "${PROJECT_SOURCE_DIR}")
  set(_missing)
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY "${_dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY "${_dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(_own ${_t} PRECOMPILE_HEADERS)
      get_target_property(_reused ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(_disabled ${_t} DISABLE_PRECOMPILE_HEADERS)
      if(NOT _own AND NOT _reused AND NOT _disabled)
        list(APPEND _missing ${_t})
      endif()
    endforeach()
  endwhile()
  if(_missing)
    message(FATAL_ERROR "Targets without a shared precompiled header (see cmake/Vantle.cmake): ${_missing}")
  endif()
endfunction()
