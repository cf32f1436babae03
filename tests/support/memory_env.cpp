/*
 * Simulates a file system in memory that keeps two states for its nodes: what the running program
 * sees and what the disk would still hold after a power cut. Paths are resolved through links to
 * node ids, and the ids lead into one shared node table; names live only in the entries of
 * folders. The calls that set up a test's world write both states at once, while the platform
 * calls change the visible state and need a file sync or a folder sync to reach the disk. A crash
 * raises a generation number, which turns every earlier file handle and lock stale.
 */
#include "tests/support/memory_env.h"

#include <algorithm>
#include <cstring>

namespace tav1::test {

using platform::File;
using platform::FileInfo;
using platform::Result;
using platform::Status;

namespace {

// The root is entered under this id by the constructor, and path walks start from it.
constexpr uint64_t kRoot = 1;
// Forty links in one path can be followed; the forty-first ends the walk with an error, which also
// stops links that lead in a circle.
constexpr int kMaxLinkDepth = 40;

// The Windows build's code joins names with a backslash: both separate names there, as the
// system's own paths do.
bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs one step past the end so that the last name is closed like the others. Leading,
  // doubled and trailing separators give no empty names: "/a//b/" becomes "a" and "b". Names "."
  // and ".." are kept for Resolve to handle.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The result starts at the root and uses a forward slash on every platform; no parts at all give
// "/" rather than an empty path.
std::string JoinParts(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

Status NotFound(const std::string& what) {
  return Status::Error(Status::notFound, what + ": No such file or directory", 2);
}

Status Gone() { return Status::Error(Status::ioError, "the file's handle is gone", 9); }

}  // namespace

// A file, folder or link without its name: folders map names to ids, so two names with the same id
// are hard links. The fields without a durable twin, such as the link target and mayCreateIn, are
// left alone by a power cut.
struct MemoryEnv::Node {
  bool folder = false;
  bool symlink = false;
  uint64_t volume = 1;
  // What the run sees.
  std::string data;
  std::map<std::string, uint64_t> entries;
  std::string linkTarget;
  uint32_t owner = 1000;
  bool nobodyMayWrite = false;
  bool mayCreateIn = true;
  uint64_t modified = 0;
  // What the disk holds.
  std::string durableData;
  // Names reach this map through a sync of the folder or through the setup calls, not through a
  // sync of the file they name.
  std::map<std::string, uint64_t> durableEntries;
  uint32_t durableOwner = 1000;
  bool durableNobodyMayWrite = false;
  uint64_t durableModified = 0;

  // Skips the sync calls, so that the world a test sets up survives a power cut.
  void MakeDurable() {
    durableData = data;
    durableEntries = entries;
    durableOwner = owner;
    durableNobodyMayWrite = nobodyMayWrite;
    durableModified = modified;
  }
};

// An open handle holds the node's id and not its path, so it goes on working after the file is
// renamed or its name removed. Each operation but Path and NodeId first asks Live whether the
// handle still counts.
class MemoryEnv::MemoryFile final : public File {
 public:
  MemoryFile(MemoryEnv& env, uint64_t node, std::string path, bool writable)
      : m_env(env), m_node(node), m_path(std::move(path)), m_writable(writable),
        m_generation(env.m_generation) {}

  const std::string& Path() const override { return m_path; }
  uint64_t NodeId() const { return m_node; }

  Result<size_t> Read(void* buffer, size_t count) override {
    Node* node = Live();
    if (!node) return Gone();
    // A position at or past the end leaves nothing to read, and the call returns 0 as a success.
    // With 10 bytes, position 8 and a count of 5, it returns 2.
    const size_t available =
        m_position < node->data.size() ? static_cast<size_t>(node->data.size() - m_position) : 0;
    const size_t taken = std::min(count, available);
    if (taken > 0) std::memcpy(buffer, node->data.data() + m_position, taken);
    m_position += taken;
    return taken;
  }

