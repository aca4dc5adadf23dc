#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/storage/keys/custom_functions.h"
#include "engine/storage/tables/change_hooks.h"
#include "engine/storage/services/engine_services.h"

namespace kura {

class TDataSession;

// The storage-engine object: the engine's services (configuration, open files, cipher and
// compression steps, locales, errors) and the sessions that use them.
//
// The engine keeps no global state: its owner (the engine component, a tool, a test)
// creates the one engine of the process and hands it to everything that needs it. One per
// process matters because the registry is what lets sessions of the process share files,
// byte-range locks and the in-memory database.
class TDataEngine : public TEngineServices {
 public:
  TDataEngine();
  // Frees every session first.
  ~TDataEngine() override;

  // Fixes the size limits and the lock base from the large-file support setting; nothing
  // happens when the engine is active.
  void Activate();
  // Frees every session, which closes their files, and deletes the in-memory database's
  // files that nothing holds open.
  void Deactivate();

  // Sessions, owned by the engine and handed out as handles. Creating one activates the
  // engine first. All three run under the session-list lock; a freed session closes its
  // databases and drops its passwords.
  TDataSession* CreateSession(std::string_view sessionName);
  // False (and nothing done) for a handle this engine does not hold, such as a freed one.
  bool FreeSession(TDataSession* session);
  void FreeAllSessions();
  // A live session of this engine; a stale handle is recognised without being read.
  bool SessionValid(const TDataSession* session) const;
  std::size_t SessionCount() const;

  // The functions filters and SQL statements may call; defined while the engine is
  // inactive.
  TCustomFunctions& CustomFunctions() noexcept { return customFunctions_; }
  const TCustomFunctions& CustomFunctions() const noexcept { return customFunctions_; }

  // The trigger and error handlers of every cursor that has none of its own; set while no
  // session changes records.
  void SetChangeHooks(std::shared_ptr<const TChangeHooks> hooks) noexcept { changeHooks_ = std::move(hooks); }
  const std::shared_ptr<const TChangeHooks>& ChangeHooks() const noexcept { return changeHooks_; }

 private:
  // Guards the session list and activation, so that the first sessions of several threads
  // activate the engine once.
  mutable std::mutex sessionsLock_;
  // In creation order; freed last first.
  std::vector<std::unique_ptr<TDataSession>> sessions_;
  TCustomFunctions customFunctions_;
  std::shared_ptr<const TChangeHooks> changeHooks_;
};

}  // namespace kura
