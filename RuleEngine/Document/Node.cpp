/*
 * Implements a value tree whose texts and lists lie in reference-counted arenas, along with its
 * builder, accessors, comparison and canonical text. A value made by DocumentBuilder points into
 * the builder's arena without holding a reference; copying a value takes one, and destroying or
 * overwriting the holder gives it back. A finished tree must therefore leave through finish, which
 * copies the root. Lists are copied into the arena as raw bytes, then adopt settles which arena
 * each item relies on. The accessors check the kind and return views into the arena, which
 * jsonText, lookup and the comparisons walk.
 */
#include "RuleEngine/Document/Node.hpp"

#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace lanternwick {

std::string SourceLocation::description() const { return std::to_string(line) + ":" + std::to_string(column); }

// Two words a value, three a node, six a member: the sizes the arena's lists
// are laid out with.
static_assert(sizeof(Value) == 16);
static_assert(sizeof(Node) == 24);
static_assert(sizeof(Member) == 48);

namespace {

uint32_t narrowed(int64_t number) {
  if (number < 0) return 0;
  if (number > static_cast<int64_t>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(number);
}

}  // namespace

// The copy takes a reference whenever there is an arena, even if the source is a stored value that
// holds none. Scalars and empty texts and lists have no arena and count nothing.
Value::Value(const Value& other) noexcept : tag_(other.tag_), bits_(other.bits_) {
  if (DocumentArena* held = arena()) {
    held->retain();
    tag_ |= owningBit;
  }
}

Value::Value(Value&& other) noexcept : tag_(other.tag_), bits_(other.bits_) {
  // A stored value stays stored: moving it (as the parsers do) takes no
  // reference. A held reference moves with the value.
  if (other.tag_ & owningBit) other.tag_ = static_cast<uintptr_t>(Kind::null);
}

Value& Value::operator=(const Value& other) noexcept {
  if (this != &other) {
    // The copy takes its reference before the old one is released. In v = v.lookup("a")->value the
    // source lies in v's own arena, which may be freed as soon as v lets go of it.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    release();
    tag_ = other.tag_;
    bits_ = other.bits_;
    if (other.tag_ & owningBit) other.tag_ = static_cast<uintptr_t>(Kind::null);
  }
  return *this;
}

Value::~Value() { release(); }

// Only a holder gives back a reference. The tag is left as it was, so the caller must overwrite it
// or end the value's life, or the arena would be released twice.
void Value::release() noexcept {
  if (tag_ & owningBit) arena()->release();
}

// The count is the 64-bit number that copiedList wrote just before the first item. An empty list
// has address 0 and nothing in front of it to read.
std::size_t Value::listCount() const {
  if (bits_ == 0) return 0;
  uint64_t count = 0;
  std::memcpy(&count, data() - sizeof count, sizeof count);
  return static_cast<std::size_t>(count);
}

Value Value::object(Object members) {
  DocumentBuilder builder(0);
  return builder.finish(Node(builder.object(members))).value;
}

Value Value::array(Array elements) {
  DocumentBuilder builder(0);
  return builder.finish(Node(builder.array(elements))).value;
}

Value Value::string(std::string_view text) {
  if (text.empty()) return Value(Kind::string, nullptr, 0);
  DocumentBuilder builder(text.size() + 8);
  return builder.finish(Node(builder.string(text))).value;
}

Value Value::number(double number) {
  uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return Value(Kind::number, nullptr, bits);
}

Value Value::integer(int64_t number) {
  // long double holds every int64_t exactly, so the comparison tells whether
  // the double is the same number.
  const auto nearest = static_cast<double>(number);
  if (static_cast<long double>(nearest) == static_cast<long double>(number)) return Value::number(nearest);
  // Reached for a number such as 9007199254740993, whose nearest double is 9007199254740992. The
  // tag is replaced by hand because a kept integer has no Kind of its own; kind() reports it as a
  // number.
  Value value(Kind::number, nullptr, static_cast<uint64_t>(number));
  value.tag_ = keptIntegerBits;
  return value;
}

Value Value::boolean(bool flag) { return Value(Kind::boolean, nullptr, flag ? 1 : 0); }

OptionalView<Value::Members> Value::objectMembers() const {
  if (kind() != Kind::object) return {};
  return Members(reinterpret_cast<const Member*>(data()), listCount());
}

OptionalView<Value::Elements> Value::arrayElements() const {
  if (kind() != Kind::array) return {};
  return Elements(reinterpret_cast<const Node*>(data()), listCount());
}

OptionalView<std::string_view> Value::stringValue() const {
  if (kind() != Kind::string) return {};
  if (bits_ == 0) return std::string_view();
  uint32_t length = 0;
  std::memcpy(&length, data() - sizeof length, sizeof length);
  return std::string_view(data(), length);
}

std::optional<double> Value::numberValue() const {
  // Kept integers come first: kind() calls them numbers too, and their bits read as a double would
  // give an unrelated value.
  if (std::optional<int64_t> kept = keptInteger()) return static_cast<double>(*kept);
  if (kind() != Kind::number) return std::nullopt;
  double number = 0;
  std::memcpy(&number, &bits_, sizeof number);
  return number;
}

std::optional<int64_t> Value::keptInteger() const {
  if ((tag_ & kindMask) != keptIntegerBits) return std::nullopt;
  return static_cast<int64_t>(bits_);
}

std::optional<bool> Value::boolValue() const {
  if (kind() != Kind::boolean) return std::nullopt;
  return bits_ != 0;
}

const Node* Value::lookup(std::string_view key) const {
  OptionalView<Members> members = objectMembers();
  if (!members) return nullptr;
  // Walks from the back so the last of a repeated key wins: in {"a":1,"a":2} the lookup of a finds
  // 2.
  for (auto member = members->rbegin(); member != members->rend(); ++member) {
    if (textEquals(member->key(), key)) return &member->value;
  }
  return nullptr;
}

void Node::setLocation(SourceLocation location) {
  line_ = narrowed(location.line);
  column_ = narrowed(location.column);
}

Member::Member(std::string_view key, SourceLocation keyLocation, Node valueNode)
    : value(std::move(valueNode)),
      key_(Value::string(key)),
      keyLine_(narrowed(keyLocation.line)),
      keyColumn_(narrowed(keyLocation.column)) {}

// The builder: stored values of one arena.

namespace {

// Each foreign arena is kept once, however many items refer to it: sorting brings equal pointers
// together for unique.
void keepAll(DocumentArena* own, std::vector<DocumentArena*>& foreign) {
  std::sort(foreign.begin(), foreign.end());
  foreign.erase(std::unique(foreign.begin(), foreign.end()), foreign.end());
  for (DocumentArena* other : foreign) own->keep(other);
}

}  // namespace

// Settles one copied item of a list. The owning bit is cleared first because the reference it
// stands for still belongs to the caller's original; otherwise the assignment of a copied text
// would release it a second time.
void DocumentBuilder::adopt(Value& value, std::vector<DocumentArena*>& foreign) {
  // The bits were copied without a reference: a text built elsewhere is copied
  // here, a list built elsewhere keeps its arena alive.
  value.tag_ &= ~Value::owningBit;
  DocumentArena* held = value.arena();
  if (held == nullptr || held == arena_) return;
  if (value.kind() == Value::Kind::string) {
    value = string(*value.stringValue());
  } else {
    foreign.push_back(held);
  }
}

Value DocumentBuilder::string(std::string_view text) {
  if (text.empty()) return Value(Value::Kind::string, nullptr, 0);
  // The parsers refuse inputs this large; only a built value could hold one.
  if (text.size() > UINT32_MAX) throw std::length_error("A text of 4 GiB or more can't be stored in a document");
  // The length goes in front of the text and the value points past it: abc takes 7 bytes, four for
  // the length 3 and three for the text.
  char* memory = static_cast<char*>(arena_->allocate(sizeof(uint32_t) + text.size()));
  uint32_t length = static_cast<uint32_t>(text.size());
  std::memcpy(memory, &length, sizeof length);
  std::memcpy(memory + sizeof length, text.data(), text.size());
  return Value(Value::Kind::string, arena_, reinterpret_cast<uintptr_t>(memory + sizeof length));
}

namespace {

// A list copied bit for bit into the arena after its count; the copies are
// stored values until `adopt` has looked at them.
template <class Item>
std::span<Item> copiedList(DocumentArena* arena, std::span<const Item> items) {
  char* memory = static_cast<char*>(arena->allocate(sizeof(uint64_t) + items.size() * sizeof(Item)));
  uint64_t count = items.size();
  std::memcpy(memory, &count, sizeof count);
  Item* stored = reinterpret_cast<Item*>(memory + sizeof count);
  // A raw copy runs no copy constructor, so no reference is counted; the caller's items keep
  // theirs and must stay alive until their arenas are kept.
  std::memcpy(static_cast<void*>(stored), static_cast<const void*>(items.data()), items.size() * sizeof(Item));
  return std::span<Item>(stored, items.size());
}

}  // namespace

Value DocumentBuilder::object(std::span<const Member> members) {
  if (members.empty()) return Value(Value::Kind::object, nullptr, 0);
  std::span<Member> stored = copiedList(arena_, members);
  // Values that hold a reference (built elsewhere) are stored without one;
  // their arenas are kept by this one instead.
  std::vector<DocumentArena*> foreign;
  for (Member& member : stored) {
    adopt(member.key_, foreign);
    adopt(member.value.value, foreign);
  }
  // Must come before the caller's items are destroyed, since theirs may be the last references to
  // the foreign arenas.
  keepAll(arena_, foreign);
  return Value(Value::Kind::object, arena_, reinterpret_cast<uintptr_t>(stored.data()));
}

Value DocumentBuilder::array(std::span<const Node> elements) {
  if (elements.empty()) return Value(Value::Kind::array, nullptr, 0);
  std::span<Node> stored = copiedList(arena_, elements);
  std::vector<DocumentArena*> foreign;
  for (Node& element : stored) adopt(element.value, foreign);
  keepAll(arena_, foreign);
  return Value(Value::Kind::array, arena_, reinterpret_cast<uintptr_t>(stored.data()));
}

// Reuses a key text already in an arena: only the arena pointer and the address are taken, so many
// members can share one copy. storedKey must be a string, as its kind isn't checked.
Member DocumentBuilder::member(const Value& storedKey, SourceLocation keyLocation, Node valueNode) {
  Member member;
  member.key_ = Value(Value::Kind::string, storedKey.arena(), storedKey.bits_);
  member.keyLine_ = narrowed(keyLocation.line);
  member.keyColumn_ = narrowed(keyLocation.column);
  member.value = std::move(valueNode);
  return member;
}

Member DocumentBuilder::member(std::string_view key, SourceLocation keyLocation, Node valueNode) {
  Member member;
  member.key_ = string(key);
  member.keyLine_ = narrowed(keyLocation.line);
  member.keyColumn_ = narrowed(keyLocation.column);
  member.value = std::move(valueNode);
  return member;
}

// Returning root itself would move it, and moving a stored value takes no reference, so nothing in
// the result would keep the arena.
Node DocumentBuilder::finish(Node root) {
  // A copy holds a reference to the arena; the stored root is left as it is.
  Node finished(root.value, root.location());
  return finished;
}

bool isIntegral(double number) {
  return std::isfinite(number) && std::round(number) == number && std::fabs(number) < 1e15;
}

std::string numberText(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  if (isIntegral(number)) return std::to_string(static_cast<int64_t>(number));
  char buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // which fits well within 64 characters: 1e15 gives 1e+15.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::string quotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  auto appendCluster = [&](std::size_t begin, std::size_t end) {
    // Only a cluster of one byte is checked for escaping, so the line feed inside CR LF is copied
    // as it is.
    if (end - begin == 1) {
      switch (text[begin]) {
        case '"': out += "\\\""; return true;
        case '\\': out += "\\\\"; return true;
        case '\n': out += "\\n"; return true;
        default: break;
      }
    }
    out.append(text.substr(begin, end - begin));
    return true;
  };
  if (isASCII(text)) {
    // The only multi-byte cluster in ASCII is CR LF, which is copied as it is.
    for (std::size_t index = 0; index < text.size(); ++index) {
      if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
        out += "\r\n";
        ++index;
        continue;
      }
      appendCluster(index, index + 1);
    }
  } else {
    forEachGrapheme(text, appendCluster);
  }
  out.push_back('"');
  return out;
}