  Status Write(const void* buffer, size_t count) override {
    Node* node = Live();
    if (!node) return Gone();
    if (!m_writable) return Status::Error(Status::accessDenied, "cannot write: Bad file descriptor", 9);
    // Growing the data fills any gap with zeros: 3 bytes written at position 10 of a 4-byte file
    // make it 13 bytes long, with zeros at 4 to 9. Bytes after the written range stay.
    if (node->data.size() < m_position + count) node->data.resize(static_cast<size_t>(m_position + count));
    std::memcpy(node->data.data() + m_position, buffer, count);
    m_position += count;
    // Each write moves the clock on, so two writes never leave the same modification time.
    node->modified = ++m_env.m_clock;
    return Status::Ok();
  }

  Status SeekTo(uint64_t offset) override {
    if (!Live()) return Gone();
    // The offset may lie past the end: a read there gets nothing and a write fills the gap.
    m_position = offset;
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    Node* node = Live();
    if (!node) return Gone();
    // The position stays where it was, so after shrinking a file the caller must seek back before
    // writing, or the gap is filled with zeros.
    node->data.resize(static_cast<size_t>(size));
    node->modified = ++m_env.m_clock;
    return Status::Ok();
  }

  // For a new file this is not enough: until its folder is synced too, a power cut removes the
  // name and the node with it.
  Status Sync() override {
    Node* node = Live();
    if (!node) return Gone();
    // A file's sync makes its bytes and attributes durable, not its names.
    node->durableData = node->data;
    node->durableOwner = node->owner;
    node->durableNobodyMayWrite = node->nobodyMayWrite;
    node->durableModified = node->modified;
    return Status::Ok();
  }

  Result<FileInfo> Info() override {
    if (!Live()) return Gone();
    return m_env.InfoOf(m_node);
  }

  Status Close() override {
    // A second Close reports the handle as gone.
    if (!Live()) return Gone();
    m_closed = true;
    return Status::Ok();
  }

  // Returns null after Close, after a crash since the handle was opened, or when the node has been
  // dropped. The pointer is looked up anew for each operation and must not be kept across a crash,
  // which may erase the node.
  Node* Live() {
    if (m_closed || m_generation != m_env.m_generation) return nullptr;
    const auto found = m_env.m_nodes.find(m_node);
    return found == m_env.m_nodes.end() ? nullptr : found->second.get();
  }

 private:
  MemoryEnv& m_env;
  uint64_t m_node;
  std::string m_path;
  bool m_writable;
  uint64_t m_generation;
  uint64_t m_position = 0;
  bool m_closed = false;
};

class MemoryEnv::MemoryLock final : public platform::Lock {
 public:
  MemoryLock(MemoryEnv& env, uint64_t node) : m_env(env), m_node(node), m_generation(env.m_generation) {}
  ~MemoryLock() override {
    // A crash has already cleared the locks, and a later run may hold the same node by now.
    // Without the generation check, destroying the old lock would release the new one.
    if (m_generation == m_env.m_generation) m_env.m_locked.erase(m_node);
  }

