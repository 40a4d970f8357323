quorfw_add_benchmark(bench_sitebook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sitebook.cpp LIBS SQLite::SQLite3)
