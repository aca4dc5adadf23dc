/*
 * Runs the engine's life cycle and its session list. Sessions are owned as unique pointers in one
 * vector, and a single mutex guards both that vector and the active flag. Freeing moves sessions
 * out of the vector while the lock is held, then destroys them after it is released. Deactivation
 * first frees every session so that their files close, then deletes in-memory files, and only then
 * marks the engine inactive.
 */
#include "engine/storage/tables/data_engine.h"

#include <algorithm>
#include <utility>

#include "engine/storage/tables/data_session.h"

namespace kura {

TDataEngine::TDataEngine() = default;

TDataEngine::~TDataEngine() { FreeAllSessions(); }

void TDataEngine::Activate() {
  const std::lock_guard lock(sessionsLock_);
  MarkActive();
}

void TDataEngine::Deactivate() {
  // The configuration stays frozen until the sessions have closed their files.
  FreeAllSessions();
  DeleteMemoryFiles();
  const std::lock_guard lock(sessionsLock_);
  MarkInactive();
}

TDataSession* TDataEngine::CreateSession(std::string_view sessionName) {
  // The session is built before the lock is taken, so its constructor never runs while the session
  // list is held.
  auto session = std::make_unique<TDataSession>(*this, sessionName);
  const std::lock_guard lock(sessionsLock_);
  MarkActive();
  return sessions_.emplace_back(std::move(session)).get();
}

bool TDataEngine::FreeSession(TDataSession* session) {
  std::unique_ptr<TDataSession> freed;
  {
    const std::lock_guard lock(sessionsLock_);
    const auto found = std::ranges::find(sessions_, session, &std::unique_ptr<TDataSession>::get);
    if (found == sessions_.end()) return false;
    freed = std::move(*found);
    sessions_.erase(found);
  }
  // Destroyed outside the lock, on leaving: closing its databases may take a while.
  return true;
}

void TDataEngine::FreeAllSessions() {
  std::vector<std::unique_ptr<TDataSession>> freed;
  {
    const std::lock_guard lock(sessionsLock_);
    freed.swap(sessions_);
  }
  // Destroyed outside the lock, the last created first.
  while (!freed.empty()) freed.pop_back();
}

bool TDataEngine::SessionValid(const TDataSession* session) const {
  const std::lock_guard lock(sessionsLock_);
  // The list is searched first, so a freed pointer is only compared and reaches IsValid only while
  // the engine still holds it.
  return std::ranges::find(sessions_, session, &std::unique_ptr<TDataSession>::get) != sessions_.end() &&
         TSafeObject::IsValid(session);
}

std::size_t TDataEngine::SessionCount() const {
  const std::lock_guard lock(sessionsLock_);
  return sessions_.size();
}

}  // namespace kura
