# kura sql: SQL statements from the command line, a script or an interactive shell (libedit)
# (included by this folder's CMakeLists.txt).
pkg_check_modules(LIBEDIT REQUIRED IMPORTED_TARGET libedit)

target_sources(kura_tool PRIVATE
  sql_command.cpp
  sql_runner.cpp
  sql_script.cpp
  sql_shell.cpp
)
target_link_libraries(kura_tool PUBLIC kura_engine_sql PRIVATE PkgConfig::LIBEDIT)

kura_add_test_suite(kura_sql_test LABEL kura
  SOURCES
    kura_run_test_support.cpp
    kura_sql_test.cpp
    sql_script_test.cpp
  LIBS kura_tool kura_storage_files_testing)

if(KURA_BUILD_TESTS)
  add_dependencies(kura_sql_test kura)
  target_compile_definitions(kura_sql_test PRIVATE KURA_EXECUTABLE="$<TARGET_FILE:kura>")
endif()
