// One window per address file: the decision of a start, over a scripted
// channel, and the channel's name.
#include "app/single_instance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_log.hpp"
#include "support/fake_clock.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::FakeClock;

// Answers each call from its script, the last answer repeated.
class ScriptedChannel final : public InstanceChannel {
 public:
  ScriptedChannel(std::vector<bool> claims, std::vector<bool> shows, CallLog& log)
      : claims_(std::move(claims)), shows_(std::move(shows)), log_(log) {}
  bool Claim() override {
    log_.Add("Claim");
    return Next(claims_, claim_calls_);
  }
  bool AskToShow() override {
    log_.Add("AskToShow");
    return Next(shows_, show_calls_);
  }

 private:
  static bool Next(const std::vector<bool>& script, std::size_t& calls) {
    // Takes the answer numbered calls, or the last one once the script has run out: {false, true}
    // answers false, true, true. The script must hold at least one answer, because size() - 1
    // wraps round for an empty vector.
    const bool answer = script[std::min(calls, script.size() - 1)];
    ++calls;
    return answer;
  }
  std::vector<bool> claims_, shows_;
  std::size_t claim_calls_ = 0, show_calls_ = 0;
  // Held by reference and shared with the clock, so claims, requests and pauses form one sequence;
  // the log must outlive the channel.
  CallLog& log_;
};

TEST(SingleInstanceTest, AStartClaimsTheFileOrShowsTheCopyThatHoldsIt) {
  struct Case {
    const char* what;
    std::vector<bool> claims, shows;
    StartDecision decision;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> hung = [] {
    std::vector<std::string> calls;
    // Each try claims before it asks, and a pause stands only between two tries: three tries would
    // make six channel calls and two pauses, with none after the last.
    for (int i = 0; i < kShowTries; ++i) {
      if (i > 0) calls.push_back("clock.Pause(200ms)");
      calls.push_back("Claim");
      calls.push_back("AskToShow");
    }
    return calls;
  }();
  const Case cases[] = {
      {"the first start", {true}, {false}, StartDecision::Run, {"Claim"}},
      {"a second start", {false}, {true}, StartDecision::Shown, {"Claim", "AskToShow"}},
      {"the first one still starts: it answers at the next try",
       {false},
       {false, true},
       StartDecision::Shown,
       {"Claim", "AskToShow", "clock.Pause(200ms)", "Claim", "AskToShow"}},
      {"the first one ends meanwhile (or crashed): this one runs",
       {false, true},
       {false},
       StartDecision::Run,
       {"Claim", "AskToShow", "clock.Pause(200ms)", "Claim"}},
      {"the first one hangs: this one runs beside it", {false}, {false}, StartDecision::Run, hung},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log, clock and channel for each case start the answer counters at zero and carry over
    // no calls from the case before.
    CallLog log;
    FakeClock clock(&log);
    ScriptedChannel channel(c.claims, c.shows, log);
    EXPECT_EQ(DecideStart(channel, clock), c.decision);
    EXPECT_EQ(log.entries(), c.calls);
  }
}

TEST(SingleInstanceTest, TheChannelIsNamedByTheFilesIdentity) {
  const std::string a = InstanceName("2049:1234/Address.adr");
  EXPECT_EQ(a, InstanceName("2049:1234/Address.adr"));
  // The prefix takes 7 characters and 32 lowercase hex digits follow, so the colon, slash and dot
  // of the identity do not reach the name.
  EXPECT_EQ(a.size(), 7u + 32u);
  EXPECT_EQ(a.rfind("Ostrel-", 0), 0u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 7), std::string::npos);
  // One digit changed, one letter's case changed and an empty identity must each give another
  // name.
  EXPECT_NE(a, InstanceName("2049:1235/Address.adr"));
  EXPECT_NE(a, InstanceName("2049:1234/address.adr"));
  EXPECT_NE(a, InstanceName(""));
}

}  // namespace
}  // namespace ostrel