namespace {

void appendJSON(const Value& value, std::string& out) {
  switch (value.kind()) {
    case Value::Kind::object: {
      const auto& members = *value.objectMembers();
      // Collect in file order so the last occurrence of a key wins, then sort.
      std::map<std::string, std::pair<std::string_view, const Node*>> byKey;
      for (const Member& member : members) {
        // Keys that differ only in their Unicode form count as one, and the map sorts by the
        // normalized form. Byte order of UTF-8 is also the order of scalar values.
        std::string key = normalizedNFC(member.key());
        auto found = byKey.find(key);
        if (found == byKey.end()) {
          byKey.emplace(std::move(key), std::pair{member.key(), &member.value});
        } else {
          // Only the value is replaced, so the key keeps its first spelling: {"b":1,"a":2,"b":3}
          // gives {"a":2,"b":3}.
          found->second.second = &member.value;
        }
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [normalized, entry] : byKey) {
        if (!first) out.push_back(',');
        first = false;
        out += quotedText(entry.first);
        out.push_back(':');
        appendJSON(entry.second->value, out);
      }
      out.push_back('}');
      return;
    }
    case Value::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Node& element : *value.arrayElements()) {
        if (!first) out.push_back(',');
        first = false;
        appendJSON(element.value, out);
      }
      out.push_back(']');
      return;
    }
    case Value::Kind::string: out += quotedText(*value.stringValue()); return;
    case Value::Kind::number:
      if (std::optional<int64_t> kept = value.keptInteger()) {
        out += std::to_string(*kept);
      } else {
        out += numberText(*value.numberValue());
      }
      return;
    case Value::Kind::boolean: out += *value.boolValue() ? "true" : "false"; return;
    case Value::Kind::null: out += "null"; return;
  }
}

}  // namespace

