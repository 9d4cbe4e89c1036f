# How the build itself is made fast: a faster linker when Debian's mold is there, and lighter
# debug information for the test builds (line tables are enough for a sanitizer report or a
# backtrace; full variable information triples the objects the linker must read).
include(CheckLinkerFlag)
option(VX_FAST_LINK "Link with mold when it is installed" ON)
if(VX_FAST_LINK)
  find_program(VX_MOLD mold)
  if(VX_MOLD)
    check_linker_flag(CXX "-fuse-ld=mold" VX_HAVE_MOLD)
    if(VX_HAVE_MOLD)
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()

set(VX_DEBUG_INFO "lines" CACHE STRING "Debug information: full (-g), lines (-g1) or none")
set_property(CACHE VX_DEBUG_INFO PROPERTY STRINGS full lines none)
if(VX_DEBUG_INFO STREQUAL "lines")
  string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
elseif(VX_DEBUG_INFO STREQUAL "none")
  string(REPLACE "-g" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()

# No build folder enters a binary: the package built in two folders is the same file.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

# Precompiled headers: Qt and GoogleTest are most of what a test file's compile reads.
option(VX_PCH "Precompile the headers most sources share" ON)
if(VX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # ccache preprocesses to hash: this keeps the header's text out of that output.
  add_compile_options(-fpch-preprocess)
endif()
set(VX_TEST_CODE_OPT "-O0" CACHE STRING "Optimization of the test programs' own code")
