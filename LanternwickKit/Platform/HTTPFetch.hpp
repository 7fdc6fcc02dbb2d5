#pragma once

// One HTTP request and its answer: the one place that calls libcurl. Only
// http and https addresses are fetched (redirects included), TLS certificates
// and host names are always verified, and every request has a time limit.
//
// A call blocks its thread until the answer is complete, the time limit has
// passed or the transfer failed; callers are background tasks. Any thread may
// call it, and calls on different threads run side by side.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

struct HTTPRequest {
  std::string url;
  std::string method = "GET";
  HTTPHeaders headers;  // sent as given, "User-Agent" included; no line breaks
  std::optional<std::string> body;
  // For the whole exchange, redirects included.
  std::chrono::milliseconds timeLimit = std::chrono::seconds(20);
  // Asked before each redirect is followed, with the address it leads to;
  // false stops there and the redirect itself is the answer. Without a
  // policy every redirect is followed, up to `maxRedirects`. On a redirect
  // to another scheme, host or port, "Authorization", "Cookie" and
  // "Proxy-Authorization" headers are not sent on.
  std::function<bool(const std::string& nextURL)> allowRedirect;
  int maxRedirects = 10;
  // An answer whose body grows past this fails.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  // When set, the final answer's body is handed over piece by piece as it
  // arrives instead of being kept (an event stream that stays open);
  // returning false ends the transfer there, and the fetch succeeds.
  std::function<bool(std::string_view piece)> onBodyPiece;
  // Ends the transfer once the head of the final answer is in, its body
  // unread: the status of an event stream that stays open.
  bool stopAfterHead = false;
};

struct HTTPResponse {
  long status = 0;
  HTTPHeaders headers;  // of the final answer, names as the server wrote them
  std::string body;     // empty when `onBodyPiece` took it
  std::string url;      // the address that gave the final answer

  // The value of the first header with this name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HTTPError {
  std::string message;  // one sentence naming the address and what went wrong
  bool timedOut = false;

  bool operator==(const HTTPError&) const = default;
};

// Scheme, host and port of an http or https address that names a host, in
// lower case with the scheme's default port filled in; nothing for any other
// address. Two addresses with the same origin reach the same server.
std::optional<std::string> httpOrigin(const std::string& url);

// Any status code is an answer, 404 and 500 included; only a transfer that
// did not complete is an error, and a request that can't be sent as given (a
// header holding a line break) is refused before anything is sent.
[[nodiscard]] std::expected<HTTPResponse, HTTPError> fetchHTTP(const HTTPRequest& request);

}  // namespace lanternwick
