// Replies from what is on screen against a loopback stand-in for the backend, over real HTTP: the exact compose and
// plan requests, their log lines, unreadable answers and an expired session; and the plan text's reading.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/linux/curl/CurlHttpClient.h"
#include "quillet-dictate/backend/AIService.h"
#include "quillet-dictate/backend/PlanText.h"
#include "tests/support/BackendStandIn.h"

namespace quillet::dictate {
namespace {

constexpr const char* kVoiceCleanupPath = "/functions/v1/voice-cleanup";

class AIServiceComposeTest : public ::testing::Test, protected test::BackendStandIn {
 protected:
  AIServiceComposeTest() { settings.supabaseAccessToken.set("access"); }

  template <class Value, class Start>
  AIOutcome<Value> await(Start start) {
    std::optional<AIOutcome<Value>> outcome;
    start([&](AIOutcome<Value> result) { outcome = std::move(result); });
    EXPECT_TRUE(loop.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(30)));
    return outcome.value_or(AIFailure{VessioError::api("no completion")});
  }

  AIOutcome<std::string> compose(const std::string& intent, const std::optional<std::string>& angle) {
    return await<std::string>([&](AIService::Completion<std::string> done) {
      ai.composeWithContext(intent, "Page text\nwith lines", "email", angle, std::move(done));
    });
  }

  AIOutcome<ActionPlan> plan(const std::string& intent) {
    return await<ActionPlan>([&](AIService::Completion<ActionPlan> done) {
      ai.planAction(intent, "Page text", "chat", std::move(done));
    });
  }

  void answer(int status, const std::string& body) {
    server.answer("POST", kVoiceCleanupPath, status, body, "application/json");
  }

  [[nodiscard]] bool logged(const std::string& message) const {
    return anyLogged([&message](const std::string& line) { return line == message; });
  }

  [[nodiscard]] bool anyLogged(const std::function<bool(const std::string&)>& matches) const {
    const auto messages = capture.messages();
    return std::any_of(messages.begin(), messages.end(), matches);
  }

