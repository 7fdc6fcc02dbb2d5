/*
 * Keeps a bounded record of which screen each numbered notification opens, for one server at a
 * time, and converts it to and from JSON. Sections are held as text and parsed only on lookup.
 */
#include "Lanternwick/Shell/PostedNotifications.hpp"

#include "RuleEngine/Document/JSONDecoding.hpp"

#include <algorithm>

namespace lanternwick {

void PostedNotifications::remember(std::string_view byServer, uint32_t number, Section section) {
  if (byServer.empty() || number == 0) return;
  if (server != byServer) {
    server = std::string(byServer);
    posts.clear();
  }
  // Remembering number 7 twice leaves one entry for it, at the newest end.
  forget(number);
  posts.push_back({number, std::string(toText(section))});
  // With 65 posts, end minus 64 is begin plus 1, so just the oldest goes.
  if (posts.size() > kept) posts.erase(posts.begin(), posts.end() - static_cast<std::ptrdiff_t>(kept));
}

void PostedNotifications::forget(uint32_t number) {
  std::erase_if(posts, [number](const Post& post) { return post.number == number; });
}

std::optional<Section> PostedNotifications::sectionOf(std::string_view byServer, uint32_t number) const {
  if (byServer.empty() || byServer != server) return std::nullopt;
  const auto found = std::ranges::find(posts, int64_t{number}, &Post::number);
  if (found == posts.end()) return std::nullopt;
  return sectionFromText(found->section);
}

Value PostedNotifications::jsonValue() const { return encodeJSON(*this); }

PostedNotifications PostedNotifications::fromJSON(const Value& stored) {
  auto decoded = decodeJSON<PostedNotifications>(Node(stored));
  return decoded ? std::move(*decoded) : PostedNotifications{};
}

}  // namespace lanternwick
