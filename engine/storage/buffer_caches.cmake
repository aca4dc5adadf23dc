# Buffered table files and their caches (included by this folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  blob_file.cpp
  buffer.cpp
  buffer_directory.cpp
  buffered_file.cpp
  data_file.cpp
  table_flush.cpp
)

kura_add_test_suite(engine_storage_cache_test LABEL storage
  SOURCES
    blob_file_test.cpp
    buffer_directory_test.cpp
    buffered_file_test.cpp
    buffered_file_test_support.cpp
    table_flush_test.cpp
  LIBS kura_engine_storage)
