quorfw_add_benchmark(bench_estimate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/estimate.cpp
  LIBS quorfw_sim quorfw_package_writer)
target_compile_definitions(bench_estimate PRIVATE QUORFW_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
