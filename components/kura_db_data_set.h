#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "components/kura_data_set.h"

namespace kura {

class TKuraDatabase;
class TKuraSession;

// A dataset that works in a database of a session, both named: the database is opened
// (OpenDatabase) while any use flag is set, and released with the last one.
class TKuraDBDataSet : public TKuraDataSet {
 public:
  // The uses of the database.
  static constexpr std::uint16_t kUseCursor = 1 << 0;
  static constexpr std::uint16_t kUseMaintenance = 1 << 3;
  static constexpr std::uint16_t kUseFieldDefs = 1 << 4;
  static constexpr std::uint16_t kUseIndexDefs = 1 << 5;

  TKuraDBDataSet() = default;
  ~TKuraDBDataSet() override;

  const std::string& DatabaseName() const noexcept { return databaseName_; }
  // "\" becomes "/". Only while the dataset holds no database
  // ("Cannot perform this operation on an open database").
  void SetDatabaseName(std::string_view name);
  const std::string& SessionName() const noexcept { return sessionName_; }
  void SetSessionName(std::string_view name);
  // The database in use; a program error (std::logic_error) without one.
  TKuraDatabase& Database() const;
  bool HoldsDatabase() const noexcept { return database_ != nullptr; }

 protected:
  // Sets or clears one use: the first set opens the database, the last cleared releases it
  // (after DatabaseReleasing).
  void SetDBFlag(std::uint16_t flag, bool on);
  // The database is about to be released: what the dataset keeps in it goes first.
  virtual void DatabaseReleasing() noexcept {}

  // A use of the database for the length of a scope.
  class TDatabaseUse {
   public:
    TDatabaseUse(TKuraDBDataSet& dataSet, std::uint16_t flag) : dataSet_(dataSet), flag_(flag) {
      dataSet_.SetDBFlag(flag_, true);
    }
    ~TDatabaseUse() { dataSet_.SetDBFlag(flag_, false); }
    TDatabaseUse(const TDatabaseUse&) = delete;
    TDatabaseUse& operator=(const TDatabaseUse&) = delete;

   private:
    TKuraDBDataSet& dataSet_;
    std::uint16_t flag_;
  };

  void InternalOpen() override;
  void InternalClose() override;

 private:
  std::string databaseName_;
  std::string sessionName_;
  std::uint16_t dbFlags_ = 0;
  TKuraSession* session_ = nullptr;
  TKuraDatabase* database_ = nullptr;
};

}  // namespace kura
