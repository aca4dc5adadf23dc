#pragma once

#include <string_view>

// Texts the components share.
namespace kura {

// The version every component reports; writes of EngineVersion are ignored.
inline constexpr std::string_view kKuraEngineVersion = "1.00 Build 1";
// The session that datasets without a session name use.
inline constexpr std::string_view kDefaultSessionName = "Default";
// This engine has no remote client: a remote session cannot be activated.
inline constexpr std::string_view kMsgRemoteSessionsUnavailable = "Remote sessions are not available in this engine";

}  // namespace kura
