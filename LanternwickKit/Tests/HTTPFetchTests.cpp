/*
 * Runs fetchHTTP against local servers to check what it sends, follows, returns and refuses, and
 * checks httpOrigin on plain strings. The HTTP tests register routes on a LoopbackHTTPServer,
 * fetch from them, then look at the returned response or error; several also read back the
 * requests the server recorded, which shows what really went over the wire. Routes have to be
 * registered before the fetch that needs them. A fetch gives either a response or an error, so an
 * ASSERT settles which one before the other lines read it. The TLS test has a server of its own,
 * which answers from a thread.
 */
#include "LanternwickKit/Platform/HTTPFetch.hpp"
#include "LanternwickKit/Tests/Support/LoopbackHTTPServer.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace lanternwick {
namespace {

using Reply = LoopbackHTTPServer::Reply;

// The test's servers are reached directly even where a proxy is configured.
class HTTPFetchTests : public ::testing::Test {
  // libcurl reads this variable from the environment. As a fixture member it is set before a test
  // body starts and lasts until after the body's own servers are gone.
  ScopedVariable noProxy_{"no_proxy", std::string("127.0.0.1")};
};

TEST_F(HTTPFetchTests, EveryMethodSendsItsHeadersAndBodyAndAnyStatusIsAnAnswer) {
  LoopbackHTTPServer server;
  server.route("/item", Reply{200, "hello", {{"X-Kind", "greeting"}}});
  server.route("/gone", Reply{404, "no such item"});

  // `status` and `body` are what the caller must get back; `sentMethod` and `sentBody` are what
  // the server must have recorded.
  struct Case {
    const char* name;
    HTTPRequest request;
    long status;
    std::string body;
    std::string sentMethod;
    std::string sentBody;
  };
  // The requests hold the server's address, so the table is built after the server. Rows that name
  // no method expect "GET" to arrive.
  const Case cases[] = {
      {"GET", {.url = server.url("/item"), .headers = {{"User-Agent", "Lanternwick/1.2.0"}}}, 200, "hello", "GET", ""},
      {"POST with a body",
       {.url = server.url("/item"),
        .method = "POST",
        .headers = {{"Content-Type", "application/json"}},
        .body = R"({"jsonrpc":"2.0"})"},
       200,
       "hello",
       "POST",
       R"({"jsonrpc":"2.0"})"},
      {"DELETE", {.url = server.url("/item"), .method = "DELETE"}, 200, "hello", "DELETE", ""},
      {"404", {.url = server.url("/gone")}, 404, "no such item", "GET", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = fetchHTTP(c.request);
    // A 404 has to pass here too: an error stands for a fetch that got no usable answer, not for
    // an unwelcome status.
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->url, c.request.url);
    // The fetches run one after another, so the newest recorded request belongs to this case.
    const LoopbackHTTPServer::Request sent = server.requests().back();
    EXPECT_EQ(sent.method, c.sentMethod);
    EXPECT_EQ(sent.body, c.sentBody);
    for (const auto& [name, value] : c.request.headers) EXPECT_EQ(sent.header(name), value) << name;
    // curl never waits for "100 Continue" before sending a body.
    EXPECT_EQ(sent.header("Expect"), std::nullopt);
  }
  auto greeting = fetchHTTP({.url = server.url("/item")});
  ASSERT_TRUE(greeting);
  // The route sends "X-Kind" and the lookup asks for "x-kind": names match whatever their case.
  EXPECT_EQ(greeting->header("x-kind"), "greeting");
}

TEST_F(HTTPFetchTests, RedirectsAreFollowedAskedAboutAndDropCredentialsForAnotherOrigin) {
  LoopbackHTTPServer first;
  // Two servers listening at once can't share an address and port, so a redirect from one to the
  // other leaves the origin.
  LoopbackHTTPServer second;
  // The Location is a bare path, to be resolved against the address that sent it: the final URL
  // expected below is the first server's "/target".
  first.route("/same", Reply{307, "", {{"Location", "/target"}}});
  first.route("/target", Reply{200, "first target"});
  first.route("/elsewhere", Reply{302, "", {{"Location", second.url("/target")}}});
  first.route("/post", Reply{303, "", {{"Location", "/target"}}});
  first.route("/file", Reply{302, "", {{"Location", "file:///etc/hostname"}}});
  first.route("/loop", Reply{302, "", {{"Location", "/loop"}}});
  second.route("/target", Reply{200, "second target"});
  // One credential and one ordinary header, so that the redirect to the second server shows the
  // first being dropped while the other still travels.
  const HTTPHeaders headers = {{"Authorization", "Bearer secret"}, {"X-Trace", "7"}};

  auto same = fetchHTTP({.url = first.url("/same"), .method = "POST", .headers = headers, .body = "data"});
  ASSERT_TRUE(same) << same.error().message;
  EXPECT_EQ(same->body, "first target");
  EXPECT_EQ(same->url, first.url("/target"));
  const auto kept = first.requests().back();
  EXPECT_EQ(kept.method, "POST");  // 307 keeps the method and the body
  EXPECT_EQ(kept.body, "data");
  EXPECT_EQ(kept.header("Authorization"), "Bearer secret");

  auto elsewhere = fetchHTTP({.url = first.url("/elsewhere"), .headers = headers});
  ASSERT_TRUE(elsewhere) << elsewhere.error().message;
  EXPECT_EQ(elsewhere->body, "second target");
  const auto moved = second.requests().back();
  EXPECT_EQ(moved.header("Authorization"), std::nullopt);
  EXPECT_EQ(moved.header("X-Trace"), "7");

  // Unlike the 307 above, a 303 turns the POST into a GET without a body. The newest request is
  // the one for "/target", which came after the one for "/post".
  auto seeOther = fetchHTTP({.url = first.url("/post"), .method = "POST", .body = "data"});
  ASSERT_TRUE(seeOther);
  EXPECT_EQ(first.requests().back().method, "GET");
  EXPECT_EQ(first.requests().back().body, "");

  std::vector<std::string> asked;
  // Refusing a redirect is no error: the caller gets the 302 itself as the response. The callback
  // is asked once, with the full address of the next step.
  auto refused = fetchHTTP({.url = first.url("/elsewhere"), .allowRedirect = [&](const std::string& next) {
                              asked.push_back(next);
                              return false;
                            }});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 302);
  EXPECT_EQ(asked, std::vector<std::string>{second.url("/target")});

