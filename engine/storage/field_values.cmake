# Field values in record images, index keys and their comparison (included by this
# folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  bcd_value.cpp
  field_values.cpp
  key_builder.cpp
  key_compare.cpp
  key_layout.cpp
  string_values.cpp
)

kura_add_test_suite(engine_storage_keys_test LABEL storage
  SOURCES
    bcd_value_test.cpp
    field_values_test.cpp
    key_builder_test.cpp
    key_compare_test.cpp
    key_layout_test.cpp
    key_test_support.cpp
    table_format_test_support.cpp
  LIBS kura_engine_storage)
