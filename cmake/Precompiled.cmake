# Precompiled headers. Most of what each of our files costs the compiler is parsing the standard
# library (and, in tests, the test framework) again: each object file sees some 80,000 lines of it.
# Parsing them once per group of targets and reusing the result cuts a clean build's processor time.
#
# Only headers from outside the project go in here, so the include fence (cmake/Library.cmake,
# tests/layers) is untouched: no target sees a header of ours it does not link. A group shares one
# precompiled header, and GCC takes one only when the flags that matter match (-fPIC above all, which
# every target linking Qt gets), so the groups follow the compile flags: plain code, plain tests,
# Qt code, Qt tests, benchmarks. A group's first target compiles the header, the others reuse it;
# -Winvalid-pch, with warnings as errors, makes a group that does not fit fail the build.
# The fuzz build (clang, a few small targets) goes without: clang is stricter about a shared header
# whose compile definitions differ from the target's.
if(QC_FUZZ)
  option(QC_PCH "Precompile the standard library and test framework headers" OFF)
else()
  option(QC_PCH "Precompile the standard library and test framework headers" ON)
endif()

# ccache compiles a file that uses a precompiled header only when told that the header's macros and
# times may be taken as they are; without this it passes every such file to the compiler uncached.
if(QC_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
                                  ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(QC_PCH_STD
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <limits> <map> <memory> <optional> <set> <sstream> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
set(QC_PCH_TEST ${QC_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)

# qc_precompiled(HEADERS ... TARGETS first others...): the first target that exists compiles the
# headers, the other existing ones reuse them.
function(qc_precompiled)
  cmake_parse_arguments(ARG "" "" "HEADERS;TARGETS" ${ARGN})
  if(NOT QC_PCH)
    return()
  endif()
  set(_owner "")
  foreach(_t ${ARG_TARGETS})
    if(NOT TARGET ${_t})
      continue()
    endif()
    if(NOT _owner)
      set(_owner ${_t})
      target_precompile_headers(${_t} PRIVATE ${ARG_HEADERS})
    else()
      target_precompile_headers(${_t} REUSE_FROM ${_owner})
    endif()
  endforeach()
endfunction()