  // The error names the address the redirect led to, not the one first asked for.
  auto toFile = fetchHTTP({.url = first.url("/file")});
  ASSERT_FALSE(toFile);
  EXPECT_TRUE(toFile.error().message.starts_with("Couldn't fetch file:///etc/hostname: ")) << toFile.error().message;

  // A route that leads to itself is ended by the count of redirects: the fetch gives up after the
  // third.
  auto loop = fetchHTTP({.url = first.url("/loop"), .maxRedirects = 3});
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().message, "Gave up on " + first.url("/loop") + " after 3 redirects.");
}

TEST_F(HTTPFetchTests, SilentServersOtherSchemesUnsafeHeadersAndHugeAnswersFail) {
  LoopbackHTTPServer server;
  server.route("/silent", Reply{.neverAnswer = true});
  server.route("/big", Reply{200, std::string(4096, 'x')});

  // `timedOut` sets this failure apart from the refusals below, which must leave it false. The
  // message counts in the singular for a limit of 1.
  auto silent = fetchHTTP({.url = server.url("/silent"), .timeLimit = std::chrono::seconds(1)});
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().timedOut);
  EXPECT_EQ(silent.error().message, "No answer from " + server.url("/silent") + " within 1 second.");

  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/pack.json", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(url);
    auto refused = fetchHTTP({.url = url});
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().timedOut);
    // Just the start of the message is compared; the reason after the colon is left open.
    EXPECT_TRUE(refused.error().message.starts_with("Couldn't fetch " + std::string(url) + ": "));
  }

  struct Refused {
    const char* name;
    HTTPRequest request;
    std::string message;
  };
  // The CR LF would start a second header line, the colon would move the border between name and
  // value, and the space would put another target into the request line. Each message quotes the
  // part that was refused.
  const Refused refusedRequests[] = {
      {"line break in a value",
       {.url = server.url("/big"), .headers = {{"Authorization", "Bearer x\r\nX-Injected: 1"}}},
       "Couldn't fetch " + server.url("/big") + ": the header \"Authorization\" can't be sent as it is."},
      {"colon in a name",
       {.url = server.url("/big"), .headers = {{"X-A: b", "c"}}},
       "Couldn't fetch " + server.url("/big") + ": the header \"X-A: b\" can't be sent as it is."},
      {"method with a space",
       {.url = server.url("/big"), .method = "GET /other"},
       "Couldn't fetch " + server.url("/big") + ": \"GET /other\" is no method."},
  };
  // Taken before the refused requests and compared after them: an unchanged count shows they were
  // turned down before anything reached the server.
  const std::size_t requestsBefore = server.requests().size();
  for (const Refused& c : refusedRequests) {
    SCOPED_TRACE(c.name);
    auto refused = fetchHTTP(c.request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_EQ(server.requests().size(), requestsBefore);

  // The route's 4096 bytes exceed the limit of 1000. The message gives the limit, not the size of
  // the answer.
  auto big = fetchHTTP({.url = server.url("/big"), .maxBodyBytes = 1000});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "The answer from " + server.url("/big") + " is larger than 1000 bytes.");
}

