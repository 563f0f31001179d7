# Checks that every include of the project's sources runs to the same or a
# lower layer: each folder under src/ and tools/ is one library or program,
# and may include only from the folders listed for it below. The Qt-free
# libraries include no Qt header at all.
#
#   cmake -DSOURCE_DIR=<top of the checkout> -P check_layers.cmake

# folder            may include from
set(allowed_core    core)
set(allowed_log     core log)
set(allowed_hexfile core hexfile)
set(allowed_serial  core serial)
set(allowed_net     core serial net)
set(allowed_fft     core fft)
set(allowed_check   core fft check)
set(allowed_plot    core fft plot)
set(allowed_campaign core hexfile serial net fft check campaign)
set(allowed_ui      core log ui)
set(allowed_graph   core plot ui graph)
set(allowed_app     core hexfile serial net fft check plot campaign ui graph app)
set(allowed_batch   core ui app graph tools/batchscript tools/batch)
set(allowed_batchscript tools/batchscript)
set(allowed_board   core serial fft tools/board)
set(allowed_sweep   core campaign tools/sweep)
set(qt_free core log hexfile serial net fft check plot campaign board batchscript sweep)
# hdl               (no C++: Verilog only, checked below)

set(folders core log hexfile serial net fft check plot campaign ui graph app)
set(failures "")
set(seen 0)

function(check_folder dir name)
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.cpp")
  if(NOT sources)
    set(failures "${failures}\n  ${dir}: no sources found" PARENT_SCOPE)
    return()
  endif()
  set(allowed ${allowed_${name}})
  list(FIND qt_free ${name} qt_free_index)
  set(local_failures "")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "^tools/([^/]+)/")
          set(layer "tools/${CMAKE_MATCH_1}")
        elseif(target MATCHES "^([^/]+)/")
          set(layer "${CMAKE_MATCH_1}")
        else()
          continue()  # a header beside the source
        endif()
        list(FIND allowed ${layer} index)
        if(index LESS 0)
          string(APPEND local_failures "\n  ${shown}: includes ${target} (${name} may include only: ${allowed})")
        endif()
      elseif(qt_free_index GREATER_EQUAL 0 AND line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)>")
        string(APPEND local_failures "\n  ${shown}: includes the Qt header ${CMAKE_MATCH_1}, but ${name} is Qt-free")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}${local_failures}" PARENT_SCOPE)
endfunction()

foreach(name IN LISTS folders)
  check_folder("${SOURCE_DIR}/src/${name}" ${name})
endforeach()
check_folder("${SOURCE_DIR}/tools/batch" batch)
check_folder("${SOURCE_DIR}/tools/batchscript" batchscript)
check_folder("${SOURCE_DIR}/tools/board" board)
check_folder("${SOURCE_DIR}/tools/sweep" sweep)

# hdl/ is the board's RTL: Verilog only, no C++ (a program that runs the RTL
# keeps its C++ under tools/ and the Verilated model in the build folder), so
# no C++ source includes from it either: no row above allows "hdl".
file(GLOB_RECURSE hdl_cpp "${SOURCE_DIR}/hdl/*.h" "${SOURCE_DIR}/hdl/*.hpp"
     "${SOURCE_DIR}/hdl/*.cpp" "${SOURCE_DIR}/hdl/*.cc")
foreach(source IN LISTS hdl_cpp)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  string(APPEND failures "\n  ${shown}: C++ in hdl/, which holds only the RTL")
endforeach()
file(GLOB hdl_verilog "${SOURCE_DIR}/hdl/*.v")
if(NOT hdl_verilog)
  string(APPEND failures "\n  hdl: no Verilog sources found")
endif()

# Every folder under src/ has its row above.
file(GLOB entries LIST_DIRECTORIES true "${SOURCE_DIR}/src/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    get_filename_component(name "${entry}" NAME)
    list(FIND folders ${name} index)
    if(index LESS 0)
      string(APPEND failures "\n  src/${name}: a folder without a row in the layer table")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that leave their layer:${failures}")
endif()
message(STATUS "Every include runs to its own or a lower layer.")
