#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kura::platform {

// Bits of an index definition's option set.
inline constexpr std::uint8_t ixPrimary = 1 << 0;
inline constexpr std::uint8_t ixUnique = 1 << 1;
inline constexpr std::uint8_t ixDescending = 1 << 2;
inline constexpr std::uint8_t ixCaseInsensitive = 1 << 3;
inline constexpr std::uint8_t ixExpression = 1 << 4;
inline constexpr std::uint8_t ixNonMaintained = 1 << 5;

// The name a display shows for an unnamed primary index.
inline constexpr std::string_view kPrimaryIndexDisplayName = "<Primary>";

// The definition of one index: its key fields (names separated by ";"), the fields among
// them sorted descending, and its options.
class TIndexDef {
 public:
  TIndexDef() = default;
  virtual ~TIndexDef() = default;
  TIndexDef(const TIndexDef&) = delete;
  TIndexDef& operator=(const TIndexDef&) = delete;

  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  // The name, or "<Primary>" for an unnamed primary index.
  std::string DisplayName() const;

  // Empty while the options hold ixExpression.
  std::string Fields() const;
  // Also removes ixExpression.
  void SetFields(std::string_view fields);
  const std::string& DescFields() const noexcept { return descFields_; }
  // A non-empty list also adds ixDescending.
  void SetDescFields(std::string_view fields);
  std::uint8_t Options() const noexcept { return options_; }
  // With ixDescending and no descending fields, every key field becomes descending.
  void SetOptions(std::uint8_t options);

 private:
  std::string name_;
  std::string fields_;
  std::string descFields_;
  std::uint8_t options_ = 0;
};

// The index definitions of a dataset; names are found without regard to case. The
// collection owns its items; a derived collection makes items of its own class.
class TIndexDefs {
 public:
  TIndexDefs() = default;
  virtual ~TIndexDefs() = default;
  TIndexDefs(const TIndexDefs&) = delete;
  TIndexDefs& operator=(const TIndexDefs&) = delete;

  std::size_t Count() const noexcept { return items_.size(); }
  TIndexDef& operator[](std::size_t index) const { return *items_.at(index); }
  // A new definition at the end; a name present already raises
  // "インデックス名 '%s' が重複しています".
  TIndexDef& Add(std::string_view name, std::string_view fields, std::uint8_t options,
                 std::string_view descFields = {});
  // The position of the named definition, or -1.
  int IndexOf(std::string_view name) const noexcept;
  // The first definition that sorts ascending by its fields (no ixDescending, no
  // ixExpression, and ixCaseInsensitive when `caseInsensitive`) whose fields are `fields`,
  // else whose fields begin with them; names compared without regard to case. Raises
  // "項目 '%s' のインデックスを持っていません" when none fits.
  TIndexDef& FindIndexForFields(std::string_view fields, bool caseInsensitive = false) const;
  void Clear() noexcept { items_.clear(); }

 protected:
  virtual std::unique_ptr<TIndexDef> NewIndexDef() const { return std::make_unique<TIndexDef>(); }

 private:
  std::vector<std::unique_ptr<TIndexDef>> items_;
};

// The names of a ";"-separated field list, without surrounding blanks; empty names dropped.
std::vector<std::string> SplitFieldNames(std::string_view fields);

}  // namespace kura::platform
