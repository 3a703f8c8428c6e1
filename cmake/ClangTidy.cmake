# setupcnv_clang_tidy_test(name files_regex timeout): a test that runs clang-tidy, with the
# checks in .clang-tidy, over the compiled files whose paths match `files_regex`; any finding
# fails it. Without clang-tidy the test fails and says so, so a missing tool is never a pass.
find_program(RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14)
find_program(CLANG_TIDY NAMES clang-tidy clang-tidy-14)

function(setupcnv_clang_tidy_test name files_regex timeout)
  if(RUN_CLANG_TIDY AND CLANG_TIDY)
    add_test(NAME ${name}
      COMMAND ${RUN_CLANG_TIDY} -quiet -clang-tidy-binary ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR}
              "${files_regex}")
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'clang-tidy is not installed' >&2; exit 1")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS tidy TIMEOUT ${timeout})
endfunction()
