# tav1_add_windows_resources(TARGET NAME DESCRIPTION [ICON])
# Gives a Windows program its version resource (the project's version, NAME.exe, DESCRIPTION)
# and, with ICON, the program's icon as icon 128. A program whose own resource script already
# declares icon 128 leaves ICON out and names packaging/windows/tav1.ico there itself.
enable_language(RC)
set(TAV1_WINDOWS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tav1_add_windows_resources target name description)
  set(TAV1_RC_NAME "${name}")
  set(TAV1_RC_DESCRIPTION "${description}")
  set(TAV1_RC_ICON OFF)
  if("ICON" IN_LIST ARGN)
    set(TAV1_RC_ICON ON)
  endif()
  # windres reads the path inside a C string: forward slashes need no escaping.
  set(TAV1_RC_ICON_FILE "${TAV1_WINDOWS_PACKAGING_DIR}/tav1.ico")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.rc)
  configure_file(${TAV1_WINDOWS_PACKAGING_DIR}/tav1.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TAV1_WINDOWS_PACKAGING_DIR}/tav1.ico)
endfunction()
