# Shared build settings and the helpers every module's CMakeLists.txt uses.

find_program(ORVANE_CCACHE ccache)
if(ORVANE_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ORVANE_CCACHE}")
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
# Some libraries' flags bring -pthread (and with it _REENTRANT, which glibc's headers test):
# every target gets it, so that all see the same headers.
add_compile_options(-pthread)

# A target's moc and compiles wait only for the files generated at build time (its dependencies'
# moc and rcc output), not for the libraries it links to be archived: every target's files then
# compile beside those of the libraries below it, not one level of the dependency graph at a time.
# (Our other generated headers are written when CMake configures.)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# lld links the large sanitized executables several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ORVANE_LINKER_LLD)
if(ORVANE_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(ORVANE_SANITIZE)
  # Without the null and alignment checks, which cost a quarter of the sanitized build's compiler
  # time: AddressSanitizer itself reports a dereferenced null pointer (with its stack), and on x86
  # a misaligned access is only slower.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Libraries and test executables compile their sources in batches, one translation unit
# per batch: the Qt, QCoro, JSON and GoogleTest headers are parsed, and their templates
# instantiated, once per batch rather than once per file. A file's internal names
# (its anonymous namespace) must therefore not collide with those of the files beside it.
# Precompiled headers were measured slower with the sanitizers and debug information: the
# 200 MB header cost every file more to load than the parsing it saved.
# Batches of 32 files cost 40 % less compiler time than batches of 8 (the shared headers and their
# inline code are compiled a quarter as often); a change to one file recompiles its whole batch.
option(ORVANE_UNITY_BUILD "Compile each library's and test executable's sources in batches" ON)
set(ORVANE_UNITY_BATCH_SIZE 32 CACHE STRING "Source files in one batch of a library or test executable")

# orvane_compile_in_batches(target)
function(orvane_compile_in_batches name)
  if(ORVANE_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH_SIZE})
    # GCC takes a batch's included sources for headers and warns that a coroutine's frame holds
    # a type of the file's anonymous namespace: true of every such coroutine, harmless in a .cpp.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# orvane_glob_sources(out folder...)
