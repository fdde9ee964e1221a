# SPDX-License-Identifier: GPL-3.0-or-later
# ostravel_windows_resources(TARGET DESCRIPTION): a Windows executable's
# resources, compiled by windres into it: the program's icon (what the
# Explorer, the taskbar and the Start menu show for the file), drawn at the
# sizes Windows uses from src/ui/icons/ostravel.svg (16 and 24 pixels from
# the picture drawn for that size) and packed by tools/make-ico.py, and the
# version information the file's properties list.
function(ostravel_windows_resources target description)
  set(folder ${CMAKE_BINARY_DIR}/windows-resources)
  set(ico ${folder}/ostravel.ico)
  if(NOT TARGET ostravel_windows_icon)
    find_program(OSTRAVEL_RSVG_CONVERT rsvg-convert REQUIRED)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(pngs "")
    set(commands "")
    foreach(size 16 24 32 48 64 256)
      set(svg ${CMAKE_SOURCE_DIR}/src/ui/icons/ostravel.svg)
      if(size LESS_EQUAL 24)
        set(svg ${CMAKE_SOURCE_DIR}/src/ui/icons/ostravel-16.svg)
      endif()
      set(png ${folder}/ostravel-${size}.png)
      list(APPEND commands COMMAND ${OSTRAVEL_RSVG_CONVERT} --width ${size} --height ${size} --format png
                                   --output ${png} ${svg})
      list(APPEND pngs ${png})
    endforeach()
    add_custom_command(OUTPUT ${ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      ${commands}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-ico.py ${ico} ${pngs}
      DEPENDS ${CMAKE_SOURCE_DIR}/src/ui/icons/ostravel.svg ${CMAKE_SOURCE_DIR}/src/ui/icons/ostravel-16.svg
              ${CMAKE_SOURCE_DIR}/tools/make-ico.py
      COMMENT "Drawing the Windows programs' icon"
      VERBATIM)
    add_custom_target(ostravel_windows_icon DEPENDS ${ico})
  endif()

  # FILEVERSION takes four numbers; the project's version has them.
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}")
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(rc ${folder}/${target}.rc)
  file(CONFIGURE OUTPUT ${rc} @ONLY CONTENT [[
#include <winver.h>

1 ICON "@ico@"

VS_VERSION_INFO VERSIONINFO
FILEVERSION @version_commas@
PRODUCTVERSION @version_commas@
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Ostravel"
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@output_name@"
      VALUE "LegalCopyright", "GNU General Public License, version 3 or later"
      VALUE "OriginalFilename", "@output_name@.exe"
      VALUE "ProductName", "Ostravel"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ico})
  add_dependencies(${target} ostravel_windows_icon)
endfunction()