 private:
  MemoryEnv& m_env;
  uint64_t m_node;
  uint64_t m_generation;
};

MemoryEnv::MemoryEnv() {
  auto root = std::make_unique<Node>();
  root->folder = true;
  m_nodes.emplace(kRoot, std::move(root));
}

MemoryEnv::~MemoryEnv() = default;

// The new node has no name yet: the caller must enter the id in a folder, or the next crash drops
// it. The owner is set in both states, but the contents and the time are not durable until a sync.
uint64_t MemoryEnv::NewNode(bool folder, uint64_t volume) {
  auto node = std::make_unique<Node>();
  node->folder = folder;
  node->volume = volume;
  node->owner = node->durableOwner = m_user;
  node->modified = ++m_clock;
  const uint64_t id = m_nextId++;
  m_nodes.emplace(id, std::move(node));
  return id;
}

uint64_t MemoryEnv::VolumeFor(const std::string& path) const {
  uint64_t volume = 1;
  size_t longest = 0;
  for (const auto& [folder, v] : m_volumes) {
    // The folder must match up to a whole name: "/mnt" covers "/mnt/a" but not "/mnt2". Among
    // nested folders the longest one wins. The comparison is by text, so callers pass a path with
    // its links resolved where that matters.
    if (path.rfind(folder, 0) == 0 && folder.size() >= longest &&
        (path.size() == folder.size() || IsSeparator(path[folder.size()]))) {
      longest = folder.size();
      volume = v;
    }
  }
  return volume;
}

// Gives the path with links replaced and "." and ".." worked out. Success does not mean that the
// path exists, since missing names are appended as they stand; callers that need the file must use
// Lookup. If "/a/l" links to "/b", then "/a/l/x" becomes "/b/x".
Result<std::string> MemoryEnv::Resolve(const std::string& path, int depth) {
  if (depth > kMaxLinkDepth) return Status::Error(Status::ioError, "Too many levels of symbolic links", 40);
  std::vector<std::string> done;
  const std::vector<std::string> parts = Split(path);
  uint64_t node = kRoot;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      // At the root, ".." stays at the root. The names in done are already free of links, so ".."
      // after a link leads to the parent of the link's target, and the walk back down needs no
      // link check.
      if (!done.empty()) done.pop_back();
      // Back from the root down to the folder reached.
      node = kRoot;
      for (const std::string& name : done) node = m_nodes.at(node)->entries.at(name);
      continue;
    }
    Node& folder = *m_nodes.at(node);
    if (!folder.folder) return Status::Error(Status::notDirectory, "Not a directory", 20);
    const auto found = folder.entries.find(part);
    if (found == folder.entries.end()) {
      // The rest does not exist: the path so far, then the rest as it is.
      std::vector<std::string> rest = done;
      for (size_t k = i; k < parts.size(); ++k) rest.push_back(parts[k]);
      return JoinParts(rest);
    }
    Node& child = *m_nodes.at(found->second);
    if (child.symlink) {
      std::string target = child.linkTarget;
      // A relative target starts at the folder holding the link, whose own name is not in done
      // yet: "/a/l" with the target "../b" gives "/a/../b". The names still to come are appended,
      // and the walk starts again from the root.
      if (target.empty() || !IsSeparator(target[0])) target = JoinParts(done) + "/" + target;
      for (size_t k = i + 1; k < parts.size(); ++k) target += "/" + parts[k];
      return Resolve(target, depth + 1);
    }
    done.push_back(part);
    node = found->second;
  }
  return JoinParts(done);
}

// Finds the node id behind a path. With followLast false, a link in the last place is itself the
// answer, while links in the folder part are still followed.
Result<uint64_t> MemoryEnv::Lookup(const std::string& path, bool followLast, int depth) {
  std::string resolved = path;
  if (!followLast) {
    // The folder part resolved, the last name taken as it is.
    const std::vector<std::string> parts = Split(path);
    if (parts.empty()) return kRoot;
    std::string folderPath;
    for (size_t k = 0; k + 1 < parts.size(); ++k) folderPath += "/" + parts[k];
    Result<std::string> folder = Resolve(folderPath.empty() ? "/" : folderPath, depth);
    if (!folder) return folder.GetStatus();
    // These two names are not entries of a folder, so they go through the full resolution below.
    if (parts.back() == "." || parts.back() == "..") {
      resolved = *folder + "/" + parts.back();
    } else {
      Result<uint64_t> parent = Lookup(*folder, true, depth);
      if (!parent) return parent.GetStatus();
      Node& node = *m_nodes.at(*parent);
      if (!node.folder) return Status::Error(Status::notDirectory, "Not a directory", 20);
      const auto found = node.entries.find(parts.back());
      if (found == node.entries.end()) return NotFound("cannot open");
      return found->second;
    }
  }
  Result<std::string> real = Resolve(resolved, depth);
  if (!real) return real.GetStatus();
  // The resolved path holds no more links, so a plain walk is enough. A name that Resolve passed
  // through as missing turns into the not-found error here.
  uint64_t node = kRoot;
  for (const std::string& part : Split(*real)) {
    Node& folder = *m_nodes.at(node);
    if (!folder.folder) return Status::Error(Status::notDirectory, "Not a directory", 20);
    const auto found = folder.entries.find(part);
    if (found == folder.entries.end()) return NotFound("cannot open");
    node = found->second;
  }
  return node;
}