// The limits are counted on what the server saw: a chain of exactly
// `maxRedirects` redirects is followed to its end, one more is refused with
// the last redirect asked for but not followed.
TEST_F(HTTPFetchTests, ARedirectChainIsFollowedUpToItsLimitAndNoFurther) {
  struct Case {
    int maxRedirects;
    int redirects;  // in the chain before the answer
    bool answered;
  };
  // With {1, 2}, "/0" leads to "/1" and "/1" to "/2": the server sees "/0" and "/1", and the
  // redirect to "/2" is one too many. With {3, 3} it sees "/0" to "/3", four requests, and the
  // last one answers.
  const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 2, false}, {3, 3, true}, {3, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.redirects) + " redirects with a limit of " + std::to_string(c.maxRedirects));
    // A new server for each case, so the request count starts at zero and no route is left from a
    // longer chain.
    LoopbackHTTPServer server;
    // Step n leads to n + 1. For a chain of 0 redirects the loop adds nothing, and "/0" is itself
    // the final answer.
    for (int step = 0; step < c.redirects; ++step) {
      server.route("/" + std::to_string(step), Reply{302, "", {{"Location", "/" + std::to_string(step + 1)}}});
    }
    server.route("/" + std::to_string(c.redirects), Reply{200, "the end"});
    auto response = fetchHTTP({.url = server.url("/0"), .maxRedirects = c.maxRedirects});
    if (c.answered) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->body, "the end");
      EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(c.redirects) + 1);
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().message,
                "Gave up on " + server.url("/0") + " after " + std::to_string(c.maxRedirects) + " redirects.");
      // The first request plus one for each redirect followed; the target of the redirect over the
      // limit is never requested.
      EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(c.maxRedirects) + 1);
    }
  }
}

TEST_F(HTTPFetchTests, AnAnswerOfExactlyTheBodyLimitIsKeptAndOneByteMoreIsRefused) {
  LoopbackHTTPServer server;
  constexpr std::size_t limit = 100'000;  // more than one piece from curl
  struct Case {
    std::size_t size;
    bool kept;
  };
  // The sizes just below, at and just above the limit show that the comparison is "larger than",
  // not "at least".
  const Case cases[] = {{limit - 1, true}, {limit, true}, {limit + 1, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = "/" + std::to_string(c.size);
    server.route(path, Reply{200, std::string(c.size, 'x')});
    // The empty answer is fetched with a limit of 0, so there too the size equals the limit and
    // must be accepted.
    auto response = fetchHTTP({.url = server.url(path), .maxBodyBytes = c.size == 0 ? 0 : limit});
    if (c.kept) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->body.size(), c.size);
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().message,
                "The answer from " + server.url(path) + " is larger than " + std::to_string(limit) + " bytes.");
    }
  }
}

