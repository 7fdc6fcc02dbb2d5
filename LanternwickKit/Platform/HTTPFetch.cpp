/*
 * Performs an HTTP request as a chain of single curl transfers. `fetchHTTP` checks the request,
 * fixes one deadline and then calls `performOnce` for each hop, following redirects itself so that
 * the policy, the method, the body and the credential headers can be settled between hops. During
 * a transfer curl calls `receiveHeader` and `receiveBody`, which share one `Transfer`: the status
 * read from the head decides how the body is treated, and the flags tell `performOnce` why a
 * callback stopped curl. Origins are compared as text built by `originOf`.
 */
#include "LanternwickKit/Platform/HTTPFetch.hpp"

#include "LanternwickKit/Platform/Handle.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lanternwick {

namespace {

using Clock = std::chrono::steady_clock;

using Easy = Handle<CURL, curl_easy_cleanup>;
using HeaderList = Handle<curl_slist, curl_slist_free_all>;
using ParsedURL = Handle<CURLU, curl_url_cleanup>;

// `curl_global_init` must have finished before the first transfer starts; `call_once` makes
// fetches that begin at the same moment on other threads wait for it.
void initializeCurlOnce() {
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only A to Z, whatever the process locale, which suits header names. Texts of different
// length are unequal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

std::string_view trimmedSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Header lines arrive from curl with their line end still on, so CR and LF are cut from the back
  // as well.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// "20 seconds", "1 second", "0.5 seconds".
std::string secondsText(std::chrono::milliseconds limit) {
  const auto milliseconds = limit.count();
  std::string number;
  // Whole seconds print as integers, so 1000 gives "1 second"; otherwise `%g` leaves out trailing
  // zeros, so 1500 gives "1.5 seconds".
  if (milliseconds % 1000 == 0) {
    number = std::to_string(milliseconds / 1000);
  } else {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(milliseconds) / 1000.0);
    number = buffer;
  }
  return number + (number == "1" ? " second" : " seconds");
}

// Scheme, host and port in lower case; nothing for an address curl can't read.
std::optional<std::string> originOf(const std::string& url) {
  const ParsedURL parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) {
      return std::nullopt;
    }
    origin += text;
    origin += '|';
    curl_free(text);
  }
  std::ranges::transform(origin, origin.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return origin;
}

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one transfer, handed to both callbacks as their context. It holds references, so the
// request and the response must outlive `curl_easy_perform`.
struct Transfer {
  const HTTPRequest& request;
  HTTPResponse& response;
  long status = 0;  // of the answer whose body is arriving
  std::size_t received = 0;
  bool tooLarge = false;
  bool endedByReader = false;
};

// Taking fewer bytes than were offered makes curl abort with a write error. The flag set before
// each `return 0` is what lets `performOnce` tell a wanted end from a body that is too large.
size_t receiveBody(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  // A redirect's own body is kept, not streamed: it is the answer only when
  // the redirect is not followed.
  if (transfer.request.onBodyPiece && !isRedirectStatus(transfer.status)) {
    if (transfer.request.onBodyPiece(std::string_view(data, length))) return length;
    transfer.endedByReader = true;
    return 0;
  }
  transfer.received += length;
  // Checked before the append, so the kept body never exceeds the limit; a body of exactly
  // `maxBodyBytes` still passes.
  if (transfer.received > transfer.request.maxBodyBytes) {
    transfer.tooLarge = true;
    return 0;
  }
  transfer.response.body.append(data, length);
  return length;
}

// Called by curl with one complete header line at a time, its line end included.
size_t receiveHeader(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const std::string_view line(data, size * count);
  // Each status line starts the headers of a new answer (a 100 Continue comes
  // before the real one).
  if (line.starts_with("HTTP/")) {
    transfer.response.headers.clear();
    const std::size_t space = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the first space is at index 8, so parsing starts at 9 and stops
    // after 404. A status line without a space counts as status 0.
    transfer.status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
    return line.size();
  }
  // The blank line that ends a head: with `stopAfterHead`, the final
  // answer's head is all that is wanted (a redirect still goes on to the next).
  if ((line == "\r\n" || line == "\n") && transfer.request.stopAfterHead && transfer.status >= 200 &&
      !isRedirectStatus(transfer.status)) {
    // Stops curl through a write error, which `performOnce` then takes as success. Interim answers
    // (status below 200) don't get here, so a 100 Continue can't end the transfer early.
    transfer.endedByReader = true;
    return 0;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer.response.headers.emplace_back(std::string(trimmedSpaces(line.substr(0, colon))),
                                           std::string(trimmedSpaces(line.substr(colon + 1))));
  }
  return line.size();
}

