#include "platform/linux/curl/CurlHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/VirtualMainLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::platform::curl {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Long enough for any loaded machine; only reached when the client hangs.
constexpr auto patience = 30s;

// A one-shot server that keeps the exact bytes of the one request it receives and sends a fixed reply,
// for what cpp-httplib normalises away: header order across names and trailing spaces in values.
class RawHttpExchange {
 public:
  explicit RawHttpExchange(std::string reply) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the raw HTTP exchange cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, reply = std::move(reply)] { serve(reply); });
  }

  ~RawHttpExchange() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  RawHttpExchange(const RawHttpExchange&) = delete;
  RawHttpExchange& operator=(const RawHttpExchange&) = delete;

  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // The request's bytes, once the exchange is over.
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  static bool readable(int socket) {
    pollfd polled{socket, POLLIN, 0};
    return ::poll(&polled, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) == 1;
  }

  bool complete() const {
    const auto headerEnd = received_.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return false;
    std::string head = received_.substr(0, headerEnd);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    const auto lengthField = head.find("\r\ncontent-length:");
    const std::size_t bodyLength = lengthField == std::string::npos ? 0 : std::stoul(head.substr(lengthField + 17));
    return received_.size() >= headerEnd + 4 + bodyLength;
  }

  void serve(const std::string& reply) {
    if (!readable(listener_)) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    std::array<char, 4096> buffer{};
    while (!complete() && readable(connection)) {
      const ssize_t count = ::recv(connection, buffer.data(), buffer.size(), 0);
      if (count <= 0) break;
      received_.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread thread_;
};

std::string binaryBytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes + std::string("\0\0tail\0", 7);
}

void echoBody(const httplib::Request& request, httplib::Response& response) {
  response.status = 200;
  response.set_content(request.body, "application/octet-stream");
}

HttpResponse expectResponse(const HttpResult& result) {
  if (result.failed()) {
    ADD_FAILURE() << "transport error: " << result.error().description;
    return {};
  }
  return result.value();
}

std::optional<std::string> headerValue(const Headers& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
      return value;
    }
  }
  return std::nullopt;
}

// The client on a main loop of its own, waiting a bounded time for one answer at a time, so a client that
// hangs fails the test instead of the run.
class WaitingClient {
 public:
  // The result, or nothing when none came in time; `unblock` then lets a server that holds the request go.
  std::optional<HttpResult> sendWithin(HttpRequest request, const std::function<void()>& unblock = [] {}) {
    std::optional<HttpResult> result;
    const HttpCall call = client.start(std::move(request), [&result](HttpResult answer) { result = std::move(answer); });
    if (!loop.runUntil([&] { return result.has_value(); }, patience)) {
      call.cancel();
      unblock();
    }
    return result;
  }

  HttpResult send(HttpRequest request) {
    auto result = sendWithin(std::move(request));
    if (!result) {
      ADD_FAILURE() << "no answer within " << patience.count() << " s";
      return HttpTransportError{"no answer"};
    }
    return std::move(*result);
  }

  fake::VirtualMainLoop loop;
  CurlHttpClient client{loop};
};

TEST(CurlHttpClientTest, MethodsSendTheirBodiesExactly) {
  struct Case {
    const char* method;
    std::string body;
    // What Content-Length the server saw; nothing when the request carries no body at all.
    std::optional<std::string> contentLength;
  };
  const Case cases[] = {
      {"GET", "", std::nullopt},
      {"DELETE", "", std::nullopt},
      {"POST", R"({"text":"hello"})", "16"},
      {"POST", "", "0"},
      {"POST", binaryBytes(), std::to_string(binaryBytes().size())},
      {"PUT", binaryBytes(), std::to_string(binaryBytes().size())},
      {"PUT", "", "0"},
      {"PATCH", "a=1&b=2", "7"},
      {"DELETE", "{\"id\":7}", "8"},
  };
  for (const auto& testCase : cases) {
    const std::string label = std::string(testCase.method) + " with " + std::to_string(testCase.body.size()) + " bytes";
    LoopbackHttpServer server;
    server.on(testCase.method, "/items/7", echoBody);
    WaitingClient client;

    const HttpResponse response =
        expectResponse(client.send({.method = testCase.method, .url = server.url("/items/7?x=1"), .headers = {}, .body = testCase.body}));

    EXPECT_EQ(response.status, 200) << label;
    EXPECT_EQ(response.body, testCase.body) << label;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U) << label;
    EXPECT_EQ(requests[0].method, testCase.method) << label;
    EXPECT_EQ(requests[0].target, "/items/7?x=1") << label;
    EXPECT_EQ(requests[0].body, testCase.body) << label;
    EXPECT_EQ(requests[0].header("Content-Length"), testCase.contentLength) << label;
  }
}

