#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

#include "LanternwickKit/Platform/Base64.hpp"

#include <limits>

namespace lanternwick {

namespace {

// Counts come from files anyone can write: a sum past the largest count stays
// there rather than wrapping.
void addCount(std::int64_t& total, std::int64_t more) {
  if (__builtin_add_overflow(total, more, &total))
    total = more > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

void UsageRow::add(const UsageRow& other) {
  addCount(input, other.input);
  addCount(output, other.output);
  addCount(cacheRead, other.cacheRead);
  addCount(cacheWrite, other.cacheWrite);
  addCount(cacheWriteLong, other.cacheWriteLong);
  addCount(messages, other.messages);
}

std::string UsageRow::dayKey(Date date, const DayCalendar& calendar) { return calendar.day(date).key; }

namespace {

// FNV-1a over the bytes, then a final mix, so that keys that differ in their
// last bytes spread over all 64 bits.
class KeyHash {
 public:
  void add(std::string_view bytes) {
    for (char byte : bytes) {
      state_ ^= static_cast<unsigned char>(byte);
      state_ *= 0x100000001b3ULL;
    }
  }
  void add(char byte) { add(std::string_view(&byte, 1)); }
  std::uint64_t value() const {
    std::uint64_t mixed = state_;
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53ULL;
    mixed ^= mixed >> 33;
    return mixed;
  }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

void appendVarint(std::string& bytes, std::uint64_t value) {
  while (value >= 0x80) {
    bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<char>(value));
}

// Counts are signed: zigzag keeps small negative ones short too.
void appendCount(std::string& bytes, std::int64_t count) {
  appendVarint(bytes, (static_cast<std::uint64_t>(count) << 1) ^ static_cast<std::uint64_t>(count >> 63));
}

std::optional<std::uint64_t> readVarint(std::string_view bytes, std::size_t& index) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64 && index < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[index++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> readCount(std::string_view bytes, std::size_t& index) {
  const std::optional<std::uint64_t> coded = readVarint(bytes, index);
  if (!coded) return std::nullopt;
  return static_cast<std::int64_t>((*coded >> 1) ^ (~(*coded & 1) + 1));
}

// The message at `index`, which moves past it; none when the bytes end first.
std::optional<MessageUse> readUse(std::string_view bytes, std::size_t& index) {
  if (bytes.size() - index < 8) return std::nullopt;
  MessageUse use;
  for (int byte = 0; byte < 8; ++byte) {
    use.key |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[index++])) << (8 * byte);
  }
  const std::optional<std::uint64_t> rowAndFinal = readVarint(bytes, index);
  if (!rowAndFinal || (*rowAndFinal >> 1) > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  use.row = static_cast<std::int64_t>(*rowAndFinal >> 1);
  use.final = (*rowAndFinal & 1) != 0;
  for (std::int64_t* count : {&use.input, &use.output, &use.cacheRead, &use.cacheWrite, &use.cacheWriteLong}) {
    const std::optional<std::int64_t> read = readCount(bytes, index);
    if (!read) return std::nullopt;
    *count = *read;
  }
  return use;
}

}  // namespace

std::optional<std::uint64_t> messageKey(const std::optional<std::string_view>& messageID,
                                        const std::optional<std::string_view>& requestID) {
  if (!messageID && !requestID) return std::nullopt;
  // A marker per part, so that a missing id and an empty one differ and no
  // split of the same bytes between the two ids gives the same key.
  KeyHash hash;
  hash.add(messageID ? 'm' : '-');
  if (messageID) hash.add(*messageID);
  hash.add('\0');
  hash.add(requestID ? 'r' : '-');
  if (requestID) hash.add(*requestID);
  return hash.value();
}

void MessageUses::add(const MessageUse& use) {
  for (int byte = 0; byte < 8; ++byte) bytes_.push_back(static_cast<char>((use.key >> (8 * byte)) & 0xFF));
  appendVarint(bytes_, (static_cast<std::uint64_t>(std::max<std::int64_t>(use.row, 0)) << 1) | (use.final ? 1 : 0));
  for (std::int64_t count : {use.input, use.output, use.cacheRead, use.cacheWrite, use.cacheWriteLong}) {
    appendCount(bytes_, count);
  }
  ++count_;
}

std::vector<MessageUse> MessageUses::unpacked() const {
  std::vector<MessageUse> uses;
  uses.reserve(count_);
  std::size_t index = 0;
  while (index < bytes_.size()) {
    std::optional<MessageUse> use = readUse(bytes_, index);
    if (!use) break;  // only packed bytes that read whole are ever held
    uses.push_back(*use);
  }
  return uses;
}

std::optional<MessageUses> MessageUses::fromBytes(std::string bytes) {
  MessageUses uses;
  std::size_t index = 0;
  while (index < bytes.size()) {
    if (!readUse(bytes, index)) return std::nullopt;
    ++uses.count_;
  }
  uses.bytes_ = std::move(bytes);
  return uses;
}

void MessageUsesCoding::decode(const DecodingNode& node, MessageUses& out) {
  const OptionalView<std::string_view> text = node.value().stringValue();
  if (!text) {
    node.fail("expected a string");
    return;
  }
  std::optional<std::string> bytes = decodeBase64(*text);
  std::optional<MessageUses> uses = bytes ? MessageUses::fromBytes(std::move(*bytes)) : std::nullopt;
  if (!uses) {
    node.fail("expected packed messages in Base64");
    return;
  }
  out = std::move(*uses);
}

Value MessageUsesCoding::encode(const MessageUses& uses) { return Value::string(encodeBase64(uses.bytes())); }

}  // namespace lanternwick
