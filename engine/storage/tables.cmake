# Tables and database directories (included by this folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  data_directory.cpp
  data_table.cpp
  table_file_names.cpp
)

if(KURA_BUILD_TESTS)
  # Started by the table tests as another process sharing a database directory.
  add_executable(tables_test_helper tables_test_helper.cpp tables_test_support.cpp)
  target_link_libraries(tables_test_helper PRIVATE kura_engine_storage)
endif()

kura_add_test_suite(engine_storage_tables_test LABEL storage
  SOURCES
    data_directory_process_test.cpp
    data_directory_test.cpp
    data_table_test.cpp
    storage_test_support.cpp
    tables_test_support.cpp
  LIBS kura_engine_storage)

if(KURA_BUILD_TESTS)
  add_dependencies(engine_storage_tables_test tables_test_helper)
  # The shared test support starts this suite's helper.
  target_compile_definitions(engine_storage_tables_test PRIVATE
    KURA_STORAGE_TEST_HELPER="$<TARGET_FILE:tables_test_helper>")
endif()
