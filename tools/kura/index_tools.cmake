# The index parts of the tool: index options, the indexes of `kura info` and `kura check`
# (included by this folder's CMakeLists.txt).
target_sources(kura_tool PRIVATE
  check_command.cpp
  index_info.cpp
  index_options.cpp
  table_index_file.cpp
)

kura_add_test_suite(kura_index_tool_test LABEL kura
  SOURCES
    index_options_test.cpp
    kura_check_test.cpp
    kura_run_test_support.cpp
  LIBS kura_tool kura_storage_index_testing)

if(KURA_BUILD_TESTS)
  add_dependencies(kura_index_tool_test kura)
  target_compile_definitions(kura_index_tool_test PRIVATE KURA_EXECUTABLE="$<TARGET_FILE:kura>")
endif()
