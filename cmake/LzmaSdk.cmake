# Builds the LZMA SDK's encoder, with its two-thread match finder, and its
# decoder from the C sources of Debian's source package 7zip, which
# tools/setup.sh (tools/lzma_sdk.sh) unpacks into build-deps/lzma-sdk/.
# Only the files that the encoder and the decoder use are compiled, as two
# libraries: the client library needs the decoder alone, without threads.
# Threads.c holds both the POSIX and the Windows thread layer.
set(LZMA_SDK_DIR "${PROJECT_SOURCE_DIR}/build-deps/lzma-sdk/C"
    CACHE PATH "Folder holding the LZMA SDK's C sources (LzmaEnc.c, LzFindMt.c, Threads.c, ...)")
set(LZMA_SDK_ENCODER_SOURCES LzmaEnc.c LzFind.c LzFindMt.c LzFindOpt.c Threads.c CpuArch.c)
foreach(source ${LZMA_SDK_ENCODER_SOURCES} LzmaDec.c 7zTypes.h 7zVersion.h)
  if(NOT EXISTS "${LZMA_SDK_DIR}/${source}")
    message(FATAL_ERROR "LZMA SDK source ${LZMA_SDK_DIR}/${source} not found: run tools/setup.sh lzma-sdk")
  endif()
endforeach()
file(STRINGS "${LZMA_SDK_DIR}/7zVersion.h" LZMA_SDK_VERSION REGEX "define MY_VERSION_NUMBERS")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" LZMA_SDK_VERSION "${LZMA_SDK_VERSION}")
message(STATUS "LZMA SDK ${LZMA_SDK_VERSION} from ${LZMA_SDK_DIR}")

add_library(lzma_sdk_decoder STATIC ${LZMA_SDK_DIR}/LzmaDec.c)
list(TRANSFORM LZMA_SDK_ENCODER_SOURCES PREPEND "${LZMA_SDK_DIR}/")
add_library(lzma_sdk_encoder STATIC ${LZMA_SDK_ENCODER_SOURCES})
find_package(Threads REQUIRED)
target_link_libraries(lzma_sdk_encoder PRIVATE Threads::Threads)
foreach(library lzma_sdk_decoder lzma_sdk_encoder)
  target_include_directories(${library} SYSTEM PUBLIC ${LZMA_SDK_DIR})
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # The SDK relies on what its compilers do beyond the standard, on purpose
  # (words read and written at any address where the processor allows it,
  # shifts of negative numbers): the undefined-behaviour checks are for our
  # own code; the address checks still cover the SDK's.
  target_compile_options(${library} PRIVATE -fno-sanitize=undefined)
endforeach()
