# ostravel_windows_qt_program(TARGET): a Qt program for Windows on the static
# Qt of tools/build-qt-windows.sh. A GUI executable (no console window of its
# own), with the plug-ins it needs linked in: the windows platform, the
# Windows style, and JPEG pictures (PNG is Qt Gui's own). No other plug-in
# of that Qt (direct2d, minimal and offscreen platforms, GIF, ICO) is linked.
function(ostravel_windows_qt_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  qt_import_plugins(${target}
    INCLUDE_BY_TYPE platforms Qt6::QWindowsIntegrationPlugin
    INCLUDE_BY_TYPE styles Qt6::QWindowsVistaStylePlugin
    INCLUDE_BY_TYPE imageformats Qt6::QJpegPlugin)
endfunction()
