#pragma once

// A small HTTP server on 127.0.0.1 for one test: it answers each path with a
// reply set by the test, records every request, and stops when it goes out of
// scope or, at the latest, when its lifetime ends.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lanternwick {

class LoopbackHTTPServer {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Reply {
    int status = 200;
    std::string body;
    Headers headers;
    bool neverAnswer = false;  // keeps the connection open without a word
    // Sends the head (no length) and the body, then keeps the connection
    // open without another word, as an event stream does.
    bool holdOpenAfterHead = false;
  };

  struct Request {
    std::string method;
    std::string path;
    Headers headers;
    std::string body;

    // The first header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
  };

  explicit LoopbackHTTPServer(std::chrono::seconds lifetime = std::chrono::seconds(60));
  ~LoopbackHTTPServer();
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  // A path without a reply answers 404.
  void route(const std::string& path, Reply reply);
  std::string url(std::string_view path) const;
  std::vector<Request> requests() const;

 private:
  void acceptLoop();
  void serve(int connection);
  bool stopped() const;

  int listener_ = -1;
  int port_ = 0;
  std::chrono::steady_clock::time_point endOfLife_;
  mutable std::mutex lock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace lanternwick
