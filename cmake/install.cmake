# Installation: the programs and their man pages (component "runtime"), the
# unit headers, static libraries, CMake package and pkg-config file
# (component "devel"); CPack makes one Debian package of each.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NMS_LIBRARIES common nrkit matutl02 solve numdiff plot_common plot)
set(NMS_HEADERS
  common/fail.h common/format.h
  kit/nrtypes.h kit/nr.h
  matrix/matutl02.h
  solvers/solve.h
  differentiation/numdiff.h
  plotting/plot.h plotting/plot_common.h)
set(NMS_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})

install(TARGETS varmik dravin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES man/varmik.1 man/dravin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(DIRECTORY examples/finland DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime)

set(NMS_EXISTING_LIBRARIES)
foreach(lib IN LISTS NMS_LIBRARIES)
  if(TARGET ${lib})
    list(APPEND NMS_EXISTING_LIBRARIES ${lib})
  endif()
endforeach()
install(TARGETS ${NMS_EXISTING_LIBRARIES} EXPORT numsuiteTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel)
foreach(header IN LISTS NMS_HEADERS)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${header})
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${NMS_INCLUDE_DIR}/${dir} COMPONENT devel)
  endif()
endforeach()

set(NMS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
install(EXPORT numsuiteTargets NAMESPACE numsuite:: DESTINATION ${NMS_CMAKE_DIR} COMPONENT devel)
configure_package_config_file(cmake/numsuiteConfig.cmake.in
  ${PROJECT_BINARY_DIR}/numsuiteConfig.cmake INSTALL_DESTINATION ${NMS_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/numsuiteConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/numsuiteConfig.cmake
  ${PROJECT_BINARY_DIR}/numsuiteConfigVersion.cmake
  DESTINATION ${NMS_CMAKE_DIR} COMPONENT devel)

# pkg-config: one package for the whole library, in dependency order.
set(NMS_PC_LIBS "")
foreach(lib plot plot_common numdiff solve matutl02 nrkit common)
  if(TARGET ${lib})
    string(APPEND NMS_PC_LIBS " -l${lib}")
  endif()
endforeach()
configure_file(cmake/numsuite.pc.in ${PROJECT_BINARY_DIR}/numsuite.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/numsuite.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "numsuite developers")
set(CPACK_PACKAGE_CONTACT "numsuite developers <numsuite@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Temperature-map fitting and steepest-descent demonstration with gnuplot")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "gnuplot-x11 | gnuplot, liblapacke, liblapack3, libc6, libstdc++6")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME ${PROJECT_NAME}-dev)
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS "liblapacke-dev, liblapack-dev")
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The programs varmik and dravin with their man pages")
set(CPACK_COMPONENT_DEVEL_DESCRIPTION "Headers, static libraries, CMake and pkg-config files")
include(CPack)
