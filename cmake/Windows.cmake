# The Windows build (scripts/build-windows.sh, cross-compiled with
# mingw-w64): the platform's own source files, the executables as Windows
# programs, and the portable folder, its zip and the installer.

# Where the calls of the system differ, a source file X.cpp has a Windows
# counterpart X_win.cpp beside it, which takes its place in the Windows
# build; the sources of the POSIX build stay as they are.
function(mvq_use_windows_sources)
  foreach(target ${ARGN})
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(chosen)
    foreach(source ${sources})
      if(IS_ABSOLUTE ${source})
        set(path ${source})
      else()
        set(path ${folder}/${source})
      endif()
      string(REGEX REPLACE "\\.cpp$" "_win.cpp" windows ${path})
      if(NOT windows STREQUAL path AND EXISTS ${windows})
        list(APPEND chosen ${windows})
        # The header that goes with X.cpp, for AUTOMOC, which finds it by
        # the source's own name.
        string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
        if(EXISTS ${header})
          list(APPEND chosen ${header})
        endif()
      else()
        list(APPEND chosen ${path})
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${chosen})
  endforeach()
endfunction()

mvq_use_windows_sources(mvq_core mvq_io mvq_session mvq_history mvq_window mvq_cli mvq40-cli mvq40-setup
  mvq40-cli-print)

# The Windows side of the file layer, and the system libraries of the
# calls the Windows files make (the shell's known folders, the registry).
target_sources(mvq_io PRIVATE ${PROJECT_SOURCE_DIR}/src/io/WindowsFiles.cpp)
target_link_libraries(mvq_io PUBLIC shell32 ole32 advapi32)
target_link_libraries(mvq_core PUBLIC advapi32)
# The serial port on the Win32 calls (session/WindowsSerialTransport.h).
target_sources(mvq_session PRIVATE ${PROJECT_SOURCE_DIR}/src/session/WindowsSerialTransport.h
  ${PROJECT_SOURCE_DIR}/src/session/WindowsSerialTransport.cpp)

# Wide-character Windows calls; nothing from the old narrow headers.
foreach(target mvq_core mvq_io mvq_session mvq_history mvq_window mvq_cli mvq40-cli mvq40-setup)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endforeach()

# The window is a program of the graphical subsystem (no console of its
# own); the command line one of the console. Both carry the icon and the
# version in their resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MVQ_WINDOWS_DATA ${PROJECT_SOURCE_DIR}/data/windows)
set(mvq_ico ${CMAKE_BINARY_DIR}/mvq40-setup.ico)
set(mvq_ico_pngs)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND mvq_ico_pngs ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/mvq40-setup.png)
endforeach()
add_custom_command(OUTPUT ${mvq_ico}
  COMMAND ${Python3_EXECUTABLE} ${MVQ_WINDOWS_DATA}/make-ico.py ${mvq_ico} ${mvq_ico_pngs}
  DEPENDS ${MVQ_WINDOWS_DATA}/make-ico.py ${mvq_ico_pngs} VERBATIM)
add_custom_target(mvq_icon DEPENDS ${mvq_ico})
set(MVQ_ICO ${mvq_ico})
string(REPLACE "." "," MVQ_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
foreach(program mvq40-setup mvq40-cli)
  set(MVQ_RC_PROGRAM ${program})
  if(program STREQUAL mvq40-setup)
    set(MVQ_RC_DESCRIPTION "MVQ40 Setup")
  else()
    set(MVQ_RC_DESCRIPTION "MVQ40 Setup command line")
  endif()
  configure_file(${MVQ_WINDOWS_DATA}/program.rc.in ${CMAKE_BINARY_DIR}/${program}.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${program}.rc PROPERTIES OBJECT_DEPENDS ${mvq_ico})
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/${program}.rc)
  add_dependencies(${program} mvq_icon)
