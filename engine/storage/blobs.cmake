# BLOB values: open images, block chains, free-block reuse and compression (included by
# this folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  blob_buffer.cpp
  blob_chain.cpp
  blob_slot.cpp
  open_blobs.cpp
  table_blobs.cpp
)

kura_add_test_suite(engine_storage_blobs_test LABEL storage
  SOURCES
    blob_chain_test.cpp
    blob_test_support.cpp
    buffered_file_test_support.cpp
    open_blobs_test.cpp
    storage_test_support.cpp
    tables_test_support.cpp
  LIBS kura_engine_storage)

if(KURA_BUILD_TESTS)
  # The shared storage test support is built with the name of its helper program.
  add_dependencies(engine_storage_blobs_test storage_test_helper)
  target_compile_definitions(engine_storage_blobs_test PRIVATE
    KURA_STORAGE_TEST_HELPER="$<TARGET_FILE:storage_test_helper>")
endif()