TEST(CurlHttpClientTest, HeadAnswersWithoutWaitingForABody) {
  LoopbackHttpServer server;
  server.answer("GET", "/file", 200, "twelve bytes", "application/octet-stream");
  WaitingClient client;

  const auto result = client.sendWithin({.method = "HEAD", .url = server.url("/file"), .headers = {}, .body = {}});

  ASSERT_TRUE(result.has_value()) << "HEAD never returned";
  const HttpResponse response = expectResponse(*result);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(headerValue(response.headers, "Content-Length"), "12");
}

TEST(CurlHttpClientTest, HeadersArriveAsGivenWithoutAddedContentTypeOrExpect) {
  struct Case {
    const char* description;
    Headers headers;
    std::string body;
    std::optional<std::string> contentType;
  };
  // Above curl's threshold for asking "Expect: 100-continue" before sending a body.
  const std::string largeBody(2 * 1024 * 1024, 'x');
  const Case cases[] = {
      {"no content type on a form-like post", {{"X-Client", "quillet"}}, "a=1", std::nullopt},
      {"no content type on an empty post", {}, "", std::nullopt},
      {"the given content type only", {{"Content-Type", "application/json"}}, "{}", "application/json"},
      {"a large body goes without asking first", {{"Content-Type", "text/plain"}}, largeBody, "text/plain"},
  };
  for (const auto& testCase : cases) {
    LoopbackHttpServer server;
    server.answer("POST", "/headers", 204);
    WaitingClient client;

    const HttpResponse response = expectResponse(client.send(
        {.method = "POST", .url = server.url("/headers"), .headers = testCase.headers, .body = testCase.body}));

    EXPECT_EQ(response.status, 204) << testCase.description;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U) << testCase.description;
    EXPECT_EQ(requests[0].header("Content-Type"), testCase.contentType) << testCase.description;
    EXPECT_EQ(requests[0].header("Expect"), std::nullopt) << testCase.description;
    EXPECT_EQ(requests[0].body.size(), testCase.body.size()) << testCase.description;
    for (const auto& [name, value] : testCase.headers) {
      EXPECT_EQ(requests[0].header(name), value) << testCase.description;
    }
  }
}

TEST(CurlHttpClientTest, RepeatedHeadersKeepTheirOrder) {
  LoopbackHttpServer server;
  server.answer("GET", "/repeat", 200);
  WaitingClient client;

  expectResponse(client.send({.url = server.url("/repeat"),
                              .headers = {{"X-Step", "first"}, {"X-Other", "o"}, {"X-Step", "second"}},
                              .body = {}}));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  std::vector<std::string> steps;
  for (const auto& [name, value] : requests[0].headers) {
    if (name == "X-Step") steps.push_back(value);
  }
  EXPECT_THAT(steps, ::testing::ElementsAre("first", "second"));
}