endforeach()
set_target_properties(mvq40-setup PROPERTIES WIN32_EXECUTABLE ON)
# The command line's printout paints on the Windows platform, which needs
# no window for it and has the system's fonts.
target_compile_definitions(mvq40-cli-print PRIVATE MVQ_PRINT_PLATFORM="windows")

# --- Tests under Wine -------------------------------------------------------
# The suite's tests that need no Linux, built for Windows and run by ctest
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR=wine), each with the Qt and GCC
# libraries on its path and a Wine prefix of the build tree's own.
option(MVQ_WINDOWS_TESTS "Build the tests that run under Wine" OFF)
if(MVQ_WINDOWS_TESTS)
  get_target_property(mvq_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(mvq_qt_dll_dir ${mvq_qt_core_dll} DIRECTORY)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE mvq_gcc_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(mvq_gcc_dll_dir ${mvq_gcc_dll} DIRECTORY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix
      ${mvq_qt_dll_dir} ${mvq_gcc_dll_dir} /usr/x86_64-w64-mingw32/lib)
  # The tests of core/ but the port help's facts, which are those of a
  # POSIX system's devices.
  foreach(folder model profile printout project screen wire)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/core/${folder} ${CMAKE_BINARY_DIR}/tests/core/${folder})
  endforeach()
  # The Windows file layer, the history's append and the trace's file.
  mvq_add_test(tst_windowsfiles LABELS unit SOURCES ${PROJECT_SOURCE_DIR}/tests/windows/tst_windowsfiles.cpp
    LIBS mvq_history mvq_session mvq_io)
endif()

# --- The portable folder, its zip and the installer ------------------------
# Everything a copy needs beside the executables: the Qt libraries the
# program loads, the platform and style plugins, the C++ runtime of the
# compiler and the threads library; and an empty INI file, which makes the
# folder a portable copy (its INI file and projects stay in it).
set(MVQ_WINDOWS_NAME mvq40-setup-${PROJECT_VERSION}-windows)
set(MVQ_PORTABLE ${CMAKE_BINARY_DIR}/${MVQ_WINDOWS_NAME})
get_target_property(mvq_qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(MVQ_QT_BIN ${mvq_qt_core_location} DIRECTORY)
get_filename_component(MVQ_QT_PREFIX ${MVQ_QT_BIN} DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE mvq_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MVQ_GCC_BIN ${mvq_libstdcxx} DIRECTORY)
set(MVQ_MINGW_BIN /usr/x86_64-w64-mingw32/lib)

configure_file(${MVQ_WINDOWS_DATA}/deploy.cmake.in ${CMAKE_BINARY_DIR}/deploy.cmake @ONLY)
add_custom_target(portable
  COMMAND ${CMAKE_COMMAND} -DMVQ_SETUP=$<TARGET_FILE:mvq40-setup> -DMVQ_CLI=$<TARGET_FILE:mvq40-cli>
          -DMVQ_PRINT_MODULE=$<TARGET_FILE:mvq40-cli-print> -P ${CMAKE_BINARY_DIR}/deploy.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${MVQ_WINDOWS_NAME}.zip
  COMMAND zip -qr9X ${MVQ_WINDOWS_NAME}.zip ${MVQ_WINDOWS_NAME}
  DEPENDS mvq40-setup mvq40-cli mvq40-cli-print
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "The portable folder ${MVQ_WINDOWS_NAME} and its zip"
  VERBATIM)

set(MVQ_INSTALLER ${CMAKE_BINARY_DIR}/mvq40-setup-${PROJECT_VERSION}-setup.exe)
add_custom_target(installer
  COMMAND makensis -V2 -NOCD -DVERSION=${PROJECT_VERSION} -DPORTABLE=${MVQ_PORTABLE} -DICON=${mvq_ico}
          -DOUTFILE=${MVQ_INSTALLER} ${MVQ_WINDOWS_DATA}/installer.nsi
  DEPENDS portable ${MVQ_WINDOWS_DATA}/installer.nsi
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "The installer mvq40-setup-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
