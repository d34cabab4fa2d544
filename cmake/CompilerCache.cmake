# Compiles through ccache where it is installed, set up so that another
# clone of the project (another folder, the same sources) hits what this
# one compiled: paths under the source folder are made relative, the
# working folder is not hashed, and the compiler is known by its content
# rather than its time stamp. Qt's test library puts the test's own
# folders into every test's command line (for QFINDTESTDATA, which no test
# here uses); they are left out of the hash. A fresh clone's headers are
# seconds old, and precompiled headers carry their defines and times, so
# neither keeps a file from the cache.
option(VEXMOOR_CCACHE "Compile through ccache when it is installed" ON)
if(NOT VEXMOOR_CCACHE OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()
find_program(VEXMOOR_CCACHE_PROGRAM ccache)
if(NOT VEXMOOR_CCACHE_PROGRAM)
  return()
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER
  ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_COMPILERCHECK=content
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
    ${VEXMOOR_CCACHE_PROGRAM})
message(STATUS "Compiler cache: ${VEXMOOR_CCACHE_PROGRAM}")
