// The grammar check the capsule runs after each pause in typing, on 5,000 characters of ordinary prose, and the
// load of the spelling dictionary it needs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/linux/nuspell/NuspellSpellChecker.h"
#include "quillet-dictate/grammar/GrammarChecker.h"

namespace {

using quillet::dictate::GrammarChecker;
using quillet::platform::nuspell::NuspellSpellChecker;

constexpr std::size_t kProseLength = 5000;

// Ordinary prose with names, numbers, an address and the odd code word, repeated to `length` bytes.
std::string prose(std::size_t length) {
  constexpr std::string_view paragraphs[] = {
      "The team met on Tuesday to plan the next release. Priya walked everyone through the open issues, and "
      "we agreed to fix the crash on startup before anything else. It affects about 3% of users, mostly on "
      "older laptops with little memory. ",
      "After lunch we looked at the feedback from the survey. Most people like the new layout, but several asked "
      "for larger buttons and a darker theme. An hour later we had a rough sketch that everyone could live with. ",
      "Please send your notes to notes@example.com before Friday, and add any links you found useful, such as "
      "https://example.com/guide. If something is unclear, ask in the channel rather than by private message. ",
      "We will review the numbers again next week. Until then, keep an eye on the error reports and write down "
      "anything unusual you notice, even if it seems small. Thanks again for all the careful work this month. ",
  };
  std::string text;
  for (std::size_t index = 0; text.size() < length; ++index) text += paragraphs[index % std::size(paragraphs)];
  text.resize(text.rfind(' ', length));
  return text;
}

// The same prose with ten slips a typist makes.
std::string proseWithSlips(std::size_t length) {
  std::string text = prose(length);
  constexpr std::pair<std::string_view, std::string_view> slips[] = {
      {"the next", "teh next"}, {"agreed", "agred"},    {"several", "sevral"}, {"layout", "lyaout"},
      {"before", "befroe"},     {"unclear", "unclaer"}, {"review", "reveiw"},  {"error", "eror"},
      {"careful", "carefull"},  {"month", "mnoth"}};
  for (const auto& [correct, slip] : slips) {
    if (const auto at = text.find(correct); at != std::string::npos) text.replace(at, correct.size(), slip);
  }
  return text;
}

std::unique_ptr<NuspellSpellChecker> loadedDictionary(benchmark::State& state) {
  auto opened = NuspellSpellChecker::open("en_US");
  if (opened.failed()) {
    state.SkipWithError(opened.error().description().c_str());
    return nullptr;
  }
  return std::move(opened).value();
}

void checkOf(benchmark::State& state, const std::string& text) {
  const auto dictionary = loadedDictionary(state);
  if (!dictionary) return;
  quillet::platform::fake::MemoryDefaultsStore store;
  const GrammarChecker checker(*dictionary, store);
  // The first check fills the suggestion cache, as the checks after the first pause in typing find it.
  state.counters["issues"] = static_cast<double>(checker.check(text).issues.size());
  for (auto _ : state) benchmark::DoNotOptimize(checker.check(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CheckOrdinaryProse(benchmark::State& state) { checkOf(state, prose(kProseLength)); }
BENCHMARK(BM_CheckOrdinaryProse)->Unit(benchmark::kMillisecond);

void BM_CheckProseWithTenSlips(benchmark::State& state) { checkOf(state, proseWithSlips(kProseLength)); }
BENCHMARK(BM_CheckProseWithTenSlips)->Unit(benchmark::kMillisecond);

// The first check of a text with ten slips nobody has looked up yet: the dictionary's suggestions dominate.
void BM_FirstCheckOfProseWithTenSlips(benchmark::State& state) {
  const auto dictionary = loadedDictionary(state);
  if (!dictionary) return;
  const std::string text = proseWithSlips(kProseLength);
  for (auto _ : state) {
    quillet::platform::fake::MemoryDefaultsStore store;
    const GrammarChecker checker(*dictionary, store);
    benchmark::DoNotOptimize(checker.check(text));
  }
}
BENCHMARK(BM_FirstCheckOfProseWithTenSlips)->Unit(benchmark::kMillisecond);

void BM_LoadDictionary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(loadedDictionary(state));
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

}  // namespace
