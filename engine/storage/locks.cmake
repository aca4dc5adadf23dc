# Directory, table and record locks (included by this folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  data_directory_locks.cpp
  data_table_locks.cpp
  lock_file_list.cpp
  lock_retry.cpp
  lock_scope.cpp
  record_locks.cpp
)

if(KURA_BUILD_TESTS)
  # Started by the lock tests as other processes sharing a lock file and data files.
  add_executable(lock_test_helper lock_test_helper.cpp lock_test_support.cpp)
  target_link_libraries(lock_test_helper PRIVATE kura_engine_storage)
endif()

kura_add_test_suite(engine_storage_locks_test LABEL storage
  SOURCES
    data_directory_locks_test.cpp
    lock_regions_test.cpp
    lock_test_support.cpp
    record_locks_test.cpp
    storage_test_support.cpp
  LIBS kura_engine_storage)

if(KURA_BUILD_TESTS)
  add_dependencies(engine_storage_locks_test lock_test_helper)
  # The shared test support starts this suite's helper.
  target_compile_definitions(engine_storage_locks_test PRIVATE
    KURA_STORAGE_TEST_HELPER="$<TARGET_FILE:lock_test_helper>")
endif()
