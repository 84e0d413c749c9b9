// tests/net/http_test.cpp — URLs, and HTTP/1.0 requests against servers on 127.0.0.1: a
// scripted one (replies good and bad, split, slow, endless, reset) and Python's http.server as
// a peer we did not write; requests that must fail before connecting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "net/http.h"
#include "tests/net/test_server.h"

namespace fs = std::filesystem;

namespace {

class Done : public Object, public c_IOnHttpRequestComplete {
public:
  int calls = 0;
  void p_OnHttpRequestComplete(c_HttpRequest*) override { ++calls; }
};

struct Result {
  int calls, status;
  std::string text;
};

// Sends the request and waits for its completion, then a little longer for any second one.
Result Finish(c_HttpRequest* request, Done* done, int ms = 5000) {
  PumpUntil([&] { return done->calls > 0; }, ms);
  PumpUntil([] { return false; }, 50);
  return {done->calls, request->p_Status(), request->p_ResponseText().ToUtf8()};
}

Result Fetch(const std::string& url, const std::string& method = "GET") {
  Done* done = new Done;
  c_HttpRequest* request = (new c_HttpRequest)->m_new();
  request->p_Open(String(method.c_str()), String::FromUtf8(url.data(), static_cast<int>(url.size())), done);
  request->p_Send();
  return Finish(request, done);
}

std::string Local(int port, const std::string& rest = "/") {
  return "http://127.0.0.1:" + std::to_string(port) + rest;
}

class Http : public ::testing::Test {
protected:
  static void SetUpTestSuite() { StartNetworkLayer(); }
  void TearDown() override { zu_socket_ioTimeoutMs = 30000; }
};

// [SECTION] URLs

TEST_F(Http, UrlsSplitIntoTheirParts) {
  // url: scheme, user, password, domain, port, path, query, fragment, full path
  const std::vector<std::vector<std::string>> cases = {
      {"http://h:8080/a/b?x=1#top", "http", "", "", "h", "8080", "/a/b", "x=1", "top", "/a/b?x=1#top"},
      {"h", "http", "", "", "h", "80", "/", "", "", "/"},
      {"ftp://me:secret@h.example/f", "ftp", "me", "secret", "h.example", "80", "/f", "", "", "/f"},
      {"http://h/p#frag?notquery", "http", "", "", "h", "80", "/p", "", "frag?notquery", "/p#frag?notquery"},
      {"http://h:/p", "http", "", "", "h", "0", "/p", "", "", "/p"},
      {"http://a.example/x@127.0.0.1/", "http", "", "", "a.example", "80", "/x@127.0.0.1/", "", "",
       "/x@127.0.0.1/"},
      {"h?q", "http", "", "", "h", "80", "/", "q", "", "/?q"},
      // "://" after a path or a port is no scheme; a port is digits only.
      {"h/go/http://x", "http", "", "", "h", "80", "/go/http://x", "", "", "/go/http://x"},
      {"h:81/a://b", "http", "", "", "h", "81", "/a://b", "", "", "/a://b"},
      {"http://h:8w/", "http", "", "", "h", "0", "/", "", "", "/"},
  };
  for (const auto& c : cases) {
    c_Url* u = (new c_Url)->m_new(String(c[0].c_str()), String("http"), 80);
    const std::vector<std::string> got = {c[0],
                                          u->scheme.ToUtf8(),
                                          u->username.ToUtf8(),
                                          u->password.ToUtf8(),
                                          u->p_Domain().ToUtf8(),
                                          std::to_string(u->p_Port()),
                                          u->path.ToUtf8(),
                                          u->query.ToUtf8(),
                                          u->fragment.ToUtf8(),
                                          u->p_FullPath().ToUtf8()};
    EXPECT_EQ(got, c);
  }
}

// [SECTION] Replies from a scripted server

TEST_F(Http, RepliesAreReadWholeAndAnythingButACleanReplyIsMinusOne) {
  using S = TestServer;
  struct Case {
    const char* name;
    TestServer::Script script;
    int status;
    std::string text;
  };
  const std::string big(40000, 'z');
  const std::vector<Case> cases = {
      {"200", [](int fd) { S::Write(fd, "HTTP/1.0 200 OK\r\n\r\nhello"); }, 200, "hello"},
      {"404", [](int fd) { S::Write(fd, "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\nmissing"); }, 404, "missing"},
      {"40,000 bytes in pieces",
       [big](int fd) {
         S::Write(fd, "HTTP/1.0 200 OK\r\n\r\n");
         for (int i = 0; i < 4; ++i) S::Write(fd, big.substr(i * 10000, 10000)), S::Pause(20);
       },
       200, big},
      {"a character split between reads",
       [](int fd) { S::Write(fd, "HTTP/1.0 200 OK\r\n\r\ncaf\xC3"), S::Pause(100), S::Write(fd, "\xA9"); },
       200, "caf\xC3\xA9"},
      {"a status line split between reads",
       [](int fd) { S::Write(fd, "HTTP/1.0 2"), S::Pause(50), S::Write(fd, "01 Created\r\n\r\nok"); }, 201,
       "ok"},
      {"the header's end in one read with 40,000 bytes of body",
       [big](int fd) { S::Write(fd, "HTTP/1.0 200 OK\r\n"), S::Pause(50), S::Write(fd, "\r\n" + big); }, 200,
       big},
      {"no status line", [](int fd) { S::Write(fd, "HELLO THERE\r\n\r\nbody"); }, -1, ""},
      {"a status line of two words", [](int fd) { S::Write(fd, "HTTP/1.0 200\r\n\r\nbody"); }, -1, ""},
      {"closed in the headers", [](int fd) { S::Write(fd, "HTTP/1.0 200 OK\r\nX: y"); }, -1, ""},
      {"reset in the body",
       [](int fd) { S::Write(fd, "HTTP/1.0 200 OK\r\n\r\npart"), S::Pause(50), S::Reset(fd); }, -1, ""},
      {"endless headers",
       [](int fd) {
         S::Write(fd, "HTTP/1.0 200 OK\r\n");
         while (S::Write(fd, "X-Padding: " + std::string(100, 'p') + "\r\n")) {
         }
       },
       -1, ""},
      {"endless body",
       [](int fd) {
         S::Write(fd, "HTTP/1.0 200 OK\r\n\r\n");
         while (S::Write(fd, std::string(8192, 'b'))) {
         }
       },
       -1, ""},
  };
  for (const Case& c : cases) {
    TestServer server([&server, &c](int fd) {
      server.ReadRequest(fd);
      c.script(fd);
    });
    const Result r = Fetch(Local(server.port, "/p?x=1#frag"));
    EXPECT_EQ(r.calls, 1) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name;
    // The request: no fragment, the port in the Host line, nothing else.
    EXPECT_EQ(server.FirstRequest(),
              "GET /p?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port) + "\r\n\r\n")
        << c.name;
  }
}

TEST_F(Http, ABodyGoesAfterTheHeaderAndAServerThatGoesQuietOrResetsEndsTheRequest) {
  std::string body;
  TestServer server([&](int fd) {
    server.ReadRequest(fd);
    char buf[4];
    if (recv(fd, buf, 4, MSG_WAITALL) == 4) body.assign(buf, 4);
    TestServer::Write(fd, "HTTP/1.0 200 OK\r\n\r\nthanks");
  });
  Done* done = new Done;
  c_HttpRequest* post = (new c_HttpRequest)->m_new2(String("POST"), String(Local(server.port).c_str()), done);
  post->p_Send2(String("a=\xe9"), String("text/plain"), String("utf8"));
  const Result r = Finish(post, done);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(server.FirstRequest(), "POST / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                                       "\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(body, "a=\xc3\xa9");

  // Reset before the body is read: the sends fail, no SIGPIPE, one completion.
  TestServer resetting([](int fd) { TestServer::Reset(fd); });
  done = new Done;
  post = (new c_HttpRequest)->m_new2(String("POST"), String(Local(resetting.port).c_str()), done);
  post->p_Send2(String(std::string(100000, 'x').c_str()), String("text/plain"), String("ascii"));
  EXPECT_EQ(Finish(post, done).calls, 1);

  // Silence: the receive gives up after the I/O timeout.
  zu_socket_ioTimeoutMs = 300;
  TestServer silent([](int fd) {
    char c;
    while (recv(fd, &c, 1, 0) > 0) {
    }
  });
  const Result quiet = Fetch(Local(silent.port));
  EXPECT_EQ(quiet.calls, 1);
  EXPECT_EQ(quiet.status, -1);
}

// [SECTION] Requests that fail before connecting

TEST_F(Http, ForeignBytesImpossiblePortsAndLongHeadersFailBeforeConnecting) {
  TestServer server([](int fd) { TestServer::Write(fd, "HTTP/1.0 200 OK\r\n\r\nno"); });
  const std::string p = std::to_string(server.port);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"http://127.0.0.1:65616/", "GET"},
      {"http://127.0.0.1:" + p +
           "/a\xc4\x8a"
           "b",
       "GET"}, // U+010A, a line feed when narrowed
      {"http://127.0.0.1:" + p + "/a b", "GET"},
      {"http://127.0.0.1:" + p + "/", "GE T"},
      {"http://127.0.0.1:" + p + "/" + std::string(5000, 'a'), "GET"},
      {"http://127.0.0.1_x:" + p + "/", "GET"},
  };
  for (const auto& [url, method] : refused) {
    const Result r = Fetch(url, method);
    EXPECT_EQ(r.calls, 1) << url.substr(0, 40) << " " << method;
    EXPECT_EQ(r.status, -1) << url.substr(0, 40);
  }
  EXPECT_EQ(server.connections, 0);
  // Nothing listens, or no such host.
  for (const std::string& url : {Local(ClosedPort()), std::string("http://no-such-host.invalid/")}) {
    const Result r = Fetch(url);
    EXPECT_EQ(r.calls, 1) << url;
    EXPECT_EQ(r.status, -1) << url;
  }
}

// [SECTION] A peer we did not write

TEST_F(Http, PythonsHttpServerServesAFileAndA404) {
  char name[] = "/tmp/lexorm-http-XXXXXX";
  const fs::path dir = mkdtemp(name);
  std::ofstream(dir / "hello.txt") << "hello from python\n";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
           dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
  std::string line;
  for (char c; line.size() < 300 && read(out[0], &c, 1) == 1 && c != '\n';) line += c;
  const size_t at = line.find(" port ");
  const int port = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 6);
  ASSERT_GT(port, 0) << line;

  const Result file = Fetch(Local(port, "/hello.txt"));
  const Result missing = Fetch(Local(port, "/missing.txt"));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  fs::remove_all(dir);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.text, "hello from python\n");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.text.find("404"), std::string::npos) << missing.text;
}

} // namespace
