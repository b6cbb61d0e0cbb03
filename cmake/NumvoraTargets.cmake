# Settings shared by every target of the project.

# Warnings, as errors where NUMVORA_WERROR asks (./test and its gates do; a
# user's or a packager's build with another compiler's new warnings must not
# stop), and UTF-8 source and execution character sets on MSVC (Qt adds
# /utf-8 only to targets that link it; the Japanese literals of the
# toolkit-free targets need it too).
function(numvora_target_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive- $<$<BOOL:${NUMVORA_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${NUMVORA_WERROR}>:-Werror>)
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
endfunction()

# A program's Windows resources, packaging/windows/TARGET.rc: the icon, the
# version information and the application manifest, rebuilt when any of
# them changes.  Nothing elsewhere.
function(numvora_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(folder "${PROJECT_SOURCE_DIR}/packaging/windows")
  target_sources(${target} PRIVATE "${folder}/${target}.rc")
  set_property(SOURCE "${folder}/${target}.rc" APPEND PROPERTY OBJECT_DEPENDS
               "${folder}/numvora.ico" "${folder}/version.rc" "${folder}/numvora.manifest")
endfunction()

# A GoogleTest program run by CTest as one test, with a timeout so that a
# hang cannot stall the run.  A program that skips a case (GTEST_SKIP) is
# reported as skipped, not passed, and every test is labelled with its
# folder (classify, textio, cli, tests/robustness, ...) so that a gate can
# pick the folders it checks.  A test of windows (QT) is a Qt program
# started by the window tests' own main (ui/tests_support), which makes the
# one QApplication, on the offscreen platform, so that it needs no display.
# A test that needs more in its environment appends it
# (set_property(TEST ... APPEND PROPERTY ENVIRONMENT ...)).
function(numvora_add_gtest name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine every window shown costs about two seconds more.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${NUMVORA_TEST_TIME_FACTOR}")
  if(ARG_QT)
    qt_add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE numvora_ui_tests_support)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  numvora_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${folder}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] [0-9]+ test")
  if(ARG_QT)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# A cross-built Windows program carries Qt's Japanese translations (OK,
# キャンセル, はい, いいえ) inside it (ui/prompts/CMakeLists.txt): the
# build machine's own, from the same Qt version (Debian's
# qt6-translations-l10n).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_file(NUMVORA_QTBASE_JA qtbase_ja.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endif()
