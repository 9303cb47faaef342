# Debian's build flags (dpkg-buildflags), as a Debian package of the distribution is built:
# fortified C library calls (-D_FORTIFY_SOURCE=2), the stack protector, format checks, relocations
# made read-only after loading (-z relro) and bound at start (-z now). Every target of the tree
# gets them, so the tests run what the package ships. Off, or without dpkg-buildflags, the build
# type's flags alone apply.
option(TIVELMAR_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags from dpkg-buildflags" ON)
# -z now binds the program's calls into the libraries when it starts instead of at each first
# call; bench_bindnow measures what that costs a start.
option(TIVELMAR_BIND_NOW "Bind every symbol at start (-z now)" ON)

find_program(TIVELMAR_DPKG_BUILDFLAGS dpkg-buildflags)
if(TIVELMAR_DEBIAN_BUILD_FLAGS AND TIVELMAR_DPKG_BUILDFLAGS)
    if(TIVELMAR_BIND_NOW)
        set(features "hardening=+all")
    else()
        set(features "hardening=+all,-bindnow")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run from the source folder: the file-prefix map it gives makes the paths in the
        # binaries relative to it.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${features}
                                ${TIVELMAR_DPKG_BUILDFLAGS} --get ${kind}
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # Before the build type's own flags on the command line, so that its optimisation level wins.
    string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
    foreach(linking EXE SHARED MODULE)
        string(APPEND CMAKE_${linking}_LINKER_FLAGS " ${debian_LDFLAGS}")
    endforeach()
    message(STATUS "Debian build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
