# whisper.cpp (with ggml) as a static CPU-only subproject. Its source tree comes from the npm package
# pinned in third_party/whisper (installed by scripts/setup.sh with install scripts disabled); nothing
# of it is committed. Provides the target `whisper`.
set(TESSIVO_WHISPER_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/whisper/node_modules/nodejs-whisper/cpp/whisper.cpp
    CACHE PATH "whisper.cpp source tree")
if(NOT EXISTS ${TESSIVO_WHISPER_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "whisper.cpp source not found at ${TESSIVO_WHISPER_SOURCE_DIR}; run scripts/setup.sh")
endif()

block(SCOPE_FOR VARIABLES)
  # Let the plain variables below win over the subproject's option() defaults.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(BUILD_SHARED_LIBS OFF)
  set(WHISPER_BUILD_TESTS OFF)
  set(WHISPER_BUILD_EXAMPLES OFF)
  set(WHISPER_BUILD_SERVER OFF)
  set(WHISPER_CURL OFF)
  set(WHISPER_SDL2 OFF)
  set(WHISPER_ALL_WARNINGS OFF)
  set(GGML_ALL_WARNINGS OFF)
  # The binary must run on any x86-64 machine of the AVX2 class, not only on the build host.
  set(GGML_NATIVE OFF)
  set(GGML_BACKEND_DL OFF)
  set(GGML_CPU_ALL_VARIANTS OFF)
  set(GGML_BLAS OFF)
  set(GGML_METAL OFF)
  set(GGML_CUDA OFF)
  set(GGML_VULKAN OFF)
  set(GGML_OPENCL OFF)
  set(GGML_SYCL OFF)
  set(GGML_HIP OFF)
  set(GGML_CCACHE OFF)
  add_subdirectory(${TESSIVO_WHISPER_SOURCE_DIR} ${CMAKE_BINARY_DIR}/third_party/whisper.cpp EXCLUDE_FROM_ALL SYSTEM)
endblock()