// cpp-httplib trims the trailing space of "Bearer " and sorts headers by name, so the exact bytes are
// checked on a raw socket.
TEST(CurlHttpClientTest, HeaderLinesGoOutInOrderAndVerbatim) {
  RawHttpExchange exchange("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  WaitingClient client;

  const HttpResponse response = expectResponse(
      client.send({.method = "POST",
                   .url = exchange.url("/raw"),
                   .headers = {{"Zeta", "1"}, {"Authorization", "Bearer "}, {"X-Empty", ""}, {"Alpha", "two words"}},
                   .body = "{}"}));

  EXPECT_EQ(response.body, "ok");
  const std::string raw = exchange.received();
  const auto zeta = raw.find("\r\nZeta: 1\r\n");
  const auto authorization = raw.find("\r\nAuthorization: Bearer \r\n");
  const auto empty = raw.find("\r\nX-Empty:");
  const auto alpha = raw.find("\r\nAlpha: two words\r\n");
  ASSERT_NE(zeta, std::string::npos) << raw;
  ASSERT_NE(authorization, std::string::npos) << raw;
  ASSERT_NE(empty, std::string::npos) << raw;
  ASSERT_NE(alpha, std::string::npos) << raw;
  EXPECT_LT(zeta, authorization);
  EXPECT_LT(authorization, empty);
  EXPECT_LT(empty, alpha);
  EXPECT_EQ(raw.find("Content-Type"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("Expect"), std::string::npos) << raw;
}

TEST(CurlHttpClientTest, OnlyTheFinalResponseAfterAnInterimOneIsReported) {
  RawHttpExchange exchange(
      "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
      "HTTP/1.1 201 Created\r\nX-Final: yes\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone");
  WaitingClient client;

  const HttpResponse response =
      expectResponse(client.send({.method = "POST", .url = exchange.url("/interim"), .headers = {}, .body = "x"}));

  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "done");
  EXPECT_EQ(headerValue(response.headers, "X-Final"), "yes");
  EXPECT_EQ(headerValue(response.headers, "X-Interim"), std::nullopt);
}

TEST(CurlHttpClientTest, EveryStatusIsAnAnswerWithItsBody) {
  struct Case {
    int status;
    std::string body;
  };
  const Case cases[] = {
      {200, R"({"ok":true})"}, {201, "created"}, {204, ""}, {401, R"({"error":"expired"})"}, {500, "boom"},
  };
  LoopbackHttpServer server;
  WaitingClient client;
  for (const auto& testCase : cases) {
    const std::string path = "/status/" + std::to_string(testCase.status);
    server.answer("GET", path, testCase.status, testCase.body, "application/json");

    const HttpResponse response = expectResponse(client.send({.url = server.url(path), .headers = {}, .body = {}}));

    EXPECT_EQ(response.status, testCase.status);
    EXPECT_EQ(response.body, testCase.body) << testCase.status;
  }
}

TEST(CurlHttpClientTest, ARedirectIsAnsweredAsItselfAndNotFollowed) {
  LoopbackHttpServer server;
  server.on("GET", "/old", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server.url("/new"), 302);
  });
  server.answer("GET", "/new", 200, "moved here");
  WaitingClient client;

  const HttpResponse response = expectResponse(client.send({.url = server.url("/old"), .headers = {}, .body = {}}));

  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(headerValue(response.headers, "Location"), server.url("/new"));
  EXPECT_EQ(server.requests().size(), 1U);
}

TEST(CurlHttpClientTest, ResponseHeadersAreReportedInOrder) {
  LoopbackHttpServer server;
  server.on("GET", "/cookies", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Request-Id", "abc-123");
    response.set_header("Set-Cookie", "a=1");
    response.set_header("Set-Cookie", "b=2");
    response.set_content("{}", "application/json");
  });
  WaitingClient client;

  const HttpResponse response = expectResponse(client.send({.url = server.url("/cookies"), .headers = {}, .body = {}}));

  EXPECT_EQ(headerValue(response.headers, "X-Request-Id"), "abc-123");
  EXPECT_EQ(headerValue(response.headers, "Content-Type"), "application/json");
  std::vector<std::string> cookies;
  for (const auto& [name, value] : response.headers) {
    if (name == "Set-Cookie") cookies.push_back(value);
  }
  EXPECT_THAT(cookies, ::testing::ElementsAre("a=1", "b=2"));
}

TEST(CurlHttpClientTest, CompressedAnswersArriveDecoded) {
  std::string text;
  for (int line = 0; line < 2000; ++line) text += "line " + std::to_string(line) + " of a long answer\n";
  LoopbackHttpServer server;
  server.answer("GET", "/long", 200, text, "text/plain");
  WaitingClient client;

  const HttpResponse response = expectResponse(client.send({.url = server.url("/long"), .headers = {}, .body = {}}));

  EXPECT_TRUE(headerValue(response.headers, "Content-Encoding").has_value()) << "the server did not compress";
  EXPECT_EQ(response.body, text);
}

TEST(CurlHttpClientTest, AServerThatNeverAnswersIsCutOffByTheTimeout) {
  LoopbackHttpServer server;
  server.neverAnswer("GET", "/silent");
  WaitingClient client;

  const auto result = client.sendWithin({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 300ms},
                                 [&] { server.releaseBlocked(); });

  ASSERT_TRUE(result.has_value()) << "the request outlived its timeout";
  EXPECT_TRUE(result->failed());
  EXPECT_EQ(server.requests().size(), 1U);
}

TEST(CurlHttpClientTest, TransportErrorsNeverRepeatTheQueryOrHeaders) {
  std::string unusedOrigin;
  {
    LoopbackHttpServer closed;
    unusedOrigin = closed.url("");
  }
  struct Case {
    const char* description;
    std::string url;
  };
  const Case cases[] = {
      {"refused connection", unusedOrigin + "/v1/items?token=secret-query-value"},
      {"unresolvable host", "http://user:secret-password@quillet-host.invalid/path?token=secret-query-value"},
      {"malformed address", "http://[::1/?token=secret-query-value"},
  };
  WaitingClient client;
  for (const auto& testCase : cases) {
    const auto result = client.sendWithin({.url = testCase.url,
                                            .headers = {{"Authorization", "Bearer secret-header-token"}},
                                            .body = {},
                                            .timeout = 5s});

    ASSERT_TRUE(result.has_value()) << testCase.description;
    ASSERT_TRUE(result->failed()) << testCase.description;
    EXPECT_FALSE(result->error().description.empty()) << testCase.description;
    EXPECT_THAT(result->error().description, ::testing::Not(::testing::HasSubstr("secret"))) << testCase.description;
  }
}

