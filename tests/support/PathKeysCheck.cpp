/*
 * Holds a batch of path keys against fresh single-path answers from the same FileSystem, entry by
 * entry.
 */
#include "support/PathKeysCheck.h"

#include <gtest/gtest.h>

using namespace romtrim;

void ExpectKeysOfEachPath(FileSystem& files, const std::vector<std::string>& paths,
                          const std::vector<FileSystem::PathKey>& keys) {
  // A mismatch returns from the function here: the loop indexes keys by position in paths and
  // would run past a shorter vector.
  ASSERT_EQ(keys.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(keys[i].name, files.NameKey(paths[i]));
    FileIdentity identity;
    SystemError error;
    const bool identified = files.Identify(paths[i], identity, error) == Answer::Yes;
    ASSERT_EQ(keys[i].identified, identified);
    if (!identified) continue;
    EXPECT_EQ(keys[i].identity.volume, identity.volume);
    EXPECT_EQ(keys[i].identity.file, identity.file);
  }
}
