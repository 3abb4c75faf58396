# The region tool, installed as varmik-region (component "runtime"): the
# script and its modules (tools/region/, without their tests) with the npm
# packages it loads (d3-geo with d3-array and internmap,
# topojson-client) and world-atlas's 1:50m country outlines in one folder,
# a link to the script in the programs' folder, and its man page. The tool
# finds its packages beside itself, so it needs neither NODE_PATH nor
# --atlas. They are copied from the folder NMS_NPM_MODULES, by default the
# npm cache that scripts/deps.sh fills; where they are missing the tool is
# installed without them (it then names the package it misses when run).
set(NMS_REGION_DIR ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/region)

file(STRINGS ${PROJECT_SOURCE_DIR}/tools/region.mjs nms_region_version
     REGEX "^const VERSION = \"[^\"]*\"")
string(REGEX REPLACE "^const VERSION = \"([^\"]*)\".*" "\\1" nms_region_version
       "${nms_region_version}")
if(NOT nms_region_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "tools/region.mjs must set VERSION to ${PROJECT_VERSION}")
endif()

if(DEFINED ENV{NMS_NPM_CACHE} AND NOT "$ENV{NMS_NPM_CACHE}" STREQUAL "")
  set(nms_npm_cache "$ENV{NMS_NPM_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(nms_npm_cache "$ENV{XDG_CACHE_HOME}/numsuite-npm")
else()
  set(nms_npm_cache "$ENV{HOME}/.cache/numsuite-npm")
endif()
set(NMS_NPM_MODULES "${nms_npm_cache}/node_modules" CACHE PATH
    "node_modules folder with the region tool's npm packages, bundled on install")

install(PROGRAMS tools/region.mjs DESTINATION ${NMS_REGION_DIR} COMPONENT runtime)
install(DIRECTORY tools/region DESTINATION ${NMS_REGION_DIR} COMPONENT runtime
        FILES_MATCHING PATTERN "*.mjs" PATTERN "*_test.mjs" EXCLUDE PATTERN "testing.mjs" EXCLUDE)
file(RELATIVE_PATH nms_region_link /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${NMS_REGION_DIR}/region.mjs)
file(CREATE_LINK ${nms_region_link} ${PROJECT_BINARY_DIR}/varmik-region SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/varmik-region DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT runtime)
install(FILES man/varmik-region.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

set(nms_region_packages d3-geo d3-array internmap topojson-client)
set(nms_region_missing)
foreach(p IN LISTS nms_region_packages)
  if(NOT EXISTS ${NMS_NPM_MODULES}/${p}/package.json)
    list(APPEND nms_region_missing ${p})
  endif()
endforeach()
if(NOT EXISTS ${NMS_NPM_MODULES}/world-atlas/countries-50m.json)
  list(APPEND nms_region_missing world-atlas)
endif()
if(nms_region_missing)
  message(WARNING "varmik-region is installed without its npm packages (${nms_region_missing} "
          "not in ${NMS_NPM_MODULES}): run scripts/deps.sh's nms_ensure_npm_packages, or "
          "set NMS_NPM_MODULES")
else()
  # The code only: no documentation, licence files (cmake/debian/copyright
  # holds the licences) or command-line programs.
  foreach(p IN LISTS nms_region_packages)
    install(DIRECTORY ${NMS_NPM_MODULES}/${p} DESTINATION ${NMS_REGION_DIR}/node_modules
            COMPONENT runtime
            PATTERN "README*" EXCLUDE PATTERN "LICENSE*" EXCLUDE PATTERN "CHANGELOG*" EXCLUDE
            PATTERN "bin" EXCLUDE PATTERN "*.min.*" EXCLUDE)
  endforeach()
  install(FILES ${NMS_NPM_MODULES}/world-atlas/package.json
                ${NMS_NPM_MODULES}/world-atlas/countries-50m.json
          DESTINATION ${NMS_REGION_DIR}/node_modules/world-atlas COMPONENT runtime)
endif()
string(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ", nodejs")
