# Builds the LZMA SDK encoder and decoder from Debian's lzma-dev sources.
# That release has no two-thread match finder, so it is built single-threaded.
set(LZMA_SDK_DIR "/usr/include/lzma" CACHE PATH "Folder holding LzmaEnc.c, LzFind.c, LzmaDec.c")
foreach(source LzmaEnc.c LzFind.c LzmaDec.c Types.h)
  if(NOT EXISTS "${LZMA_SDK_DIR}/${source}")
    message(FATAL_ERROR "LZMA SDK source ${LZMA_SDK_DIR}/${source} not found: install Debian's lzma-dev")
  endif()
endforeach()

add_library(lzma_sdk STATIC
  ${LZMA_SDK_DIR}/LzmaEnc.c
  ${LZMA_SDK_DIR}/LzFind.c
  ${LZMA_SDK_DIR}/LzmaDec.c)
target_compile_definitions(lzma_sdk PUBLIC _7ZIP_ST)
# The SDK folder also holds liblzma's headers, so it is searched only by name from our code.
target_include_directories(lzma_sdk SYSTEM PUBLIC ${LZMA_SDK_DIR})
set_target_properties(lzma_sdk PROPERTIES POSITION_INDEPENDENT_CODE ON)
