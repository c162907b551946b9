// Rewriting a file the tool owns without ever losing it, and holding one writer at a time.
//
// A rewrite writes a temporary file in the same folder, syncs it, gives it the old file's
// permissions, renames it over the file and syncs the folder: a crash at any point leaves
// either the old or the new file, whole. The lock is an exclusive file lock on a separate
// "<file>.lock" beside the file, never replaced, so it survives the renames it guards.
#ifndef PATCH_AUTOLOAD_FILE_REWRITE_H
#define PATCH_AUTOLOAD_FILE_REWRITE_H

#include <string>
#include <string_view>

// Test seams: called between the steps of a rewrite (null: nothing).
struct RewriteHooks {
  void (*beforeRename)() = nullptr;
  void (*afterRename)() = nullptr;
};

// Replaces (or creates) `path` with `contents` as above; false when a step failed (before
// the rename the file is then as it was; after it, only the folder sync failed).
bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         const RewriteHooks* hooks = nullptr);

// The file `path` names once links are followed: a file shared through a link is rewritten
// and locked where it lives, not replaced by a copy beside the link. `path` itself when it is
// no link (or a link to nothing).
std::string FileBehindLinks(const std::string& path);

// The lock file that guards `path`.
std::string LockFileFor(const std::string& path);

// Blocks until this process holds the lock of `path`. The descriptor, or -1 when the lock
// file cannot be opened or locked.
int LockFile(const std::string& path);

// Takes the lock of `path` when no other process holds it: the descriptor; else -1, with
// `busy` set when another process holds it (and clear when the lock file failed).
int TryLockFile(const std::string& path, bool& busy);

// Releases a lock taken by LockFile or TryLockFile (nothing for -1).
void UnlockFile(int descriptor);

#endif  // PATCH_AUTOLOAD_FILE_REWRITE_H