// Splits a path into the id of its existing folder and the last name, which need not exist and is
// not followed if it is a link. Creating, renaming and removing work on that pair. The root has no
// parent and is refused.
Result<std::pair<uint64_t, std::string>> MemoryEnv::Parent(const std::string& path) {
  std::vector<std::string> parts = Split(path);
  if (parts.empty()) return Status::Error(Status::alreadyExists, "File exists", 17);
  const std::string name = parts.back();
  parts.pop_back();
  Result<uint64_t> folder = Lookup(JoinParts(parts));
  if (!folder) return folder.GetStatus();
  if (!m_nodes.at(*folder)->folder) return Status::Error(Status::notDirectory, "Not a directory", 20);
  return std::make_pair(*folder, name);
}

FileInfo MemoryEnv::InfoOf(uint64_t id) {
  const Node& node = *m_nodes.at(id);
  FileInfo info;
  info.id = platform::FileId{node.volume, id};
  info.type = node.folder    ? FileInfo::Type::directory
              : node.symlink ? FileInfo::Type::symlink
                             : FileInfo::Type::regular;
  info.size = node.folder ? 4096 : node.data.size();
  info.modifiedNs = static_cast<int64_t>(node.modified);
  // No link count is stored; the visible entries of all nodes are counted instead. A file whose
  // last name was removed while it was open gets 0, which LinkOpenFile relies on.
  uint64_t links = 0;
  for (const auto& [nodeId, other] : m_nodes) {
    for (const auto& [name, child] : other->entries) links += child == id ? 1 : 0;
  }
  info.links = links;
  info.nobodyMayWrite = node.nobodyMayWrite;
  info.owner = node.owner;
  return info;
}

void MemoryEnv::DropUnreachable() {
  std::set<uint64_t> reachable{kRoot};
  std::vector<uint64_t> todo{kRoot};
  while (!todo.empty()) {
    const uint64_t id = todo.back();
    todo.pop_back();
    for (const auto& [name, child] : m_nodes.at(id)->entries) {
      // Only the first visit queues a node, so a file with several hard links is handled once.
      if (reachable.insert(child).second) todo.push_back(child);
    }
  }
  for (auto it = m_nodes.begin(); it != m_nodes.end();) {
    it = reachable.count(it->first) ? std::next(it) : m_nodes.erase(it);
  }
}

// ---- the world

void MemoryEnv::MakeFolders(const std::string& path) {
  std::string sofar;
  for (const std::string& part : Split(path)) {
    sofar += "/" + part;
    // Folders that exist are passed over, and each step makes the parent of the next, so "/a/b"
    // creates "/a" first.
    if (!Lookup(sofar)) {
      auto parent = Parent(sofar);
      const uint64_t id = NewNode(true, VolumeFor(sofar));
      Node& folder = *m_nodes.at(parent->first);
      folder.entries[parent->second] = id;
      folder.MakeDurable();
      m_nodes.at(id)->MakeDurable();
    }
  }
}

void MemoryEnv::WriteFile(const std::string& path, const std::string& bytes) {
  Result<uint64_t> existing = Lookup(path);
  uint64_t id;
  // An existing file keeps its node, so its other names, its owner and the handles open on it
  // stay, and those handles see the new bytes. For a new file the parent folder must already
  // exist.
  if (existing) {
    id = *existing;
  } else {
    auto parent = Parent(path);
    id = NewNode(false, VolumeFor(path));
    Node& folder = *m_nodes.at(parent->first);
    folder.entries[parent->second] = id;
    // The whole folder is made durable, so other names in it that were still waiting for a sync
    // become durable as well.
    folder.MakeDurable();
  }
  Node& node = *m_nodes.at(id);
  node.data = bytes;
  node.modified = ++m_clock;
  node.MakeDurable();
}

void MemoryEnv::MakeLink(const std::string& path, const std::string& target) {
  auto parent = Parent(path);
  const uint64_t id = NewNode(false, VolumeFor(path));
  Node& node = *m_nodes.at(id);
  node.symlink = true;
  // The target is stored as given and not checked, so a link to nothing can be made.
  node.linkTarget = target;
  node.MakeDurable();
  Node& folder = *m_nodes.at(parent->first);
  folder.entries[parent->second] = id;
  folder.MakeDurable();
}