  AuthService auth{http, settings};
  AIService ai{http, settings, auth, log, loop};
};

TEST_F(AIServiceComposeTest, ComposeSendsTheTrimmedIntentWithItsContextAndAnAngleOnlyWhenOneIsGiven) {
  answer(200, R"({"cleaned":"Thanks, Friday works for me.\n","model":"x"})");
  struct Case {
    std::optional<std::string> angle;
    nlohmann::json expectedBody;
    const char* loggedAngle;
  };
  const nlohmann::json base{{"text", "say yes to friday"}, {"mode", "compose"}, {"context", "Page text\nwith lines"},
                            {"appHint", "email"}};
  nlohmann::json withAngle = base;
  withAngle["angle"] = " Warm ";
  const Case cases[] = {{std::nullopt, base, "-"}, {std::string(), base, ""}, {std::string(" Warm "), withAngle, " Warm "}};
  for (const auto& c : cases) {
    const std::size_t before = server.requests().size();
    const auto draft = compose("\n  say yes to friday \t", c.angle);
    ASSERT_TRUE(draft.hasValue()) << draft.error().description();
    EXPECT_EQ(draft.value(), "Thanks, Friday works for me.\n") << "the draft comes back as written";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.target, kVoiceCleanupPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer access");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(request.body), c.expectedBody);
    EXPECT_EQ(http.sent().back().timeout, std::chrono::seconds(25));
    EXPECT_TRUE(logged(std::string("[COMPOSE] → app=email ctx=20B intent=17B angle=") + c.loggedAngle +
                       " \"say yes to friday\""))
        << capture.text();
  }
  EXPECT_TRUE(anyLogged([](const std::string& message) {
    return message.starts_with("[COMPOSE] ← ") && message.ends_with("ms out=29B \"Thanks, Friday works for me. \"");
  })) << capture.text();
}

TEST_F(AIServiceComposeTest, ALongIntentIsLoggedShortAndABlankOneOrAMissingSessionSendsNothing) {
  answer(200, R"({"cleaned":""})");
  const std::string exactly200(200, 'a');
  ASSERT_TRUE(compose(exactly200, std::nullopt).hasValue());
  EXPECT_TRUE(logged("[COMPOSE] → app=email ctx=20B intent=200B angle=- \"" + exactly200 + "\""));
  const auto empty = compose(exactly200 + "b", std::nullopt);
  ASSERT_TRUE(empty.hasValue());
  EXPECT_EQ(empty.value(), "") << "an empty answer is an empty draft";
  EXPECT_TRUE(logged("[COMPOSE] → app=email ctx=20B intent=201B angle=- \"" + exactly200 + "…\""));

  const std::size_t sent = server.requests().size();
  EXPECT_EQ(compose(" \n\t", std::string("Warm")).value(), "");
  EXPECT_TRUE(plan("  ").value() == ActionPlan{});
  settings.supabaseAccessToken.set("");
  EXPECT_EQ(compose("say yes", std::nullopt).error().description(), VessioError::noApiKey().description());
  EXPECT_EQ(compose(" ", std::nullopt).error().description(), VessioError::noApiKey().description())
      << "signed out is said even before the intent is looked at";
  EXPECT_EQ(plan("which angle").error().description(), VessioError::noApiKey().description());
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(AIServiceComposeTest, PlanSendsItsRequestAndReadsTheAnswersLines) {
  answer(200, nlohmann::json{{"cleaned", "Reading: They Ask For A Date\noption: \"Accept | keeps it short\"\n"
                                         "OPTION: Decline politely\nnoise"}}
                  .dump());
  const auto planned = plan("  what should I say\n");
  ASSERT_TRUE(planned.hasValue()) << planned.error().description();
  EXPECT_EQ(planned.value(), (ActionPlan{"They Ask For A Date", {{"Accept", "keeps it short"}, {"Decline politely", ""}}}));
  const auto request = server.requests().back();
  EXPECT_EQ(nlohmann::json::parse(request.body), (nlohmann::json{{"text", "what should I say"},
                                                                  {"mode", "plan"},
                                                                  {"context", "Page text"},
                                                                  {"appHint", "chat"}}));
  EXPECT_EQ(http.sent().back().timeout, std::chrono::seconds(15));
  EXPECT_TRUE(logged("[PLAN] → app=chat ctx=9B intent=17B \"what should I say\""));
  EXPECT_TRUE(anyLogged([](const std::string& message) {
    return message.starts_with("[PLAN] ← ") &&
           message.ends_with("ms reading=\"They Ask For A Date\" options=[Accept / Decline politely]");
  })) << capture.text();

  // No angle in the answer is still an answer.
  answer(200, R"({"cleaned":"I am not sure what you mean."})");
  const auto empty = plan("hm");
  ASSERT_TRUE(empty.hasValue());
  EXPECT_EQ(empty.value(), ActionPlan{});
  EXPECT_TRUE(logged("[PLAN] ⚠️ parse produced empty plan — raw=\"I am not sure what you mean.\""));
}

TEST_F(AIServiceComposeTest, AnUnreadableAnswerIsADecodingFailureAndAnExpiredSessionIsRefreshedOnce) {
  for (const char* body : {R"({"model":"x"})", R"({"cleaned":null})", R"([1,2])", "not json"}) {
    answer(200, body);
    const auto draft = compose("say yes", std::nullopt);
    ASSERT_TRUE(draft.failed()) << body;
    ASSERT_NE(draft.error().vessioError(), nullptr) << draft.error().description();
    EXPECT_EQ(draft.error().vessioError()->kind, VessioError::Kind::decode) << body;
    const auto planned = plan("say yes");
    ASSERT_TRUE(planned.failed()) << body;
    ASSERT_NE(planned.error().vessioError(), nullptr) << planned.error().description();
    EXPECT_EQ(planned.error().vessioError()->kind, VessioError::Kind::decode) << body;
  }
  EXPECT_TRUE(anyLogged([](const std::string& message) {
    return message == "[COMPOSE] decode error: missing 'cleaned' field";
  })) << capture.text();
  EXPECT_TRUE(anyLogged([](const std::string& message) {
    return message.starts_with("[PLAN] decode error: ");
  }));

  // The session expired: one refresh, one retry with the new token.
  settings.supabaseRefreshToken.set("refresh");
  server.on("POST", kVoiceCleanupPath, [](const httplib::Request& request, httplib::Response& response) {
    const bool fresh = request.get_header_value("Authorization") == "Bearer new-access";
    response.status = fresh ? 200 : 401;
    response.set_content(fresh ? R"({"cleaned":"Sure."})" : R"({"error":"JWT expired"})", "application/json");
  });
  server.answer("POST", "/auth/v1/token", 200, R"({"access_token":"new-access","refresh_token":"new-refresh"})",
                "application/json");
  const std::size_t before = requestsTo(kVoiceCleanupPath).size();
  const auto draft = compose("say yes", std::string("Warm"));
  ASSERT_TRUE(draft.hasValue()) << draft.error().description();
  EXPECT_EQ(draft.value(), "Sure.");
  EXPECT_EQ(requestsTo(kVoiceCleanupPath).size(), before + 2);
  EXPECT_EQ(requestsTo("/auth/v1/token").size(), 1u);
}

TEST(PlanTextTest, ReadsTheReadingAndUpToFourAnglesFromTheLinesThatOpenWithThem) {
  struct Case {
    const char* what;
    const char* raw;
    ActionPlan expected;
  };
  const Case cases[] = {
      {"a whole line in quotes does not open with the prefix", "\"option: Accept\"\nOPTION: 'Decline'",
       {"", {{"Decline", ""}}}},
      {"well-formed", "reading: They ask for a date\noption: \"Accept | short and warm\"\nOPTION: Decline",
       {"They ask for a date", {{"Accept", "short and warm"}, {"Decline", ""}}}},
      {"extra prose around",
       "Sure! Here is my plan.\n\nreading:   tense thread  \n- option: Listed\n1. option: Numbered\n"
       "option: Calm down | lower the heat\nThanks.",
       {"tense thread", {{"Calm down", "lower the heat"}}}},
      {"more than four options, two readings",
       "reading: first\noption: A\noption: B\nreading: second\noption: C\noption: D\noption: E\noption: F",
       {"second", {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}}},
      {"options that are nothing", "option: | only a reason\noption: \"\"''\noption:\noption: a | b | c",
       {"", {{"a", "b | c"}}}},
      {"carriage returns alone are one line", "reading: one\roption: two", {"one\roption: two", {}}},
      {"none", "", {}},
      {"garbage", "\x01\x02 {not: a plan}\n\t\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsePlanOutput(c.raw), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quillet::dictate
