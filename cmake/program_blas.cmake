# The programs' own LAPACK and BLAS: OpenBLAS's single-threaded build
# (Debian's libopenblas0-serial), linked by its folder whatever provider the
# system's alternatives choose. A threaded provider starts one thread per core
# as it loads, before main, and under an address-space limit its start-up
# never ends; the programs' only LAPACK call is a small SVD. The libraries
# keep the usual link (-llapacke -llapack -lblas), so a program that links
# them gets the system's provider.
set(NMS_PROGRAM_BLAS_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial"
  CACHE PATH "Folder of the single-threaded LAPACK and BLAS the programs run on")
if(EXISTS "${NMS_PROGRAM_BLAS_DIR}/liblapack.so.3"
   AND EXISTS "${NMS_PROGRAM_BLAS_DIR}/libblas.so.3")
  set(NMS_PROGRAM_BLAS ON)
else()
  set(NMS_PROGRAM_BLAS OFF)
  message(WARNING "No single-threaded OpenBLAS in ${NMS_PROGRAM_BLAS_DIR} (install "
                  "libopenblas0-serial): varmik runs on the system's LAPACK and BLAS")
endif()

# nms_program_blas(TARGET): TARGET loads the single-threaded LAPACK and BLAS
# (when found) before any other library asks for liblapack.so.3 or
# libblas.so.3, so those requests are answered by them.
function(nms_program_blas target)
  if(NOT NMS_PROGRAM_BLAS)
    return()
  endif()
  target_link_libraries(${target} PRIVATE
    "-Wl,--push-state,--no-as-needed"
    "${NMS_PROGRAM_BLAS_DIR}/liblapack.so.3" "${NMS_PROGRAM_BLAS_DIR}/libblas.so.3"
    "-Wl,--pop-state")
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${NMS_PROGRAM_BLAS_DIR}")
endfunction()
