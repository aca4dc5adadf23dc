# The commands that create, empty, drop and rename tables through the engine's table
# layer, and the locale list (included by this folder's CMakeLists.txt).
target_sources(kura_tool PRIVATE
  create_command.cpp
  drop_command.cpp
  empty_command.cpp
  field_option.cpp
  field_type_names.cpp
  locales_command.cpp
  option_values.cpp
  password_option.cpp
  rename_command.cpp
  tool_database.cpp
)

kura_add_test_suite(kura_tables_test LABEL kura
  SOURCES
    kura_run_test_support.cpp
    kura_tables_test.cpp
  LIBS kura_tool kura_storage_tables_testing)

if(KURA_BUILD_TESTS)
  add_dependencies(kura_tables_test kura)
  target_compile_definitions(kura_tables_test PRIVATE
    KURA_EXECUTABLE="$<TARGET_FILE:kura>" KURA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
