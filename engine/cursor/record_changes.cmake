# Record changes of cursors: defaults, constraints, index maintenance, BLOB posting,
# triggers and error handlers (included by this folder's CMakeLists.txt).
target_sources(kura_engine_cursor PRIVATE
  change_undo.cpp
  cursor_blobs.cpp
  cursor_changes.cpp
  field_constant_values.cpp
  guid_text.cpp
  index_maintenance.cpp
  record_constraints.cpp
  record_defaults.cpp
  text_index_maintenance.cpp
)

if(KURA_BUILD_TESTS)
  # Started by the record change tests as another process that changes the table.
  add_executable(cursor_change_helper
    cursor_change_helper.cpp
    cursor_test_support.cpp
    ${PROJECT_SOURCE_DIR}/engine/storage/tables_test_support.cpp)
  target_link_libraries(cursor_change_helper PRIVATE kura_engine_cursor)
endif()

kura_add_test_suite(engine_cursor_change_test LABEL cursor
  SOURCES
    cursor_change_process_test.cpp
    cursor_changes_test.cpp
    cursor_test_support.cpp
    record_changes_test_support.cpp
    ${PROJECT_SOURCE_DIR}/engine/storage/storage_test_support.cpp
    ${PROJECT_SOURCE_DIR}/engine/storage/tables_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tools/kura/kura_run_test_support.cpp
  LIBS kura_engine_cursor)

if(KURA_BUILD_TESTS)
  # The process tests start the helper and check the table with the built kura tool.
  add_dependencies(engine_cursor_change_test cursor_change_helper kura)
  target_compile_definitions(engine_cursor_change_test PRIVATE
    KURA_STORAGE_TEST_HELPER="$<TARGET_FILE:cursor_change_helper>" KURA_EXECUTABLE="$<TARGET_FILE:kura>")
endif()
