# The program's version (project(VERSION), nowhere else) and its desktop identity. The two programs
# read them from a generated header; the package, desktop entry, metainfo and man pages from here.
set(TIVELMAR_APP_ID "br.com.tivelmar.Tivelmar")
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/version.h @ONLY)
add_library(tivelmar_version INTERFACE)
target_include_directories(tivelmar_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
