# Index files: descriptors, page images, the B+tree and its checks (included by this
# folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  index_check.cpp
  index_definition_checks.cpp
  index_descriptor.cpp
  index_file.cpp
  index_file_header.cpp
  index_page.cpp
  index_page_format.cpp
  index_tree.cpp
  index_tree_update.cpp
  index_tree_walk.cpp
)

kura_add_test_suite(engine_storage_index_test LABEL storage
  SOURCES
    index_file_test.cpp
    index_page_test.cpp
    index_tree_property_test.cpp
    index_tree_test.cpp
    index_test_support.cpp
  LIBS kura_engine_storage)
