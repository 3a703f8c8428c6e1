# The pseudo-terminal harness as a library of its own, without the test
# framework, for the tests and the benches alike; whichever comes first makes it.
if(NOT TARGET setupcnv_pseudo_terminal)
  add_library(setupcnv_pseudo_terminal STATIC ${CMAKE_CURRENT_LIST_DIR}/pseudo_terminal.cpp)
  target_include_directories(setupcnv_pseudo_terminal PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
