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
