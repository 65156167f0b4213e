# Helpers shared by every module's CMakeLists.txt.

# Environment that keeps every test headless and non-blocking.
set(PIRKEL_TEST_ENV
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  PIRKEL_NONINTERACTIVE=1
  PIRKEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin
  PIRKEL_DATA_DIR=${CMAKE_BINARY_DIR}/data
  PIRKEL_SOURCE_DIR=${CMAKE_SOURCE_DIR})

# pirkel_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV X=1 ...])
# One GoogleTest program registered with CTest under NAME.
function(pirkel_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PIRKEL_TEST_ENV};${T_ENV}" TIMEOUT ${T_TIMEOUT})
endfunction()

# pirkel_add_fuzzer(NAME SOURCES fuzz.cpp LIBS ... [CORPUS dir])
# With PIRKEL_FUZZ (clang) a libFuzzer program; otherwise the same entry point
# linked to a small driver that runs every file of the seed corpus, registered
# with CTest so the seeds are replayed on every test run.
function(pirkel_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(PIRKEL_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz_driver/replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}_replay COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${PIRKEL_TEST_ENV}")
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# pirkel_add_library(NAME SOURCES ... LIBS ...): one module's static library,
# included from the project root so headers are named "game/shell/game.h".
function(pirkel_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
endfunction()