std::string Value::jsonText() const {
  std::string out;
  appendJSON(*this, out);
  return out;
}

std::string Value::plainText() const {
  if (OptionalView<std::string_view> text = stringValue()) return std::string(*text);
  return jsonText();
}

std::string_view Value::schemaType() const {
  switch (kind()) {
    case Kind::object: return "object";
    case Kind::array: return "array";
    case Kind::string: return "string";
    // 3.0 is an integer here and 1e15 is not. Kept integers give "number" too, since those that no
    // double holds lie beyond 2^53, above the bound in isIntegral.
    case Kind::number: return isIntegral(*numberValue()) ? "integer" : "number";
    case Kind::boolean: return "boolean";
    case Kind::null: return "null";
  }
  return "null";
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    // Members are compared in stored order with their positions, so the same keys in another order
    // or on other lines make two objects unequal.
    case Value::Kind::object: return std::ranges::equal(*a.objectMembers(), *b.objectMembers());
    case Value::Kind::array: return std::ranges::equal(*a.arrayElements(), *b.arrayElements());
    case Value::Kind::string: return textEquals(*a.stringValue(), *b.stringValue());
    // numberValue alone would round the kept 9007199254740993 and find it equal to the double
    // 9007199254740992.
    case Value::Kind::number:
      // A kept integer is one no double holds, so it equals only itself.
      if (a.keptInteger() || b.keptInteger()) return a.keptInteger() == b.keptInteger();
      return *a.numberValue() == *b.numberValue();
    case Value::Kind::boolean: return *a.boolValue() == *b.boolValue();
    case Value::Kind::null: return true;
  }
  return false;
}

bool operator==(const Member& a, const Member& b) {
  return a.keyLine_ == b.keyLine_ && a.keyColumn_ == b.keyColumn_ && textEquals(a.key(), b.key()) && a.value == b.value;
}

}  // namespace lanternwick
