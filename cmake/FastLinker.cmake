# Links with mold where it is installed: the test programs are many and
# their debug information large, and mold links them several times faster
# than ld.bfd. The program it makes carries the same hardening.
option(VEXMOOR_MOLD "Link with mold when it is installed" ON)
if(NOT VEXMOOR_MOLD)
  return()
endif()
find_program(VEXMOOR_MOLD_PROGRAM mold)
if(VEXMOOR_MOLD_PROGRAM)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold VEXMOOR_HAS_MOLD)
  if(VEXMOOR_HAS_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
