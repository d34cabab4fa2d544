# The shipped build carries Debian's hardening: fortified libc calls, the
# stack protector, a position-independent program and relocations made
# read-only before main runs. The flags come from dpkg-buildflags where it is
# installed, so they follow Debian's defaults; elsewhere the same set is
# written out here. Sanitizer and fuzz builds keep their own flags: the
# fortified libc calls get in the sanitizers' way.
include(CMakeDependentOption)
cmake_dependent_option(VEXMOOR_HARDEN "Build with Debian's hardening flags" ON
  "NOT VEXMOOR_SANITIZE;NOT VEXMOOR_FUZZ" OFF)

if(VEXMOOR_HARDEN)
  find_program(VEXMOOR_DPKG_BUILDFLAGS dpkg-buildflags)
  if(VEXMOOR_DPKG_BUILDFLAGS)
    # The build type chooses optimisation and debug information, and source
    # paths stay as they are (tests find their data by them).
    set(vexmoor_buildflags_env
      "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
      "DEB_CPPFLAGS_MAINT_STRIP=-Wdate-time"
      "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
    foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${vexmoor_buildflags_env}
          ${VEXMOOR_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE vexmoor_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(vexmoor_${kind} UNIX_COMMAND "${vexmoor_${kind}}")
    endforeach()
  else()
    set(vexmoor_CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(vexmoor_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(vexmoor_LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  # Newer dpkg adds these too: stack clash protection, and control-flow
  # protection on the machines that have it.
  include(CheckCXXCompilerFlag)
  foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "VEXMOOR_HAS${flag}" known)
    if(NOT flag IN_LIST vexmoor_CXXFLAGS)
      check_cxx_compiler_flag(${flag} ${known})
      if(${known})
        list(APPEND vexmoor_CXXFLAGS ${flag})
      endif()
    endif()
  endforeach()
  message(STATUS "Hardening: ${vexmoor_CPPFLAGS} ${vexmoor_CXXFLAGS} ${vexmoor_LDFLAGS}")

  # Fortifying needs an optimised build; without one glibc only warns.
  foreach(flag IN LISTS vexmoor_CPPFLAGS)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
  endforeach()
  add_compile_options(${vexmoor_CXXFLAGS})
  add_link_options(${vexmoor_LDFLAGS})
  # A position-independent program, whatever the compiler's default.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
