# The front end: built by Vite into the build folder, then compressed into a generated source by
# embed_assets and compiled into Tessivo. With TESSIVO_BUILD_FRONTEND=OFF a tiny placeholder page
# is embedded instead, so the native side and its tests build without npm.
#
# Run as a script (cmake -DFRONTEND_DIR=... -DOUT_DIR=... -P Frontend.cmake) it is the Vite step.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS ${FRONTEND_DIR}/node_modules/.bin/vite)
    message(FATAL_ERROR "${FRONTEND_DIR}/node_modules is missing or incomplete: "
                        "run scripts/setup.sh (npm ci) before building the front end")
  endif()
  execute_process(
    COMMAND npx --no-install vite build --outDir ${OUT_DIR} --emptyOutDir --logLevel warn
    WORKING_DIRECTORY ${FRONTEND_DIR}
    RESULT_VARIABLE vite_status)
  if(NOT vite_status EQUAL 0)
    message(FATAL_ERROR "the front-end build (npx vite build in ${FRONTEND_DIR}) failed")
  endif()
  return()
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/native/tools ${CMAKE_BINARY_DIR}/native/tools)

set(TESSIVO_EMBEDDED_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(frontend_stamp ${CMAKE_BINARY_DIR}/generated/embedded_assets.stamp)

if(TESSIVO_BUILD_FRONTEND)
  set(frontend_dir ${PROJECT_SOURCE_DIR}/frontend)
  set(frontend_dist ${CMAKE_BINARY_DIR}/frontend/dist)
  set(frontend_globs)
  foreach(folder app graph minutes vault settings celestial speech ai platform model text session ui src public)
    list(APPEND frontend_globs ${frontend_dir}/${folder}/*)
  endforeach()
  file(GLOB_RECURSE frontend_sources CONFIGURE_DEPENDS ${frontend_globs})
  # Tests are not part of the build output.
  list(FILTER frontend_sources EXCLUDE REGEX "\\.test\\.tsx?$")
  list(APPEND frontend_sources
    ${frontend_dir}/index.html ${frontend_dir}/vite.config.ts ${frontend_dir}/package-lock.json)
  set(assets_input ${frontend_dist})
  set(build_step
    COMMAND ${CMAKE_COMMAND} -DFRONTEND_DIR=${frontend_dir} -DOUT_DIR=${frontend_dist}
            -P ${CMAKE_CURRENT_LIST_FILE})
  set(step_comment "Building the front end (vite) and embedding it")
else()
  set(placeholder ${CMAKE_BINARY_DIR}/frontend/placeholder)
  file(CONFIGURE OUTPUT ${placeholder}/index.html CONTENT [=[<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>frontend</title>
    <script type="module" crossorigin src="/assets/placeholder.js"></script>
  </head>
  <body>
    <div id="root"></div>
  </body>
</html>
]=])
  file(CONFIGURE OUTPUT ${placeholder}/assets/placeholder.js CONTENT [=[
document.getElementById("root").textContent = "Tessivo (built without its front end)";
]=])
  set(frontend_sources ${placeholder}/index.html ${placeholder}/assets/placeholder.js)
  set(assets_input ${placeholder})
  set(build_step)
  set(step_comment "Embedding the placeholder front end")
endif()

# The stamp is the output; the generated source is rewritten only when its content changes, so
# an unchanged front end recompiles nothing.
add_custom_command(
  OUTPUT ${frontend_stamp}
  BYPRODUCTS ${TESSIVO_EMBEDDED_ASSETS_CPP}
  ${build_step}
  COMMAND $<TARGET_FILE:embed_assets> ${assets_input} ${TESSIVO_EMBEDDED_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -E touch ${frontend_stamp}
  DEPENDS ${frontend_sources} embed_assets ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "${step_comment}"
  VERBATIM)
add_custom_target(tessivo_frontend DEPENDS ${frontend_stamp})

add_library(tessivo_frontend_assets STATIC ${TESSIVO_EMBEDDED_ASSETS_CPP})
add_dependencies(tessivo_frontend_assets tessivo_frontend)
target_include_directories(tessivo_frontend_assets PRIVATE ${PROJECT_SOURCE_DIR}/native/src)
