# The warning list every target of ours is built with; CI turns it into errors (QC_WERROR).
set(QC_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmisleading-indentation)
# GCC's own; clang (the fuzz build) does not know them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QC_WARNINGS -Wduplicated-cond -Wlogical-op -Wuseless-cast)
endif()

function(qc_target_warnings target)
  target_compile_options(${target} PRIVATE ${QC_WARNINGS})
  if(QC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of ours: sources, the src/ include root, warnings.
function(qc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder whose code has not arrived yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qc_target_warnings(${name})
endfunction()
