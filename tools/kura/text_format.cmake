# The tab-separated text format of `kura load` and `kura dump`: value texts, escapes,
# header and record lines (included by this folder's CMakeLists.txt).
target_sources(kura_tool PRIVATE
  date_time_text.cpp
  field_text.cpp
  hex_text.cpp
  number_text.cpp
  record_text.cpp
  strict_charset.cpp
  text_escapes.cpp
  text_format_error.cpp
  text_shape.cpp
)

kura_add_test_suite(kura_text_format_test LABEL kura
  SOURCES
    field_text_test.cpp
    record_text_test.cpp
    text_format_test_support.cpp
  LIBS kura_tool)