void MemoryEnv::MakeHardLink(const std::string& existing, const std::string& newName) {
  // The existing path must lead to a file, as the result is used unchecked; links are followed, so
  // the new name belongs to the target.
  const uint64_t id = *Lookup(existing);
  auto parent = Parent(newName);
  Node& folder = *m_nodes.at(parent->first);
  folder.entries[parent->second] = id;
  folder.MakeDurable();
}

// Reads the visible bytes, not the durable ones. To see what a power cut would leave, a test calls
// PowerCut first.
std::optional<std::string> MemoryEnv::ReadFile(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) return std::nullopt;
  const Node& node = *m_nodes.at(*id);
  if (node.folder || node.symlink) return std::nullopt;
  return node.data;
}

std::map<std::string, std::string> MemoryEnv::Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  Result<uint64_t> start = Lookup(folder);
  if (!start) return files;
  // The root starts as an empty string so that its children come out as "/a" and not "//a".
  std::vector<std::pair<std::string, uint64_t>> todo{{folder == "/" ? "" : folder, *start}};
  while (!todo.empty()) {
    auto [path, id] = todo.back();
    todo.pop_back();
    for (const auto& [name, child] : m_nodes.at(id)->entries) {
      const Node& node = *m_nodes.at(child);
      const std::string childPath = path + "/" + name;
      if (node.folder) {
        todo.emplace_back(childPath, child);
      } else {
        // Links are shown by their target and not followed, so the walk cannot go round in
        // circles. Folders get no entry of their own, so an empty one leaves no trace.
        files[childPath] = node.symlink ? "-> " + node.linkTarget : node.data;
      }
    }
  }
  return files;
}

void MemoryEnv::SetNobodyMayWrite(const std::string& path, bool value) {
  Node& node = *m_nodes.at(*Lookup(path));
  node.nobodyMayWrite = node.durableNobodyMayWrite = value;
}

void MemoryEnv::SetMayCreateIn(const std::string& folder, bool value) {
  m_nodes.at(*Lookup(folder))->mayCreateIn = value;
}

void MemoryEnv::SetOwner(const std::string& path, uint32_t owner) {
  // The last name is not followed, so the owner of a link itself can be set.
  Node& node = *m_nodes.at(*Lookup(path, false));
  node.owner = node.durableOwner = owner;
}

// Applies to nodes created afterwards; existing ones keep the volume they were made with.
void MemoryEnv::SetVolume(const std::string& folder, uint64_t volume) { m_volumes[folder] = volume; }

void MemoryEnv::HoldForeignLock(const std::string& path) {
  // Foreign locks are kept by resolved path and not by node id, so a lock can be held on a file
  // that does not exist yet. A crash of the run does not release them.
  Result<std::string> real = Resolve(path);
  m_foreignLocks.insert(real ? *real : path);
}

void MemoryEnv::ReleaseForeignLock(const std::string& path) {
  Result<std::string> real = Resolve(path);
  m_foreignLocks.erase(real ? *real : path);
}

// Names and contents go back to their durable state before Crash looks for unreachable nodes, so a
// file whose removal was never synced returns, and one whose name was never synced disappears. A
// file with a synced name but unsynced bytes comes back with its older contents, or empty.
void MemoryEnv::PowerCut() {
  for (auto& [id, node] : m_nodes) {
    node->data = node->durableData;
    node->entries = node->durableEntries;
    node->owner = node->durableOwner;
    node->nobodyMayWrite = node->durableNobodyMayWrite;
    node->modified = node->durableModified;
  }
  Crash();
}

// Ends the run but keeps what it wrote, synced or not, as an operating system does when only the
// process dies.
void MemoryEnv::Crash() {
  ++m_generation;
  m_locked.clear();
  m_interrupted = false;
  DropUnreachable();
}

// ---- the platform interface

Result<std::unique_ptr<File>> MemoryEnv::OpenForReading(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) return id.GetStatus().WithContext("cannot open for reading");
  const Node& node = *m_nodes.at(*id);
  if (node.folder) {
    return Status::Error(Status::notRegular, "cannot open for reading: not a regular file (a folder)", 21);
  }
  return std::unique_ptr<File>(std::make_unique<MemoryFile>(*this, *id, path, false));
}