// The parts of a request that a redirect may change. `fetchHTTP` rewrites them between hops, while
// limits and callbacks are still read from the caller's `HTTPRequest`.
struct Attempt {
  std::string url;
  std::string method;
  std::optional<std::string> body;
  HTTPHeaders headers;
};

// One request without following redirects; `nextURL` is where a redirect leads.
std::expected<HTTPResponse, HTTPError> performOnce(const HTTPRequest& request, const Attempt& attempt,
                                                   std::chrono::milliseconds remaining,
                                                   std::optional<std::string>& nextURL) {
  HTTPResponse response;
  response.url = attempt.url;
  const Easy easy(curl_easy_init());
  if (!easy) return std::unexpected(HTTPError{"Couldn't start a request to " + attempt.url + "."});
  CURL* handle = easy.get();

  HeaderList headerList;
  auto addHeader = [&headerList](const std::string& line) {
    // Appending to a list that isn't empty returns the same head pointer. The owner must let go of
    // it before taking it back, or `reset` would free the list it is about to hold. On failure the
    // result is null and the old list stays owned.
    curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
    if (extended) {
      (void)headerList.release();
      headerList.reset(extended);
    }
  };
  // A caller's own Expect header, in any case, is respected. Otherwise "Expect:" with nothing
  // after the colon tells curl to leave out the one it might add itself.
  bool callerSetExpect = false;
  for (const auto& [name, value] : attempt.headers) {
    callerSetExpect = callerSetExpect || equalsIgnoringCase(name, "Expect");
    // "Name;" is how curl is told to send a header with an empty value.
    addHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  // A body is sent at once rather than after waiting for "100 Continue".
  if (attempt.body && !callerSetExpect) addHeader("Expect:");

  Transfer transfer{request, response};
  char errorBuffer[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(handle, CURLOPT_URL, attempt.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // `fetchHTTP` follows redirects; curl only reports where one leads, through
  // `CURLINFO_REDIRECT_URL` below.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which would disturb a process that fetches on
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // curl reads a timeout of 0 as no limit at all, so at least 1 ms is passed.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, remaining.count())));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  if (headerList) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  if (attempt.body) {
    // The explicit size lets a body hold NUL bytes. curl doesn't copy `POSTFIELDS`, so
    // `attempt.body` must stay unchanged until the transfer ends. Setting it also makes the
    // request a POST; for other methods `CUSTOMREQUEST` replaces just the word sent.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(attempt.body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, attempt.body->data());
    if (attempt.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, attempt.method.c_str());
  } else if (attempt.method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (attempt.method == "HEAD") {
    // HEAD needs `NOBODY`: with only the method word replaced, curl would wait for a body that
    // never comes.
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, attempt.method.c_str());
  }

  const CURLcode code = curl_easy_perform(handle);
  // A stop asked for by a callback also arrives as an error code, so `endedByReader` is looked at
  // before the code is believed.
  if (code != CURLE_OK && !transfer.endedByReader) {
    if (transfer.tooLarge) {
      return std::unexpected(HTTPError{"The answer from " + attempt.url + " is larger than " +
                                       std::to_string(request.maxBodyBytes) + " bytes."});
    }
    // The message gives the limit for the whole exchange, not the smaller remainder this hop was
    // given.
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return std::unexpected(
          HTTPError{"No answer from " + attempt.url + " within " + secondsText(request.timeLimit) + ".", true});
    }
    // The buffer holds curl's more specific text when there is any. Final dots and line breaks are
    // then cut, as the message adds its own full stop.
    std::string reason = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
    return std::unexpected(HTTPError{"Couldn't fetch " + attempt.url + ": " + reason + "."});
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  char* redirect = nullptr;
  // curl has already resolved a relative Location against the current address. The string belongs
  // to the handle, so it is copied before `easy` is destroyed.
  if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
    nextURL = redirect;
  }
  return response;
}

bool isCredentialHeader(std::string_view name) {
  return equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "Cookie") ||
         equalsIgnoringCase(name, "Proxy-Authorization");
}

}  // namespace

