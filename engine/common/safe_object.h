#pragma once

#include <array>
#include <cstdint>

namespace kura {

// Base of every engine object handed out as a handle (sessions, directories, cursors,
// statements, open BLOBs). A live object carries a fixed signature that destruction
// erases, so an operation can reject a null or already-freed handle before using it.
class TSafeObject {
 public:
  // True only for a non-null object whose signature is intact.
  static bool IsValid(const TSafeObject* object);

 protected:
  TSafeObject();
  // Copies are new objects and carry their own signature.
  TSafeObject(const TSafeObject&);
  TSafeObject& operator=(const TSafeObject&);
  // Non-virtual and protected: handles are destroyed through their own types.
  ~TSafeObject();

 private:
  static constexpr std::size_t SignatureCapacity = 10;

  // A short string: the length byte, then the characters.
  std::uint8_t signatureLength_;
  std::array<char, SignatureCapacity> signature_;
};

}  // namespace kura