Result<std::unique_ptr<File>> MemoryEnv::OpenForUpdate(const std::string& path) {
  // Links in the last place are refused rather than followed. The contents are kept and writing
  // starts at offset 0.
  Result<uint64_t> id = Lookup(path, false);
  if (!id) return id.GetStatus().WithContext("cannot open for writing");
  const Node& node = *m_nodes.at(*id);
  if (node.symlink) return Status::Error(Status::ioError, "cannot open for writing: Too many levels of symbolic links", 40);
  if (node.folder) return Status::Error(Status::notRegular, "cannot open for writing: not a regular file (a folder)", 21);
  return std::unique_ptr<File>(std::make_unique<MemoryFile>(*this, *id, path, true));
}

Result<std::unique_ptr<File>> MemoryEnv::CreateNew(const std::string& path) {
  auto parent = Parent(path);
  if (!parent) return parent.GetStatus().WithContext("cannot create");
  Node& folder = *m_nodes.at(parent->first);
  // The name alone decides, so a link pointing nowhere also counts as existing.
  if (folder.entries.count(parent->second)) return Status::Error(Status::alreadyExists, "cannot create: File exists", 17);
  if (!folder.mayCreateIn) return Status::Error(Status::accessDenied, "cannot create: Permission denied", 13);
  Result<std::string> real = Resolve(path);
  const uint64_t id = NewNode(false, VolumeFor(real ? *real : path));
  // Nodes are held by unique_ptr, so the folder reference is still good after NewNode has added to
  // the table. The name is only visible so far; SyncFolder makes it durable.
  folder.entries[parent->second] = id;
  return std::unique_ptr<File>(std::make_unique<MemoryFile>(*this, id, path, true));
}

Status MemoryEnv::CopyForBackup(File& from, File& to) {
  auto& source = static_cast<MemoryFile&>(from);
  auto& target = static_cast<MemoryFile&>(to);
  Node* in = source.Live();
  Node* out = target.Live();
  if (!in || !out) return Gone();
  // The source is taken whole, whatever its read position, but the target is written at its own
  // position, so it should be a fresh file.
  Status written = to.Write(in->data.data(), in->data.size());
  if (!written.IsOk()) return written;
  out->nobodyMayWrite = in->nobodyMayWrite;
  // Must come after the write, which stamps the target with a new time.
  out->modified = in->modified;
  if (m_user == 0) out->owner = in->owner;
  return Status::Ok();
}

Status MemoryEnv::GiveIdentityOf(const std::string& original, File& to) {
  // The original is looked up by path, so this has to run before the new file takes over that
  // name.
  Result<uint64_t> id = Lookup(original);
  if (!id) return id.GetStatus().WithContext("cannot read the attributes");
  Node* out = static_cast<MemoryFile&>(to).Live();
  if (!out) return Gone();
  const Node& in = *m_nodes.at(*id);
  if (in.owner != out->owner && !m_canGiveOwner) {
    return Status::Error(Status::accessDenied, "cannot give the new file the owner and group: Operation not permitted", 1);
  }
  out->owner = in.owner;
  out->nobodyMayWrite = in.nobodyMayWrite;
  return Status::Ok();
}

Status MemoryEnv::Rename(const std::string& from, const std::string& to) {
  auto source = Parent(from);
  auto target = Parent(to);
  if (!source) return source.GetStatus().WithContext("cannot rename");
  if (!target) return target.GetStatus().WithContext("cannot rename");
  Node& sourceFolder = *m_nodes.at(source->first);
  const auto found = sourceFolder.entries.find(source->second);
  if (found == sourceFolder.entries.end()) return NotFound("cannot rename");
  const uint64_t id = found->second;
  Node& targetFolder = *m_nodes.at(target->first);
  const auto existing = targetFolder.entries.find(target->second);
  if (existing != targetFolder.entries.end()) {
    if (existing->second == id) return Status::Ok();  // two names of one file: nothing happens
    if (m_nodes.at(existing->second)->folder) {
      return Status::Error(Status::notRegular, "cannot rename: Is a directory", 21);
    }
  } else if (!targetFolder.mayCreateIn) {
    // Only a name new to the folder needs the right to create there; replacing an existing one
    // does not.
    return Status::Error(Status::accessDenied, "cannot rename: Permission denied", 13);
  }
  // Both folders change only in the visible state. If the file moves to a new name in another
  // folder and just the old folder is synced, a power cut loses the file; if just the new one is
  // synced, it comes back under both names.
  sourceFolder.entries.erase(source->second);
  targetFolder.entries[target->second] = id;
  return Status::Ok();
}

