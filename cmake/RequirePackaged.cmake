# Run by CPack before it builds a package: only a build configured for a system package may be
# packaged.
if(NOT CPACK_TESSIVO_PACKAGED)
  message(FATAL_ERROR "the package needs a build without the self-updater: "
                      "configure with -DTESSIVO_PACKAGED=ON, build, then run cpack again")
endif()
