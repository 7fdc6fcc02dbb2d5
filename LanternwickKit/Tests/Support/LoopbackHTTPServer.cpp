/*
 * Serves canned HTTP replies from background threads. One thread accepts connections and starts
 * another for each, which reads a single request, records it, looks up the reply for its path and
 * closes the connection when done. Replies, recorded requests, connection threads and the stop
 * flag are shared under one mutex. Waits are cut into short polls or hang on a condition variable,
 * so the threads notice the destructor's stop signal or the end of the lifetime.
 */
#include "LanternwickKit/Tests/Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanternwick {

namespace {

constexpr auto pollStep = std::chrono::milliseconds(50);

std::string reasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Strips blanks at both ends and a carriage return at the back, so " 5 \r" gives "5"; tabs stay.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> LoopbackHTTPServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

LoopbackHTTPServer::LoopbackHTTPServer(std::chrono::seconds lifetime)
    : endOfLife_(std::chrono::steady_clock::now() + lifetime) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which lets the kernel pick a free one, so servers in parallel tests don't
  // collide. getsockname then writes the chosen port back into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool listening =
      listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(listener_, 16) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  EXPECT_TRUE(listening) << "the test's HTTP server could not listen on 127.0.0.1";
  port_ = ntohs(address.sin_port);
  if (listening) acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
  {
    // The flag is set under the lock so that a thread about to wait can't miss the signal. The
    // lock must be released before the joins, because the threads take it themselves in stopped().
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // The acceptor goes first: it alone adds to `connections_`, so after this join the vector can be
  // walked without the lock. The listener is closed last because the acceptor polls it.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  if (listener_ >= 0) ::close(listener_);
}

// Takes the lock itself, and the mutex isn't recursive, so a caller must not hold it.
bool LoopbackHTTPServer::stopped() const {
  std::lock_guard guard(lock_);
  return stopping_ || std::chrono::steady_clock::now() >= endOfLife_;
}

void LoopbackHTTPServer::route(const std::string& path, Reply reply) {
  std::lock_guard guard(lock_);
  // A second reply for the same path replaces the first, also while the server is running;
  // requests looked up afterwards get the new one.
  replies_.insert_or_assign(path, std::move(reply));
}

std::string LoopbackHTTPServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<LoopbackHTTPServer::Request> LoopbackHTTPServer::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void LoopbackHTTPServer::acceptLoop() {
  while (!stopped()) {
    pollfd source{listener_, POLLIN, 0};
    if (::poll(&source, 1, static_cast<int>(pollStep.count())) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard guard(lock_);
    // Finished threads stay in the vector until the destructor joins them.
    connections_.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

void LoopbackHTTPServer::serve(int connection) {
  std::string received;
  std::size_t headerEnd = std::string::npos;
  std::size_t bodyLength = 0;
  Request request;
  for (;;) {
    // The 4 is the blank line's "\r\n\r\n". For "GET /a HTTP/1.1", "Content-Length: 5" and the
    // body "hello", `headerEnd` is 34 and the request is complete at 34 + 4 + 5 = 43 bytes.
    // Without a Content-Length the body counts as empty.
    if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + bodyLength) break;
    if (stopped()) return;
    pollfd source{connection, POLLIN, 0};
    if (::poll(&source, 1, static_cast<int>(pollStep.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(connection, buffer, sizeof buffer);
    if (count <= 0) return;
    received.append(buffer, static_cast<std::size_t>(count));
    // The head is parsed once, when its end first shows up. The search covers everything received,
    // so an end split between two reads is still found.
    if (headerEnd != std::string::npos || (headerEnd = received.find("\r\n\r\n")) == std::string::npos) continue;
    std::string_view head(received.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = std::string(requestLine.substr(0, firstSpace));
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from 4: "/a". A
    // query string stays part of the path and has to be in the route too.
    request.path = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    while (lineEnd != std::string_view::npos) {
      head.remove_prefix(lineEnd + 2);
      lineEnd = head.find("\r\n");
      const std::string_view line = head.substr(0, lineEnd);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      request.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                   std::string(trimmed(line.substr(colon + 1))));
    }
    if (auto length = request.header("Content-Length")) bodyLength = std::stoul(*length);
  }
  request.body = received.substr(headerEnd + 4, bodyLength);

  Reply reply{404, "not found"};
  {
    std::lock_guard guard(lock_);
    // Recorded before any reply goes out, so a test that has its response already finds the
    // request in requests().
    requests_.push_back(request);
    if (auto found = replies_.find(request.path); found != replies_.end()) reply = found->second;
  }
  if (reply.neverAnswer) {
    std::unique_lock guard(lock_);
    stopSignal_.wait_until(guard, endOfLife_, [this] { return stopping_; });
    return;
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
  // Without a length the client can't tell that the body is over while the connection stays open.
  if (!reply.holdOpenAfterHead) {
    response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  response += "Connection: close\r\n\r\n";
  // A HEAD request still gets the length of the body it would have had, but not the body.
  if (request.method != "HEAD") response += reply.body;
  for (std::string_view rest = response; !rest.empty();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone away into an error here instead of a SIGPIPE that would end the test program.
    const ssize_t written = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (reply.holdOpenAfterHead) {
    std::unique_lock guard(lock_);
    stopSignal_.wait_until(guard, endOfLife_, [this] { return stopping_; });
  }
}

}  // namespace lanternwick