TEST(CurlHttpClientTest, UnsafeRequestsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* description;
    HttpRequest request;
  };
  LoopbackHttpServer server;
  server.answer("GET", "/target", 200);
  const Case cases[] = {
      {"method with a space", {.method = "GET /other", .url = server.url("/target"), .headers = {}, .body = {}}},
      {"method with a line break", {.method = "GET\r\nX-Injected: 1", .url = server.url("/target"), .headers = {}, .body = {}}},
      {"empty method", {.method = "", .url = server.url("/target"), .headers = {}, .body = {}}},
      {"header value with a line break", {.url = server.url("/target"), .headers = {{"X-A", "1\r\nX-Injected: 1"}}, .body = {}}},
      {"header name with a colon", {.url = server.url("/target"), .headers = {{"X-A: 1\r\nX-B", "2"}}, .body = {}}},
      {"no time to answer", {.url = server.url("/target"), .headers = {}, .body = {}, .timeout = 0ms}},
      {"a scheme other than http", {.url = "file:///etc/hostname", .headers = {}, .body = {}}},
  };
  WaitingClient client;
  for (const auto& testCase : cases) {
    EXPECT_TRUE(client.send(testCase.request).failed()) << testCase.description;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(CurlHttpClientTest, HttpsToAPlainServerFailsInsteadOfFallingBack) {
  LoopbackHttpServer server;
  server.answer("GET", "/secure", 200, "plain");
  WaitingClient client;
  std::string url = server.url("/secure");
  url.replace(0, 4, "https");

  const auto result = client.sendWithin({.url = url, .headers = {}, .body = {}, .timeout = 5s});

  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->failed());
  for (const auto& request : server.requests()) EXPECT_NE(request.target, "/secure");
}

TEST(CurlHttpClientTest, AnUntrustedCertificateIsRefused) {
  const test::TemporaryDirectory folder;
  const LoopbackHttpServer::TlsFiles files{(folder.path() / "certificate.pem").string(),
                                           (folder.path() / "key.pem").string()};
  // Valid for 127.0.0.1 by name and address, so only the missing trust can make it fail.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                              " -addext subjectAltName=IP:127.0.0.1 -keyout " + files.privateKey +
                              " -out " + files.certificate + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
  LoopbackHttpServer server(files);
  server.answer("GET", "/secure", 200, "over tls");
  httplib::SSLClient trustingEverything("127.0.0.1", server.port());
  trustingEverything.enable_server_certificate_verification(false);
  const auto control = trustingEverything.Get("/secure");
  ASSERT_TRUE(control) << "the TLS server does not answer even without verification";
  ASSERT_EQ(control->body, "over tls");
  WaitingClient client;

  const auto result = client.sendWithin({.url = server.url("/secure"), .headers = {}, .body = {}, .timeout = 5s});

  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->failed()) << "a self-signed certificate was accepted";
  EXPECT_THAT(result->error().description, ::testing::HasSubstr("certificate"));
  EXPECT_EQ(server.requests().size(), 1U) << "only the control request may arrive";
}

TEST(CurlHttpClientTest, ManyRequestsInFlightGetTheirOwnAnswers) {
  // The loopback server serves only a few connections at once, so more would only queue there.
  constexpr int requestCount = 24;
  LoopbackHttpServer server;
  server.on("POST", "/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.target + "|" + request.body, "text/plain");
  });
  WaitingClient client;
  std::vector<std::string> mismatches;
  int answered = 0;

  for (int index = 0; index < requestCount; ++index) {
    const std::string query = "/echo?index=" + std::to_string(index);
    const std::string body = "body " + std::to_string(index);
    client.client.start({.method = "POST", .url = server.url(query), .headers = {}, .body = body},
                        [&, expected = query + "|" + body](HttpResult result) {
                          if (result.failed() || result.value().body != expected) mismatches.push_back(expected);
                          ++answered;
                        });
  }
  ASSERT_TRUE(client.loop.runUntil([&] { return answered == requestCount; }, patience));

  EXPECT_THAT(mismatches, ::testing::IsEmpty());
  EXPECT_EQ(server.requests().size(), std::size_t{requestCount});
}

