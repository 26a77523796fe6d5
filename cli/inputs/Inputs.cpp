#include "cli/inputs/Inputs.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "archive/ArchiveReader.h"
#include "core/ImageFault.h"

using namespace romtrim;

namespace {

InputEntry Failed(const std::string& path, const char* reason) {
  InputEntry entry;
  entry.path = path;
  entry.type = InputEntry::Type::Failed;
  entry.reason = reason;
  return entry;
}

const char* const kWalkedLink = "a link (named links are followed; links met in a folder are not)";

InputEntry Skipped(const std::string& path, const char* reason) {
  InputEntry entry = Failed(path, reason);
  entry.type = InputEntry::Type::Skipped;
  return entry;
}

// An image is somewhere below folder; links are not followed, as in a walk.
bool HoldsImage(FileSystem& files, const std::string& folder) {
  std::vector<FolderEntry> children;
  if (files.ListFolder(folder, children).Failed()) return false;
  ImageKind kind = ImageKind::Nds;
  for (const FolderEntry& child : children)
    if (!child.isLink && child.isFile && KindOfName(child.name, kind)) return true;
  for (const FolderEntry& child : children)
    if (!child.isLink && child.isFolder && HoldsImage(files, files.Join(folder, child.name))) return true;
  return false;
}

// below is folder's own path below the folder named ("" for that one), rel the same with
// `/` between names (what --exclude matches); unsearched counts, without recursive, the
// subfolders that hold images.
void AddFolder(FileSystem& files, const std::string& folder, const std::string& below, const std::string& rel,
               bool recursive, const CancelFlag* cancel, const Excludes* excludes, std::vector<InputEntry>& out,
               unsigned& unsearched, unsigned& others) {
  std::vector<FolderEntry> children;
  if (files.ListFolder(folder, children).Failed()) {
    out.push_back(Failed(folder, "the folder could not be read"));
    return;
  }
  std::sort(children.begin(), children.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  for (const FolderEntry& child : children) {
    if (Cancelled(cancel)) return;
    const std::string childRel = rel.empty() ? child.name : rel + "/" + child.name;
    if (excludes && excludes->Excluded(childRel, child.name, child.isFolder && !child.isLink)) continue;
    InputEntry entry;
    entry.path = files.Join(folder, child.name);
    entry.below = below.empty() ? child.name : files.Join(below, child.name);
    entry.walked = true;
    // A link met in a walk is not followed: a linked folder may lead back up the tree,
    // a linked file out of it. One that would have been taken is listed as skipped.
    entry.isArchive = IsArchiveName(child.name);
    const bool image = KindOfName(entry.path, entry.kind) || entry.isArchive;
    if (child.isLink) {
      if (image || (recursive && child.isFolder)) out.push_back(Skipped(entry.path, kWalkedLink));
    } else if (recursive && child.isFolder) {
      AddFolder(files, entry.path, entry.below, childRel, recursive, cancel, excludes, out, unsearched, others);
    } else if (child.isFolder) {
      if (HoldsImage(files, entry.path)) ++unsearched;
    } else if (child.isFile && image) {  // a FIFO or device too, to be refused by name
      out.push_back(std::move(entry));
    } else if (child.isFile) {
      ++others;
    }
  }
}

// The images of one named path, and its line of unsearched subfolders where it has one.
void ExpandPath(FileSystem& files, const std::string& path, bool recursive, const CancelFlag* cancel,
                const Excludes* excludes, std::vector<InputEntry>& out, std::string& unsearched, unsigned& others) {
  PathFacts facts;
  SystemError error;
  const Answer there = files.Look(path, facts, error);
  if (there == Answer::No) {
    out.push_back(Failed(path, "no such file or folder"));
  } else if (there == Answer::CouldNotTell) {
    out.push_back(Failed(path, DescribeImageFault(ImageFault::InputOpen)));
  } else if (facts.isFolder) {
    unsigned subfolders = 0;
    AddFolder(files, path, "", "", recursive, cancel, excludes, out, subfolders, others);
    if (subfolders > 0)
      unsearched = path + ": " + std::to_string(subfolders) + (subfolders == 1 ? " subfolder" : " subfolders") +
                   " not searched (use -r)";
  } else {
    InputEntry entry;
    entry.path = path;
    entry.isArchive = IsArchiveName(path);
    if (!entry.isArchive && !KindOfName(path, entry.kind)) {
      entry.type = InputEntry::Type::Skipped;
      entry.reason = "not a .nds, .dsi, .srl or .gba file";
    }
    out.push_back(std::move(entry));
  }
}

}  // namespace

std::vector<InputEntry> ExpandPaths(FileSystem& files, const std::vector<std::string>& paths, bool recursive,
                                    std::vector<std::string>* unsearched, unsigned threads, const CancelFlag* cancel,
                                    const Excludes* excludes, unsigned* notImages) {
  // Each named path on its own, several at once: a walk is mostly the system's listing
  // and the names' strings, and four folders of 25,000 images take a quarter of a second
  // on one thread. Put together in the order named, it is the walk of one thread.
  std::vector<std::vector<InputEntry>> parts(paths.size());
  std::vector<std::string> lines(paths.size());
  std::vector<unsigned> others(paths.size(), 0);
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[paths.size()]);
  for (size_t i = 0; i < paths.size(); ++i) done[i] = false;
  std::atomic<size_t> next{0};
  const auto walk = [&] {
    for (size_t i = next++; i < paths.size(); i = next++) {
      try {
        ExpandPath(files, paths[i], recursive, cancel, excludes, parts[i], lines[i], others[i]);
        done[i] = true;
      } catch (const std::exception&) {
        parts[i].clear();
        lines[i].clear();
        others[i] = 0;
      }
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads && t < paths.size(); ++t) {
    try {
      helpers.emplace_back(walk);
    } catch (const std::exception&) {
      break;
    }
  }
  walk();
  for (std::thread& helper : helpers) helper.join();
  // A path whose walk failed in its thread (an allocation) is walked again here, where a
  // failure is the caller's as it would be without threads.
  size_t count = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!done[i]) ExpandPath(files, paths[i], recursive, cancel, excludes, parts[i], lines[i], others[i]);
    count += parts[i].size();
    if (notImages) *notImages += others[i];
  }
  std::vector<InputEntry> out;
  out.reserve(count);
  for (size_t i = 0; i < paths.size(); ++i) {
    for (InputEntry& entry : parts[i]) out.push_back(std::move(entry));
    if (!lines[i].empty() && unsearched) unsearched->push_back(std::move(lines[i]));
  }
  return out;
}