Status MemoryEnv::ReplaceFile(const std::string& newFile, const std::string& target) {
  return Rename(newFile, target).WithContext("cannot replace the file");
}

Status MemoryEnv::LinkOpenFile(File& file, const std::string& newName) {
  auto& memoryFile = static_cast<MemoryFile&>(file);
  if (!memoryFile.Live()) return Gone();
  // A file whose last name is gone cannot get a new one, even through an open handle.
  if (InfoOf(memoryFile.NodeId()).links == 0) return NotFound("cannot give the file a second name");
  auto parent = Parent(newName);
  if (!parent) return parent.GetStatus().WithContext("cannot give the file a second name");
  Node& folder = *m_nodes.at(parent->first);
  if (folder.entries.count(parent->second)) {
    return Status::Error(Status::alreadyExists, "cannot give the file a second name: File exists", 17);
  }
  if (!folder.mayCreateIn) return Status::Error(Status::accessDenied, "cannot give the file a second name: Permission denied", 13);
  folder.entries[parent->second] = memoryFile.NodeId();
  return Status::Ok();
}

Status MemoryEnv::Remove(const std::string& path) {
  auto parent = Parent(path);
  if (!parent) return parent.GetStatus().WithContext("cannot remove");
  Node& folder = *m_nodes.at(parent->first);
  const auto found = folder.entries.find(parent->second);
  if (found == folder.entries.end()) return NotFound("cannot remove");
  if (m_nodes.at(found->second)->folder) return Status::Error(Status::notRegular, "cannot remove: Is a directory", 21);
  // Only the name goes. The node stays for open handles and other hard links, and the name returns
  // after a power cut unless the folder is synced.
  folder.entries.erase(found);
  return Status::Ok();
}

Status MemoryEnv::MakeFolder(const std::string& path) {
  auto parent = Parent(path);
  if (!parent) return parent.GetStatus().WithContext("cannot create the folder");
  Node& folder = *m_nodes.at(parent->first);
  if (folder.entries.count(parent->second)) return Status::Error(Status::alreadyExists, "cannot create the folder: File exists", 17);
  if (!folder.mayCreateIn) return Status::Error(Status::accessDenied, "cannot create the folder: Permission denied", 13);
  Result<std::string> real = Resolve(path);
  const uint64_t id = NewNode(true, VolumeFor(real ? *real : path));
  folder.entries[parent->second] = id;
  return Status::Ok();
}

Status MemoryEnv::SyncFolder(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) return id.GetStatus().WithContext("cannot flush the folder");
  Node& node = *m_nodes.at(*id);
  if (!node.folder) return Status::Error(Status::notDirectory, "cannot flush the folder: Not a directory", 20);
  // Covers new, removed and renamed entries of this one folder, but not the contents of the files
  // or of folders below it.
  node.durableEntries = node.entries;
  return Status::Ok();
}

Result<FileInfo> MemoryEnv::Info(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) return id.GetStatus();
  return InfoOf(*id);
}

Result<FileInfo> MemoryEnv::LinkInfo(const std::string& path) {
  Result<uint64_t> id = Lookup(path, false);
  if (!id) return id.GetStatus();
  return InfoOf(*id);
}

Result<std::vector<std::string>> MemoryEnv::List(const std::string& folder) {
  Result<uint64_t> id = Lookup(folder);
  if (!id) return id.GetStatus().WithContext("cannot list the folder");
  const Node& node = *m_nodes.at(*id);
  if (!node.folder) return Status::Error(Status::notDirectory, "cannot list the folder: Not a directory", 20);
  std::vector<std::string> names;
  for (const auto& [name, child] : node.entries) names.push_back(name);
  return names;
}

