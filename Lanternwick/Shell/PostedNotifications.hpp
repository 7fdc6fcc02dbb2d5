#pragma once

// What the app's notifications on the desktop are about, kept where a later
// start finds it: the server's number of each notification this app posted
// and the screen it opens. A server's numbers mean something only to that
// server (its unique bus name), so the record holds one server's numbers;
// a post to another server starts it anew. The newest `kept` posts are kept.

#include "Lanternwick/Model/Section.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/Node.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

struct PostedNotifications {
  struct Post {
    int64_t number = 0;   // the server's
    std::string section;  // `toText` of the screen it opens

    bool operator==(const Post&) const = default;
  };

  static constexpr std::size_t kept = 64;

  std::string server;       // the unique bus name that gave the numbers
  std::vector<Post> posts;  // oldest first

  // A post the server numbered; a post to another server drops the others.
  void remember(std::string_view byServer, uint32_t number, Section section);
  // A notification the server closed.
  void forget(uint32_t number);
  // The screen of a notification of this record's server; none for a number
  // it never gave us, another server's or a section no longer known.
  std::optional<Section> sectionOf(std::string_view byServer, uint32_t number) const;

  // The stored form; a value that doesn't decode gives an empty record.
  Value jsonValue() const;
  static PostedNotifications fromJSON(const Value& stored);

  bool operator==(const PostedNotifications&) const = default;
};

constexpr auto jsonFields(std::type_identity<PostedNotifications::Post>) {
  return std::tuple{requiredKey("number", &PostedNotifications::Post::number),
                    requiredKey("section", &PostedNotifications::Post::section)};
}

constexpr auto jsonFields(std::type_identity<PostedNotifications>) {
  return std::tuple{requiredKey("server", &PostedNotifications::server),
                    requiredKey("posts", &PostedNotifications::posts)};
}

}  // namespace lanternwick
