# Installs the built libraries into a fresh prefix, then configures, builds
# and runs a small host project that finds them with find_package alone.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Only the engine's face is installed: every header there declares what the
# library exports (its own classes stay in detail/ folders, unexported), and
# each compiles from the installed headers alone.
file(GLOB_RECURSE engine_headers RELATIVE ${prefix}/include ${prefix}/include/engine/*.h)
if(NOT engine_headers)
    message(FATAL_ERROR "no engine header installed under ${prefix}/include")
endif()
set(all_engine_headers "")
foreach(header IN LISTS engine_headers)
    file(READ ${prefix}/include/${header} text)
    if(header MATCHES "(^|/)detail/" OR NOT text MATCHES "VELMARIS_ENGINE_API")
        message(FATAL_ERROR "installed engine header ${header} is none of the library's exported face")
    endif()
    string(APPEND all_engine_headers "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK_DIR}/engine_headers.cpp "${all_engine_headers}")

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DENGINE_HEADERS_SOURCE=${WORK_DIR}/engine_headers.cpp)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer ${WORK_DIR})