Result<std::string> MemoryEnv::RealPath(const std::string& path) {
  // Lookup comes first because Resolve also succeeds for a path that does not exist.
  Result<uint64_t> id = Lookup(path);
  if (!id) return id.GetStatus().WithContext("cannot resolve the path");
  return Resolve(path);
}

bool MemoryEnv::CanGiveOwner(const FileInfo& info) { return m_canGiveOwner || info.owner == m_user; }

Status MemoryEnv::CheckMayWrite(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) return id.GetStatus().WithContext("cannot write");
  if (m_nodes.at(*id)->nobodyMayWrite) return Status::Error(Status::accessDenied, "cannot write: Permission denied", 13);
  return Status::Ok();
}

Status MemoryEnv::CheckMayCreateIn(const std::string& folder) {
  Result<uint64_t> id = Lookup(folder);
  if (!id) return id.GetStatus().WithContext("cannot create files in the folder");
  if (!m_nodes.at(*id)->mayCreateIn) {
    return Status::Error(Status::accessDenied, "cannot create files in the folder: Permission denied", 13);
  }
  return Status::Ok();
}

bool MemoryEnv::OnLocalFileSystem(File&) { return m_local; }

Result<std::unique_ptr<platform::Lock>> MemoryEnv::TryLock(const std::string& path) {
  Result<uint64_t> id = Lookup(path);
  if (!id) {
    // A missing lock file is created, and it stays behind when the lock is released or refused.
    auto parent = Parent(path);
    if (!parent) return parent.GetStatus().WithContext("cannot open the lock file");
    Node& folder = *m_nodes.at(parent->first);
    if (!folder.mayCreateIn) return Status::Error(Status::accessDenied, "cannot open the lock file: Permission denied", 13);
    const uint64_t made = NewNode(false, VolumeFor(path));
    folder.entries[parent->second] = made;
    id = made;
  }
  Result<std::string> real = Resolve(path);
  // Locks of this run are checked by node id, so a second attempt in the same run is also busy,
  // even through another hard link.
  if (m_foreignLocks.count(real ? *real : path) || m_locked.count(*id)) {
    return Status::Error(Status::busy, "another run holds the lock", 11);
  }
  m_locked.insert(*id);
  return std::unique_ptr<platform::Lock>(std::make_unique<MemoryLock>(*this, *id));
}

std::vector<Status> MemoryEnv::SyncAll(const std::vector<File*>& files) {
  std::vector<Status> results;
  // A failed sync does not stop the others, and the results stand in the order of the files.
  for (File* file : files) results.push_back(file->Sync());
  return results;
}

namespace {

class DoneSyncs final : public platform::PendingSyncs {
 public:
  explicit DoneSyncs(std::vector<Status> results) : m_results(std::move(results)) {}
  // The results are moved out, so Wait is meant to be called once.
  std::vector<Status> Wait() override { return std::move(m_results); }

 private:
  std::vector<Status> m_results;
};

class NoHold final : public platform::InterruptHold {};

}  // namespace

std::unique_ptr<platform::PendingSyncs> MemoryEnv::StartSyncAll(std::vector<File*> files) {
  // The syncs are finished before this returns, so there is no moment at which some are still
  // under way.
  return std::make_unique<DoneSyncs>(SyncAll(files));
}

std::unique_ptr<platform::InterruptHold> MemoryEnv::HoldInterrupts() { return std::make_unique<NoHold>(); }

void MemoryEnv::Pause(int) {
  ++m_pauses;
  // Returns at once instead of waiting. With a limit of 3, the third pause releases all foreign
  // locks; a negative limit leaves them held.
  if (m_releaseAfterPauses >= 0 && m_pauses >= m_releaseAfterPauses) m_foreignLocks.clear();
}

std::string MemoryEnv::RandomHex(size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(digits, '0');
  // A counter takes the place of chance, so the names repeat from run to run but differ within
  // one: the value 26 in four digits is "001a". Too few digits drop the high part, so in two
  // digits both 1 and 257 give "01".
  uint64_t value = ++m_random;
  for (size_t k = digits; k > 0 && value > 0; --k, value >>= 4) hex[k - 1] = kDigits[value & 15];
  return hex;
}

}  // namespace tav1::test