// A TLS server on 127.0.0.1 with a self-signed certificate for 127.0.0.1,
// answering at most one connection within ten seconds.
class SelfSignedTLSServer {
 public:
  // Builds the certificate, then the TLS context that uses it, then the listening socket, and
  // starts the thread last, because serveOne reads both `context_` and `listener_`.
  SelfSignedTLSServer() {
    key_ = EVP_EC_gen("P-256");
    certificate_ = X509_new();
    // The stored number is one less than the version's name: 2 means X.509 version 3.
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    // Offsets in seconds from now: valid from a minute ago until an hour ahead, so the dates give
    // the client no cause to refuse it.
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600);
    X509_set_pubkey(certificate_, key_);
    // This points into the certificate, which keeps ownership: entries added through it change the
    // certificate, and it must not be freed separately.
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, and the signature below is made with the certificate's
    // own key, which makes it self-signed. The name has to be complete before it is copied here.
    X509_set_issuer_name(certificate_, name);
    // The signature covers the fields set above, so signing comes after all of them.
    X509_sign(certificate_, key_, EVP_sha256());
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, certificate_);
    SSL_CTX_use_PrivateKey(context_, key_);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick one; getsockname then writes the chosen port
    // back into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here the system queues a connection, so a client may connect before the thread reaches
    // accept4.
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~SelfSignedTLSServer() {
    // Joined before anything is released, since serveOne still uses the listener and the context.
    // If no client came, this waits until the poll gives up. The context holds references of its
    // own to the certificate and key, so all three are freed.
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
    X509_free(certificate_);
    EVP_PKEY_free(key_);
  }
  // The path is of no importance: serveOne gives the same answer whatever is requested.
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/rulepack.json"; }

 private:
  void serveOne() {
    pollfd source{listener_, POLLIN, 0};
    // Calling accept4 alone could block for ever when no client connects, and the destructor's
    // join with it. A timeout gives 0 and an error -1; both end the thread.
    if (::poll(&source, 1, 10'000) != 1) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    // Bounds each blocking read on the connection, during the handshake as well as in SSL_read, so
    // a silent client can't hold the thread.
    timeval limit{10, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* session = SSL_new(context_);
    SSL_set_fd(session, connection);
    // A client that breaks off over the certificate makes the handshake fail; the HTTP part is
    // then skipped, and the session and socket are still released below.
    if (SSL_accept(session) == 1) {
      char request[4096];
      (void)SSL_read(session, request, sizeof request);
      // A complete, valid answer: a client that accepted the certificate would fetch it
      // successfully, and the test's ASSERT_FALSE would catch that.
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      SSL_write(session, answer.data(), static_cast<int>(answer.size()));
    }
    // SSL_set_fd leaves the descriptor with the caller, so freeing the session doesn't close the
    // connection.
    SSL_free(session);
    ::close(connection);
  }

  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(HTTPFetchTests, ACertificateNoAuthorityVouchesForIsRefused) {
  SelfSignedTLSServer server;
  auto response = fetchHTTP({.url = server.url(), .timeLimit = std::chrono::seconds(10)});
  ASSERT_FALSE(response) << "fetched over TLS from a server nobody vouches for";
  EXPECT_TRUE(response.error().message.starts_with("Couldn't fetch " + server.url() + ": "))
      << response.error().message;
  // Requires the reason to mention the certificate; otherwise a fetch that failed for another
  // cause, such as a refused connection, would pass too.
  EXPECT_NE(response.error().message.find("certificate"), std::string::npos) << response.error().message;
}

TEST_F(HTTPFetchTests, APieceReaderTakesTheBodyAndMayEndItEarly) {
  LoopbackHTTPServer server;
  server.route("/stream", Reply{200, "event: message\ndata: {}\n\n"});
  // The redirect has a body of its own, to show that the reader is given the final answer's body
  // and none of this one.
  server.route("/moved", Reply{307, "<p>moved</p>", {{"Location", "/stream"}}});
  std::string seen;
  // The body may come in several pieces, so they are joined before the comparison. What the reader
  // takes is not kept in the response, whose body stays empty.
  auto whole = fetchHTTP({.url = server.url("/moved"), .onBodyPiece = [&](std::string_view piece) {
                            seen += piece;
                            return true;
                          }});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, "");
  EXPECT_EQ(seen, "event: message\ndata: {}\n\n");

  // Returning false ends the transfer on purpose, so the result is still a response with its
  // status, not an error.
  auto ended = fetchHTTP({.url = server.url("/stream"), .onBodyPiece = [](std::string_view) {
                            return false;
                          }});
  ASSERT_TRUE(ended) << ended.error().message;
  EXPECT_EQ(ended->status, 200);
}

TEST_F(HTTPFetchTests, StoppingAfterTheHeadAnswersAnOpenStreamAtOnce) {
  LoopbackHTTPServer server;
  // The connection stays open after the head, so a fetch that waited for the end of the body would
  // run into its time limit.
  server.route("/events", Reply{.status = 200, .body = "data: 1\n\n", .holdOpenAfterHead = true});
  server.route("/moved", Reply{307, "", {{"Location", "/events"}}});
  server.route("/denied", Reply{.status = 401, .holdOpenAfterHead = true});
  struct Case {
    const char* name;
    std::string path;
    long status;
  };
  const Case cases[] = {
      {"an open stream", "/events", 200}, {"through a redirect", "/moved", 200}, {"refused", "/denied", 401}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto answer = fetchHTTP({.url = server.url(c.path), .timeLimit = std::chrono::seconds(20), .stopAfterHead = true});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, "");
    // Half the fetch's limit of 20 seconds: an answer that came about only by timing out would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

// Needs no fixture, as httpOrigin is given strings and no request is made.
TEST(HTTPOrigin, NamesSchemeHostAndPortOfHTTPAddressesOnly) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"https://Example.COM/mcp?x=1", "https|example.com|443|"},
      {"http://127.0.0.1:8080", "http|127.0.0.1|8080|"},
      {"HTTP://user:pw@host/", "http|host|80|"},
      {"file:///etc/passwd", std::nullopt},
      {"ftp://example.com/", std::nullopt},
      {"http:///mcp", std::nullopt},
      {"https://", std::nullopt},
      {"example.com/mcp", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(httpOrigin(c.url), c.origin);
  }
}

}  // namespace
}  // namespace lanternwick