// Stalled requests hold nothing up: a later one is answered while they wait, and each ends at its own deadline.
TEST(CurlHttpClientTest, StalledRequestsDelayNeitherOthersNorEachOthersDeadlines) {
  LoopbackHttpServer server;
  server.neverAnswer("GET", "/silent");
  server.answer("GET", "/quick", 200, "quick");
  WaitingClient client;
  std::vector<std::string> finished;
  const auto record = [&](std::string name) {
    return [&finished, name](HttpResult result) {
      finished.push_back(name + (result.failed() ? " failed" : " answered"));
    };
  };

  client.client.start({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 60s}, record("long 1"));
  client.client.start({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 60s}, record("long 2"));
  client.client.start({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 300ms}, record("short"));
  ASSERT_TRUE(server.waitForRequests(3, patience));
  client.client.start({.url = server.url("/quick"), .headers = {}, .body = {}}, record("quick"));

  ASSERT_TRUE(client.loop.runUntil([&] { return finished.size() == 2; }, patience)) << ::testing::PrintToString(finished);
  EXPECT_THAT(finished, ::testing::UnorderedElementsAre("quick answered", "short failed"));
  server.releaseBlocked();
}

TEST(CurlHttpClientTest, ACancelledRequestNeverCompletesAndOthersGoOn) {
  LoopbackHttpServer server;
  server.neverAnswer("GET", "/silent");
  WaitingClient client;
  bool cancelledCompleted = false;

  const HttpCall call = client.client.start({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 200ms},
                                            [&](HttpResult) { cancelledCompleted = true; });
  ASSERT_TRUE(server.waitForRequests(1, patience));
  call.cancel();
  call.cancel();
  // Outlives the cancelled one's deadline, so its completion would have run by now had it not been dropped.
  const auto later = client.sendWithin({.url = server.url("/silent"), .headers = {}, .body = {}, .timeout = 600ms});

  ASSERT_TRUE(later.has_value());
  EXPECT_TRUE(later->failed());
  client.loop.runPending();
  EXPECT_FALSE(cancelledCompleted);
  server.releaseBlocked();
}

TEST(CurlHttpClientTest, EndingTheClientAbandonsRequestsInFlightAtOnce) {
  LoopbackHttpServer server;
  server.neverAnswer("POST", "/silent");
  fake::VirtualMainLoop loop;
  int completions = 0;
  auto client = std::make_unique<CurlHttpClient>(loop);
  for (int index = 0; index < 3; ++index) {
    client->start({.method = "POST", .url = server.url("/silent"), .headers = {}, .body = "chunk", .timeout = 60s},
                  [&](HttpResult) { ++completions; });
  }
  ASSERT_TRUE(server.waitForRequests(3, patience));

  auto ending = std::async(std::launch::async, [&] { client.reset(); });
  const bool ended = ending.wait_for(patience) == std::future_status::ready;
  server.releaseBlocked();
  ending.wait();

  EXPECT_TRUE(ended) << "ending the client waited for its requests";
  loop.runPending();
  EXPECT_EQ(completions, 0);
}

// Speech sent to this machine must stay on it, whatever proxy the environment names; other hosts keep the proxy.
TEST(CurlHttpClientTest, RequestsToThisMachineNeverGoThroughAProxy) {
  LoopbackHttpServer proxy;
  LoopbackHttpServer server;
  server.answer("POST", "/inference", 200, R"({"text":"local"})", "application/json");
  const std::string proxyAddress = proxy.url("");
  const char* variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "no_proxy"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"}) ::setenv(name, proxyAddress.c_str(), 1);
  ::setenv("no_proxy", "localhost", 1);
  WaitingClient client;

  std::vector<std::string> loopbackURLs = {server.url("/inference"),
                                           "http://localhost:" + std::to_string(server.port()) + "/inference"};
  for (const auto& url : loopbackURLs) {
    const HttpResponse response = expectResponse(client.send({.method = "POST", .url = url, .headers = {}, .body = "wav"}));
    EXPECT_EQ(response.body, R"({"text":"local"})") << url;
  }
  const auto elsewhere = client.send({.url = "http://speech.quillet-proxy-check.invalid/v1", .headers = {}, .body = {}});

  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  EXPECT_EQ(server.requests().size(), loopbackURLs.size());
  const auto proxied = proxy.requests();
  ASSERT_EQ(proxied.size(), 1U) << "the proxy saw a loopback request, or not the other one";
  EXPECT_THAT(proxied[0].target, ::testing::HasSubstr("speech.quillet-proxy-check.invalid"));
  EXPECT_TRUE(elsewhere.hasValue());
}

}  // namespace
}  // namespace quillet::platform::curl