# Every .cpp file under the folders, subfolders included, so a new subfolder is never
# left out; a subfolder with a CMakeLists.txt of its own is a library of its own and is
# skipped. With MIRRORING source-folder (for test folders), a subfolder is skipped when
# the source folder it mirrors is a library of its own. EXCLUDE_FOLDERS names subfolders
# (relative to each folder) that belong to another library built from the same tree.
function(orvane_glob_sources out)
  cmake_parse_arguments(ARG "" "MIRRORING" "EXCLUDE_FOLDERS" ${ARGN})
  set(result "")
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE_FOLDERS)
      list(FILTER found EXCLUDE REGEX "^${folder}/${excluded}/")
    endforeach()
    set(libraries_root "${folder}")
    if(ARG_MIRRORING)
      set(libraries_root "${ARG_MIRRORING}")
    endif()
    file(GLOB_RECURSE nested_lists "${libraries_root}/*/CMakeLists.txt")
    foreach(nested_list IN LISTS nested_lists)
      get_filename_component(nested_folder "${nested_list}" DIRECTORY)
      file(RELATIVE_PATH nested_relative "${libraries_root}" "${nested_folder}")
      set(skipped_prefix "${folder}/${nested_relative}/")
      string(LENGTH "${skipped_prefix}" prefix_length)
      set(kept "")
      foreach(file IN LISTS found)
        string(SUBSTRING "${file}" 0 ${prefix_length} file_prefix)
        if(NOT file_prefix STREQUAL skipped_prefix)
          list(APPEND kept "${file}")
        endif()
      endforeach()
      set(found ${kept})
    endforeach()
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orvane_add_library(Name [SOURCES ...] [EXCLUDE_FOLDERS ...] [DEPENDS ...] [INCLUDE_ROOT dir])
# One static library per module; headers live beside their sources and are
# included through the module's parent folder ("Support/Date.h"). Without SOURCES,
# every .cpp file of the module's folder and its subfolders is compiled (but those of a
# subfolder that is a library of its own, and those named in EXCLUDE_FOLDERS).
function(orvane_add_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "SOURCES;DEPENDS;EXCLUDE_FOLDERS" ${ARGN})
  if(NOT ARG_SOURCES)
    orvane_glob_sources(ARG_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}" EXCLUDE_FOLDERS ${ARG_EXCLUDE_FOLDERS})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  endif()
  target_include_directories(${name} PUBLIC "${ARG_INCLUDE_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  orvane_compile_in_batches(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()


# Names the target whose program a test runs, so that scripts/test.sh given a selection of tests
# builds only their programs (tests/CMakeLists.txt writes the list to test-targets.txt).
function(orvane_test_runs test target)
  set_property(GLOBAL APPEND PROPERTY ORVANE_TEST_TARGETS "${test}=${target}")
endfunction()

# orvane_add_unit_tests(Name FOLDERS ... DEPENDS ... [EXCLUDE_FOLDERS ...] [LABELS ...] [TIMEOUT s] [INTEGRATION] [GUI]
#                       [WRAPPER ...] [RESOURCE_LOCK ...] [DEFINITIONS ...] [INCLUDES ...] [PROGRAMS ...])
# The GoogleTest tests of every .cpp file in the given folders (relative to tests/, subfolders
# included but those that mirror a library of its own), registered with CTest as one test
# named Name, with labels and a timeout. Its kind label is "unit", or "integration" for tests
# that use real parts (loopback servers, X servers, the Secret Service). GUI tests run in a GUI
# application (windows, input events) instead of a console one.
# Tests of every module are compiled and linked into four programs, by kind and application:
# OrvaneUnitTests, OrvaneGuiUnitTests, OrvaneIntegrationTests and OrvaneGuiIntegrationTests: a few
# links instead of one a module, and batches that hold several modules' files, so their file-local
# names must differ across modules too. Name's CTest entry runs the shared program on Name's
# sources only (support/TestsOfSources.h), under Name's own wrapper. DEFINITIONS and INCLUDES go
# to the shared program, so their names must be Name's own; PROGRAMS are built before it links (the
# helper programs the tests start).
function(orvane_add_unit_tests name)
  cmake_parse_arguments(ARG "INTEGRATION;GUI" "TIMEOUT"
    "WRAPPER;FOLDERS;DEPENDS;LABELS;RESOURCE_LOCK;EXCLUDE_FOLDERS;DEFINITIONS;INCLUDES;PROGRAMS" ${ARGN})
  set(kind unit)
  set(program OrvaneUnitTests)
  if(ARG_INTEGRATION)
    set(kind integration)
    set(program OrvaneIntegrationTests)
  endif()
  if(ARG_GUI)
    string(REPLACE "Orvane" "OrvaneGui" program ${program})
  endif()
  set(ARG_SOURCES "")
  foreach(folder IN LISTS ARG_FOLDERS)
    orvane_glob_sources(found "${CMAKE_CURRENT_SOURCE_DIR}/${folder}" MIRRORING "${PROJECT_SOURCE_DIR}/${folder}"
      EXCLUDE_FOLDERS ${ARG_EXCLUDE_FOLDERS})
    list(APPEND ARG_SOURCES ${found})
  endforeach()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  orvane_add_test_program(${program})
  target_sources(${program} PRIVATE ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE ${ARG_DEPENDS})
  target_compile_definitions(${program} PRIVATE ${ARG_DEFINITIONS})
  target_include_directories(${program} PRIVATE ${ARG_INCLUDES})
  # The helper programs are needed by the time the tests run, not while the test sources compile:
  # the link waits for them, the compilers do not.
  foreach(helper IN LISTS ARG_PROGRAMS)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${helper}>)
  endforeach()
  set(relative_sources "")
  foreach(source IN LISTS ARG_SOURCES)
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
    list(APPEND relative_sources "${relative}")
  endforeach()
  list(JOIN relative_sources "\n" source_lines)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}.sources" "${source_lines}\n")
  set_property(GLOBAL PROPERTY ORVANE_TESTS_PROGRAM_${name} ${program})
  # WRAPPER: scripts that start what the tests need (a D-Bus session, an X server), each
  # running the next, the last running the test executable given as its arguments.
  orvane_add_test_run(${name} OF ${name} WRAPPER ${ARG_WRAPPER})
  set_tests_properties(${name} PROPERTIES
    LABELS "${kind};${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # RESOURCE_LOCK: what tests of several executables must not use at the same time
  # (fixed ports such as the sign-in's 1455 and 1457).
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()

# orvane_add_test_run(Run OF Name [WRAPPER ...] [ARGS ...])
# A further CTest entry Run for the tests orvane_add_unit_tests registered as Name: their program
# on Name's sources only, under its own wrappers, with further arguments (a --gtest_filter).
# Its labels, time-out and environment are the caller's to set. Each test's start is printed (no
# --gtest_brief), so the output of a program stopped at its time-out names the test it was in;
# CTest shows a run's output only when it fails.
function(orvane_add_test_run run)
  cmake_parse_arguments(ARG "" "OF" "WRAPPER;ARGS" ${ARGN})
  get_property(program GLOBAL PROPERTY ORVANE_TESTS_PROGRAM_${ARG_OF})
  add_test(NAME ${run} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${program}>
    --tests-of=${CMAKE_CURRENT_BINARY_DIR}/${ARG_OF}.sources ${ARG_ARGS})
  orvane_test_runs(${run} ${program})
endfunction()

# orvane_add_test_program(program): one of the four shared test programs, with its main, test
# support and batches, made on first use; those named OrvaneGui… run their tests in a GUI application.
function(orvane_add_test_program program)
  if(TARGET ${program})
    return()
  endif()
  add_executable(${program})
  if(program MATCHES "^OrvaneGui")
    target_link_libraries(${program} PRIVATE OrvaneGuiTestSupport)
  else()
    target_link_libraries(${program} PRIVATE OrvaneTestSupport OrvaneTestMain)
  endif()
  orvane_compile_in_batches(${program})
  set_target_properties(${program} PROPERTIES AUTOMOC ON)
  orvane_link_at_fixed_address(${program})
endfunction()

# orvane_link_at_fixed_address(target): for programs the tests start many times. A position-
# independent sanitized program carries millions of relative relocations (the sanitizers'
# descriptors of every global and check), which the dynamic loader applies at each start,
# taking a second or more; at a fixed address there are none to apply.
function(orvane_link_at_fixed_address target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()
