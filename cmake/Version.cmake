# The project's version reaches the program through one generated header, so
# that the About box, the metainfo and the package never disagree with the
# version written in project().
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProgramVersion.h.in
  ${PROJECT_BINARY_DIR}/generated/ProgramVersion.h @ONLY)
add_library(vexmoor_version INTERFACE)
target_include_directories(vexmoor_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
