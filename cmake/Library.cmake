# A library of ours is one folder under src/. It sees its own folder's headers and those of the
# libraries it links, and nothing else: each library gets an include root of its own in the build tree
# that holds links to the headers of its folder only (not of sub-folders, which are libraries of their
# own, e.g. platform/sim under platform). Linking a library passes its root on, so the roots a target
# sees are exactly those of the libraries it links. tests/layers checks the same rule on the sources.
include(cmake/Warnings.cmake)

set(QC_FENCE_ROOT ${PROJECT_BINARY_DIR}/fence)

# qc_fence_root(out folder): makes the include root of one folder and returns its path.
function(qc_fence_root out folder)
  string(REPLACE "/" "_" _tag ${folder})
  set(_root ${QC_FENCE_ROOT}/${_tag})
  set(_dir ${_root}/${folder})
  file(GLOB _headers CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.hpp)
  file(REMOVE_RECURSE ${_dir})
  file(MAKE_DIRECTORY ${_dir})
  foreach(_h ${_headers})
    get_filename_component(_name ${_h} NAME)
    file(CREATE_LINK ${_h} ${_dir}/${_name} SYMBOLIC)
  endforeach()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# qc_library(name FOLDER folder [SOURCES ...] [DEPS ...]): sources default to the folder's *.cpp.
function(qc_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.cpp)
    foreach(_x ${ARG_EXCLUDE})
      list(FILTER ARG_SOURCES EXCLUDE REGEX "/${_x}$")
    endforeach()
  endif()
  qc_fence_root(_root ${ARG_FOLDER})
  if(NOT ARG_SOURCES)
    # A folder whose code has not arrived yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qc_target_warnings(${name})
endfunction()
