# The include check: a unity batch (see CMakeLists.txt) compiles a file after
# its neighbours, so a file that forgets an include still builds there as long
# as a neighbour included it first. vantle_check_includes(<target>) compiles
# each of the target's files on its own, for its errors only, with the
# target's flags and headers; the build fails on a file that does not compile
# by itself. clang++ does the checking (cmake/include-check.py): it loads a
# precompiled header lazily, where g++ would spend most of each file loading it.

option(VANTLE_CHECK_INCLUDES "Compile every file on its own as well when unity builds are on" ON)
if(NOT TARGET vantle_include_check)
  add_custom_target(vantle_include_check ALL)
endif()

# Deferred to the end of the calling folder, so that it sees everything the
# folder's CMakeLists adds to the target after creating it.
function(vantle_check_includes_later target)
  # A deferred call reads variables when it runs: spell the name out now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL vantle_check_includes [[${target}]])")
endfunction()

function(vantle_check_includes target)
  if(NOT CMAKE_UNITY_BUILD OR NOT VANTLE_CHECK_INCLUDES)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  set(_alone)
  foreach(_src IN LISTS _sources)
    get_source_file_property(_skipped "${_src}" SKIP_UNITY_BUILD_INCLUSION)
    # Files that skip the batches already compile on their own.
    if(_src MATCHES "\\.cpp$" AND NOT _skipped)
      list(APPEND _alone "${_src}")
    endif()
  endforeach()
  list(LENGTH _alone _count)
  # A batch of one hides nothing.
  if(_count LESS 2)
    return()
  endif()
  set(_check ${target}_includes)
  add_library(${_check} OBJECT EXCLUDE_FROM_ALL ${_alone})
  set_target_properties(${_check} PROPERTIES
    UNITY_BUILD OFF
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/include-check.py"
    INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>"
    COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>"
    COMPILE_OPTIONS "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
  # Usage requirements (Qt's include folders and definitions) of what the target links.
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(_links)
    target_link_libraries(${_check} PRIVATE ${_links})
  endif()
  # Files that include their own moc output find it in the target's folder.
  target_include_directories(${_check} PRIVATE "$<TARGET_PROPERTY:${target},BINARY_DIR>/${target}_autogen/include")
  get_target_property(_pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(_pch_from)
    target_precompile_headers(${_check} REUSE_FROM ${_pch_from})
  else()
    target_precompile_headers(${_check} REUSE_FROM ${target})
  endif()
  get_target_property(_automoc ${target} AUTOMOC)
  if(_automoc)
    add_dependencies(${_check} ${target}_autogen)
  endif()
  add_dependencies(vantle_include_check ${_check})
endfunction()
