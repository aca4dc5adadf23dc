# The engine object's sessions, passwords, cipher steps and open-database list (included by
# this folder's CMakeLists.txt).
target_sources(kura_engine_storage PRIVATE
  crypto_hooks.cpp
  data_password.cpp
  data_session.cpp
)

kura_add_test_suite(engine_storage_sessions_test LABEL storage
  SOURCES
    crypto_hooks_test.cpp
    data_session_test.cpp
    open_databases_test.cpp
  LIBS kura_engine_storage)
