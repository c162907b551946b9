/*
 * Answers key and value lookups from an index built over the parsed lines of a registry text file,
 * or hands them to the native calls when native_ is set on Windows. Load and Parse fill a store:
 * the text becomes lines, and BuildIndex turns these into a tree of nodes. Nodes hold line numbers
 * into text_.lines and byPath_ holds positions in nodes_, so all three must come from the same
 * text. WriteString therefore edits a freshly loaded copy, formats and parses it again, and takes
 * over the result only once the file is replaced.
 */
#include "platform/registry.h"

#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace platform {
namespace {

// Cuts off the last level: "A\B\C" gives "A\B". A path without a backslash gives an empty view,
// which is what ends the recursion in AddNode.
std::string_view Parent(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

std::string_view LastName(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsBlankLine(const RegLine& line) {
  return line.text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

RegStatus RegistryStore::Load(const std::filesystem::path& file, RegistryStore& out) {
  std::string content;
  std::string error;
  switch (ReadWholeFile(file, content, error)) {
    case FileRead::kNotFound:
      return {RegResult::kNotFound, 0, error};
    case FileRead::kUnreadable:
      return {RegResult::kUnreadable, 0, error};
    case FileRead::kOk:
      break;
  }
  return Parse(file, content, out);
}

RegStatus RegistryStore::Parse(const std::filesystem::path& file, std::string_view content,
                               RegistryStore& out) {
  // Filled apart from `out`, so a malformed text leaves the caller's store as it was.
  RegistryStore parsed;
  RegParseError error;
  if (!ParseRegText(content, parsed.text_, error)) {
    return {RegResult::kMalformed, error.line,
            file.string() + ":" + std::to_string(error.line) + ": " + error.problem};
  }
  parsed.file_ = file;
  parsed.BuildIndex();
  out = std::move(parsed);
  return {};
}

void RegistryStore::BuildIndex() {
  nodes_.clear();
  byPath_.clear();
  // Values belong to the latest key line above them, so the walk must go in file order. A key that
  // appears again goes back to its old node, which then gathers the values of all its sections.
  std::size_t current = 0;
  for (std::size_t i = 0; i < text_.lines.size(); ++i) {
    const RegLine& line = text_.lines[i];
    if (line.kind == RegLineKind::kKey) {
      current = AddNode(line.key);
      nodes_[current].sections.push_back(i);
    } else if (line.kind == RegLineKind::kValue) {
      nodes_[current].values.push_back(i);  // the parser allows no value before a key
    }
  }
}

// The node of `path`, created with every missing key above it; a new key becomes the last child
// of its parent, which keeps the children in the order the file first names them.
std::size_t RegistryStore::AddNode(std::string_view path) {
  const std::string folded = AsciiLower(path);
  if (const auto it = byPath_.find(folded); it != byPath_.end()) {
    return it->second;
  }
  const std::string_view parent = Parent(path);
  // Without a parent this index is a mere filler; the same test below keeps it from being used.
  const std::size_t parentIndex = parent.empty() ? nodes_.size() : AddNode(parent);
  // Taken only after the recursion, which may itself append nodes. In an empty index,
  // "HKEY_LOCAL_MACHINE\SOFTWARE\A" puts the root at 0, SOFTWARE at 1 and A at 2.
  const std::size_t index = nodes_.size();
  nodes_.push_back(Node{std::string(path), {}, {}, {}});
  byPath_.emplace(folded, index);
  if (!parent.empty()) {
    nodes_[parentIndex].children.push_back(index);
  }
  return index;
}

const RegistryStore::Node* RegistryStore::FindNode(std::string_view path) const {
  const auto it = byPath_.find(AsciiLower(path));
  return it == byPath_.end() ? nullptr : &nodes_[it->second];
}

// Runs through all the values instead of stopping at the first match, so the last of several
// settings wins. The result points into text_.lines and is no longer valid once a line is inserted
// or erased.
const RegLine* RegistryStore::FindValue(const Node& node, std::string_view name) const {
  const RegLine* found = nullptr;
  for (const std::size_t i : node.values) {
    if (EqualsNoCase(text_.lines[i].name, name)) {
      found = &text_.lines[i];
    }
  }
  return found;
}

RegStatus RegistryStore::NotFound(std::string_view what) const {
  return {RegResult::kNotFound, 0, file_.string() + ": no " + std::string(what)};
}

RegStatus RegistryStore::OpenKey(std::string_view path, RegKey& out) const {
#ifdef _WIN32
  if (native_) {
    return NativeOpenKey(path, out);
  }
#endif
  if (const Node* node = FindNode(path)) {
    out.path = node->path;
    return {};
  }
  // Reached only when the file names no key under this root, since any such key would have given
  // the root a node of its own.
  if (EqualsNoCase(path, kLocalMachine)) {
    out.path = kLocalMachine;
    return {};
  }
  return NotFound("key " + std::string(path));
}

RegStatus RegistryStore::OpenSubKey(const RegKey& parent, std::string_view relative,
                                    RegKey& out) const {
  if (relative.empty()) {
    return OpenKey(parent.path, out);
  }
  return OpenKey(parent.path + "\\" + std::string(relative), out);
}

RegStatus RegistryStore::CountSubKeys(const RegKey& key, std::uint32_t& count) const {
#ifdef _WIN32
  if (native_) {
    return NativeCountSubKeys(key, count);
  }
#endif
  const Node* node = FindNode(key.path);
  // A key without a node counts as having no subkeys, and the call still succeeds; EnumSubKey
  // matches this by answering kNoMoreItems for it.
  count = node == nullptr ? 0 : static_cast<std::uint32_t>(node->children.size());
  return {};
}

RegStatus RegistryStore::EnumSubKey(const RegKey& key, std::uint32_t index, std::size_t bufferChars,
                                    std::string& name) const {
#ifdef _WIN32
  if (native_) {
    return NativeEnumSubKey(key, index, bufferChars, name);
  }
#endif
  const Node* node = FindNode(key.path);
  if (node == nullptr || index >= node->children.size()) {
    return {RegResult::kNoMoreItems, 0, {}};
  }
  const std::string_view child = LastName(nodes_[node->children[index]].path);
  // The equal case is refused too, because the terminating NUL needs a place: "0001" does not fit
  // 4 characters but fits 5. `name` stays untouched on failure.
  if (child.size() >= bufferChars) {
    return {RegResult::kMoreData, 0,
            "key name \"" + std::string(child) + "\" is longer than the buffer"};
  }
  name = child;
  return {};
}

RegStatus RegistryStore::ReadString(const RegKey& key, std::string_view name,
                                    std::size_t bufferSize, std::string& value) const {
#ifdef _WIN32
  if (native_) {
    return NativeReadString(key, name, bufferSize, value);
  }
#endif
  const Node* node = FindNode(key.path);
  if (node == nullptr) {
    return NotFound("key " + key.path);
  }
  const RegLine* line = FindValue(*node, name);
  if (line == nullptr) {
    return NotFound("value \"" + std::string(name) + "\" in " + key.path);
  }
  if (!line->isString) {
    return {RegResult::kWrongType, 0,
            "value \"" + std::string(name) + "\" in " + key.path + " is not a string"};
  }
  // Measures the unescaped text, so a backslash that is doubled in the file counts once.
  if (line->data.size() >= bufferSize) {
    return {RegResult::kMoreData, 0,
            "value \"" + std::string(name) + "\" in " + key.path + " is longer than the buffer"};
  }
  value = line->data;
  return {};
}

RegStatus RegistryStore::WriteString(const RegKey& key, std::string_view name,
                                     std::string_view value) {
#ifdef _WIN32
  if (native_) {
    return NativeWriteString(key, name, value);
  }
#endif
  // Checked before the file is touched: a line break in either text would split the entry into two
  // lines.
  if (!FitsRegString(name) || !FitsRegString(value)) {
    return {RegResult::kInvalidParameter, 0, "a registry string cannot hold a line break or NUL"};
  }
  RegistryStore fresh;  // the file as it is now, with what others wrote since we read it
  if (RegStatus st = Load(file_, fresh); !st.ok()) {
    return st;
  }
  const Node* node = fresh.FindNode(key.path);
  if (node == nullptr) {
    return fresh.NotFound("key " + key.path);
  }
  // `node` points into fresh.nodes_, which SetValueLine leaves alone while it changes the lines.
  // Afterwards the line numbers in the nodes may be off, so `fresh` is only good for formatting.
  fresh.SetValueLine(*node, name, value);
  const std::string content = FormatRegText(fresh.text_);
  // A value at the very end that goes on with '\' would swallow a line added after it: such a
  // write must fail and leave the file as it is rather than claim a value nobody can read.
  RegistryStore written;
  std::string readBack;
  // The buffer size cannot be the reason for a failure here: an unescaped value is never longer
  // than the whole file text, and the extra 1 makes room for the NUL.
  if (!Parse(file_, content, written).ok() ||
      !written.ReadString(key, name, content.size() + 1, readBack).ok() || readBack != value) {
    return {RegResult::kMalformed, 0,
            file_.string() + ": \"" + std::string(name) +
                "\" would not read back as written (a value at the end of the file goes on with "
                "'\\' past the last line)"};
  }
  std::string error;
  // Until this succeeds, this store keeps its old lines and index, so a failed write changes
  // neither the file nor what later reads return.
  if (!ReplaceFileAtomically(file_, content, error)) {
    return {RegResult::kWriteFailed, 0, error};
  }
  *this = std::move(written);
  return {};
}

// Replaces the value's last setting in place, or adds it after the last value of the key's last
// section, or adds a section at the end for a key that the file only names through its subkeys.
// The caller re-parses the text afterwards.
void RegistryStore::SetValueLine(const Node& node, std::string_view name, std::string_view value) {
  auto& lines = text_.lines;
  if (const RegLine* old = FindValue(node, name)) {
    const std::size_t first = static_cast<std::size_t>(old - lines.data());
    const std::size_t last = old->lastLine;
    // Uses the name as the file spells it, so writing "BLOB" over "Blob" keeps "Blob".
    lines[first].text = FormatRegStringValue(old->name, value);
    // The single new line ends as the entry's last line did, which matters when a value over
    // several lines closes a file without a final line end.
    lines[first].eol = lines[last].eol;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return;
  }
  const std::string text = FormatRegStringValue(name, value);
  if (!node.sections.empty()) {
    // Starts at the key line, so a section without values gets the new line directly below its
    // header. Comments and blank lines after the last value do not move `at` and end up below the
    // new line.
    std::size_t at = node.sections.back();
    for (std::size_t i = at + 1; i < lines.size() && lines[i].kind != RegLineKind::kKey; ++i) {
      if (lines[i].kind == RegLineKind::kValue || lines[i].kind == RegLineKind::kContinuation) {
        at = i;
      }
    }
    InsertLine(at + 1, text);
    return;
  }
  // Sets the new section apart with one blank line, unless the file already ends in one.
  // lines.back() needs at least one line, which the parser's demand for a header ensures.
  if (!IsBlankLine(lines.back())) {
    InsertLine(lines.size(), "");
  }
  InsertLine(lines.size(), "[" + node.path + "]");
  InsertLine(lines.size(), text);
}

// A line added at the very end takes over the "no line end" of a file that has none there.
void RegistryStore::InsertLine(std::size_t at, std::string text) {
  RegLine line;
  line.text = std::move(text);
  line.eol = text_.eol;
  // With "A" as an unended last line, adding "B" gives "A" the file's line end and leaves "B"
  // without one. Repeated additions at the end pass the missing line end on in the same way.
  if (at == text_.lines.size() && text_.lines.back().eol.empty()) {
    text_.lines.back().eol = text_.eol;
    line.eol.clear();
  }
  text_.lines.insert(text_.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

}  // namespace platform
