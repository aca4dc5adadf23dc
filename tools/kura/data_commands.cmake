# kura load, dump, save, restore, optimize, verify, repair and upgrade: tables through cursors
# (included by this folder's CMakeLists.txt).
target_sources(kura_tool PRIVATE
  cursor_field_values.cpp
  cursor_text.cpp
  dump_command.cpp
  load_command.cpp
  optimize_command.cpp
  record_selection.cpp
  stream_commands.cpp
  upgrade_command.cpp
  verify_commands.cpp
)
target_link_libraries(kura_tool PUBLIC kura_engine_cursor)

kura_add_test_suite(kura_data_commands_test LABEL kura
  SOURCES
    kura_dump_filter_test.cpp
    kura_load_dump_test.cpp
    kura_run_test_support.cpp
  LIBS kura_tool kura_storage_files_testing)

if(KURA_BUILD_TESTS)
  add_dependencies(kura_data_commands_test kura)
  target_compile_definitions(kura_data_commands_test PRIVATE KURA_EXECUTABLE="$<TARGET_FILE:kura>")
endif()

kura_add_test_suite(kura_maintenance_test LABEL kura
  SOURCES
    kura_repair_test.cpp
    kura_run_test_support.cpp
  LIBS kura_tool kura_storage_files_testing)

if(KURA_BUILD_TESTS)
  add_dependencies(kura_maintenance_test kura)
  target_compile_definitions(kura_maintenance_test PRIVATE KURA_EXECUTABLE="$<TARGET_FILE:kura>")
endif()
