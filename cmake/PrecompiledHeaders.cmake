# Qt's widget headers, and the standard headers the windows use, compiled
# once per build into one precompiled header that every Qt library, program,
# window test and benchmark reuses: parsing them took most of the time of
# each of those files. The header is built by a target of its own, so that
# its flags are the plain ones every reusing target has (GCC takes a
# precompiled header only with the same code-generation flags, and says so
# with -Winvalid-pch, which CMake turns on and our builds make an error).
#
#   brunsvoll_qt_pch(TARGET...)   makes the targets use it
#
# A target that includes none of these headers gets nothing from it.
option(BRUNSVOLL_PCH "Precompile the Qt headers for the Qt libraries, programs and tests" ON)

if(BRUNSVOLL_PCH)
  set(_source ${CMAKE_BINARY_DIR}/brunsvoll_qt_pch.cpp)
  file(CONFIGURE OUTPUT ${_source} CONTENT "// The target that builds the Qt precompiled header.\n")
  add_library(brunsvoll_qt_pch OBJECT ${_source})
  set_target_properties(brunsvoll_qt_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  target_link_libraries(brunsvoll_qt_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(brunsvoll_qt_pch PRIVATE
    <QAbstractButton>
    <QAction>
    <QApplication>
    <QCheckBox>
    <QGroupBox>
    <QKeyEvent>
    <QLabel>
    <QLineEdit>
    <QMainWindow>
    <QMenu>
    <QMenuBar>
    <QPainter>
    <QPointer>
    <QPushButton>
    <QRadioButton>
    <QString>
    <QTimer>
    <QWidget>
    <algorithm>
    <array>
    <chrono>
    <functional>
    <map>
    <memory>
    <optional>
    <string>
    <string_view>
    <vector>)
endif()

function(brunsvoll_qt_pch)
  if(BRUNSVOLL_PCH)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM brunsvoll_qt_pch)
    endforeach()
  endif()
endfunction()