std::optional<std::string> httpOrigin(const std::string& url) {
  // curl reads "http:///path" as naming the host "path"; an address without
  // a host is no address here.
  const std::size_t slashes = url.find("://");
  if (slashes == std::string::npos || url.find_first_of("/?#", slashes + 3) == slashes + 3 ||
      slashes + 3 == url.size()) {
    return std::nullopt;
  }
  std::optional<std::string> origin = originOf(url);
  // curl can parse other schemes too, so the scheme is checked here. Two bars in a row mean that a
  // part came out empty.
  if (!origin || !(origin->starts_with("http|") || origin->starts_with("https|")) ||
      origin->find("||") != std::string::npos) {
    return std::nullopt;
  }
  return origin;
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::expected<HTTPResponse, HTTPError> fetchHTTP(const HTTPRequest& request) {
  // Headers may come from configuration files: a line break would start a
  // header (or a request) of its own.
  constexpr std::string_view lineBreaks("\r\n\0", 3);
  // A colon in a name would move the split between name and value. A NUL is refused because the
  // lines go to curl as C strings and would be cut there.
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || name.find_first_of(lineBreaks) != std::string::npos ||
        value.find_first_of(lineBreaks) != std::string::npos || name.find(':') != std::string::npos) {
      return std::unexpected(
          HTTPError{"Couldn't fetch " + request.url + ": the header \"" + name + "\" can't be sent as it is."});
    }
  }
  // A space or line break in the method would change the shape of the request line.
  if (request.method.empty() || request.method.find_first_of(" \t\r\n") != std::string::npos) {
    return std::unexpected(HTTPError{"Couldn't fetch " + request.url + ": \"" + request.method + "\" is no method."});
  }
  initializeCurlOnce();
  // Set once for all hops: with a limit of 20 seconds, a first redirect that takes 3 leaves 17 for
  // the rest. The steady clock isn't moved by changes to the system time.
  const Clock::time_point deadline = Clock::now() + request.timeLimit;
  Attempt attempt{request.url, request.method, request.body, request.headers};
  for (int redirects = 0;; ++redirects) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      return std::unexpected(
          HTTPError{"No answer from " + attempt.url + " within " + secondsText(request.timeLimit) + ".", true});
    }
    std::optional<std::string> nextURL;
    auto response = performOnce(request, attempt, remaining, nextURL);
    // A redirect status without an address to go to is itself the answer.
    if (!response || !nextURL || !isRedirectStatus(response->status)) return response;
    // The policy is asked before the count is checked, so a refused redirect is returned as an
    // answer even at the limit. With `maxRedirects` 0, the first allowed redirect is an error.
    if (request.allowRedirect && !request.allowRedirect(*nextURL)) return response;
    if (redirects >= request.maxRedirects) {
      return std::unexpected(
          HTTPError{"Gave up on " + request.url + " after " + std::to_string(request.maxRedirects) + " redirects."});
    }
    // As browsers do: 303 always, and 301 or 302 after a POST, continue with a
    // GET without the body.
    const long status = response->status;
    // Everything else repeats unchanged: 307 and 308 keep method and body, a PUT stays a PUT after
    // 301, and a HEAD stays a HEAD after 303.
    if ((status == 303 && attempt.method != "HEAD") || ((status == 301 || status == 302) && attempt.method == "POST")) {
      attempt.method = "GET";
      attempt.body.reset();
    }
    // Compared with the hop just made, not with the first address. Headers dropped here stay
    // dropped even if a later redirect leads back, and an origin that can't be read counts as a
    // different one.
    const auto fromOrigin = originOf(attempt.url);
    if (!fromOrigin || fromOrigin != originOf(*nextURL)) {
      std::erase_if(attempt.headers, [](const auto& header) { return isCredentialHeader(header.first); });
    }
    attempt.url = std::move(*nextURL);
  }
}

}  // namespace lanternwick
