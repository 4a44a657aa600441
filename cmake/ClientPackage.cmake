# The client library as client developers get it, under the prefix:
#   lib/libranvik_client.so.1            the shared library (and its .so link)
#   lib/libranvik_client.a               the static library: one archive that
#                                        holds our internal libraries as well
#   include/ranvik/client.h              its C interface
#   lib/pkgconfig/ranvik-client.pc       for pkg-config
#   lib/cmake/RanvikClient/              for find_package(RanvikClient), with
#                                        the targets Ranvik::client (shared)
#                                        and Ranvik::client_static
#
# The static library of the build (ranvik_client_static) links our internal
# static libraries one by one; a consumer gets all of them merged into one
# archive instead, so that it links one file and none of our internal names.
include(CMakePackageConfigHelpers)

# The libraries outside the project that the client library links, each as
# "TARGET|find_package arguments|pkg-config module". A library added to the
# client's links that is missing here stops the configuration, instead of
# making a package that its consumers cannot link.
set(RANVIK_CLIENT_OUTSIDE_LIBRARIES
  "CURL::libcurl|CURL|libcurl"
  "OpenSSL::Crypto|OpenSSL COMPONENTS Crypto|libcrypto"
  # iconv is part of the C library on glibc, and a library of its own elsewhere.
  "Iconv::Iconv|Iconv|"
  # The LZMA encoder's threads: part of the C library on recent glibc.
  "Threads::Threads|Threads|")

# Sets `parts` to `target` and every static library of the project that it
# links, directly or through others, and `outside` to the libraries it links
# from outside the project (imported targets and plain library names).
function(ranvik_static_closure target parts outside)
  set(pending ${target})
  set(found)
  set(others)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST found)
      continue()
    endif()
    list(APPEND found ${current})
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT link)
        continue()
      endif()
      set(imported FALSE)
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
      endif()
      if(TARGET ${link} AND NOT imported)
        list(APPEND pending ${link})
      else()
        list(APPEND others ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES others)
  set(${parts} ${found} PARENT_SCOPE)
  set(${outside} ${others} PARENT_SCOPE)
endfunction()

# Their targets, which the folders that link them define for themselves only.
foreach(entry IN LISTS RANVIK_CLIENT_OUTSIDE_LIBRARIES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 1 findArguments)
  separate_arguments(findArguments)
  find_package(${findArguments} REQUIRED)
endforeach()

ranvik_static_closure(ranvik_client_static clientParts clientOutside)

set(clientObjects)
foreach(part IN LISTS clientParts)
  list(APPEND clientObjects $<TARGET_OBJECTS:${part}>)
endforeach()
add_library(ranvik_client_archive STATIC ${clientObjects})
add_dependencies(ranvik_client_archive ${clientParts})
# The C++ runtime that the archive's C++ code needs, for consumers that link
# with the C compiler (a C++ compiler links it anyway): libstdc++ and libm
# with GCC.
set(clientRuntime ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM clientRuntime ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
target_link_libraries(ranvik_client_archive INTERFACE ${clientOutside} ${clientRuntime})
target_compile_definitions(ranvik_client_archive INTERFACE RANVIK_CLIENT_STATIC)
set_target_properties(ranvik_client_archive PROPERTIES
  OUTPUT_NAME ranvik_client
  # Beside the build's own libranvik_client.a (client/), not in its place.
  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/client-package
  LINKER_LANGUAGE CXX
  EXPORT_NAME client_static)
set_target_properties(ranvik_client PROPERTIES EXPORT_NAME client)

# What a consumer's find_package and pkg-config need for the outside libraries.
set(clientFindDependencies)
set(clientRequires)
set(clientLibs)
foreach(library IN LISTS clientOutside)
  if(NOT TARGET ${library})
    list(APPEND clientLibs -l${library})
    continue()
  endif()
  set(known FALSE)
  foreach(entry IN LISTS RANVIK_CLIENT_OUTSIDE_LIBRARIES)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    if(name STREQUAL library)
      list(GET fields 1 findArguments)
      list(GET fields 2 module)
      string(APPEND clientFindDependencies "find_dependency(${findArguments})\n")
      if(module)
        list(APPEND clientRequires ${module})
      elseif(library STREQUAL "Iconv::Iconv" AND NOT Iconv_IS_BUILT_IN)
        list(APPEND clientLibs -liconv)
      elseif(library STREQUAL "Threads::Threads")
        list(APPEND clientLibs ${CMAKE_THREAD_LIBS_INIT})
      endif()
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "The client library links ${library}: add to RANVIK_CLIENT_OUTSIDE_LIBRARIES "
                        "how its consumers find it")
  endif()
endforeach()
foreach(library IN LISTS clientRuntime)
  list(APPEND clientLibs -l${library})
endforeach()
list(JOIN clientRequires ", " RANVIK_CLIENT_REQUIRES)
list(JOIN clientLibs " " RANVIK_CLIENT_LIBS)
set(RANVIK_CLIENT_FIND_DEPENDENCIES "${clientFindDependencies}")

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/RanvikClient)
install(TARGETS ranvik_client ranvik_client_archive EXPORT RanvikClientTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/ranvik/client.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ranvik)
install(EXPORT RanvikClientTargets NAMESPACE Ranvik:: DESTINATION ${packageDir})
configure_package_config_file(cmake/RanvikClientConfig.cmake.in ${PROJECT_BINARY_DIR}/RanvikClientConfig.cmake
                              INSTALL_DESTINATION ${packageDir})
# Any 1.x library keeps the C interface of 1.0.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RanvikClientConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RanvikClientConfig.cmake ${PROJECT_BINARY_DIR}/RanvikClientConfigVersion.cmake
        DESTINATION ${packageDir})

# The .pc file names its prefix, which is known only at install time: the
# file configured here still says @prefix@ for it.
set(RANVIK_CLIENT_PREFIX @prefix@)
configure_file(cmake/ranvik-client.pc.in ${PROJECT_BINARY_DIR}/ranvik-client.pc.in @ONLY)
set(pkgConfigFile ${PROJECT_BINARY_DIR}/ranvik-client.pc)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/ranvik-client.pc.in\" \"${pkgConfigFile}\" @ONLY)")
install(FILES ${pkgConfigFile} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
