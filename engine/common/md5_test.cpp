/*
 * Checks Md5 against the RFC 1321 test-suite digests, and checks that both overloads hash every
 * byte, including bytes after a zero.
 */
#include "engine/common/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kura {
namespace {

// Writes lower-case hex, two digits per byte; pair holds the two digits plus snprintf's
// terminating zero.
std::string Hex(const TMd5Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST(Md5Test, MatchesTheRfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Md5(c.text)), c.digest) << '"' << c.text << '"';
}

TEST(Md5Test, DigestsBytesBeyondAnEmbeddedZero) {
  // The length argument keeps the embedded zero, where a plain C string would end. Md5("a") takes
  // the string_view overload and hashes one byte.
  const std::string withZero("a\0b", 3);
  EXPECT_NE(Md5(withZero), Md5("a"));
  EXPECT_EQ(Md5(withZero), Md5(std::span(reinterpret_cast<const std::uint8_t*>(withZero.data()), 3)));
}

}  // namespace
}  // namespace kura
