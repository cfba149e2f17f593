# Warnings and sanitizers shared by every target of the project.

add_library(velmaris_warnings INTERFACE)
target_compile_options(velmaris_warnings INTERFACE -Wall -Wextra)

if(VELMARIS_SANITIZE STREQUAL "address")
    set(_velmaris_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(VELMARIS_SANITIZE STREQUAL "thread")
    set(_velmaris_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELMARIS_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELMARIS_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_velmaris_san)
    add_compile_options(${_velmaris_san})
    add_link_options(${_velmaris_san})
endif()

# The fuzz build instruments every library for libFuzzer's coverage; only the
# fuzz targets link the fuzzer's main (fuzz/CMakeLists.txt).
if(VELMARIS_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELMARIS_BUILD_FUZZERS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# velmaris_add_library(<target> ALIAS <name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [INTERNAL])
# A shared library of the listed sources (paths relative to the calling
# folder), installable with its headers under the same include paths. The
# repository root is the include directory, as it is for every target.
# Headers in a detail/ folder are the library's own: not installed.
# INTERNAL: the sources are compiled once, as the object library
# <target>_objects (which takes the library's own compile settings), and
# linked both into the shared library and into the static library
# velmaris::<name>_internal. The project's tests and benchmarks reach the
# library's unexported classes through the static one; a program links one
# of the two, never both (as through a library that links the shared one).
# It is not installed.
function(velmaris_add_library target)
    cmake_parse_arguments(ARG "INTERNAL" "ALIAS" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_INTERNAL)
        set(_compiled ${target}_objects)
        add_library(${_compiled} OBJECT ${ARG_SOURCES})
        # What CMake defines for a shared library's own sources (Export.h).
        target_compile_definitions(${_compiled} PRIVATE ${target}_EXPORTS)
        add_library(${target} SHARED $<TARGET_OBJECTS:${_compiled}>)
        add_library(${target}_internal STATIC $<TARGET_OBJECTS:${_compiled}>)
        add_library(velmaris::${ARG_ALIAS}_internal ALIAS ${target}_internal)
        set(_linked ${_compiled} ${target} ${target}_internal)
    else()
        set(_compiled ${target})
        add_library(${target} SHARED ${ARG_SOURCES})
        set(_linked ${target})
    endif()
    add_library(velmaris::${ARG_ALIAS} ALIAS ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_ALIAS}
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        INSTALL_RPATH "$ORIGIN")  # the installed libraries find each other
    foreach(_t IN LISTS _linked)
        target_include_directories(${_t} PUBLIC
            $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
        target_link_libraries(${_t} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    endforeach()
    target_link_libraries(${_compiled} PRIVATE $<BUILD_INTERFACE:velmaris_warnings>)
    # Exported functions are not replaced by other objects at load time, so
    # the compiler may inline them inside the library (GCC assumes otherwise).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${_compiled} PRIVATE -fno-semantic-interposition)
    endif()

    install(TARGETS ${target} EXPORT velmarisTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(_src IN LISTS ARG_SOURCES)
        if(_src MATCHES "\\.h$" AND NOT _src MATCHES "(^|/)detail/")
            get_filename_component(_sub ${_src} DIRECTORY)
            install(FILES ${_src} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${_rel}/${_sub})
        endif()
    endforeach()
endfunction()
