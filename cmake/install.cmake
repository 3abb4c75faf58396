# Installation: the programs and their man pages (component "runtime"), the
# unit headers, static libraries, CMake package and pkg-config file
# (component "devel"); CPack makes one Debian package of each.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NMS_LIBRARIES common kit matutl02 solve numdiff plot_common plot)
# The public headers. Each includes only standard headers and others of this
# list (examples/consumer/check.sh compiles each one alone from the install).
set(NMS_HEADERS
  common/fail.h
  kit/nrtypes.h kit/nr.h
  matrix/matutl02.h
  solvers/solve.h
  differentiation/numdiff.h
  plotting/plot.h plotting/plot_common.h)
set(NMS_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})

install(TARGETS varmik dravin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES man/varmik.1 man/dravin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(DIRECTORY examples/finland examples/sweden examples/switzerland DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime)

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

# pkg-config: one package for the whole library, in dependency order. Its
# prefix is the way from the .pc file's folder up to the install prefix.
set(NMS_PC_LIBS "")
foreach(lib plot plot_common numdiff solve matutl02 kit common)
  if(TARGET ${lib})
    string(APPEND NMS_PC_LIBS " -l${PROJECT_NAME}_${lib}")
  endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR must be relative to the install prefix")
endif()
file(RELATIVE_PATH NMS_PC_PREFIX_FROM_PCDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" NMS_PC_PREFIX_FROM_PCDIR "${NMS_PC_PREFIX_FROM_PCDIR}")
configure_file(cmake/numsuite.pc.in ${PROJECT_BINARY_DIR}/numsuite.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/numsuite.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

# Each package's copyright file and changelog, in its own documentation folder.
file(STRINGS cmake/debian/changelog NMS_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT NMS_CHANGELOG_TOP MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog must begin with an entry for version ${PROJECT_VERSION}")
endif()
install(FILES cmake/debian/copyright cmake/debian/changelog
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME} COMPONENT runtime)
install(FILES cmake/debian/copyright cmake/debian/changelog
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}-dev COMPONENT devel)

# Debian packages (cpack -G DEB), made from a tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr so that the libraries, the CMake package and the
# pkg-config file go to Debian's multiarch folder (lib/<triplet>). lintian
# reports no error and no warning on them (scripts/test.sh checks), only these
# informational tags, left on purpose:
#   hardening-no-fortify-functions, hardening-no-bindnow: the programs are
#     built with the project's own flags, not with dpkg-buildflags' hardening
#     set (-D_FORTIFY_SOURCE=2, -z now); _FORTIFY_SOURCE would also break the
#     -Werror Debug and sanitizer builds of the same sources.
# Made from a tree for another prefix (lib/ instead of lib/<triplet>), the
# -dev package draws the warning pkg-config-unavailable-for-cross-compilation
# and is otherwise the same.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "numsuite developers")
set(CPACK_PACKAGE_CONTACT "numsuite developers <numsuite@example.org>")
# The licence: its text for the generators that show or ship one, its SPDX
# name where a package format has a field for it. The Debian packages carry it
# in their copyright files (cmake/debian/copyright).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE "BSD-3-Clause")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Stripped programs and static libraries, man pages and changelogs gzipped,
# as Debian's policy has them; done in the packages only.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/finish-tree.cmake)
# Files owned by root whatever user builds the packages.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
# The programs link LAPACKE, LAPACK and BLAS; they run on the single-threaded
# OpenBLAS by its folder (cmake/program_blas.cmake) when it was found.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, liblapacke, liblapack3 | liblapack.so.3, libblas3 | libblas.so.3, gnuplot-x11 | gnuplot")
if(NMS_PROGRAM_BLAS)
  string(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ", libopenblas0-serial")
  # lintian flags every RUNPATH outside the package; this one names the
  # folder of a package the runtime package depends on, on purpose.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    file(WRITE ${PROJECT_BINARY_DIR}/lintian-overrides
      "# varmik runs on the single-threaded OpenBLAS whatever the system's alternatives choose.\n"
      "${PROJECT_NAME}: custom-library-search-path RUNPATH ${NMS_PROGRAM_BLAS_DIR}"
      " [usr/bin/varmik]\n")
    install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
      COMPONENT runtime)
  endif()
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libopenblas0-serial")
endif()
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "temperature-map fit and steepest-descent demonstration with gnuplot
varmik fits a quadratic surface to the annual mean temperatures of a set
of cities by SVD least squares, prints the coefficients and a table of
observed against estimated temperatures, and has gnuplot draw the isotherm
map with borders and labelled cities. A sample for Finland is included.
.
dravin minimises Rosenbrock's function from a random start by steepest
descent with line minimisations along the numerical gradient, and shows
the line searches and the route in gnuplot windows.")

set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME ${PROJECT_NAME}-dev)
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
# What the static libraries link against, for a consumer's link step.
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS
  "liblapacke-dev, liblapack-dev | liblapack.so, libblas-dev | libblas.so")
set(CPACK_DEBIAN_DEVEL_PACKAGE_RECOMMENDS "pkg-config, libopenblas0-serial")
set(CPACK_DEBIAN_DEVEL_DESCRIPTION "matrix utilities, linear solvers and gnuplot plotting - development files
C++17 static libraries with their headers: the numerical kit (vector and
matrix templates, SVD through LAPACK, LU, Gauss-Jordan, QR, line
minimisation), matrix utilities (products, norms, condition number,
inverse, matrix files, console display and entry), linear solvers (SVD
least squares, LU, Gauss-Jordan, QR, pseudo-inverse), numerical
differentiation and a gnuplot plot driver.
.
This package holds the headers under /usr/include/numsuite, the static
libraries, a CMake package (find_package(numsuite)) and a pkg-config
file (numsuite).")
include(cmake/region.cmake)
include(CPack)
